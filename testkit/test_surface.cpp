/*
 * Evaluates closed-form test surfaces and their derivatives up to the third order, and places,
 * compares and streams them. A point or derivative request first corrects the caller's u and v in
 * place, then has the concrete class's Eval fill the local point and the whole derivative array,
 * and last applies the placement matrix to the one result wanted. Reading and writing run from the
 * base record outwards, so each Read must take its fields in the order of the matching Write.
 */
#include "testkit/test_surface.h"

#include <cmath>
#include <cstdint>

#include "core/numeric/thresholds.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"

namespace {

// One absolute tolerance serves bounds, coefficients and matrix elements alike. A NaN on either
// side makes the comparison false, so an object holding one is not even the same as itself.
bool Near(double a, double b) { return std::fabs(a - b) < Math3D::lengthEpsilon; }

bool SameMatrix(const MbMatrix3D& a, const MbMatrix3D& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!Near(a.el[i][j], b.el[i][j])) return false;
  return true;
}

// Reads n doubles; true when all are finite.
bool ReadFinite(reader& in, double* values, int n) {
  bool finite = true;
  // The loop goes on after a bad value, so that all n fields are consumed and the next read starts
  // at its own field.
  for (int i = 0; i < n; ++i) {
    in >> values[i];
    finite = finite && std::isfinite(values[i]);
  }
  return finite;
}

// d^order/dv^order of v^n, exact for whole n (zero beyond the degree, and at v = 0 below it).
double Power(double v, int n, int order) {
  if (order > n) return 0.0;
  double f = 1.0;
  // The factor is n (n - 1) ... over order terms. For n = 2 and v = 3 the orders 0, 1 and 2 give
  // 9, 6 and 2.
  for (int i = 0; i < order; ++i) f *= n - i;
  double p = 1.0;
  // Runs zero times when order equals n, which leaves p at 1 and the derivative right at v = 0
  // too.
  for (int i = 0; i < n - order; ++i) p *= v;
  return f * p;
}

} // namespace

// ---- the frame ----------------------------------------------------------------------------------

void TestSurface::Transform(const MbMatrix3D& m) {
  m_ = m_ * m;
  Refresh();
}

// A translation keeps the extents of the box, so the cached box is shifted along instead of being
// emptied as the other placement changes do.
void TestSurface::Move(const MbVector3D& v) {
  m_.Move(v);
  detail::MoveGabarit(gabarit, v);
}

void TestSurface::Rotate(const MbAxis3D& axis, double angle) {
  // The axis origin is brought to zero before the turn and put back after it; without this pair of
  // shifts an axis away from zero would also displace the surface.
  m_.Move(-MbVector3D(axis.GetOrigin()));
  m_.Rotate(axis, angle);
  m_.Move(MbVector3D(axis.GetOrigin()));
  Refresh();
}

double TestSurface::Correct(double t, double tmin, double tmax, bool closed) {
  if (closed) {
    const double d = tmax - tmin;
    // With the range [0, 10], t = -3 has floor(-0.3) = -1 and becomes 7, and t = 23 becomes 3. A t
    // equal to tmax is kept, so both sides of the seam can be addressed. An empty period or a t
    // that is not finite passes through unchanged.
    if (d > 0.0 && std::isfinite(t) && (t < tmin || t > tmax)) t -= d * std::floor((t - tmin) / d);
    return t;
  }
  if (t < tmin) return tmin;
  if (t > tmax) return tmax;
  return t;
}

void TestSurface::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  u = CorrectU(u);
  v = CorrectV(v);
  // Eval writes every derivative unconditionally, so it needs the full array even when only the
  // point is wanted.
  MbVector3D d[kDerivatives];
  Eval(u, v, p, d);
  p.Transform(m_);
}

// Beyond an open bound the answer is the derivative at that bound, not the zero that
// differentiating the clamped point would give.
void TestSurface::Derivative(double& u, double& v, int index, MbVector3D& d) const {
  u = CorrectU(u);
  v = CorrectV(v);
  MbCartPoint3D p;
  MbVector3D all[kDerivatives];
  Eval(u, v, p, all);
  d = all[index];
  d.Transform(m_);
}

