/*
 * Finds sections that touch two surfaces, or a surface together with a point or a spine, by Newton
 * iteration on the contact parameters. A contact moved along its normal by an offset gives a
 * centre; a solver makes two centres meet, or sets one centre at a radius from the point or spine.
 * Distance forms convert their distances with EdgeDistancesToOffsets; offset forms use r1 and r2
 * directly. The solvers return 1 when solved, 0 when the budget ends and -1 for non-finite values
 * or a refused step. Estimates derive start parameters from an intersection curve, and the start
 * searches feed such guesses to the free solvers.
 */
#include "vw3surf/intcurve/section_solvers.h"

#include <algorithm>
#include <cmath>

#include "platform/vw2math/base/matrix_nn.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/numeric.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/param_point_list.h"
#include "vw3surf/surface/surface.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The right-angle window and the clamp of the angle between the normals.
constexpr double kRightWindow = kPi * 1e-8;
constexpr double kLeastAngle = 4.0 * kPi * 1e-7;

// copysign(|a|, b), and 0 when b is 0: c |d / c| without the division.
double SignedLike(double a, double b) { return b == 0.0 ? 0.0 : std::copysign(std::fabs(a), b); }

} // namespace

// Fills the point, the derivatives, the unit normal and its derivatives at (u, v). The normal
// comes from su x sv, and nu and nv from the first and second fundamental forms; the surface's own
// normal functions are asked only where the cross product collapses. The solvers need nu and nv
// because an offset point P + n o has the tangents su + nu o and sv + nv o.
void SurfaceDerivativesAt(const MbSurface& s, double u, double v, MbCartPoint3D& p, MbVector3D& su,
                          MbVector3D& sv, MbVector3D& n, MbVector3D& nu, MbVector3D& nv, MbVector3D& suu,
                          MbVector3D& svv, MbVector3D& suv) {
  s._PointOn(u, v, p);
  s._DeriveU(u, v, su);
  s._DeriveV(u, v, sv);
  s._DeriveUU(u, v, suu);
  s._DeriveVV(u, v, svv);
  s._DeriveUV(u, v, suv);
  n = su | sv;
  const double len = n.Length();
  // Written as a negation so that a NaN length also takes this branch. Where su or sv vanishes or
  // the two are parallel, as at a pole, dividing by len would give no usable direction, so the
  // surface supplies n, nu and nv.
  if (!(len > Math3D::lengthEpsilon)) {
    s._Normal(u, v, n);
    s._NormalU(u, v, nu);
    s._NormalV(u, v, nv);
    return;
  }
  n /= len;
  const double E = su * su, F = su * sv, G = sv * sv, K = E * G - F * F;
  const double L = suu * n, M = suv * n, W = svv * n;
  // The derivatives of a unit normal lie in the tangent plane, so they are combinations of su and
  // sv found from L, M and W. For a cylinder of radius 2 with E = 4, F = 0, G = 1, L = -2 and M =
  // 0, K is 4 and nu = su * (2 / 4), half of su.
  if (K > 0.0) {
    nu = su * ((M * F - L * G) / K) + sv * ((L * F - M * E) / K);
    nv = su * ((W * F - M * G) / K) + sv * ((M * F - W * E) / K);
  } else if (E > 0.0 && G < Math3D::lengthEpsilon) {
    // One parameter direction has all but vanished and K is no longer positive, so just the
    // remaining tangent is used; with F dropped, its factors reduce to -L / E and -M / E.
    nu = su * (-L / E);
    nv = su * (-M / E);
  } else if (G > 0.0 && E < Math3D::lengthEpsilon) {
    nu = sv * (-M / G);
    nv = sv * (-W / G);
  } else {
    // With no usable tangent the normal is taken as constant, so an offset adds nothing to the
    // tangents of the surface point.
    nu = MbVector3D(0, 0, 0);
    nv = MbVector3D(0, 0, 0);
  }
}

void EdgeDistancesToOffsets(const MbVector3D& n1, const MbVector3D& n2, double c, double d, double& o1,
                            double& o2) {
  // Distances of unlike sign use the supplement of the angle: c = 1 and d = -1 at 60 degrees give
  // phi = 120 degrees and offsets 0.577 and -0.577. When a distance is 0 both tan terms below are
  // 0, so the sign chosen for that case does not matter.
  const double sign = c * d > 0.0 ? 1.0 : -1.0;
  double x = sign * (n1 * n2);
  // A non-finite product is treated as a right angle, which the window below answers with c and d
  // themselves. The clamp after it keeps a product rounded slightly past 1 out of acos, which
  // would return NaN.
  if (!std::isfinite(x)) x = 0.0;
  x = std::min(1.0, std::max(-1.0, x));
  double phi = std::acos(x);
  // At a right angle 1 / sin is 1 and 1 / tan is 0. Returning here gives c and d exactly and
  // avoids tan near its pole.
  if (std::fabs(phi - 0.5 * kPi) < kRightWindow) {
    o1 = c;
    o2 = d;
    return;
  }
  // Keeps sin and tan off zero for parallel or opposed normals, so the offsets become very large
  // rather than infinite: at the bound 1 / sin is about 796000.
  phi = std::min(kPi - kLeastAngle, std::max(kLeastAngle, phi));
  const double sn = std::sin(phi), tn = std::tan(phi);
  o1 = c / sn + SignedLike(d, c) / tn;
  o2 = d / sn + SignedLike(c, d) / tn;
}

// ---- the free section ------------------------------------------------------------------------

