// The rational blend: the fit from a fillet, the copies, the u data and the v basis, and the exact
// derivatives of the rational form.
#include "vw3surf/swept/nurbs_blend.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/detail/swept_param.h"
#include "vw3surf/swept/fillet_surface.h"

namespace {

// The u caches' mark for "none".
const double& NoU() { return Math3D::determinantMax; }

// Raises the count and hands the same pointer back, so a member can be filled and held in one
// expression; null passes through unchanged. Each Held is paired with one Free in the destructor.
template <class T>
T* Held(T* item) {
  if (item != nullptr) ++item->useCount;
  return item;
}

// Drops one count and nulls the member, so a second call on the same member does nothing. Null is
// accepted, since a blend may lack its spine.
template <class T>
void Free(T*& item) {
  if (item != nullptr) item->Release();
  item = nullptr;
}

MbVector3D Vec(const MbCartPoint3D& p) { return MbVector3D(p); }

// Binomial coefficients up to order 3.
constexpr double kBinomial[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

} // namespace

// ---- construction ---------------------------------------------------------------------------

MbNurbsBlend::MbNurbsBlend(MbFilletSurface& fillet)
    : MbSurface(), spine(nullptr), support1(nullptr), support2(nullptr), trace1(nullptr), trace2(nullptr),
      curve1(nullptr), curve2(nullptr), uPoint(NoU()), uFirst(NoU()), uSecond(NoU()), point1(), point2(),
      firstDer1(), firstDer2(), secondDer1(), secondDer2(), middle(), weight(1.0), h1(), h2(), w1(0.0),
      w2(0.0), b(), bd(), bdd() {
  // Holding an object means raising its use count, hence the const_cast on the fillet's const
  // support. These are the fillet's own supports, not copies.
  support1 = Held(const_cast<MbSurface*>(&fillet.GetCurve1().GetSurface()));
  support2 = Held(const_cast<MbSurface*>(&fillet.GetCurve2().GetSurface()));
  trace1 = &fillet.SetCurve1().SetCurve();
  trace1->AddRef();
  trace2 = &fillet.SetCurve2().SetCurve();
  trace2->AddRef();
  // Copies, so that Transform, Move and Rotate on the blend leave the fillet's contact curves
  // where they are.
  curve1 = Held(fillet.GetCurve1().CurveDuplicate());
  curve2 = Held(fillet.GetCurve2().CurveDuplicate());
  // The spine through the fillet's middle control points and weights at its spline form's
  // parameters.
  SArray<double> params;
  // An early return leaves spine null, a state the other methods must accept: the u range is then
  // [0, 0] and the u data are not computed.
  if (!fillet.ContactCurvesRead() || !fillet.SampleParams(fillet.GetUMin(), fillet.GetUMax(), params)) return;
  SArray<MbCartPoint3D> points;
  SArray<double> weights;
  for (unsigned i = 0; i < params.Count(); ++i) {
    double u = params[i], v = fillet.GetVMin();
    // Leaves its results in the fillet's pm and w, which the next pass overwrites, so both are
    // copied at once. Points, weights and params stay index for index together, as Init takes them
    // as parallel lists.
    fillet.CalculateCurves(u, v, true);
    points.Add(fillet.pm);
    weights.Add(fillet.w);
  }
  // Held only once Init succeeds. A failed spline has not been given a count here, so it is
  // deleted directly and spine stays null.
  MbCubicSpline4D* fitted = new MbCubicSpline4D();
  if (fitted->Init(points, params, weights, false))
    spine = Held(fitted);
  else
    delete fitted;
}

// The cached u data are not taken over: all three keys start at NoU, so the copy's first
// evaluation computes them from its own spine and boundaries.
MbNurbsBlend::MbNurbsBlend(const MbNurbsBlend& other)
    : MbSurface(other), spine(other.spine != nullptr ? Held(new MbCubicSpline4D(*other.spine)) : nullptr),
      support1(other.support1 != nullptr ? Held(other.support1->Duplicate()) : nullptr),
      support2(other.support2 != nullptr ? Held(other.support2->Duplicate()) : nullptr), trace1(nullptr),
      trace2(nullptr), curve1(other.curve1 != nullptr ? Held(other.curve1->CurveDuplicate()) : nullptr),
      curve2(other.curve2 != nullptr ? Held(other.curve2->CurveDuplicate()) : nullptr), uPoint(NoU()),
      uFirst(NoU()), uSecond(NoU()), point1(), point2(), firstDer1(), firstDer2(), secondDer1(), secondDer2(),
      middle(), weight(1.0), h1(), h2(), w1(0.0), w2(0.0), b(), bd(), bdd() {
  if (other.trace1 != nullptr) {
    trace1 = other.trace1->Duplicate();
    trace1->AddRef();
  }
  if (other.trace2 != nullptr) {
    trace2 = other.trace2->Duplicate();
    trace2->AddRef();
  }
}

MbNurbsBlend::~MbNurbsBlend() {
  Free(spine);
  Free(support1);
  Free(support2);
  Free(trace1);
  Free(trace2);
  Free(curve1);
  Free(curve2);
}

// ---- GeometricItem --------------------------------------------------------------------------

int MbNurbsBlend::IsA() const { return gt_NurbsBlend; }

MbNurbsBlend* MbNurbsBlend::Duplicate() const { return new MbNurbsBlend(*this); }

bool MbNurbsBlend::IsSame(const GeometricItem&) const { return false; }

bool MbNurbsBlend::SetEqual(const GeometricItem&) { return false; }

void MbNurbsBlend::Transform(const MbMatrix3D& matrix) {
  if (spine != nullptr) spine->Transform(matrix);
  if (curve1 != nullptr) curve1->Transform(matrix);
  if (curve2 != nullptr) curve2->Transform(matrix);
  // A key that equals u is the sole test for valid cached data, so changing the geometry without
  // resetting all three would return values of the old position.
  uPoint = uFirst = uSecond = NoU();
  gabarit.SetEmpty();
}

void MbNurbsBlend::Move(const MbVector3D& shift) {
  if (spine != nullptr) spine->Move(shift);
  if (curve1 != nullptr) curve1->Move(shift);
  if (curve2 != nullptr) curve2->Move(shift);
  // The derivative keys must go too, although a shift leaves the boundaries' derivatives alone: h1
  // = S w' + S' w contains the position S itself, and h2 likewise.
  uPoint = uFirst = uSecond = NoU();
  detail::MoveGabarit(gabarit, shift);
}

void MbNurbsBlend::Rotate(const MbAxis3D& axis, double angle) {
  if (spine != nullptr) spine->Rotate(axis, angle);
  if (curve1 != nullptr) curve1->Rotate(axis, angle);
  if (curve2 != nullptr) curve2->Rotate(axis, angle);
  uPoint = uFirst = uSecond = NoU();
  gabarit.SetEmpty();
}

// ---- the surface's answers ------------------------------------------------------------------

double MbNurbsBlend::GetUMin() const { return spine != nullptr ? spine->GetTMin() : 0.0; }

double MbNurbsBlend::GetVMin() const { return 0.0; }

double MbNurbsBlend::GetUMax() const { return spine != nullptr ? spine->GetTMax() : 0.0; }

double MbNurbsBlend::GetVMax() const { return 1.0; }

bool MbNurbsBlend::IsUClosed() const { return spine != nullptr && spine->IsClosed(); }

bool MbNurbsBlend::IsVClosed() const { return false; }

void MbNurbsBlend::PointOn(double& u, double& v, MbCartPoint3D& p) const {
  MbVector3D d;
  // Order (0, 0) gives the quotient N / W itself, so points and derivatives share one path.
  Derive(u, v, 0, 0, d);
  p = MbCartPoint3D(d.x, d.y, d.z);
}

void MbNurbsBlend::DeriveU(double& u, double& v, MbVector3D& d) const { Derive(u, v, 1, 0, d); }

void MbNurbsBlend::DeriveV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 0, 1, d); }