void TestSurface::DeriveU(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iU, d); }
void TestSurface::DeriveV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iV, d); }
void TestSurface::DeriveUU(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iUU, d); }
void TestSurface::DeriveVV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iVV, d); }
void TestSurface::DeriveUV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iUV, d); }
void TestSurface::DeriveUUU(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iUUU, d); }
void TestSurface::DeriveUUV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iUUV, d); }
void TestSurface::DeriveUVV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iUVV, d); }
void TestSurface::DeriveVVV(double& u, double& v, MbVector3D& d) const { Derivative(u, v, iVVV, d); }

bool TestSurface::SameFrame(const TestSurface& o) const {
  return Near(umin_, o.umin_) && Near(umax_, o.umax_) && Near(vmin_, o.vmin_) && Near(vmax_, o.vmax_) &&
         uclosed_ == o.uclosed_ && vclosed_ == o.vclosed_ && SameMatrix(m_, o.m_);
}

void TestSurface::Read(reader& in, TestSurface* obj) {
  MbSurface::Read(in, obj);
  double range[4] = {0.0, 1.0, 0.0, 1.0};
  bool uclosed = false, vclosed = false;
  const bool finite = ReadFinite(in, range, 4);
  in >> uclosed >> vclosed;
  MbMatrix3D m;
  // Takes the elements as one run of 16, row by row, which is the order of the nested loops in
  // Write.
  const bool matrix = ReadFinite(in, &m.el[0][0], 16);
  // Everything is checked in locals before the first assignment, so a bad record changes none of
  // these fields. Equal bounds are accepted as a range of zero width.
  if (!finite || !(range[0] <= range[1]) || !(range[2] <= range[3]) || !matrix) {
    in.SetError(tapeBadObject);
    return;
  }
  obj->umin_ = range[0];
  obj->umax_ = range[1];
  obj->vmin_ = range[2];
  obj->vmax_ = range[3];
  obj->uclosed_ = uclosed;
  obj->vclosed_ = vclosed;
  obj->m_ = m;
}

void TestSurface::Write(writer& out, const TestSurface* obj) {
  MbSurface::Write(out, obj);
  out << obj->umin_ << obj->umax_ << obj->vmin_ << obj->vmax_ << obj->uclosed_ << obj->vclosed_;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out << obj->m_.el[i][j];
}

// ---- paraboloid -------------------------------------------------------------------------------

bool TestParaboloid::IsSame(const GeometricItem& other) const {
  const TestParaboloid* o = dynamic_cast<const TestParaboloid*>(&other);
  return o != nullptr && SameFrame(*o) && Near(a_, o->a_) && Near(b_, o->b_) && Near(c_, o->c_);
}

void TestParaboloid::Read(reader& in, TestParaboloid* obj) {
  TestSurface::Read(in, obj);
  double abc[3] = {0.0, 0.0, 0.0};
  if (!ReadFinite(in, abc, 3)) {
    in.SetError(tapeBadObject);
    return;
  }
  obj->a_ = abc[0];
  obj->b_ = abc[1];
  obj->c_ = abc[2];
}

void TestParaboloid::Write(writer& out, const TestParaboloid* obj) {
  TestSurface::Write(out, obj);
  out << obj->a_ << obj->b_ << obj->c_;
}

// With a = 1, b = 2, c = 3 at (1, 2) the height is 1 + 8 + 6 = 15, and the z parts of Pu and Pv
// are 8 and 11.
void TestParaboloid::Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const {
  p.Init(u, v, a_ * u * u + b_ * v * v + c_ * u * v);
  d[iU].Init(1.0, 0.0, 2.0 * a_ * u + c_ * v);
  d[iV].Init(0.0, 1.0, 2.0 * b_ * v + c_ * u);
  d[iUU].Init(0.0, 0.0, 2.0 * a_);
  d[iVV].Init(0.0, 0.0, 2.0 * b_);
  d[iUV].Init(0.0, 0.0, c_);
  // Relies on the four third derivatives standing together at the end of Index.
  for (int i = iUUU; i <= iVVV; ++i) d[i].Init(0.0, 0.0, 0.0);
}

// ---- tube -------------------------------------------------------------------------------------

TestTube::TestTube(double r0, double k, double q, double vmin, double vmax)
    : TestSurface(0.0, 2.0 * detail::kPi, vmin, vmax, true, false), r0_(r0), k_(k), q_(q) {}

bool TestTube::IsSame(const GeometricItem& other) const {
  const TestTube* o = dynamic_cast<const TestTube*>(&other);
  return o != nullptr && SameFrame(*o) && Near(r0_, o->r0_) && Near(k_, o->k_) && Near(q_, o->q_);
}