namespace {

// What a free-section solver keeps of a surface: the plane flag, the step limits and the
// parameter epsilons at the start.
struct Side {
  // The plane flag frees a surface's parameters from the step size guards. lu and lv are a tenth
  // of the domain's widths and are the unit of those guards. ue and ve are taken once, at the
  // start parameters, and are not renewed as the iteration moves.
  bool plane;
  double lu, lv, ue, ve;
  Side(const MbSurface& s, double u, double v)
      : plane(s.IsA() == gt_Plane), lu(0.1 * (s.GetUMax() - s.GetUMin())),
        lv(0.1 * (s.GetVMax() - s.GetVMin())), ue(s.GetUEpsilon(u, v)), ve(s.GetVEpsilon(u, v)) {}
};

// One evaluation of a free section: the contact points, normals, centres, the residual F = Q1 - Q2,
// the Cramer determinant and numerators of J delta = -F and the metric tolerances.
struct Step {
  MbCartPoint3D p1, p2;
  MbVector3D n1, n2, f;
  double d = 0.0, z[3] = {0.0, 0.0, 0.0}, e1 = 0.0, e2 = 0.0;
  // Covers d, z and f. The callers must read it before Refused, because comparisons with NaN are
  // false and a NaN determinant would pass that guard.
  bool finite = true;
};

// The determinant of the matrix with columns a, b and c. Cramer's rule then gets each numerator by
// putting the right side in place of one column.
double Triple(const MbVector3D& a, const MbVector3D& b, const MbVector3D& c) { return a * (b | c); }

// Builds one Newton system for u1, v1 and a single parameter of s2: u2 when which is 0, v2
// otherwise. The three coordinates of F fix only three unknowns, so the fourth parameter is held,
// which picks one section out of the family that runs along the surfaces.
Step Evaluate(const MbSurface& s1, const MbSurface& s2, const Side& a, const Side& b, bool distance,
              int which, double r1, double r2, double u1, double v1, double u2, double v2) {
  Step st;
  MbVector3D su1, sv1, n1u, n1v, suu, svv, suv, su2, sv2, n2u, n2v;
  SurfaceDerivativesAt(s1, u1, v1, st.p1, su1, sv1, st.n1, n1u, n1v, suu, svv, suv);
  SurfaceDerivativesAt(s2, u2, v2, st.p2, su2, sv2, st.n2, n2u, n2v, suu, svv, suv);
  double o1 = r1, o2 = r2;
  // In the distance form the offsets depend on the normals, so they are worked out again at each
  // evaluation. The columns below treat o1 and o2 as constants, but the residual uses the current
  // ones, so convergence is judged on the actual centres.
  if (distance) EdgeDistancesToOffsets(st.n1, st.n2, r1, r2, o1, o2);
  const MbVector3D q1 = MbVector3D(st.p1.x, st.p1.y, st.p1.z) + st.n1 * o1;
  const MbVector3D q2 = MbVector3D(st.p2.x, st.p2.y, st.p2.z) + st.n2 * o2;
  st.f = q1 - q2;
  const MbVector3D c1 = su1 + n1u * o1, c2 = sv1 + n1v * o1;
  // Q2 is subtracted in F, so the column of its parameter carries a minus sign.
  const MbVector3D c3 = (which == 0 ? su2 + n2u * o2 : sv2 + n2v * o2) * -1.0;
  const MbVector3D rhs = st.f * -1.0;
  st.d = Triple(c1, c2, c3);
  st.z[0] = Triple(rhs, c2, c3);
  st.z[1] = Triple(c1, rhs, c3);
  st.z[2] = Triple(c1, c2, rhs);
  // A parameter epsilon times the tangent's length is the distance it stands for in space: a
  // tangent of length 20 and an epsilon of 1e-8 give 2e-7. Accepted compares the gap with the
  // larger of e1 and e2.
  st.e1 = std::max(su1.Length() * a.ue, sv1.Length() * a.ve);
  st.e2 = std::max(su2.Length() * b.ue, sv2.Length() * b.ve);
  st.finite = std::isfinite(st.d) && std::isfinite(st.z[0]) && std::isfinite(st.z[1]) &&
              std::isfinite(st.z[2]) && std::isfinite(st.f.x) && std::isfinite(st.f.y) &&
              std::isfinite(st.f.z);
  return st;
}

// The step guard: D = 0, or a numerator of a non-plane's parameter of |D| g L or more.
bool Refused(const Step& st, const Side& a, const Side& b, int which, double g) {
  // Comparing numerators with |d| g L bounds the step before the division is made. With g = 1000 /
  // (k + 1) and L a tenth of the domain, steps of 100 domain widths or more are refused at k = 0,
  // and of 10 widths or more at k = 9.
  const double ad = std::fabs(st.d);
  if (st.d == 0.0) return true;
  if (!a.plane && (std::fabs(st.z[0]) >= ad * g * a.lu || std::fabs(st.z[1]) >= ad * g * a.lv)) return true;
  return !b.plane && std::fabs(st.z[2]) >= ad * g * (which == 0 ? b.lu : b.lv);
}

// Tests the coordinates one by one, so the gap itself may come near sqrt(3) eps; Accepted measures
// the length and is stricter.
bool Meets(const Step& st, double eps) {
  return std::fabs(st.f.x) < eps && std::fabs(st.f.y) < eps && std::fabs(st.f.z) < eps;
}

// The degenerate exit's test: the centres meet within eps and the metric tolerance.
bool Accepted(const Step& st, double eps) {
  const double gap = st.f.Length();
  return gap < eps && gap < std::max(st.e1, st.e2);
}

// dir is n1 x n2 and is not scaled: its length is the sine of the angle between unit normals, 0
// when they are parallel. A caller that passed the surfaces in exchanged order must reverse it.
void Fill(const Step& st, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir) {
  p1 = st.p1;
  p2 = st.p2;
  dir = st.n1 | st.n2;
}

bool AllFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Newton iteration that exchanges the held and the free parameter of s2 after each step, so both
// u2 and v2 can move. The budget is tested after the step, so N = 16 allows 17 evaluations. The
// parameters are changed in place and, on failure, stay where the iteration stopped.
int Alternate(bool distance, const MbSurface& s1, const MbSurface& s2, int which, double eps, int N,
              double r1, double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1,
              MbCartPoint3D& p2, MbVector3D& dir) {
  if (!AllFinite(u1, v1, u2, v2)) return -1;
  const Side a(s1, u1, v1), b(s2, u2, v2);
  which = which == 0 ? 0 : 1;
  double previous = 0.0;
  for (int k = 0;; ++k) {
    const Step st = Evaluate(s1, s2, a, b, distance, which, r1, r2, u1, v1, u2, v2);
    if (!st.finite) return -1;
    if (Refused(st, a, b, which, 1000.0 / (k + 1))) {
      if (!Accepted(st, eps)) return -1;
      Fill(st, p1, p2, dir);
      return 1;
    }
    const double d1 = st.z[0] / st.d, d2 = st.z[1] / st.d, d3 = st.z[2] / st.d;
    u1 += d1;
    v1 += d2;
    (which == 0 ? u2 : v2) += d3;
    if (!AllFinite(u1, v1, u2, v2)) return -1;
    const double e3 = which == 0 ? b.ue : b.ve, eHeld = which == 0 ? b.ve : b.ue;
    // previous is the last step of the parameter held now, so both parameters of s2 must have
    // settled. It begins as 0, which lets a start that already solves the section succeed in the
    // first pass. Fill hands out points evaluated before this step while the parameters include
    // it, a difference below the parameter epsilons.
    if (std::fabs(d1) < a.ue && std::fabs(d2) < a.ve && std::fabs(d3) < e3 && std::fabs(previous) < eHeld &&
        Meets(st, eps)) {
      Fill(st, p1, p2, dir);
      return 1;
    }
    previous = d3;
    which = 1 - which;
    if (k >= N) return 0;
  }
}

// Newton iteration with the same parameter of s2 held throughout. When a step is refused and the
// centres do not already meet, it goes back to the start values and hands over to Alternate, which
// first holds the parameter that was free here.
int Free(bool distance, const MbSurface& s1, const MbSurface& s2, int which, double eps, int N, double r1,
         double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1, MbCartPoint3D& p2,
         MbVector3D& dir) {
  if (!AllFinite(u1, v1, u2, v2)) return -1;
  const double start[4] = {u1, v1, u2, v2};
  const Side a(s1, u1, v1), b(s2, u2, v2);
  which = which == 0 ? 0 : 1;
  const double l3 = which == 0 ? b.lu : b.lv, e3 = which == 0 ? b.ue : b.ve;
  double& third = which == 0 ? u2 : v2;
  double prev[3] = {0.0, 0.0, 0.0};
  bool corrected = false, doubled = false;
  const int given = N;
  for (int k = 0;; ++k) {
    const Step st = Evaluate(s1, s2, a, b, distance, which, r1, r2, u1, v1, u2, v2);
    if (!st.finite) return -1;
    if (Refused(st, a, b, which, 1000.0 / (k + 1))) {
      // A singular system is not a failure by itself: if the centres already meet within the
      // tolerances, the current contacts are the answer although no further step can be computed.
      if (Accepted(st, eps)) {
        Fill(st, p1, p2, dir);
        return 1;
      }
      u1 = start[0];
      v1 = start[1];
      u2 = start[2];
      v2 = start[3];
      // The fallback gets twice the current budget: with N = 16 that is 32, or 64 if the budget
      // had already been doubled. The start values must be restored first, because the steps so
      // far may have led far away.
      return Alternate(distance, s1, s2, 1 - which, eps, 2 * N, r1, r2, u1, v1, u2, v2, p1, p2, dir);
    }
    double d[3] = {st.z[0] / st.d, st.z[1] / st.d, st.z[2] / st.d};
    // Tests the plain Newton steps, before CorrectNewtonParameter sees them, and returns without
    // applying them. The parameters therefore belong exactly to the p1 and p2 handed out, unlike
    // in Alternate.
    if (std::fabs(d[0]) < a.ue && std::fabs(d[1]) < a.ve && std::fabs(d[2]) < e3 && Meets(st, eps)) {
      Fill(st, p1, p2, dir);
      return 1;
    }
    // The call stands to the left of || so that it runs for each parameter even after corrected
    // has become true. In the other order the first correction would switch off the later calls
    // through short-circuit evaluation.
    corrected = CorrectNewtonParameter(d[0], prev[0], a.lu, k, !a.plane, 1.0) || corrected;
    corrected = CorrectNewtonParameter(d[1], prev[1], a.lv, k, !a.plane, 1.0) || corrected;
    corrected = CorrectNewtonParameter(d[2], prev[2], l3, k, !b.plane, 1.0) || corrected;
    u1 += d[0];
    v1 += d[1];
    third += d[2];
    if (!AllFinite(u1, v1, u2, v2)) return -1;
    // The budget is doubled once, shortly before it ends, if a step was corrected or the steps are
    // within 1000 parameter epsilons: N = 16 becomes 32 at k = 14. The condition N < 2 * given
    // also leaves a budget of 0 or less as it is.
    if (k + 2 >= N && N < 2 * given && !doubled &&
        (corrected || (std::fabs(d[0]) < 1000.0 * a.ue && std::fabs(d[1]) < 1000.0 * a.ve &&
                       std::fabs(d[2]) < 1000.0 * e3))) {
      N *= 2;
      doubled = true;
    }
    if (k >= N) return 0;
  }
}

} // namespace

int DistanceSectionAlternateNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N,
                                   double r1, double r2, double& u1, double& v1, double& u2, double& v2,
                                   MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir) {
  return Alternate(true, s1, s2, which, eps, N, r1, r2, u1, v1, u2, v2, p1, p2, dir);
}

int OffsetSectionAlternateNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N,
                                 double r1, double r2, double& u1, double& v1, double& u2, double& v2,
                                 MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir) {
  return Alternate(false, s1, s2, which, eps, N, r1, r2, u1, v1, u2, v2, p1, p2, dir);
}

int DistanceSectionNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N, double r1,
                          double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1,
                          MbCartPoint3D& p2, MbVector3D& dir) {
  return Free(true, s1, s2, which, eps, N, r1, r2, u1, v1, u2, v2, p1, p2, dir);
}

int OffsetSectionNewton(const MbSurface& s1, const MbSurface& s2, int which, double eps, int N, double r1,
                        double r2, double& u1, double& v1, double& u2, double& v2, MbCartPoint3D& p1,
                        MbCartPoint3D& p2, MbVector3D& dir) {
  return Free(false, s1, s2, which, eps, N, r1, r2, u1, v1, u2, v2, p1, p2, dir);
}

// ---- the section in a plane ---------------------------------------------------------------------

namespace {

// The plane condition's tolerance: 4 pi 1e-7 of the scale.
constexpr double kPlaneSlack = 1.2566370614359173e-6;

// Solves for the four parameters together: three equations make the centres Q1 and Q2 meet, and
// the fourth puts their middle in the plane through p0 with normal dir, so no parameter needs to
// be held. dir is the caller's vector and is normalised in place; a zero or non-finite one is left
// alone.
int PlaneSection(bool distance, const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& p0,
                 MbVector3D& dir, double eps, int N, double r1, double r2, double& u1, double& v1, double& u2,
                 double& v2) {
  const double len = dir.Length();
  if (len > 0.0 && std::isfinite(len)) dir /= len;
  if (!AllFinite(u1, v1, u2, v2)) return -1;
  const Side a(s1, u1, v1), b(s2, u2, v2);
  MatrixNN m(4);
  double prev[4] = {0.0, 0.0, 0.0, 0.0};
  const double limit[4] = {a.lu, a.lv, b.lu, b.lv}, pe[4] = {a.ue, a.ve, b.ue, b.ve};
  const bool guarded[4] = {!a.plane, !a.plane, !b.plane, !b.plane};
  const int given = N;
  bool doubled = false;
  for (int k = 0;; ++k) {
    MbCartPoint3D p1, p2;
    MbVector3D su1, sv1, n1, n1u, n1v, su2, sv2, n2, n2u, n2v, suu, svv, suv;
    SurfaceDerivativesAt(s1, u1, v1, p1, su1, sv1, n1, n1u, n1v, suu, svv, suv);
    SurfaceDerivativesAt(s2, u2, v2, p2, su2, sv2, n2, n2u, n2v, suu, svv, suv);
    double o1 = r1, o2 = r2;
    if (distance) EdgeDistancesToOffsets(n1, n2, r1, r2, o1, o2);
    const MbVector3D q1 = MbVector3D(p1.x, p1.y, p1.z) + n1 * o1;
    const MbVector3D q2 = MbVector3D(p2.x, p2.y, p2.z) + n2 * o2;
    const MbVector3D w = MbVector3D(p0.x, p0.y, p0.z) - (q1 + q2) * 0.5;
    const MbVector3D f = q1 - q2;
    const MbVector3D col[4] = {su1 + n1u * o1, sv1 + n1v * o1, su2 + n2u * o2, sv2 + n2v * o2};
    // Starts as the negated residual. After GaussEquation the same array holds the four steps,
    // which is why the refusal test computes w * dir again instead of reading rhs[3].
    double rhs[4] = {-f.x, -f.y, -f.z, w * dir};
    for (int j = 0; j < 4; ++j) {
      const double sign = j < 2 ? 1.0 : -1.0;
      m(0, size_t(j)) = sign * col[j].x;
      m(1, size_t(j)) = sign * col[j].y;
      m(2, size_t(j)) = sign * col[j].z;
      // The middle moves by half the motion of either centre, and both count with the same sign,
      // so this row leaves out the minus that the s2 columns have in the rows above.
      m(3, size_t(j)) = 0.5 * (col[j] * dir);
    }
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z) || !std::isfinite(rhs[3]))
      return -1;
    if (GaussEquation(m, rhs, eps) != 1) {
      const double gap = f.Length();
      const double e = std::max(std::max(su1.Length() * a.ue, sv1.Length() * a.ve),
                                std::max(su2.Length() * b.ue, sv2.Length() * b.ve));
      // The allowed distance from the plane grows with the distance to p0: with a unit dir and |w|
      // = 50 it is about 6.3e-5, and for |w| of 1 or less it stays at 1.26e-6.
      const bool inPlane =
          std::fabs(w * dir) <= std::max(w.Length(), 1.0) * std::max(dir.Length(), 1.0) * kPlaneSlack;
      return gap < eps && gap < e && inPlane ? 1 : -1;
    }
    // limit holds tenths of the domain widths, so a step of more than 1000 widths ends the solve.
    // Unlike the guard of the free section, this one does not tighten as k grows.
    for (int j = 0; j < 4; ++j)
      if (guarded[j] && std::fabs(rhs[j]) > 1e4 * limit[j]) return -1;
    bool small = std::fabs(f.x) < eps && std::fabs(f.y) < eps && std::fabs(f.z) < eps;
    for (int j = 0; j < 4; ++j) small = small && std::fabs(rhs[j]) < pe[j];
    if (small) {
      // The last small step is still added, except in the first pass: a start that already meets
      // the tests is returned unchanged.
      if (k > 0) {
        u1 += rhs[0];
        v1 += rhs[1];
        u2 += rhs[2];
        v2 += rhs[3];
      }
      return AllFinite(u1, v1, u2, v2) ? 1 : -1;
    }
    for (int j = 0; j < 4; ++j) CorrectNewtonParameter(rhs[j], prev[j], limit[j], k, guarded[j], 1.0);
    u1 += rhs[0];
    v1 += rhs[1];
    u2 += rhs[2];
    v2 += rhs[3];
    if (!AllFinite(u1, v1, u2, v2)) return -1;
    // Only closeness extends the budget here, judged on the steps as applied; one parameter still
    // 1000 epsilons or more from rest is enough to prevent it.
    bool near = true;
    for (int j = 0; j < 4; ++j) near = near && std::fabs(rhs[j]) < 1000.0 * pe[j];
    if (k + 2 >= N && N < 2 * given && !doubled && near) {
      N *= 2;
      doubled = true;
    }
    if (k >= N) return 0;
  }
}

} // namespace

int DistancePlaneSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& p0,
                               MbVector3D& dir, double eps, int N, double r1, double r2, double& u1,
                               double& v1, double& u2, double& v2) {
  return PlaneSection(true, s1, s2, p0, dir, eps, N, r1, r2, u1, v1, u2, v2);
}

int OffsetPlaneSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCartPoint3D& p0,
                             MbVector3D& dir, double eps, int N, double r1, double r2, double& u1, double& v1,
                             double& u2, double& v2) {
  return PlaneSection(false, s1, s2, p0, dir, eps, N, r1, r2, u1, v1, u2, v2);
}

// ---- the second contact on a curve ----------------------------------------------------------------

