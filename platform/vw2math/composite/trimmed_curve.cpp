#include "platform/vw2math/composite/trimmed_curve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/detail/crossings.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/detail/finite.h"
#include "platform/vw2math/composite/detail/break_lookup.h"
#include "platform/vw2math/composite/detail/held_basis.h"
#include "platform/vw2math/pointdef/detail/nurbs_conversions.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"

namespace {

// Brings t into [lo, hi] by whole periods; no loop, so that huge values cost nothing.
double WrapInto(double t, double lo, double hi) {
  double p = hi - lo;
  if (!(p > 0.0) || !std::isfinite(t)) return t;
  if (t < lo) t += std::ceil((lo - t) / p) * p;
  if (t > hi) t -= std::ceil((t - hi) / p) * p;
  return t;
}

} // namespace

MbTrimmedCurve::MbTrimmedCurve(MbCurve2D& b, double t1, double t2, int s, double eps)
    : basis(&b), trim1(0.0), trim2(0.0), sense(1), basisMin(0.0), basisMax(0.0), basisClosed(false),
      basisHasBreaks(false), leaf(nullptr), leafShift(0.0), leafSense(1), leafLo(0.0), leafHi(0.0),
      chainLo(0.0), chainHi(0.0), leafMin(0.0), leafMax(0.0), leafClosed(false), exactChain(true),
      leafHeld(false) {
  if (MbTrimmedCurve* inner = dynamic_cast<MbTrimmedCurve*>(&b)) {
    // Piece of a piece: one level of wrapping, parameters composed. Only the inner basis is held:
    // the piece given stays its owner's (a new one handed over is the caller's to release).
    inner->ParameterFrom(t1);
    inner->ParameterFrom(t2);
    s = (s > 0 ? 1 : -1) * inner->sense;
    basis = inner->basis;
  }
  basis->AddRef();
  InitParam(t1, t2, s, eps);
}

MbTrimmedCurve::MbTrimmedCurve(TapeInit init) : MbTrimmedCurve(init, detail::NewStandInBasis()) {}

MbTrimmedCurve::MbTrimmedCurve(const MbTrimmedCurve& other)
    : MbCurve2D(other), basis(detail::HoldBasis(*other.basis, false)), trim1(other.trim1), trim2(other.trim2),
      sense(other.sense), basisMin(other.basisMin), basisMax(other.basisMax), basisClosed(other.basisClosed),
      basisHasBreaks(other.basisHasBreaks), basisBreaks(other.basisBreaks), leaf(nullptr), leafShift(0.0),
      leafSense(1), leafLo(0.0), leafHi(0.0), chainLo(0.0), chainHi(0.0), leafMin(0.0), leafMax(0.0),
      leafClosed(false), exactChain(true), leafHeld(false) {
  SetLeaf();
}

MbTrimmedCurve::~MbTrimmedCurve() {
  if (leafHeld) leaf->Release();
  basis->Release();
}

void MbTrimmedCurve::InitParam(double t1, double t2, int s, double eps) {
  s = s > 0 ? 1 : -1;
  double tmin = basis->GetTMin(), tmax = basis->GetTMax();
  if (basis->IsClosed() && tmax - tmin > 0.0) {
    double p = tmax - tmin;
    t1 = WrapInto(t1, tmin, tmax);
    t2 = WrapInto(t2, tmin, tmax);
    if (std::fabs(tmin - t1) < eps) t1 = tmin;
    if (std::fabs(tmax - t1) < eps) t1 = tmax;
    if (std::fabs(tmin - t2) < eps) t2 = tmin;
    if (std::fabs(tmax - t2) < eps) t2 = tmax;
    trim1 = t1;
    if (std::fabs(t1 - t2) < eps || std::fabs(std::fabs(t1 - t2) - p) < eps) {
      trim2 = t1 + s * p;
    } else {
      trim2 = t2;
      if (s > 0 && trim2 < trim1) trim2 += p;
      if (s < 0 && trim2 > trim1) trim2 -= p;
    }
  } else {
    if ((s > 0 && t1 > t2) || (s < 0 && t1 < t2)) std::swap(t1, t2);
    if (basis->IsA() != mt_Line) {
      auto clamp = [&](double& t, bool start) {
        if (t < tmin) t = tmin;
        if (t > tmax) t = tmax;
        // Snap towards the end the piece leaves from (start) or runs to.
        bool low = (s > 0) == start;
        if (low && std::fabs(t - tmin) < eps) t = tmin;
        if (!low && std::fabs(t - tmax) < eps) t = tmax;
      };
      clamp(t1, true);
      clamp(t2, false);
    }
    trim1 = t1;
    trim2 = t2;
  }
  sense = trim2 > trim1 ? 1 : (trim2 < trim1 ? -1 : s);
  Refresh();
}

