/*
 * Builds NURBS test curves and repeatable sample points near a curve. The 3D curves go through
 * MakeNurbs3D, which writes the data as a stream record in memory and lets the tape rebuild the
 * object from it, while the 2D helix is set up directly by Init. HelixData feeds both helices, so
 * they share weights, knots and the x and y of the poles. Nothing is kept between calls, so equal
 * arguments give equal data.
 */
#include "testkit/nurbs_shapes.h"

#include <cmath>

#include "core/nurbs/knot_vector.h"
#include "platform/vw3doc/tape.h"

MbNurbs3D* MakeNurbs3D(int order, bool closed, const std::vector<MbCartPoint3D>& points,
                       const std::vector<double>& weights, const std::vector<double>& knots, int form) {
  writer w;
  w.BeginRecord("MbNurbs3D");
  // The record holds the last index rather than the count, so 100 points are written as 99; the
  // knots below follow the same form with kc - 1.
  w << int32_t(int32_t(points.size()) - 1);
  for (const MbCartPoint3D& p : points) w << p;
  w << -1.0 << MbCartPoint3D(1e300, 1e300, 1e300) << MbCartPoint3D(-1e300, -1e300, -1e300)
    << char(closed ? 1 : 0);
  int p = order, kc = int(knots.size());
  w << int32_t(order) << int32_t(kc - 1) << int16_t(form);
  // The parameter range runs from knot p - 1 to knot kc - p: for the helix, p = 4 and kc = 104
  // give knots[3] = 0 and knots[100] = 1. With too few knots or an order below 1 these indexes
  // could leave the array, so zeros are written and the reader decides.
  w << (kc >= 2 * p && p >= 1 ? knots[size_t(p - 1)] : 0.0)
    << (kc >= 2 * p && p >= 1 ? knots[size_t(kc - p)] : 0.0);
  // One weight goes out per point whatever the caller gave: missing ones become 1, surplus ones
  // are dropped.
  for (size_t i = 0; i < points.size(); ++i) w << (i < weights.size() ? weights[i] : 1.0);
  for (double k : knots) w << k;
  w.EndRecord();
  const std::vector<uint8_t>& bytes = w.Bytes();
  reader r(bytes.data(), bytes.size());
  TapeBase* b = r.readObjectPointer();
  MbNurbs3D* c = dynamic_cast<MbNurbs3D*>(b);
  // Deletes through b, because c is null when the object read is of another class.
  if (c == nullptr || !r.Good()) {
    delete b;
    return nullptr;
  }
  return c;
}

MbNurbs3D* UniformNurbs3D(int order, bool closed, const std::vector<MbCartPoint3D>& points,
                          const std::vector<double>& weights) {
  return MakeNurbs3D(order, closed, points, weights,
                     nurbs_alg::DefineKnots(int(points.size()), order, closed));
}

void HelixData(bool rational, std::vector<MbCartPoint3D>& points, std::vector<double>& weights,
               std::vector<double>& knots) {
  const double pi = 3.141592653589793;
  points.clear();
  weights.clear();
  knots.clear();
  for (int i = 0; i < 100; ++i) {
    // Dividing by 99 puts the last pole exactly at a = 20 pi, height 20.
    double a = 2.0 * pi * 10.0 * i / 99.0;
    points.emplace_back(10.0 * std::cos(a), 10.0 * std::sin(a), a / pi);
    weights.push_back(rational && i % 2 == 1 ? 0.7 : 1.0);
  }
  // 4 + 96 + 4 = 104 knots, the 100 poles plus the order 4.
  for (int j = 0; j < 4; ++j) knots.push_back(0.0);
  for (int j = 1; j <= 96; ++j) knots.push_back(j / 97.0);
  for (int j = 0; j < 4; ++j) knots.push_back(1.0);
}

MbNurbs3D* HelixNurbs3D(bool rational) {
  std::vector<MbCartPoint3D> p;
  std::vector<double> w, k;
  HelixData(rational, p, w, k);
  return MakeNurbs3D(4, false, p, w, k);
}

MbNurbs HelixNurbs2D(bool rational) {
  std::vector<MbCartPoint3D> p;
  std::vector<double> w, k;
  HelixData(rational, p, w, k);
  SArray<MbCartPoint> pts;
  SArray<double> ws, ks;
  for (size_t i = 0; i < p.size(); ++i) {
    pts.Add(MbCartPoint(p[i].x, p[i].y));
    ws.Add(w[i]);
  }
  for (double v : k) ks.Add(v);
  MbNurbs c;
  c.Init(4, false, pts, ws, ks, 0);
  return c;
}

std::vector<double> SplitMixUnits(size_t n, uint64_t seed) {
  std::vector<double> out(n);
  uint64_t s = seed;
  for (double& v : out) {
    // The state moves on by a fixed step per draw, so a longer run begins with the same numbers as
    // a shorter one from the same seed.
    uint64_t z = (s += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, and the largest, 2^53 - 1, still gives a value below
    // 1.
    v = double(z >> 11) * 0x1.0p-53;
  }
  return out;
}

std::vector<MbCartPoint3D> PointsNearCurve(const MbCurve3D& c, size_t n, uint64_t seed) {
  // Point i uses draws 4i to 4i + 3, one for the parameter and three for the offset.
  std::vector<double> u = SplitMixUnits(4 * n, seed);
  std::vector<MbCartPoint3D> points;
  points.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    double t = c.GetTMin() + (c.GetTMax() - c.GetTMin()) * u[4 * i];
    MbCartPoint3D q;
    c.PointOn(t, q);
    MbVector3D off(2 * u[4 * i + 1] - 1, 2 * u[4 * i + 2] - 1, 2 * u[4 * i + 3] - 1);
    if (off.Length() > 1.0) off *= 1.0 / off.Length();
    points.push_back(q + off);
  }
  return points;
}