namespace {

// Solves for u1, v1 and the parameter s of c, a curve in the parameter plane of s2, so the second
// contact stays on that curve. The contact on s2 is not returned: it is c's point at s. Steps are
// applied without correction and the budget is not extended.
int CurveSection(bool distance, const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c, double eps,
                 int N, double r1, double r2, double& u1, double& v1, double& s) {
  if (!std::isfinite(u1) || !std::isfinite(v1) || !std::isfinite(s)) return -1;
  MbCartPoint uv;
  c._PointOn(s, uv);
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return -1;
  const Side a(s1, u1, v1), b(s2, uv.x, uv.y);
  const double sEps = GetTEpsilon(c, s, b.ue, b.ve);
  const double ls = 0.1 * (c.GetTMax() - c.GetTMin());
  const int kind = c.IsA();
  // For these kinds the size guard on the step of s is left out, as it is for the parameters of a
  // plane.
  const bool straight = kind == mt_Line || kind == mt_LineSeg || kind == mt_LineSegment;
  for (int k = 0;; ++k) {
    MbVector d;
    c._PointOn(s, uv);
    c._FirstDer(s, d);
    MbCartPoint3D p1, p2;
    MbVector3D su1, sv1, n1, n1u, n1v, su2, sv2, n2, n2u, n2v, suu, svv, suv;
    SurfaceDerivativesAt(s1, u1, v1, p1, su1, sv1, n1, n1u, n1v, suu, svv, suv);
    SurfaceDerivativesAt(s2, uv.x, uv.y, p2, su2, sv2, n2, n2u, n2v, suu, svv, suv);
    double o1 = r1, o2 = r2;
    if (distance) EdgeDistancesToOffsets(n1, n2, r1, r2, o1, o2);
    const MbVector3D f = (MbVector3D(p1.x, p1.y, p1.z) + n1 * o1) - (MbVector3D(p2.x, p2.y, p2.z) + n2 * o2);
    const MbVector3D ca = su1 + n1u * o1, cb = sv1 + n1v * o1;
    // By the chain rule a change of s moves the contact by d in the parameter plane, and so its
    // centre by the u tangent times d.x plus the v tangent times d.y. The sign is negative because
    // this centre is subtracted in f.
    const MbVector3D cc = ((su2 + n2u * o2) * d.x + (sv2 + n2v * o2) * d.y) * -1.0;
    const MbVector3D rhs = f * -1.0;
    const double det = Triple(ca, cb, cc);
    const double z[3] = {Triple(rhs, cb, cc), Triple(ca, rhs, cc), Triple(ca, cb, rhs)};
    if (!std::isfinite(det) || !std::isfinite(z[0]) || !std::isfinite(z[1]) || !std::isfinite(z[2]))
      return -1;
    const double g = 1000.0 / (k + 1), ad = std::fabs(det);
    bool refused = det == 0.0 ||
                   (!a.plane && (std::fabs(z[0]) >= ad * g * a.lu || std::fabs(z[1]) >= ad * g * a.lv)) ||
                   (!straight && std::fabs(z[2]) >= ad * g * ls);
    // The offset form also asks for a determinant that is large against the offsets: r1 = 5 is
    // refused at k = 0 unless |det| exceeds 0.005, and at k = 9 unless it exceeds 0.05.
    if (!distance && (std::fabs(r1) >= ad * g || std::fabs(r2) >= ad * g)) refused = true;
    if (refused) {
      const double gap = f.Length();
      const double e = std::max(std::max(su1.Length() * a.ue, sv1.Length() * a.ve),
                                std::max(su2.Length() * b.ue, sv2.Length() * b.ve));
      return gap < eps && gap < e ? 1 : -1;
    }
    const double du = z[0] / det, dv = z[1] / det, ds = z[2] / det;
    if (std::fabs(du) < a.ue && std::fabs(dv) < a.ve && std::fabs(ds) < sEps && std::fabs(f.x) < eps &&
        std::fabs(f.y) < eps && std::fabs(f.z) < eps)
      return 1;
    u1 += du;
    v1 += dv;
    s += ds;
    if (!std::isfinite(u1) || !std::isfinite(v1) || !std::isfinite(s)) return -1;
    if (k >= N) return 0;
  }
}

} // namespace

int DistanceCurveSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c, double eps,
                               int N, double r1, double r2, double& u1, double& v1, double& s) {
  return CurveSection(true, s1, s2, c, eps, N, r1, r2, u1, v1, s);
}

int OffsetCurveSectionNewton(const MbSurface& s1, const MbSurface& s2, const MbCurve2D& c, double eps, int N,
                             double r1, double r2, double& u1, double& v1, double& s) {
  return CurveSection(false, s1, s2, c, eps, N, r1, r2, u1, v1, s);
}

// ---- the section at a point ---------------------------------------------------------------------

namespace {

// Finds the contact whose centre lies at distance rho from c and in the plane through c with
// normal dir: two conditions for u and v. A non-null n2 selects the distance form; with null, r1
// is the offset and |r2| the radius. dir is normalised in the caller's vector, so f2 is a length.
int PointSection(const MbSurface& surface, const MbCartPoint3D& c, MbVector3D& dir, const MbVector3D* n2,
                 double eps, int N, double r1, double r2, double& u, double& v) {
  const double len = dir.Length();
  if (len > 0.0 && std::isfinite(len)) dir /= len;
  if (!std::isfinite(u) || !std::isfinite(v)) return -1;
  const Side a(surface, u, v);
  double prev[2] = {0.0, 0.0};
  bool corrected = false, doubled = false;
  const int given = N;
  for (int k = 0;; ++k) {
    MbCartPoint3D p;
    MbVector3D su, sv, n, nu, nv, suu, svv, suv;
    SurfaceDerivativesAt(surface, u, v, p, su, sv, n, nu, nv, suu, svv, suv);
    double o = r1, rho = std::fabs(r2);
    if (n2 != nullptr) EdgeDistancesToOffsets(n, *n2, r1, r2, o, rho);
    const MbVector3D w = MbVector3D(p.x, p.y, p.z) + n * o - MbVector3D(c.x, c.y, c.z);
    const double wl = w.Length();
    const double f1 = wl - rho, f2 = w * dir;
    const MbVector3D qu = su + nu * o, qv = sv + nv * o;
    // The first row is the derivative of |w|, the second that of w . dir. If the centre falls on
    // c, wl is 0 and 0 / 0 makes det NaN, so the finite test below ends the solve with -1.
    const double j11 = (w * qu) / wl, j12 = (w * qv) / wl, j21 = qu * dir, j22 = qv * dir;
    const double det = j11 * j22 - j12 * j21;
    const double zu = -f1 * j22 + j12 * f2, zv = -j11 * f2 + j21 * f1;
    if (!std::isfinite(det) || !std::isfinite(zu) || !std::isfinite(zv)) return -1;
    const double ad = std::fabs(det);
    if (det == 0.0 || (!a.plane && (std::fabs(zu) >= ad * 1e4 * a.lu || std::fabs(zv) >= ad * 1e4 * a.lv))) {
      const double e = std::max(su.Length() * a.ue, sv.Length() * a.ve);
      const bool inPlane = std::fabs(f2) <= std::max(wl, 1.0) * std::max(dir.Length(), 1.0) * kPlaneSlack;
      return std::fabs(f1) < eps && std::fabs(f1) < e && inPlane ? 1 : -1;
    }
    double d[2] = {zu / det, zv / det};
    if (std::fabs(d[0]) < a.ue && std::fabs(d[1]) < a.ve && std::fabs(f1) < eps) return 1;
    corrected = CorrectNewtonParameter(d[0], prev[0], a.lu, k, !a.plane, 1.0) || corrected;
    corrected = CorrectNewtonParameter(d[1], prev[1], a.lv, k, !a.plane, 1.0) || corrected;
    u += d[0];
    v += d[1];
    if (!std::isfinite(u) || !std::isfinite(v)) return -1;
    if (k + 2 >= N && N < 2 * given && !doubled &&
        (corrected || (std::fabs(d[0]) < 1000.0 * a.ue && std::fabs(d[1]) < 1000.0 * a.ve))) {
      N *= 2;
      doubled = true;
    }
    if (k >= N) return 0;
  }
}

} // namespace