bool MbTrimmedCurve::SetBasisCurve(MbCurve2D& curve) {
  if (&curve == basis) return true;
  if (!AcceptsBasis(curve)) return false;
  detail::ReplaceBasis(basis, curve);
  Refresh();
  return true;
}

void MbTrimmedCurve::ParameterFrom(double& t) const {
  t = trim1 + sense * t;
  if (basisClosed) t = WrapInto(t, basisMin, basisMax);
}

void MbTrimmedCurve::ParameterInto(double& t) const {
  double bmin = basisMin, bmax = basisMax;
  bool bclosed = basisClosed && bmax > bmin;
  double p = bclosed ? bmax - bmin : 0.0;
  double len = GetTMax();
  if (bclosed) t = WrapInto(t, bmin, bmax);
  t = sense > 0 ? t - trim1 : trim1 - t;
  if (IsClosed()) {
    if (t < 0.0)
      t += len;
    else if (t > len)
      t -= len;
  } else if (bclosed) {
    // The repetition of t nearest to the piece [0, len].
    if (t < 0.0) {
      double u = t + p;
      if (u <= len || u - len < -t) t = u;
    } else if (t > len) {
      double u = t - p;
      if (u >= 0.0 || -u < t - len) t = u;
    }
  }
}

double MbTrimmedCurve::GetBasisParameter(double& t) const {
  CorrectParameter(t);
  return trim1 + sense * t;
}

MbCurve2D* MbTrimmedCurve::Duplicate() const { return new MbTrimmedCurve(*this); }

bool MbTrimmedCurve::IsSame(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbTrimmedCurve* o = dynamic_cast<const MbTrimmedCurve*>(&other);
  return o && basis->IsSame(*o->basis) && std::fabs(trim1 - o->trim1) < Math::paramEpsilon &&
         std::fabs(trim2 - o->trim2) < Math::paramEpsilon && sense == o->sense;
}

bool MbTrimmedCurve::IsEqual(const MbCurve2D& other) const {
  if (other.IsA() != IsA()) return false;
  const MbTrimmedCurve* o = dynamic_cast<const MbTrimmedCurve*>(&other);
  return o && basis->IsEqual(*o->basis);
}

bool MbTrimmedCurve::SetEqual(const MbCurve2D& other) {
  if (!IsEqual(other)) return false;
  const MbTrimmedCurve& o = static_cast<const MbTrimmedCurve&>(other);
  if (!basis->SetEqual(*o.basis)) return false;
  trim1 = o.trim1;
  trim2 = o.trim2;
  sense = o.sense;
  Refresh();
  return true;
}

void MbTrimmedCurve::Transform(const MbMatrix& m) {
  TransformBasis(m);
  Refresh();
}

void MbTrimmedCurve::Move(const MbVector& v) {
  basis->Move(v);
  Refresh();
}

void MbTrimmedCurve::Rotate(const MbCartPoint& centre, double angle) {
  basis->Rotate(centre, angle);
  Refresh();
}

bool MbTrimmedCurve::Scale(double sx, double sy, double& k) {
  if (basis->IsA() == mt_Ellipse) {
    MbMatrix m;
    m.Scale(sx, sy);
    TransformBasis(m);
    Refresh();
    k = 1.0;
    return false;
  }
  bool scaled = basis->Scale(sx, sy, k);
  if (scaled) {
    trim1 *= k;
    trim2 *= k;
  }
  Refresh();
  return scaled;
}

