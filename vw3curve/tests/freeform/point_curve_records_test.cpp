// Damaged records of the Bezier curve and the cubic splines: every truncation and many byte changes
// of valid records are read without a crash, and whatever is read can be used (evaluated, stepped,
// converted, written again).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/nurbs3d.h"

namespace {

SArray<MbCartPoint3D> Ring(int n) {
  SArray<MbCartPoint3D> p(0, 2);
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    p.Add(MbCartPoint3D(3.0 * std::cos(a), 2.0 * std::sin(a), 0.5 * std::sin(2.0 * a)));
  }
  return p;
}

std::vector<uint8_t> Bytes(const TapeBase& obj) {
  writer w;
  w.writeObjectPointer(&obj);
  return w.Bytes();
}

// Reads the bytes and uses what comes back; true when a curve with pieces came back.
bool ReadAndUse(const std::vector<uint8_t>& bytes) {
  reader r(bytes.data(), bytes.size());
  std::unique_ptr<TapeBase> obj(r.readObjectPointer());
  MbCurve3D* c = dynamic_cast<MbCurve3D*>(obj.get());
  if (c == nullptr) return false;
  const double a = c->GetTMin(), b = c->GetTMax();
  EXPECT_TRUE(std::isfinite(a) && std::isfinite(b));
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  for (int i = 0; i <= 8; ++i) {
    double t = a + (b - a) * i / 8.0;
    MbCartPoint3D p;
    MbVector3D v;
    c->PointOn(t, p);
    c->FirstDer(t, v);
    c->SecondDer(t, v);
    c->ThirdDer(t, v);
    const double h = c->Step(t, 0.01) + c->DeviationStep(t, Math3D::deviateSag);
    EXPECT_FALSE(std::isnan(h));
  }
  MbNurbs3D n;
  c->Nurbs(n, false);
  std::unique_ptr<MbCurve3D> piece(c->Trimmed(a + 0.25 * (b - a), a + 0.75 * (b - a), 1));
  writer w;
  w.writeObjectPointer(c);
  return b > a;
}

} // namespace

TEST(PointCurveRecords, DamagedRecordsNeverCrash) {
  SArray<double> wts(0, 2);
  for (int i = 0; i < 6; ++i) wts.Add(1.0 + 0.1 * i);
  SArray<double> ts(0, 2);
  for (int i = 0; i < 7; ++i) ts.Add(i * 0.7);
  std::vector<std::unique_ptr<TapeBase>> objects;
  objects.emplace_back(new MbCubicSpline3D(Ring(6), false));
  objects.emplace_back(new MbCubicSpline3D(Ring(6), true));
  objects.emplace_back(new MbCubicSpline4D(Ring(6), ts, wts, true));
  objects.emplace_back(new MbBezier3D(Ring(5), false, 0));
  objects.emplace_back(new MbBezier3D(Ring(5), true, 1));
  std::mt19937 rng(18);
  int usable = 0;
  for (const auto& obj : objects) {
    const std::vector<uint8_t> good = Bytes(*obj);
    for (size_t cut = 0; cut < good.size(); ++cut) {
      usable += ReadAndUse(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    }
    for (int k = 0; k < 400; ++k) {
      std::vector<uint8_t> bad = good;
      const int changes = 1 + int(rng() % 4);
      for (int c = 0; c < changes; ++c) bad[rng() % bad.size()] = uint8_t(rng());
      usable += ReadAndUse(bad);
    }
    // the whole record reads back whole
    EXPECT_TRUE(ReadAndUse(good));
  }
  // changed bytes in the points or caches still give curves: the reads went past the checks
  EXPECT_GT(usable, 100);
}