int DistancePointSectionNewton(const MbSurface& surface, const MbCartPoint3D& c, MbVector3D& dir,
                               const MbVector3D& n2, double eps, int N, double r1, double r2, double& u,
                               double& v) {
  // Passing the address of n2 is what selects the distance form. n2 stays fixed through the
  // iteration, while the surface's own normal follows u and v.
  return PointSection(surface, c, dir, &n2, eps, N, r1, r2, u, v);
}

int OffsetPointSectionNewton(const MbSurface& surface, const MbCartPoint3D& c, MbVector3D& dir, double eps,
                             int N, double r1, double r2, double& u, double& v) {
  return PointSection(surface, c, dir, nullptr, eps, N, r1, r2, u, v);
}

// ---- the section at a spine ---------------------------------------------------------------------

namespace {

// Finds s on the curve c of the surface and t on the spine so that the centre lies at distance rho
// from the spine point and in the spine's normal plane there. As t moves, both the point and the
// plane move. carriers, when not null, supplies the second normal of the distance form, and second
// chooses its surface. u and v are outputs, read from c at s in each pass.
int SpineSection(const MbCurve3D& spine, const MbSurfaceIntersectionCurve* carriers, bool second,
                 const MbSurface& surface, const MbCurve2D& c, double eps, int N, double r1, double r2,
                 double& t, double& u, double& v, double& s) {
  if (!std::isfinite(t) || !std::isfinite(s)) return -1;
  MbCartPoint uv;
  c._PointOn(s, uv);
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return -1;
  const Side a(surface, uv.x, uv.y);
  const double sEps = GetTEpsilon(c, s, a.ue, a.ve), tEps = spine.GetTEpsilon(t);
  const double ls = 0.1 * (c.GetTMax() - c.GetTMin()), lt = 0.1 * (spine.GetTMax() - spine.GetTMin());
  for (int k = 0;; ++k) {
    MbVector dc;
    c._PointOn(s, uv);
    c._FirstDer(s, dc);
    u = uv.x;
    v = uv.y;
    MbCartPoint3D p, C;
    MbVector3D su, sv, n, nu, nv, suu, svv, suv, c1, c2;
    SurfaceDerivativesAt(surface, u, v, p, su, sv, n, nu, nv, suu, svv, suv);
    spine._PointOn(t, C);
    spine._FirstDer(t, c1);
    spine._SecondDer(t, c2);
    double o = r2, rho = std::fabs(r1);
    if (carriers != nullptr) {
      MbCartPoint w1, w2;
      carriers->PointOn(t, w1, w2);
      MbVector3D m;
      if (second)
        carriers->GetTwoSurfacePnt()->_Normal(w2.x, w2.y, m);
      else
        carriers->GetOneSurfacePnt()->_Normal(w1.x, w1.y, m);
      // The surface's offset comes from r2 and the spine side's radius from r1, the reverse of
      // PointSection, so the distances go in exchanged.
      EdgeDistancesToOffsets(n, m, r2, r1, o, rho);
    }
    const MbVector3D w = MbVector3D(p.x, p.y, p.z) + n * o - MbVector3D(C.x, C.y, C.z);
    const double wl = w.Length();
    const MbVector3D qs = (su + nu * o) * dc.x + (sv + nv * o) * dc.y;
    const double f1 = wl - rho, f2 = w * c1;
    // f2 depends on t in two ways: the plane's normal turns, which gives w . c2, and the spine
    // point moves, which gives -c1 . c1. For a straight spine of constant speed c2 is 0 and j22 is
    // -|c1|^2.
    const double j11 = (w * qs) / wl, j12 = -(w * c1) / wl, j21 = qs * c1, j22 = w * c2 - c1 * c1;
    const double det = j11 * j22 - j12 * j21;
    const double zs = -f1 * j22 + j12 * f2, zt = -j11 * f2 + j21 * f1;
    if (!std::isfinite(det) || !std::isfinite(zs) || !std::isfinite(zt)) return -1;
    const double ad = std::fabs(det);
    if (det == 0.0 || std::fabs(zs) >= ad * 1e4 * ls || std::fabs(zt) >= ad * 1e4 * lt) {
      const double e = std::max(su.Length() * a.ue, sv.Length() * a.ve);
      // c1 is not a unit vector, so f2 scales with the spine's speed and the tolerance follows it:
      // |w| = 2 and |c1| = 10 allow about 2.5e-5.
      const bool inPlane = std::fabs(f2) <= std::max(wl, 1.0) * std::max(c1.Length(), 1.0) * kPlaneSlack;
      return std::fabs(f1) < eps && std::fabs(f1) < e && inPlane ? 1 : -1;
    }
    const double ds = zs / det, dt = zt / det;
    if (std::fabs(ds) < sEps && std::fabs(dt) < tEps && std::fabs(f1) < eps) return 1;
    s += ds;
    t += dt;
    if (!std::isfinite(s) || !std::isfinite(t)) return -1;
    if (k >= N) return 0;
  }
}

} // namespace

int DistanceSpineSectionNewton(const MbSurfaceIntersectionCurve& spine, bool second, const MbSurface& surface,
                               const MbCurve2D& c, double eps, int N, double r1, double r2, double& t,
                               double& u, double& v, double& s) {
  // The spine is passed twice, as the space curve and as the source of its two surfaces' normals.
  // The offset form passes null instead, so there the value of second has no effect.
  return SpineSection(spine, &spine, second, surface, c, eps, N, r1, r2, t, u, v, s);
}

int OffsetSpineSectionNewton(const MbCurve3D& spine, const MbSurface& surface, const MbCurve2D& c, double eps,
                             int N, double r1, double r2, double& t, double& u, double& v, double& s) {
  return SpineSection(spine, nullptr, false, surface, c, eps, N, r1, r2, t, u, v, s);
}

// ---- estimates of a section at a curve parameter -------------------------------------------------