void MbTrimmedCurve::Inverse() {
  // Exact: swapping the ends keeps every point (re-running InitParam could turn a piece
  // shorter than the tolerance into a whole loop).
  std::swap(trim1, trim2);
  sense = -sense;
  Refresh();
}

void MbTrimmedCurve::Refresh() {
  basisMin = basis->GetTMin();
  basisMax = basis->GetTMax();
  basisClosed = basis->IsClosed();
  basisHasBreaks = basis->GetBreakInfo(basisBreaks);
  SetLeaf();
  MbCurve2D::Refresh();
}

void MbTrimmedCurve::SetLeaf() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  MbCurve2D* newLeaf = basis;
  leafShift = trim1;
  leafSense = sense;
  leafLo = -inf;
  leafHi = inf;
  leafMin = basisMin;
  leafMax = basisMax;
  leafClosed = basisClosed && basisMax > basisMin;
  exactChain = true;
  // Only an open plain piece is looked through: the kinds built on it evaluate or step in their own
  // way, and a whole loop wraps the parameter instead of clamping it.
  if (typeid(*basis) == typeid(MbTrimmedCurve)) {
    const MbTrimmedCurve* inner = static_cast<const MbTrimmedCurve*>(basis);
    if (inner->leaf != nullptr && !inner->IsClosed()) {
      newLeaf = inner->leaf;
      leafShift = inner->leafShift + inner->leafSense * trim1;
      leafSense = inner->leafSense * sense;
      leafLo = inner->chainLo;
      leafHi = inner->chainHi;
      leafMin = inner->leafMin;
      leafMax = inner->leafMax;
      leafClosed = inner->leafClosed;
      exactChain =
          inner->exactChain && std::isfinite(leafShift) && std::isfinite(leafLo) && std::isfinite(leafHi);
    }
  }
  // This piece's own range in leaf parameters, then the clamps below: clamping into [a, b] after
  // [c, d] is clamping into [clamp(c), clamp(d)] (a single point when the two do not meet).
  double a = leafShift, b = leafShift + leafSense * GetTMax();
  if (a > b) std::swap(a, b);
  chainLo = std::clamp(a, leafLo, leafHi);
  chainHi = std::clamp(b, leafLo, leafHi);
  if (!std::isfinite(chainLo) || !std::isfinite(chainHi)) exactChain = false;
  // The basis is held already (its use count stays as it was); a leaf further down is held too.
  const bool hold = newLeaf != basis;
  if (hold) newLeaf->AddRef();
  if (leafHeld) leaf->Release();
  leaf = newLeaf;
  leafHeld = hold;
}

double MbTrimmedCurve::LeafParameter(double t) const {
  double w = leafShift + leafSense * t;
  return w < leafLo ? leafLo : (w > leafHi ? leafHi : w);
}

bool MbTrimmedCurve::IsClosed() const {
  if (!basisClosed) return false;
  return std::fabs(GetTMax() - (basisMax - basisMin)) < Math::paramEpsilon;
}

bool MbTrimmedCurve::IsDegenerate() const { return GetTMax() < Math::paramEpsilon || basis->IsDegenerate(); }

double MbTrimmedCurve::CalculateMetricLength() const { return basis->CalculateLength(trim1, trim2); }