void MbNurbsBlend::DeriveUU(double& u, double& v, MbVector3D& d) const { Derive(u, v, 2, 0, d); }

void MbNurbsBlend::DeriveVV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 0, 2, d); }

void MbNurbsBlend::DeriveUV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 1, 1, d); }

void MbNurbsBlend::DeriveUUU(double& u, double& v, MbVector3D& d) const { Derive(u, v, 3, 0, d); }

void MbNurbsBlend::DeriveUUV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 2, 1, d); }

void MbNurbsBlend::DeriveUVV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 1, 2, d); }

// Not zero in general, although the basis is quadratic: N and W have no third v derivative, but
// their quotient does, P_vvv = -(3 W_v P_vv + 3 W_vv P_v) / W. It vanishes when the weight is 1,
// as W is then constantly 1.
void MbNurbsBlend::DeriveVVV(double& u, double& v, MbVector3D& d) const { Derive(u, v, 0, 3, d); }

// ---- the evaluation steps -------------------------------------------------------------------

void MbNurbsBlend::CheckParam(double& u) const {
  detail::CorrectSweptParam(u, GetUMin(), GetUMax(), IsUClosed());
}

void MbNurbsBlend::SetPointU(double& u) const {
  CheckParam(u);
  // u is compared after CheckParam, so parameters that correct to the same value share one entry.
  // The comparison is exact.
  if (u == uPoint || spine == nullptr || curve1 == nullptr || curve2 == nullptr) return;
  uPoint = u;
  double t = u, w = 1.0;
  MbCartPoint3D s;
  spine->PointOn4(t, s, w);
  weight = w;
  // The middle point is stored multiplied by its weight, so the numerator uses B1 without w; only
  // W multiplies B1 by the weight.
  middle = MbCartPoint3D(s.x * w, s.y * w, s.z * w);
  // The assignment yields t itself, so each call starts from u again even if the call before
  // changed t.
  curve1->PointOn(t = u, point1);
  curve2->PointOn(t = u, point2);
}