namespace {

// 1 - pi 1e-8: parameter directions more nearly parallel are refused.
constexpr double kNearlyParallel = 0.9999999685840735;

// Makes the directions that lie in each surface at right angles to the curve, and turns each to
// the side where the other normal points. With t along z, n1 along x and n2 along y, the cross
// product t, n1 gives y and is kept; t, n2 gives -x and is reversed to x.
void Across(const MbVector3D& t, const MbVector3D& n1, const MbVector3D& n2, bool unit, MbVector3D& b1,
            MbVector3D& b2) {
  b1 = t | n1;
  b2 = t | n2;
  if (unit) {
    const double l1 = b1.Length(), l2 = b2.Length();
    if (l1 > 0.0) b1 /= l1;
    if (l2 > 0.0) b2 /= l2;
  }
  if (b1 * n2 < 0.0) b1 = b1 * -1.0;
  if (b2 * n1 < 0.0) b2 = b2 * -1.0;
}

// The displacement a b in the oblique frame of su and sv, as parameter steps; false for degenerate
// or nearly parallel directions.
// (x, y) are its components along the unit parameter directions, before the division by the
// derivatives' lengths.
bool Oblique(const MbVector3D& su, const MbVector3D& sv, double a, const MbVector3D& b, double& du,
             double& dv, double& x, double& y) {
  const double lu = su.Length(), lv = sv.Length();
  // The negation makes NaN lengths fail too. Nearly parallel directions must be refused because 1
  // - c * c, the divisor below, goes to zero with them. On this return the outputs are left unset.
  if (!(lu > Math3D::lengthEpsilon && lv > Math3D::lengthEpsilon &&
        std::fabs(su * sv) < lu * lv * kNearlyParallel))
    return false;
  const MbVector3D eu = su / lu, ev = sv / lv;
  const double c = eu * ev, bu = a * (b * eu), bv = a * (b * ev);
  // bu and bv are projections on directions that need not be perpendicular, so their overlap c has
  // to be taken out. With c = 0.5, bu = 1 and bv = 0.5 this gives x = 1 and y = 0, a move purely
  // along u; if |su| is 4, du is 0.25.
  x = (bu - bv * c) / (1.0 - c * c);
  y = (bv - bu * c) / (1.0 - c * c);
  du = x / lu;
  dv = y / lv;
  return std::isfinite(du) && std::isfinite(dv);
}

bool Oblique(const MbVector3D& su, const MbVector3D& sv, double a, const MbVector3D& b, double& du,
             double& dv) {
  double x, y;
  return Oblique(su, sv, a, b, du, dv, x, y);
}

// The wedge factor of the offset form: tan of half the angle between b1 and b2, at least pi 1e-8.
double Wedge(const MbVector3D& b1, const MbVector3D& b2) {
  return std::max(std::tan(0.5 * std::acos(std::min(1.0, std::max(-1.0, b1 * b2)))), kRightWindow);
}

// The directions across the curve from the normals turned by the signs of r1, r2 and the lengths
// of the contacts' moves along them: |r2| on s1 and |r1| on s2 (distance form), else r / k.
void Displacement(bool distance, const MbVector3D& t, MbVector3D n1, MbVector3D n2, double r1, double r2,
                  MbVector3D& b1, MbVector3D& b2, double& a1, double& a2) {
  if (r1 < 0.0) n1 = n1 * -1.0;
  if (r2 < 0.0) n2 = n2 * -1.0;
  Across(t, n1, n2, false, b1, b2);
  a1 = std::fabs(r2);
  a2 = std::fabs(r1);
  if (!distance) {
    // A contact lies at r / tan(half angle) from the curve. For b1 and b2 at 60 degrees k is
    // 0.577, so a radius of 1 gives a move of 1.732. The lower bound in Wedge keeps this division
    // finite when b1 and b2 coincide.
    const double k = Wedge(b1, b2);
    a1 = std::fabs(r1) / k;
    a2 = std::fabs(r2) / k;
  }
}

double HalfPeriodCut(double d, bool closed, double lo, double hi) {
  // With a closed parameter of width 6, a move of 4 is cut to 3 and one of -5 to -3. An open
  // parameter keeps its move.
  const double h = 0.5 * (hi - lo);
  if (closed && std::fabs(d) > h) return d > 0.0 ? h : -h;
  return d;
}

// Gives the start data at t: the tangent, made unit unless it is zero or non-finite, the parameter
// points on both surfaces, their space points and mid. The two space points are evaluated
// separately and need not coincide, so mid is their average.
void CurveStart(const MbSurfaceIntersectionCurve& curve, double t, MbCartPoint3D& mid, MbVector3D& tangent,
                MbCartPoint& uv1, MbCartPoint& uv2, MbCartPoint3D& p1, MbCartPoint3D& p2) {
  curve._FirstDer(t, tangent);
  const double len = tangent.Length();
  if (len > 0.0 && std::isfinite(len)) tangent /= len;
  curve.PointOn(t, uv1, uv2);
  curve.GetOneSurfacePnt()->_PointOn(uv1.x, uv1.y, p1);
  curve.GetTwoSurfacePnt()->_PointOn(uv2.x, uv2.y, p2);
  mid = MbCartPoint3D(0.5 * (p1.x + p2.x), 0.5 * (p1.y + p2.y), 0.5 * (p1.z + p2.z));
}

// Estimates the contacts by moving in space and projecting back. The target for s1 starts at the
// point on s2 and goes by r2, the target for s2 starts at the point on s1 and goes by r1: across
// the curve for distances, along the other surface's normal for offsets. If a projection fails,
// uv1 and uv2 still hold the curve's own points.
bool Projection(bool distance, const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  MbCartPoint3D p1, p2;
  CurveStart(curve, t, mid, tangent, uv1, uv2, p1, p2);
  const MbSurface& s1 = *curve.GetOneSurfacePnt();
  const MbSurface& s2 = *curve.GetTwoSurfacePnt();
  MbVector3D n1, n2;
  s1._Normal(uv1.x, uv1.y, n1);
  s2._Normal(uv2.x, uv2.y, n2);
  MbVector3D to1, to2;
  if (distance) {
    MbVector3D b1, b2;
    Across(tangent, n1, n2, true, b1, b2);
    to1 = b1 * r2;
    to2 = b2 * r1;
  } else {
    to1 = n2 * r2;
    to2 = n1 * r1;
  }
  const MbCartPoint3D a1(p2.x + to1.x, p2.y + to1.y, p2.z + to1.z),
      a2(p1.x + to2.x, p1.y + to2.y, p1.z + to2.z);
  // The seam state of each closed parameter.
  struct Seam {
    bool closed;
    double lo, hi, shift = 0.0;
    bool inFirst = false, inLast = false;
  };
  const MbSurface* owner[4] = {&s1, &s1, &s2, &s2};
  double x[4] = {uv1.x, uv1.y, uv2.x, uv2.y};
  Seam seam[4] = {{s1.IsUClosed(), s1.GetUMin(), s1.GetUMax()},
                  {s1.IsVClosed(), s1.GetVMin(), s1.GetVMax()},
                  {s2.IsUClosed(), s2.GetUMin(), s2.GetUMax()},
                  {s2.IsVClosed(), s2.GetVMin(), s2.GetVMax()}};
  for (int j = 0; j < 4; ++j) {
    Seam& sj = seam[j];
    if (sj.closed) {
      const MbCartPoint& at = j < 2 ? uv1 : uv2;
      const double region = j % 2 == 0 ? owner[j]->GetURegion(at.x, at.y) : owner[j]->GetVRegion(at.x, at.y);
      // The projection starts inside the base period. The shift is kept and added back at the end,
      // so the result continues the period in which the curve's parameters were given.
      sj.shift = ShiftParamIntoPeriod(x[j], sj.lo, sj.hi, region);
    }
    // Must be noted before NearPointProjection overwrites x[j], because TrackPeriodShift needs to
    // know near which end of the period the parameter started. With bounds 0 and 6 the first third
    // ends at 2 and the last begins at 4.
    sj.inFirst = x[j] < (2.0 * sj.lo + sj.hi) / 3.0;
    sj.inLast = x[j] > (sj.lo + 2.0 * sj.hi) / 3.0;
  }
  if (!s1.NearPointProjection(a1, x[0], x[1], true)) return false;
  if (!s2.NearPointProjection(a2, x[2], x[3], true)) return false;
  for (int j = 0; j < 4; ++j)
    if (seam[j].closed)
      TrackPeriodShift(seam[j].lo, seam[j].hi, seam[j].inFirst, seam[j].inLast, seam[j].shift, x[j]);
  uv1 = MbCartPoint(x[0] + seam[0].shift, x[1] + seam[1].shift);
  uv2 = MbCartPoint(x[2] + seam[2].shift, x[3] + seam[3].shift);
  return std::isfinite(uv1.x) && std::isfinite(uv1.y) && std::isfinite(uv2.x) && std::isfinite(uv2.y);
}

// Estimates the contacts by linear steps in the two parameter planes. At a pole a tangent can
// vanish and the oblique frame with it, so Projection does the work there. Both steps are found
// before uv1 or uv2 changes, so when Oblique refuses they still hold the curve's points.
bool Estimate(bool distance, const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
              MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  const MbSurface& s1 = *curve.GetOneSurfacePnt();
  const MbSurface& s2 = *curve.GetTwoSurfacePnt();
  MbCartPoint3D p1, p2;
  CurveStart(curve, t, mid, tangent, uv1, uv2, p1, p2);
  if (s1.IsPole(uv1.x, uv1.y) || s2.IsPole(uv2.x, uv2.y))
    return Projection(distance, curve, t, r1, r2, mid, tangent, uv1, uv2);
  MbVector3D n1, n2;
  s1._Normal(uv1.x, uv1.y, n1);
  s2._Normal(uv2.x, uv2.y, n2);
  MbVector3D b1, b2;
  double a1, a2;
  Displacement(distance, tangent, n1, n2, r1, r2, b1, b2, a1, a2);
  MbVector3D su, sv;
  double du1, dv1, du2, dv2;
  s1._DeriveU(uv1.x, uv1.y, su);
  s1._DeriveV(uv1.x, uv1.y, sv);
  if (!Oblique(su, sv, a1, b1, du1, dv1)) return false;
  s2._DeriveU(uv2.x, uv2.y, su);
  s2._DeriveV(uv2.x, uv2.y, sv);
  if (!Oblique(su, sv, a2, b2, du2, dv2)) return false;
  du1 = HalfPeriodCut(du1, s1.IsUClosed(), s1.GetUMin(), s1.GetUMax());
  dv1 = HalfPeriodCut(dv1, s1.IsVClosed(), s1.GetVMin(), s1.GetVMax());
  du2 = HalfPeriodCut(du2, s2.IsUClosed(), s2.GetUMin(), s2.GetUMax());
  dv2 = HalfPeriodCut(dv2, s2.IsVClosed(), s2.GetVMin(), s2.GetVMax());
  // Only half of the linear step is taken. Together with HalfPeriodCut this limits a closed
  // parameter to a quarter of its period, 1.5 for a width of 6.
  uv1 = MbCartPoint(uv1.x + 0.5 * du1, uv1.y + 0.5 * dv1);
  uv2 = MbCartPoint(uv2.x + 0.5 * du2, uv2.y + 0.5 * dv2);
  return true;
}

} // namespace