void MbTrimmedCurve::PointOn(double& t, MbCartPoint& p) const {
  double w = GetBasisParameter(t);
  if (!exactChain) return basis->PointOn(w, p);
  w = LeafParameter(t);
  leaf->PointOn(w, p);
}
void MbTrimmedCurve::FirstDer(double& t, MbVector& d) const {
  double w = GetBasisParameter(t);
  if (!exactChain) {
    basis->FirstDer(w, d);
    if (sense < 0) d.Invert();
    return;
  }
  w = LeafParameter(t);
  leaf->FirstDer(w, d);
  if (leafSense < 0) d.Invert();
}
void MbTrimmedCurve::SecondDer(double& t, MbVector& d) const {
  double w = GetBasisParameter(t);
  if (!exactChain) return basis->SecondDer(w, d);
  w = LeafParameter(t);
  leaf->SecondDer(w, d);
}
void MbTrimmedCurve::ThirdDer(double& t, MbVector& d) const {
  double w = GetBasisParameter(t);
  if (!exactChain) {
    basis->ThirdDer(w, d);
    if (sense < 0) d.Invert();
    return;
  }
  w = LeafParameter(t);
  leaf->ThirdDer(w, d);
  if (leafSense < 0) d.Invert();
}
// The extending forms correct nothing at any level of a chain: the leaf is evaluated directly.
void MbTrimmedCurve::_PointOn(double t, MbCartPoint& p) const {
  leaf->_PointOn(leafShift + leafSense * t, p);
}
void MbTrimmedCurve::_FirstDer(double t, MbVector& d) const {
  leaf->_FirstDer(leafShift + leafSense * t, d);
  if (leafSense < 0) d.Invert();
}
void MbTrimmedCurve::_SecondDer(double t, MbVector& d) const {
  leaf->_SecondDer(leafShift + leafSense * t, d);
}
void MbTrimmedCurve::_ThirdDer(double t, MbVector& d) const {
  leaf->_ThirdDer(leafShift + leafSense * t, d);
  if (leafSense < 0) d.Invert();
}
double MbTrimmedCurve::Curvature(double t) const { return leaf->Curvature(leafShift + leafSense * t); }

double MbTrimmedCurve::Step(double t, double sag) const {
  return ChainedStep(t, [sag](const MbCurve2D& c, double u) { return c.Step(u, sag); });
}

double MbTrimmedCurve::DeviationStep(double t, double angle) const {
  return ChainedStep(t, [angle](const MbCurve2D& c, double u) { return c.DeviationStep(u, angle); });
}

double MbTrimmedCurve::ChainedStep(double t,
                                   const std::function<double(const MbCurve2D&, double)>& leafStep) const {
  double w = GetBasisParameter(t);
  if (!exactChain) {
    if (basisClosed) w = WrapInto(w, basisMin, basisMax);
    return leafStep(*basis, w);
  }
  auto onLeaf = [&](double u) { return leafStep(*leaf, leafClosed ? WrapInto(u, leafMin, leafMax) : u); };
  const double u = leafShift + leafSense * t;
  if (u >= leafLo && u <= leafHi) return onLeaf(u);
  // Where a level below clamps the parameter the point stands still: nothing bends or sags until
  // the parameter comes back to the clamp's edge (or, moving away from it, up to this piece's end),
  // so the step crosses that stretch at once and goes on by the leaf's step at the edge.
  const bool below = u < leafLo;
  const double edge = below ? leafLo : leafHi;
  const double onward = onLeaf(edge);
  const bool returning = below == (leafSense > 0);
  if (returning) return std::fabs(edge - u) + onward;
  return std::max(onward, GetTMax() - t);
}

void MbTrimmedCurve::IntersectHorizontal(double y, SArray<double>& result) const { Crossings(1, y, result); }
void MbTrimmedCurve::IntersectVertical(double x, SArray<double>& result) const { Crossings(0, x, result); }

bool MbTrimmedCurve::NearPointProjection(const MbCartPoint& p, double& t, bool ext) const {
  double tb = 0.0;
  if (basis->NearPointProjection(p, tb, ext)) {
    double len = GetTMax();
    double u = sense > 0 ? tb - trim1 : trim1 - tb;
    if (basisClosed) {
      double per = basisMax - basisMin;
      if (per > 0.0) {
        u -= std::floor(u / per) * per;
        if (ext && !IsClosed() && u > len && std::fabs(u - per) < u - len) u -= per;
      }
    }
    if (ext || IsClosed() || (u >= 0.0 && u <= len)) {
      // The nearest point of the whole basis lies on the piece: it is the piece's nearest too.
      t = u;
      return true;
    }
    const int kind = basis->IsA();
    if (kind == mt_Line || kind == mt_Circle || kind == mt_LineSegment) {
      // On a line or a circle the distance grows away from the foot: the nearer end is nearest.
      MbCartPoint a, b;
      _PointOn(0.0, a);
      _PointOn(len, b);
      t = p.DistanceToPoint2(b) < p.DistanceToPoint2(a) ? len : 0.0;
      return true;
    }
  }
  // Elsewhere a foot inside the piece may be nearer than either end: the piece is searched itself.
  return MbCurve2D::NearPointProjection(p, t, ext);
}