// Expects u already corrected, as Derive passes it after SetPointU; there is no CheckParam here.
// Point and weight are evaluated afresh rather than read from middle and weight, so the result
// does not depend on the point cache.
void MbNurbsBlend::SetFirstU(double u) const {
  if (u == uFirst || spine == nullptr || curve1 == nullptr || curve2 == nullptr) return;
  uFirst = u;
  double t = u;
  curve1->FirstDer(t, firstDer1);
  curve2->FirstDer(t = u, firstDer2);
  MbCartPoint3D s;
  double w = 1.0;
  MbVector3D s1;
  spine->PointOn4(t = u, s, w);
  spine->FirstDer4(t = u, s1, w1);
  // H = w S.
  h1 = Vec(s) * w1 + s1 * w;
}

void MbNurbsBlend::SetSecondU(double u) const {
  if (u == uSecond || spine == nullptr || curve1 == nullptr || curve2 == nullptr) return;
  uSecond = u;
  double t = u;
  curve1->SecondDer(t, secondDer1);
  curve2->SecondDer(t = u, secondDer2);
  MbCartPoint3D s;
  // The first derivative of the weight goes into the local d1, not into w1, because w1 belongs to
  // the key uFirst and may stand for another u.
  double w = 1.0, d1 = 0.0;
  MbVector3D s1, s2;
  spine->PointOn4(t = u, s, w);
  spine->FirstDer4(t = u, s1, d1);
  spine->SecondDer4(t = u, s2, w2);
  // The product rule twice on H = w S: H'' = S w'' + 2 S' w' + S'' w.
  h2 = Vec(s) * w2 + s1 * (2.0 * d1) + s2 * w;
}

void MbNurbsBlend::SetPointV(double& v) const {
  detail::CorrectSweptParam(v, 0.0, 1.0, false);
  const double t = 1.0 - v;
  // The three values sum to 1, at v = 0.25 for example 0.5625, 0.375 and 0.0625. With a weight
  // that is not negative W therefore stays at or above 0.5.
  b[0] = t * t;
  b[1] = 2.0 * v * t;
  b[2] = v * v;
}

void MbNurbsBlend::SetFirstV(double v) const {
  // The three derivatives sum to 0; at v = 0.25 they are -1.5, 1 and 0.5.
  bd[0] = -2.0 * (1.0 - v);
  bd[1] = 2.0 * (1.0 - 2.0 * v);
  bd[2] = 2.0 * v;
}

void MbNurbsBlend::SetSecndV() const {
  bdd[0] = 2.0;
  bdd[1] = -4.0;
  bdd[2] = 2.0;
}

// ---- helpers --------------------------------------------------------------------------------

void MbNurbsBlend::Derive(double& u, double& v, int k, int j, MbVector3D& d) const {
  // Both corrections come first because the later steps take u and v as they are, and because b,
  // the point data and the weight are read by every order of derivative.
  SetPointU(u);
  SetPointV(v);
  // Without a spine (and, for the third, the boundaries) a u derivative leaves d as it was.
  if (k > 0 && spine == nullptr) return;
  if (k == 3 && (curve1 == nullptr || curve2 == nullptr)) return;
  d = Derivative(u, v, k, j);
}