bool DistanceSectionEstimate(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                             MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  return Estimate(true, curve, t, r1, r2, mid, tangent, uv1, uv2);
}

bool OffsetSectionEstimate(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                           MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  return Estimate(false, curve, t, r1, r2, mid, tangent, uv1, uv2);
}

bool DistanceSectionProjection(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                               MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  return Projection(true, curve, t, r1, r2, mid, tangent, uv1, uv2);
}

bool OffsetSectionProjection(const MbSurfaceIntersectionCurve& curve, double t, double r1, double r2,
                             MbCartPoint3D& mid, MbVector3D& tangent, MbCartPoint& uv1, MbCartPoint& uv2) {
  return Projection(false, curve, t, r1, r2, mid, tangent, uv1, uv2);
}

// ---- the search for a first section ---------------------------------------------------------------

namespace {

// A surface's domain box as the searches take it.
struct Box {
  // Filled by brace lists in the entry functions, which depend on this order of the members.
  double umin, umax, vmin, vmax;
  bool uClosed, vClosed;
};

// A value within region of a bound becomes that bound: u to umin, v to vmin, u to umax, v to vmax.
void SnapToBox(const Box& box, double ru, double rv, double& u, double& v) {
  if (std::fabs(u - box.umin) <= ru) u = box.umin;
  if (std::fabs(v - box.vmin) <= rv) v = box.vmin;
  if (std::fabs(u - box.umax) <= ru) u = box.umax;
  if (std::fabs(v - box.vmax) <= rv) v = box.vmax;
}

void CorrectIntoBox(const Box& box, double ru, double rv, MbCartPoint& uv) {
  CorrectParameter(false, box.uClosed, box.umin, box.umax, uv.x, ru);
  CorrectParameter(false, box.vClosed, box.vmin, box.vmax, uv.y, rv);
}

using FreeSolver = int (*)(bool, const MbSurface&, const MbSurface&, int, double, int, double, double,
                           double&, double&, double&, double&, MbCartPoint3D&, MbCartPoint3D&, MbVector3D&);

// Free can extend this budget to 32, and the Alternate run it falls back on then gets up to 64.
constexpr int kStartBudget = 16;

// The trial at one curve parameter: false to go on walking.
bool TryAlong(bool distance, const MbSurfaceIntersectionCurve& curve, const MbSurface& s1,
              const MbSurface& s2, double r1, double r2, const Box& box1, const Box& box2, double t,
              MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir, MbCartPoint& uv1, MbCartPoint& uv2) {
  MbVector3D T, n1, n2;
  double tt = t;
  curve.Tangent(tt, T);
  // PointOn takes its parameter by reference and may write back a corrected value, so s is set
  // from t again before the second curve is asked.
  double s = t;
  curve.GetCurveOne().GetCurve().PointOn(s, uv1);
  s = t;
  curve.GetCurveTwo().GetCurve().PointOn(s, uv2);
  double u1 = uv1.x, v1 = uv1.y, u2 = uv2.x, v2 = uv2.y;
  s1.Normal(u1, v1, n1);
  s2.Normal(u2, v2, n2);
  uv1 = MbCartPoint(u1, v1);
  uv2 = MbCartPoint(u2, v2);
  dir = n1 | n2;
  // The sense is compared here, at the curve point, where T is available. The solver later
  // overwrites dir with the cross product at the found contacts, and this flag decides whether
  // that is reversed to follow the curve.
  const bool aligned = dir * T > 0.0;
  MbVector3D b1, b2;
  double a1, a2;
  Displacement(distance, T, n1, n2, r1, r2, b1, b2, a1, a2);
  // For unit normals the length is the sine of their angle. Where the surfaces are all but tangent
  // there is no usable section direction, so this parameter is given up and the walk goes on.
  if (!(dir.Length() > kLeastAngle)) return false;
  MbVector3D su, sv;
  double du1, dv1, du2, dv2, x1, y1, x2, y2;
  s1.DeriveU(u1, v1, su);
  s1.DeriveV(u1, v1, sv);
  if (!Oblique(su, sv, a1, b1, du1, dv1, x1, y1)) return false;
  s2.DeriveU(u2, v2, su);
  s2.DeriveV(u2, v2, sv);
  if (!Oblique(su, sv, a2, b2, du2, dv2, x2, y2)) return false;
  // A flag of 1 frees v and holds u in the solver. The parameter with the smaller move across the
  // curve is held, since it runs more along the curve and so fixes the section's place on it.
  const int flag1 = std::fabs(x1) <= std::fabs(y1) ? 1 : 0, flag2 = std::fabs(x2) <= std::fabs(y2) ? 1 : 0;
  double U1 = u1 + du1, V1 = v1 + dv1, U2 = u2 + du2, V2 = v2 + dv2;
  const double ru1 = s1.GetURegion(U1, V1), rv1 = s1.GetVRegion(U1, V1);
  const double ru2 = s2.GetURegion(U2, V2), rv2 = s2.GetVRegion(U2, V2);
  SnapToBox(box1, ru1, rv1, U1, V1);
  SnapToBox(box2, ru2, rv2, U2, V2);
  const FreeSolver solve = Free;
  int r = solve(distance, s1, s2, flag2, Math3D::metricEpsilon, kStartBudget, r1, r2, U1, V1, U2, V2, p1, p2,
                dir);
  if (r != 1) {
    // The second try starts from the same estimate, since the first has changed the parameters,
    // and exchanges the surfaces: now both parameters of s2 are free and one of s1 is held. The
    // solver then returns n2 x n1, so dir is reversed.
    U1 = u1 + du1, V1 = v1 + dv1, U2 = u2 + du2, V2 = v2 + dv2;
    SnapToBox(box1, ru1, rv1, U1, V1);
    SnapToBox(box2, ru2, rv2, U2, V2);
    r = solve(distance, s2, s1, flag1, Math3D::metricEpsilon, kStartBudget, r2, r1, U2, V2, U1, V1, p2, p1,
              dir);
    dir = dir * -1.0;
  }
  if (r != 1) return false;
  uv1 = MbCartPoint(U1, V1);
  uv2 = MbCartPoint(U2, V2);
  CorrectIntoBox(box1, ru1, rv1, uv1);
  CorrectIntoBox(box2, ru2, rv2, uv2);
  if (!aligned) dir = dir * -1.0;
  return true;
}

// Walks t from tmin to tmax and stops at the first parameter where TryAlong succeeds; t then tells
// the caller where that was. The spacing follows the curve's DeviationStep for angle, so a
// strongly bent stretch is tried more densely.
bool StartAlong(bool distance, const MbSurfaceIntersectionCurve& curve, double r1, double r2, double angle,
                const Box& box1, const Box& box2, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                MbCartPoint& uv1, MbCartPoint& uv2, double& t) {
  const MbSurface* s1 = curve.GetOneSurfacePnt();
  const MbSurface* s2 = curve.GetTwoSurfacePnt();
  if (s1 == nullptr || s2 == nullptr) return false;
  const double tmin = curve.GetTMin(), tmax = curve.GetTMax();
  if (!std::isfinite(tmin) || !std::isfinite(tmax)) return false;
  // A zero step is raised to the least step the curve tells apart, so the walk always advances.
  const double floor = curve.GetTRegion();
  t = tmin;
  for (bool more = true; more;) {
    if (TryAlong(distance, curve, *s1, *s2, r1, r2, box1, box2, t, p1, p2, dir, uv1, uv2)) return true;
    // Set after the trial at tmax, so the end of the curve is tried once before the loop stops.
    if (t >= tmax - Math3D::paramEpsilon) more = false;
    double step = curve.DeviationStep(t, angle);
    if (!std::isfinite(step)) return false;
    step = std::max(step, floor);
    if (!(step > 0.0)) return false;
    // A step as long as the whole range or longer would pass over the interior, so a quarter of it
    // is taken: a range of 1 with steps of 2 is tried at 0, 0.5 and 1. An overshoot is pulled back
    // to tmax, so the end is not missed.
    t += tmax - tmin > step ? step : 0.25 * step;
    if (t > tmax - Math3D::paramEpsilon) t = tmax;
  }
  return false;
}

// Searches without a curve, from the nearest points of the surfaces. It tries eight sign patterns
// for the moves of the four parameters, with at most two solver runs for each, and takes the first
// success. With no curve tangent to follow, dir keeps the sense of n1 x n2.
bool StartNear(bool distance, const MbSurface& s1, const MbSurface& s2, double r1, double r2, const Box& box1,
               const Box& box2, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir, MbCartPoint& uv1,
               MbCartPoint& uv2) {
  double u1 = 0.0, v1 = 0.0, u2 = 0.0, v2 = 0.0, distanceFound = 0.0;
  // NearestPoints only reads the surfaces.
  if (const_cast<MbSurface&>(s1).NearestPoints(const_cast<MbSurface&>(s2), u1, v1, u2, v2, true, true,
                                               distanceFound) != 1)
    return false;
  if (!AllFinite(u1, v1, u2, v2)) return false;
  const double ru1 = s1.GetURegion(u1, v1), rv1 = s1.GetVRegion(u1, v1);
  const double ru2 = s2.GetURegion(u2, v2), rv2 = s2.GetVRegion(u2, v2);
  SnapToBox(box1, ru1, rv1, u1, v1);
  SnapToBox(box2, ru2, rv2, u2, v2);
  MbVector3D su1, sv1, su2, sv2;
  s1._DeriveU(u1, v1, su1);
  s1._DeriveV(u1, v1, sv1);
  s2._DeriveU(u2, v2, su2);
  s2._DeriveV(u2, v2, sv2);
  // r / |S| is no move in a direction whose derivative all but vanishes (a pole).
  const auto trial = [](double r, const MbVector3D& d) {
    const double len = d.Length();
    return len > 1e-7 ? r / len : 0.0;
  };
  const auto unit = [](const MbVector3D& d) {
    const double len = d.Length();
    return len > 0.0 ? d / len : d;
  };
  // A length r along a parameter line, expressed in parameter units: r = 2 with a derivative of
  // length 8 gives 0.25.
  const double delta[4] = {trial(r1, su1), trial(r1, sv1), trial(r2, su2), trial(r2, sv2)};
  const MbVector3D eu1 = unit(su1), ev1 = unit(sv1), eu2 = unit(su2), ev2 = unit(sv2);
  // Neighbouring rows differ in one sign, and the last four rows are the first four negated. Mixed
  // patterns such as {1, -1, 1, 1} are not tried.
  static const double kSigns[8][4] = {{1, 1, 1, 1},     {-1, 1, 1, 1},   {-1, -1, 1, 1}, {-1, -1, -1, 1},
                                      {-1, -1, -1, -1}, {1, -1, -1, -1}, {1, 1, -1, -1}, {1, 1, 1, -1}};
  // Alternate lets all four parameters move, so the guess for the one held first need not be
  // right.
  const FreeSolver solve = Alternate;
  for (const auto& sign : kSigns) {
    const double c1 = u1 + sign[0] * delta[0], c2 = v1 + sign[1] * delta[1], c3 = u2 + sign[2] * delta[2],
                 c4 = v2 + sign[3] * delta[3];
    double U1 = c1, V1 = c2, U2 = c3, V2 = c4;
    MbVector3D n1, n2;
    s1._Normal(U1, V1, n1);
    s2._Normal(U2, V2, n2);
    dir = n1 | n2;
    const double len = dir.Length();
    // Parallel normals give no direction by which to choose the held parameter, so this sign
    // pattern is skipped.
    if (len == 0.0) continue;
    dir /= len;
    // The parameter line that runs closer to the section direction is the one to hold: when u
    // does, the flag is 1 and v is free.
    const int flag1 = std::fabs(ev1 * dir) <= std::fabs(eu1 * dir) ? 1 : 0;
    const int flag2 = std::fabs(ev2 * dir) <= std::fabs(eu2 * dir) ? 1 : 0;
    int r = solve(distance, s1, s2, flag2, Math3D::metricEpsilon, kStartBudget, r1, r2, U1, V1, U2, V2, p1,
                  p2, dir);
    if (r != 1) {
      // The failed run has moved the parameters, so the exchanged run must begin again from the
      // same trial point.
      U1 = c1, V1 = c2, U2 = c3, V2 = c4;
      r = solve(distance, s2, s1, flag1, Math3D::metricEpsilon, kStartBudget, r2, r1, U2, V2, U1, V1, p2, p1,
                dir);
      dir = dir * -1.0;
    }
    if (r != 1) continue;
    uv1 = MbCartPoint(U1, V1);
    uv2 = MbCartPoint(U2, V2);
    CorrectIntoBox(box1, ru1, rv1, uv1);
    CorrectIntoBox(box2, ru2, rv2, uv2);
    return true;
  }
  return false;
}

} // namespace