bool MbTrimmedCurve::Nurbs(MbNurbs& nurbs, bool approx) const {
  if (!basis->Nurbs(nurbs, trim1, trim2, sense, approx)) return false;
  nurbs.SetLimitParam(0.0, GetTMax());
  return true;
}

bool MbTrimmedCurve::Nurbs(MbNurbs& nurbs, double t1, double t2, int s, bool approx) const {
  double a = trim1 + sense * t1, b = trim1 + sense * t2;
  if (!IsClosed()) {
    // Corrected into the piece; the basis parameters follow.
    CorrectParameter(t1);
    CorrectParameter(t2);
    a = trim1 + sense * t1;
    b = trim1 + sense * t2;
  }
  return detail::RangedNurbs(basis->Nurbs(nurbs, a, b, (s > 0 ? 1 : -1) * sense, approx), nurbs, t1, t2);
}

bool MbTrimmedCurve::GetBreakInfo(MbBreakInfo& info) const {
  const double len = GetTMax();
  const bool closed = IsClosed();
  const MbBreakInfo& b = basisBreaks;
  const unsigned n = basisHasBreaks ? b.Count() : 0;
  const double per = basisClosed ? basisMax - basisMin : 0.0;
  const bool ordered = detail::Ascending(b.params.GetAddr(), n);
  // Every repetition of a break of a closed basis that falls inside the piece: one run per period
  // shift, each in the order of the basis's breaks (against it when the piece runs against the
  // basis), merged into those before it. A few breaks take no memory of the heap: a chain of
  // pieces refreshes this at every level.
  const size_t most = size_t(n) * (per > 0.0 ? 4 : 1);
  constexpr size_t kLocal = 64;
  double local[2 * kLocal];
  std::vector<double> heap;
  double* inside = local;
  double* other = local + kLocal;
  if (most > kLocal) {
    heap.resize(2 * most);
    inside = heap.data();
    other = inside + most;
  }
  size_t count = 0;
  for (int k = -1; k <= (per > 0.0 ? 2 : -1); ++k) {
    const size_t from = count;
    for (unsigned i = 0; i < n; ++i) {
      double w = b.Param(i) + k * per;
      double t = sense > 0 ? w - trim1 : trim1 - w;
      if (t > Math::paramRegion && t < len - Math::paramRegion) inside[count++] = t;
    }
    if (ordered && from > 0 && count > from) {
      if (sense < 0) std::reverse(inside + from, inside + count);
      std::merge(inside, inside + from, inside + from, inside + count, other);
      std::swap(inside, other);
    } else if (ordered && sense < 0) {
      std::reverse(inside + from, inside + count);
    }
  }
  if (!ordered) std::sort(inside, inside + count);
  info.Flush();
  info.Reserve(unsigned(count) + 2);
  info.closed = closed;
  info.period = closed ? len : 0.0;
  int32_t endKind = closed ? 1 : 2;
  info.Add(0.0, endKind);
  // The kinds of the basis breaks are looked up again by parameter to keep them with their values.
  for (size_t j = 0; j < count; ++j) {
    const double t = inside[j];
    const int i = detail::FirstBreakAt(b.params.GetAddr(), n, ordered, trim1 + sense * t, per);
    info.Add(t, i < 0 ? 2 : b.Kind(unsigned(i)));
  }
  info.Add(len, endKind);
  return true;
}

MbCurve2D* MbTrimmedCurve::Trimmed(double t1, double t2, int s) const {
  bool closed = IsClosed();
  if (!closed) {
    if ((s > 0 && t1 > t2) || (s <= 0 && t1 < t2)) std::swap(t1, t2);
    if (std::fabs(t1 - t2) < Math::paramEpsilon) return nullptr;
  }
  MbTrimmedCurve* piece = static_cast<MbTrimmedCurve*>(Duplicate());
  piece->InitParam(trim1 + sense * t1, trim1 + sense * t2, (s > 0 ? 1 : -1) * sense, Math::paramEpsilon);
  return piece;
}