void MbNurbsBlend::UTerms(double u, int k, MbVector3D (&x)[3], double& wk) const {
  switch (k) {
  case 0:
    // Read straight from the cache, so SetPointU must have run for this u.
    x[0] = Vec(point1), x[1] = Vec(middle), x[2] = Vec(point2);
    wk = weight;
    return;
  case 1:
    SetFirstU(u);
    x[0] = firstDer1, x[1] = h1, x[2] = firstDer2;
    wk = w1;
    return;
  case 2:
    SetSecondU(u);
    x[0] = secondDer1, x[1] = h2, x[2] = secondDer2;
    wk = w2;
    return;
  default: {
    // The third order has no cache and no key: it is evaluated at every call, several times within
    // one third derivative.
    if (spine == nullptr || curve1 == nullptr || curve2 == nullptr) {
      x[0] = x[1] = x[2] = MbVector3D(0, 0, 0);
      wk = 0.0;
      return;
    }
    double t = u;
    curve1->ThirdDer(t, x[0]);
    curve2->ThirdDer(t = u, x[2]);
    MbCartPoint3D s;
    double w = 1.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
    MbVector3D s1, s2, s3;
    spine->PointOn4(t = u, s, w);
    spine->FirstDer4(t = u, s1, d1);
    spine->SecondDer4(t = u, s2, d2);
    spine->ThirdDer4(t = u, s3, d3);
    // The product rule three times on H = w S, with the binomial factors 1, 3, 3, 1.
    x[1] = Vec(s) * d3 + s1 * (3.0 * d2) + s2 * (3.0 * d1) + s3 * w;
    wk = d3;
    return;
  }
  }
}

void MbNurbsBlend::Sums(double u, int k, int j, MbVector3D& n, double& wsum) const {
  // The basis of v order j: values, first, second derivatives; the third is zero.
  double basis[3] = {0.0, 0.0, 0.0};
  if (j == 0) {
    for (int i = 0; i < 3; ++i) basis[i] = b[i];
  } else if (j == 1) {
    for (int i = 0; i < 3; ++i) basis[i] = bd[i];
  } else if (j == 2) {
    for (int i = 0; i < 3; ++i) basis[i] = bdd[i];
  }
  MbVector3D x[3];
  double wk = 0.0;
  UTerms(u, k, x, wk);
  // Example at v = 0.5 with w = 0.5: N = 0.25 X0 + 0.5 (0.5 S) + 0.25 X2 and W = 0.25 + 0.25 +
  // 0.25 = 0.75, so P is the mean of X0, S and X2.
  n = x[0] * basis[0] + x[1] * basis[1] + x[2] * basis[2];
  // W = B0 + w B1 + B2: the end terms have no u derivatives.
  wsum = wk * basis[1] + (k == 0 ? basis[0] + basis[2] : 0.0);
}

// Needs b and the point data for this u and v already set by Derive; the v derivatives of the
// basis are set here.
MbVector3D MbNurbsBlend::Derivative(double u, double v, int k, int j) const {
  SetFirstV(v);
  SetSecndV();
  // W P = N, differentiated k times in u and j in v (Leibniz), solved order by order.
  MbVector3D p[4][4];
  double w00 = 0.0;
  MbVector3D n;
  Sums(u, 0, 0, n, w00);
  // Ascending order in both indices ensures that each p[a - e][c - f] used below is already known.
  for (int a = 0; a <= k; ++a)
    for (int c = 0; c <= j; ++c) {
      MbVector3D rhs;
      double unused = 0.0;
      Sums(u, a, c, rhs, unused);
      for (int e = 0; e <= a; ++e)
        for (int f = 0; f <= c; ++f) {
          // This term is W P_(a, c), the unknown itself; it stays on the left and is solved for by
          // the division by w00.
          if (e == 0 && f == 0) continue;
          MbVector3D ignored;
          double wef = 0.0;
          Sums(u, e, f, ignored, wef);
          // For (1, 0) this gives P_u = (N_u - W_u P) / W; for (2, 0) the factor 2 comes in, P_uu
          // = (N_uu - 2 W_u P_u - W_uu P) / W.
          rhs -= p[a - e][c - f] * (kBinomial[a][e] * kBinomial[c][f] * wef);
        }
      p[a][c] = rhs / w00;
    }
  return p[k][j];
}
