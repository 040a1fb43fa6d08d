#pragma once
// Test-only surfaces that fill nothing but the pure operations of MbSurface, so that the defaults
// of the surface interface (the continuation, normals, curvatures, tolerances, box cache, ...) can
// be checked against closed forms. Each holds its shape in local coordinates and a placement
// matrix applied after it (Transform and Rotate change the matrix and empty the cached box; Move
// moves the matrix and the filled cache). The correcting forms clamp an open direction and wrap a
// closed one by its period. Persistent under their class names, with the surface's base record
// first.
//
// TestParaboloid: (u, v, a u^2 + b v^2 + c u v) over [umin, umax] x [vmin, vmax], open in both:
//   Puv = (0, 0, c); at (0, 0) the unit normal is (0, 0, 1) and the normal curvatures along u and
//   v are 2a and 2b.
// TestTube: (r(v) cos u, r(v) sin u, v), r(v) = r0 + k v + q v^2, u over [0, 2 pi] closed, v over
//   [vmin, vmax] open: the u iso-lines are circles of radius r(v) (curvature 1 / r(v)); with q = 0
//   the v iso-lines are straight.
// TestConeCap: v^n (c cos u, c sin u, 1) for n = 1 or 2 over [umin, umax] x [0, vmax], closed in u
//   when asked (for a u range of 2 pi): the border v = 0 collapses to the apex. With n = 1 only Pu
//   vanishes there and the unit normal along a generatrix is that of the cone, constant in v; with
//   n = 2 Pu and Pv both vanish at the apex.

#include "testkit/type_codes3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/surface/surface.h"

class TestSurface : public MbSurface {
public:
  using MbSurface::DeriveU;
  using MbSurface::DeriveUU;
  using MbSurface::DeriveUUU;
  using MbSurface::DeriveUUV;
  using MbSurface::DeriveUV;
  using MbSurface::DeriveUVV;
  using MbSurface::DeriveV;
  using MbSurface::DeriveVV;
  using MbSurface::DeriveVVV;
  using MbSurface::PointOn;

  TestSurface(double umin, double umax, double vmin, double vmax, bool uclosed, bool vclosed)
      : MbSurface(), umin_(umin), umax_(umax), vmin_(vmin), vmax_(vmax), uclosed_(uclosed),
        vclosed_(vclosed) {}
  explicit TestSurface(TapeInit tag) : MbSurface(tag) {}
  TestSurface(const TestSurface&) = default;
  TestSurface& operator=(const TestSurface&) = default;

  void Transform(const MbMatrix3D& m) override;
  void Move(const MbVector3D& v) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  double GetUMin() const override { return umin_; }
  double GetVMin() const override { return vmin_; }
  double GetUMax() const override { return umax_; }
  double GetVMax() const override { return vmax_; }
  bool IsUClosed() const override { return uclosed_; }
  bool IsVClosed() const override { return vclosed_; }
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;

  // The parameters as the correcting forms leave them.
  double CorrectU(double u) const { return Correct(u, umin_, umax_, uclosed_); }
  double CorrectV(double v) const { return Correct(v, vmin_, vmax_, vclosed_); }
  const MbMatrix3D& Matrix() const { return m_; }

  // The base record, then umin, umax, vmin, vmax, the two closed flags and the 16 elements of the
  // matrix. A range that is not finite or not ordered, or a matrix element that is not finite,
  // leaves the defaults and sets tapeBadObject.
  static void Read(reader& in, TestSurface* obj);
  static void Write(writer& out, const TestSurface* obj);

  // Derivative index of Eval: Pu, Pv, Puu, Pvv, Puv, Puuu, Puuv, Puvv, Pvvv.
  enum Index { iU, iV, iUU, iVV, iUV, iUUU, iUUV, iUVV, iVVV, kDerivatives };

protected:
  // The local shape at (u, v) inside the rectangle: the point and the derivatives by Index.
  virtual void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const = 0;
  // The same range, closedness and matrix.
  bool SameFrame(const TestSurface& o) const;
  // Takes over o (of the caller's class, checked by it) and empties the cache.
  template <class T>
  bool TakeOver(T& self, const GeometricItem& other) {
    const T* o = dynamic_cast<const T*>(&other);
    if (o == nullptr) return false;
    self = *o;
    Refresh();
    return true;
  }

  double umin_ = 0.0, umax_ = 1.0, vmin_ = 0.0, vmax_ = 1.0;
  bool uclosed_ = false, vclosed_ = false;
  MbMatrix3D m_;

private:
  static double Correct(double t, double tmin, double tmax, bool closed);
  void Derivative(double& u, double& v, int index, MbVector3D& d) const;
};

class TestParaboloid : public TestSurface {
public:
  TestParaboloid(double a, double b, double c, double umin, double umax, double vmin, double vmax)
      : TestSurface(umin, umax, vmin, vmax, false, false), a_(a), b_(b), c_(c) {}
  explicit TestParaboloid(TapeInit tag) : TestSurface(tag) {}
  int IsA() const override { return tc_Paraboloid; }
  TestParaboloid* Duplicate() const override { return new TestParaboloid(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override { return TakeOver(*this, other); }

  // The base part, then a, b, c; coefficients that are not finite set tapeBadObject.
  static void Read(reader& in, TestParaboloid* obj);
  static void Write(writer& out, const TestParaboloid* obj);

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override;

private:
  double a_ = 0.0, b_ = 0.0, c_ = 0.0;
};

class TestTube : public TestSurface {
public:
  TestTube(double r0, double k, double q, double vmin, double vmax);
  explicit TestTube(TapeInit tag) : TestSurface(tag) {}
  int IsA() const override { return tc_Tube; }
  TestTube* Duplicate() const override { return new TestTube(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override { return TakeOver(*this, other); }
  // r(v) of the untransformed tube.
  double Radius(double v) const { return r0_ + k_ * v + q_ * v * v; }

  // The base part, then r0, k, q; values that are not finite set tapeBadObject.
  static void Read(reader& in, TestTube* obj);
  static void Write(writer& out, const TestTube* obj);

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override;

private:
  double r0_ = 1.0, k_ = 0.0, q_ = 0.0;
};

class TestConeCap : public TestSurface {
public:
  TestConeCap(double c, int n, double umin, double umax, double vmax, bool uclosed)
      : TestSurface(umin, umax, 0.0, vmax, uclosed, false), c_(c), n_(n) {}
  explicit TestConeCap(TapeInit tag) : TestSurface(tag) {}
  int IsA() const override { return tc_ConeCap; }
  TestConeCap* Duplicate() const override { return new TestConeCap(*this); }
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override { return TakeOver(*this, other); }

  // The base part, then c and n; a c that is not finite or an n other than 1 or 2 sets
  // tapeBadObject.
  static void Read(reader& in, TestConeCap* obj);
  static void Write(writer& out, const TestConeCap* obj);

protected:
  void Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const override;

private:
  double c_ = 1.0;
  int n_ = 1;
};