void MbTrimmedCurve::Read(reader& in, MbTrimmedCurve* obj) {
  MbCurve2D::Read(in, obj);
  detail::ReadBasis(in, obj->basis, [obj](const MbCurve2D& b) { return obj->AcceptsBasis(b); });
  int32_t s = 1;
  in >> obj->trim1 >> obj->trim2 >> s;
  obj->sense = s > 0 ? 1 : -1;
  obj->Refresh();
  // Trims that are not numbers name no piece: the degenerate piece at the basis's parameter 0. So
  // does a trim beyond the magnitude a stored curve may have, or so large that the doubles next
  // to it lie farther apart than the basis's whole range (over a closed basis, no place in a
  // turn): a piece is built within its basis's range or a period beyond it.
  const double range = obj->basis->GetTMax() - obj->basis->GetTMin();
  auto resolved = [range](double t) {
    return detail::WithinStoredMagnitude(t) &&
           !(range > 0.0 && std::isfinite(range) && std::fabs(t) * DBL_EPSILON > range);
  };
  if (!detail::Finite(obj->trim1, obj->trim2, obj->trim2 - obj->trim1) || !resolved(obj->trim1) ||
      !resolved(obj->trim2)) {
    obj->trim1 = obj->trim2 = 0.0;
    obj->sense = 1;
    obj->Refresh();
    in.SetError(tapeBadObject);
  }
  // Over an open basis other than a line the trims lie in the basis's range (InitParam clamps
  // them there): a piece beyond it would stand still over its whole range (over an empty basis,
  // for ever), so the trims are clamped as InitParam does it, and that is damage.
  if (!obj->basisClosed && obj->basis->IsA() != mt_Line) {
    auto clamp = [obj](double t) { return std::min(std::max(t, obj->basisMin), obj->basisMax); };
    const double t1 = clamp(obj->trim1), t2 = clamp(obj->trim2);
    if (t1 != obj->trim1 || t2 != obj->trim2) {
      obj->trim1 = t1;
      obj->trim2 = t2;
      if (t1 != t2) obj->sense = t2 > t1 ? 1 : -1;
      obj->Refresh();
      in.SetError(tapeBadObject);
    }
  }
}

void MbTrimmedCurve::Write(writer& out, const MbTrimmedCurve* obj) {
  MbCurve2D::Write(out, obj);
  detail::WriteBasis(out, obj->basis);
  out << obj->trim1 << obj->trim2 << static_cast<int32_t>(obj->sense);
}

MbTrimmedCurve::MbTrimmedCurve(MbCurve2D* newBasis, double t1, double t2, int s, double eps)
    : basis(newBasis), trim1(0.0), trim2(0.0), sense(1), basisMin(0.0), basisMax(0.0), basisClosed(false),
      basisHasBreaks(false), leaf(nullptr), leafShift(0.0), leafSense(1), leafLo(0.0), leafHi(0.0),
      chainLo(0.0), chainHi(0.0), leafMin(0.0), leafMax(0.0), leafClosed(false), exactChain(true),
      leafHeld(false) {
  basis->AddRef();
  InitParam(t1, t2, s, eps);
}

MbTrimmedCurve::MbTrimmedCurve(TapeInit init, MbCurve2D* standIn)
    : MbCurve2D(init), basis(standIn), trim1(0.0), trim2(0.0), sense(1), basisMin(0.0), basisMax(0.0),
      basisClosed(false), basisHasBreaks(false), leaf(nullptr), leafShift(0.0), leafSense(1), leafLo(0.0),
      leafHi(0.0), chainLo(0.0), chainHi(0.0), leafMin(0.0), leafMax(0.0), leafClosed(false),
      exactChain(true), leafHeld(false) {
  basis->AddRef();
  MbTrimmedCurve::Refresh();
}

bool MbTrimmedCurve::AcceptsBasis(const MbCurve2D& curve) const { return &curve != this; }

