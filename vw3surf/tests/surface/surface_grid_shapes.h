#pragma once
// Test surfaces of the domain, step and grid tests.
//
// FlatSheet: (u, v, 0) over any rectangle (a zero span included) with any closedness; its counts,
//   steps and planarity can be scripted, so that the walks over it can be told exactly what to do.
// ProjectedTube: the tube of radius r (TestTube with k = q = 0) whose NearPointProjection is the
//   closed form foot (atan2, z), with a chosen answer, so that the side of a point can be checked
//   without the general projection.
// Owned: a new 2D curve of the caller, released at the end of the scope.

#include <cmath>
#include <memory>

#include "core/numeric/thresholds.h"
#include "platform/vw2math/base/mat_obj.h"
#include "testkit/test_surface.h"

namespace surface_grid_test {

class FlatSheet : public TestSurface {
public:
  FlatSheet(double umin, double umax, double vmin, double vmax, bool uclosed = false, bool vclosed = false)
      : TestSurface(umin, umax, vmin, vmax, uclosed, vclosed) {}
  int IsA() const override { return tc_Paraboloid; }
  FlatSheet* Duplicate() const override { return new FlatSheet(*this); }
  bool IsSame(const GeometricItem& other) const override {
    const FlatSheet* o = dynamic_cast<const FlatSheet*>(&other);
    return o != nullptr && SameFrame(*o);
  }
  bool SetEqual(const GeometricItem& other) override { return TakeOver(*this, other); }

  bool IsPlanar() const override { return planar; }
  int GetUCount() const override { return uCount != kDefault ? uCount : MbSurface::GetUCount(); }
  int GetVCount() const override { return vCount != kDefault ? vCount : MbSurface::GetVCount(); }
  double StepU(double u, double v, double sag) const override {
    return scripted ? uStep : MbSurface::StepU(u, v, sag);
  }
  double StepV(double u, double v, double sag) const override {
    return scripted ? vStep : MbSurface::StepV(u, v, sag);
  }
  double DeviationStepU(double u, double v, double angle) const override {
    return scripted ? uTurn : MbSurface::DeviationStepU(u, v, angle);
  }
  double DeviationStepV(double u, double v, double angle) const override {
    return scripted ? vTurn : MbSurface::DeviationStepV(u, v, angle);
  }

  static constexpr int kDefault = -1000;
  bool planar = false;
  int uCount = kDefault, vCount = kDefault;
  // When scripted, the steps answer these values wherever they are asked.
  bool scripted = false;
  double uStep = 0.0, vStep = 0.0, uTurn = 0.0, vTurn = 0.0;

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override {
    p.Init(u, v, 0.0);
    for (int i = 0; i < kDerivatives; ++i) d[i] = MbVector3D(0.0, 0.0, 0.0);
    d[iU] = MbVector3D(1.0, 0.0, 0.0);
    d[iV] = MbVector3D(0.0, 1.0, 0.0);
  }
};

class ProjectedTube : public TestTube {
public:
  ProjectedTube(double r, double vmin, double vmax) : TestTube(r, 0.0, 0.0, vmin, vmax) {}
  ProjectedTube* Duplicate() const override { return new ProjectedTube(*this); }
  bool NearPointProjection(const MbCartPoint3D& p, double& u, double& v, bool) const override {
    u = std::atan2(p.y, p.x);
    if (u < 0.0) u += 2.0 * detail::kPi;
    v = p.z;
    return answer;
  }
  bool answer = true;
};

struct Releaser {
  void operator()(MatObj* o) const {
    if (o != nullptr) o->Release();
  }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

} // namespace surface_grid_test