// The caller's bounds and closed flags are used for snapping the guesses and correcting the found
// contacts. The solver's step limits still come from the surfaces' own domains.
bool DistanceSectionStartAlong(const MbSurfaceIntersectionCurve& curve, double r1, double r2, double angle,
                               const double& u1min, const double& u1max, const double& v1min,
                               const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                               const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                               bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                               MbCartPoint& uv1, MbCartPoint& uv2, double& t) {
  return StartAlong(true, curve, r1, r2, angle, {u1min, u1max, v1min, v1max, u1Closed, v1Closed},
                    {u2min, u2max, v2min, v2max, u2Closed, v2Closed}, p1, p2, dir, uv1, uv2, t);
}

bool OffsetSectionStartAlong(const MbSurfaceIntersectionCurve& curve, double r1, double r2, double angle,
                             const double& u1min, const double& u1max, const double& v1min,
                             const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                             const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                             bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                             MbCartPoint& uv1, MbCartPoint& uv2, double& t) {
  return StartAlong(false, curve, r1, r2, angle, {u1min, u1max, v1min, v1max, u1Closed, v1Closed},
                    {u2min, u2max, v2min, v2max, u2Closed, v2Closed}, p1, p2, dir, uv1, uv2, t);
}

bool DistanceSectionStartNear(const MbSurface& s1, const MbSurface& s2, double r1, double r2,
                              const double& u1min, const double& u1max, const double& v1min,
                              const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                              const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                              bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                              MbCartPoint& uv1, MbCartPoint& uv2) {
  return StartNear(true, s1, s2, r1, r2, {u1min, u1max, v1min, v1max, u1Closed, v1Closed},
                   {u2min, u2max, v2min, v2max, u2Closed, v2Closed}, p1, p2, dir, uv1, uv2);
}

bool OffsetSectionStartNear(const MbSurface& s1, const MbSurface& s2, double r1, double r2,
                            const double& u1min, const double& u1max, const double& v1min,
                            const double& v1max, bool u1Closed, bool v1Closed, const double& u2min,
                            const double& u2max, const double& v2min, const double& v2max, bool u2Closed,
                            bool v2Closed, MbCartPoint3D& p1, MbCartPoint3D& p2, MbVector3D& dir,
                            MbCartPoint& uv1, MbCartPoint& uv2) {
  return StartNear(false, s1, s2, r1, r2, {u1min, u1max, v1min, v1max, u1Closed, v1Closed},
                   {u2min, u2max, v2min, v2max, u2Closed, v2Closed}, p1, p2, dir, uv1, uv2);
}
