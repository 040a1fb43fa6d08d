/*
 * Peels one wrapper, a reparametrisation or a trim, off the curves of a pair, lets the kind
 * dispatch intersect what lies underneath and translates the answers back. Each handler first
 * confirms the class by dynamic_cast, builds an Unwrapped for each curve it treats and hands over
 * to IntersectBases, which makes the basis call, maps the pairs and appends them. A basis that is
 * itself wrapped meets the handler the dispatch picks for it, so nesting is undone layer by layer.
 * The trimmed handlers note the array count before IntersectBases runs, because BegEndCross takes
 * it afterwards.
 */
#include "vw3curve/curve2d/curve2d_basis_intersection.h"

#include "core/containers/sarray.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "vw3curve/curve2d/curve2d_generic_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection.h"
#include "vw3curve/curve2d/curve2d_intersection_param.h"
#include "vw3curve/curve2d/detail/intersection_pairs.h"

namespace {

// A curve treated by a basis handler: its basis, the map of a basis parameter into its own, and
// its range.
struct Unwrapped {
  // Borrowed from the wrapper curve, like the two pointers below, so that curve must outlive the
  // Unwrapped.
  const MbCurve2D* basis = nullptr;
  // Exactly one of reparam and trimmed is set, by whichever constructor ran; Map tests reparam
  // alone and then dereferences trimmed unchecked.
  const MbReparamCurve* reparam = nullptr;
  const MbTrimmedCurve* trimmed = nullptr;
  detail::CurveRange range;

  Unwrapped(const MbReparamCurve& r, double xEpsilon, double yEpsilon)
      : basis(&r.GetBasisCurve()), reparam(&r), range(r, xEpsilon, yEpsilon) {}
  Unwrapped(const MbTrimmedCurve& c, double xEpsilon, double yEpsilon)
      : basis(&c.GetBasisCurve()), trimmed(&c), range(c, xEpsilon, yEpsilon) {}

  // Maps the basis parameter u into the curve's own and corrects it; false outside the window.
  bool Map(double& u) const {
    if (reparam != nullptr)
      u = reparam->OwnParameter(u);
    else
      trimmed->ParameterInto(u);
    // Correct may change u, so it comes before the window test: InWindow judges the corrected
    // value, which is also what the caller gets.
    range.Correct(u);
    return range.InWindow(u);
  }
};

// Intersects the bases (curve2 itself when w2 is null) into arrays of this call and appends the
// pairs that map into the windows. The pairs held on entry stay as they were: the basis call cannot
// reach them, and what it found is never left unmapped in the caller's arrays.
void IntersectBases(const Unwrapped& w1, const Unwrapped* w2, const MbCurve2D& curve2,
                    SArray<double>& params1, SArray<double>& params2, double xEpsilon, double yEpsilon,
                    bool touchInclude) {
  SArray<double> local1, local2;
  IntersectCurvesByKind(*w1.basis, w2 != nullptr ? *w2->basis : curve2, local1, local2, xEpsilon, yEpsilon,
                        touchInclude);
  for (unsigned i = 0, n = detail::PairCount(local1, local2); i < n; ++i) {
    // Copies, because Map overwrites its argument even when it then rejects the pair.
    double u1 = local1[i], u2 = local2[i];
    if (!w1.Map(u1)) continue;
    // With w2 null, u2 is already a parameter of curve2 itself and passes through untouched.
    if (w2 != nullptr && !w2->Map(u2)) continue;
    detail::AppendPair(params1, params2, u1, u2);
  }
}

} // namespace

void IntersectReparamReparam(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbReparamCurve* r1 = dynamic_cast<const MbReparamCurve*>(&curve1);
  const MbReparamCurve* r2 = dynamic_cast<const MbReparamCurve*>(&curve2);
  if (r1 == nullptr || r2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const Unwrapped w1(*r1, xEpsilon, yEpsilon), w2(*r2, xEpsilon, yEpsilon);
  IntersectBases(w1, &w2, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectReparamCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbReparamCurve* r1 = dynamic_cast<const MbReparamCurve*>(&curve1);
  if (r1 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const Unwrapped w1(*r1, xEpsilon, yEpsilon);
  IntersectBases(w1, nullptr, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
}

void IntersectTrimmedTrimmed(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                             SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbTrimmedCurve* c1 = dynamic_cast<const MbTrimmedCurve*>(&curve1);
  const MbTrimmedCurve* c2 = dynamic_cast<const MbTrimmedCurve*>(&curve2);
  if (c1 == nullptr || c2 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  // Index in params1 of the first entry this call can add. With 3 pairs held on entry and 4 basis
  // hits, one of them outside a window, from is 3 and 6 pairs stand when BegEndCross starts.
  const unsigned from = params1.Count();
  const Unwrapped w1(*c1, xEpsilon, yEpsilon), w2(*c2, xEpsilon, yEpsilon);
  IntersectBases(w1, &w2, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
  // The basis call knows nothing of the trims, so on a shared basis the places where one piece
  // begins or stops on the other need a test on the trimmed curves themselves.
  if (w1.basis->IsSame(*w2.basis))
    BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false, from);
}

void IntersectTrimmedCurve(const MbCurve2D& curve1, const MbCurve2D& curve2, SArray<double>& params1,
                           SArray<double>& params2, double xEpsilon, double yEpsilon, bool touchInclude) {
  const MbTrimmedCurve* c1 = dynamic_cast<const MbTrimmedCurve*>(&curve1);
  if (c1 == nullptr) {
    GenericCurveIntersection(curve1, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
    return;
  }
  const unsigned from = params1.Count();
  const Unwrapped w1(*c1, xEpsilon, yEpsilon);
  IntersectBases(w1, nullptr, curve2, params1, params2, xEpsilon, yEpsilon, touchInclude);
  if (w1.basis->IsSame(curve2))
    BegEndCross(curve1, curve2, params1, params2, xEpsilon, yEpsilon, false, from);
}