void MbTrimmedCurve::TransformBasis(const MbMatrix& m) {
  if (basis->IsA() == mt_Line) {
    double k = detail::TransformLineBasis(*basis, m);
    trim1 *= k;
    trim2 *= k;
    return;
  }
  MbEllipse* e = basis->IsA() == mt_Ellipse ? dynamic_cast<MbEllipse*>(basis) : nullptr;
  if (e == nullptr) {
    basis->Transform(m);
    return;
  }
  double s = e->TransformShift(m);
  if (s != 0.0) {
    // The point that was at w is at w − s now; trim1 is brought back into [0, 2π) by whole turns
    // (as InitParam keeps it), trim2 keeps its distance from it.
    double t1 = trim1 - s;
    double w = WrapInto(t1, 0.0, Math::PI2);
    if (w >= Math::PI2) w -= Math::PI2;
    trim2 += w - trim1;
    trim1 = w;
  }
}

void MbTrimmedCurve::Crossings(int coord, double value, SArray<double>& result) const {
  int kind = basis->IsA();
  if (kind != mt_Line && kind != mt_Circle && kind != mt_Ellipse && kind != mt_LineSegment) {
    if (coord == 0)
      MbCurve2D::IntersectVertical(value, result);
    else
      MbCurve2D::IntersectHorizontal(value, result);
    return;
  }
  SArray<double> onBasis(2, 2), found(2, 2);
  if (coord == 0)
    basis->IntersectVertical(value, onBasis);
  else
    basis->IntersectHorizontal(value, onBasis);
  double len = GetTMax();
  bool closed = IsClosed();
  // The parameter span of Math::LengthEps at each end: a crossing that far outside the piece is
  // its end point, rounded off the basis.
  auto endTolerance = [&](double t) {
    MbVector d;
    _FirstDer(t, d);
    double s = d.Length();
    return s > Math::LengthEps ? std::min(Math::paramRegion, Math::LengthEps / s) : Math::paramRegion;
  };
  double tol0 = endTolerance(0.0), tol1 = endTolerance(len);
  for (double w : onBasis) {
    double t = w;
    ParameterInto(t);
    if (t < -tol0 || t > len + tol1) continue;
    if (t <= tol0) t = 0.0;
    if (t >= len - tol1) t = closed ? 0.0 : len;
    found.Add(t);
  }
  detail::AppendCrossings(result, result.Count(), found);
}

// ---- MbLenTrimmedCurve ----------------------------------------------------------------------

MbLenTrimmedCurve::MbLenTrimmedCurve(MbCurve2D& b, double t1, double t2, int s, double eps)
    : MbTrimmedCurve(b, t1, t2, s, eps), rect(), length(-1.0) {}

MbLenTrimmedCurve::MbLenTrimmedCurve(TapeInit init) : MbTrimmedCurve(init), rect(), length(-1.0) {}

MbCurve2D* MbLenTrimmedCurve::Duplicate() const { return new MbLenTrimmedCurve(*this); }

void MbLenTrimmedCurve::Refresh() {
  rect.SetEmpty();
  length = -1.0;
  MbTrimmedCurve::Refresh();
}

void MbLenTrimmedCurve::Transform(const MbMatrix& m) {
  MbTrimmedCurve::Transform(m);
  Refresh();
}
void MbLenTrimmedCurve::Move(const MbVector& v) {
  MbTrimmedCurve::Move(v);
  Refresh();
}
void MbLenTrimmedCurve::Rotate(const MbCartPoint& centre, double angle) {
  MbTrimmedCurve::Rotate(centre, angle);
  Refresh();
}
bool MbLenTrimmedCurve::Scale(double sx, double sy, double& k) {
  bool r = MbTrimmedCurve::Scale(sx, sy, k);
  Refresh();
  return r;
}

void MbLenTrimmedCurve::AddYourGabaritTo(MbRect& r) const {
  if (rect.IsEmpty()) CalculateGabarit(rect);
  r.Include(rect);
}

double MbLenTrimmedCurve::GetMetricLength() const {
  if (length < 0.0) length = CalculateMetricLength();
  return length;
}

void MbLenTrimmedCurve::Read(reader& in, MbLenTrimmedCurve* obj) {
  MbTrimmedCurve::Read(in, obj);
  // The caches are not stored: they are rebuilt on first use.
  obj->Refresh();
}

void MbLenTrimmedCurve::Write(writer& out, const MbLenTrimmedCurve* obj) { MbTrimmedCurve::Write(out, obj); }

TAPE_REGISTER(MbTrimmedCurve);

TAPE_REGISTER(MbLenTrimmedCurve);