void TestTube::Read(reader& in, TestTube* obj) {
  TestSurface::Read(in, obj);
  double r[3] = {1.0, 0.0, 0.0};
  if (!ReadFinite(in, r, 3)) {
    in.SetError(tapeBadObject);
    return;
  }
  obj->r0_ = r[0];
  obj->k_ = r[1];
  obj->q_ = r[2];
}

void TestTube::Write(writer& out, const TestTube* obj) {
  TestSurface::Write(out, obj);
  out << obj->r0_ << obj->k_ << obj->q_;
}

void TestTube::Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const {
  // The radius and its first two derivatives by v; the third is zero, hence the zero Pvvv. For r0
  // = 1, k = 0.5, q = 0.25 at v = 2 they are 3, 1.5 and 0.5.
  const double r = Radius(v), r1 = k_ + 2.0 * q_ * v, r2 = 2.0 * q_;
  const double c = std::cos(u), s = std::sin(u);
  p.Init(r * c, r * s, v);
  d[iU].Init(-r * s, r * c, 0.0);
  d[iV].Init(r1 * c, r1 * s, 1.0);
  d[iUU].Init(-r * c, -r * s, 0.0);
  d[iVV].Init(r2 * c, r2 * s, 0.0);
  d[iUV].Init(-r1 * s, r1 * c, 0.0);
  d[iUUU].Init(r * s, -r * c, 0.0);
  d[iUUV].Init(-r1 * c, -r1 * s, 0.0);
  d[iUVV].Init(-r2 * s, r2 * c, 0.0);
  d[iVVV].Init(0.0, 0.0, 0.0);
}

// ---- cone cap ---------------------------------------------------------------------------------

bool TestConeCap::IsSame(const GeometricItem& other) const {
  const TestConeCap* o = dynamic_cast<const TestConeCap*>(&other);
  return o != nullptr && SameFrame(*o) && Near(c_, o->c_) && n_ == o->n_;
}

void TestConeCap::Read(reader& in, TestConeCap* obj) {
  TestSurface::Read(in, obj);
  double c = 1.0;
  // The fixed width matches the cast in Write, so the record does not depend on the size of int.
  int32_t n = 1;
  const bool finite = ReadFinite(in, &c, 1);
  in >> n;
  if (!finite || (n != 1 && n != 2)) {
    in.SetError(tapeBadObject);
    return;
  }
  obj->c_ = c;
  obj->n_ = n;
}

void TestConeCap::Write(writer& out, const TestConeCap* obj) {
  TestSurface::Write(out, obj);
  out << obj->c_ << static_cast<int32_t>(obj->n_);
}

void TestConeCap::Eval(double u, double v, MbCartPoint3D& p, MbVector3D d[kDerivatives]) const {
  const double cu = c_ * std::cos(u), su = c_ * std::sin(u);
  double w[4];
  // w[k] is the k-th derivative of v^n by v: at v = 3 this gives 3, 1, 0, 0 for n = 1 and 9, 6, 2,
  // 0 for n = 2.
  for (int k = 0; k < 4; ++k) w[k] = Power(v, n_, k);
  // v^n times the direction (cu, su, 1); u derivatives turn the circle part only.
  p.Init(w[0] * cu, w[0] * su, w[0]);
  d[iU].Init(-w[0] * su, w[0] * cu, 0.0);
  d[iV].Init(w[1] * cu, w[1] * su, w[1]);
  d[iUU].Init(-w[0] * cu, -w[0] * su, 0.0);
  d[iVV].Init(w[2] * cu, w[2] * su, w[2]);
  // With n = 1, w[1] is 1 even at the apex, so Puv keeps a direction there although Pu vanishes.
  d[iUV].Init(-w[1] * su, w[1] * cu, 0.0);
  d[iUUU].Init(w[0] * su, -w[0] * cu, 0.0);
  d[iUUV].Init(-w[1] * cu, -w[1] * su, 0.0);
  d[iUVV].Init(-w[2] * su, w[2] * cu, 0.0);
  d[iVVV].Init(w[3] * cu, w[3] * su, w[3]);
}

// TestSurface has no entry of its own: it is abstract and is streamed only as the leading part of
// these three records.
TAPE_REGISTER(TestParaboloid);
TAPE_REGISTER(TestTube);
TAPE_REGISTER(TestConeCap);
