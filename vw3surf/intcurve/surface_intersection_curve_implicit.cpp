// The intersection curve's edits of its representation: the implicit form, the cut at a gap and
// the angular refinement of its polylines.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/containers/sarray.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3surf/intcurve/detail/held_curves.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface.h"

using detail::HoldCount;
using detail::HoldSynchronized;

namespace {

// Samples of ConvertToImplicit at most, and probes of one of its steps.
constexpr size_t kMaxImplicitSamples = 1000000;
constexpr int kMaxProbes = 10000;

// asin of a sine that rounding may have put beyond [0, 1].
double TurnAngle(const MbVector3D& a, const MbVector3D& b) {
  // The operator | is the cross product, so for unit vectors s is the sine of the turn. The result
  // lies in [0, pi/2], and a zero vector on either side reads as no turn at all.
  const double s = (a | b).Length();
  // Tested before the clamp, which would turn an infinite length into a right angle.
  if (!std::isfinite(s)) return 0.0;
  return std::asin(std::min(1.0, std::max(0.0, s)));
}

// A zero or non-finite vector becomes the zero vector, which TurnAngle then treats as no turn, so
// callers need no test of their own.
MbVector3D Unit(const MbVector3D& v) {
  const double len = v.Length();
  return len > 0.0 && std::isfinite(len) ? v / len : MbVector3D(0, 0, 0);
}

bool IsNotConverted(const MbCurve2D& c) {
  // The type test has to come first, since the cast is valid only for a mt_Nurbs curve.
  return c.IsA() == mt_Nurbs && static_cast<const MbNurbs&>(c).form == 11;
}

// t of [a, b] taken linearly onto [c, d]; t itself when either range is empty or the two agree.
double MapRange(double t, double a, double b, double c, double d) {
  // The negated test also catches NaN bounds. Nothing is clamped, so t outside [a, b]
  // extrapolates. For example, 3 of [2, 6] taken onto [0, 1] gives 0.25.
  if (!(b - a > 0.0) || (a == c && b == d)) return t;
  return c + (t - a) / (b - a) * (d - c);
}

} // namespace

// ---- the implicit form ---------------------------------------------------------------------

bool MbSurfaceIntersectionCurve::ConvertToImplicit(double tolerance, bool exact) {
  // A curve already in the implicit form is left as it is and reported as converted.
  if (buildType == 1) return true;
  if (IsNotConverted(curveOne.GetCurve()) || IsNotConverted(curveTwo.GetCurve())) return false;
  CreateSpaceCrv();
  const double t0 = GetTMin(), t1 = GetTMax();
  if (!(t1 > t0) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  // The space curve on the curve's own range (a duplicate when its range differs).
  MbCurve3D* space = spaceCurve;
  if (space != nullptr) {
    // This hold keeps the curve alive while it is sampled; finish gives it back, so from here on
    // every return has to pass through finish.
    HoldCount(*space);
    if (std::fabs(space->GetTMin() - t0) > Math3D::paramRegion ||
        std::fabs(space->GetTMax() - t1) > Math3D::paramRegion) {
      // The change of range is made on a duplicate, so that spaceCurve itself keeps its
      // parameters; the hold moves over to the duplicate.
      MbCurve3D* copy = space->Duplicate();
      space->Release();
      space = copy;
      HoldCount(*space);
      HoldSynchronized(t0, t1, space);
    }
  }
  const MbSurface& s1 = curveOne.GetSurface();
  const MbSurface& s2 = curveTwo.GetSurface();
  MbProjCurve* proj[2] = {nullptr, nullptr};
  MbSurfaceCurve* halves[2] = {&curveOne, &curveTwo};
  const MbCurve2D* eval[2] = {&curveOne.GetCurve(), &curveTwo.GetCurve()};
  if (space != nullptr) {
    for (int k = 0; k < 2; ++k) {
      // Only spline halves are sampled through a projection of the space curve; other kinds are
      // evaluated directly through eval.
      if (eval[k]->IsA() != mt_CubicSpline) continue;
      proj[k] = new MbProjCurve(*space, const_cast<MbSurface&>(halves[k]->GetSurface()),
                                const_cast<MbCurve2D&>(*eval[k]));
      proj[k]->SetExact(exact);
      eval[k] = proj[k];
    }
  }
  auto finish = [&](bool keepSplines) {
    for (int k = 0; k < 2; ++k) {
      if (proj[k] == nullptr) continue;
      // With keepSplines, each projected half takes over a spline made from its projection;
      // otherwise the halves stay untouched. The projections are deleted either way, so eval must
      // not be used afterwards.
      if (keepSplines) {
        if (MbCurve2D* s = proj[k]->CreateSpline(0.0001, nullptr)) halves[k]->ChangeCurve(*s);
      } else {
        proj[k]->SetExact(false);
      }
      delete proj[k];
      proj[k] = nullptr;
    }
    if (space != nullptr) space->Release();
    space = nullptr;
  };

  // No step exceeds a quarter of the range: for 0 to 8, q is 2. A step that lands beyond te is
  // snapped to t1, so the last sample falls exactly on the end and no sliver remains before it.
  const double q = (t1 - t0) / 4.0, te = t1 - Math3D::deltaMin;
  // The lower bound guarantees progress even where the space curve proposes a zero step.
  const double minStep = std::max((t1 - t0) * 1e-9, Math3D::paramEpsilon * 1e-3);
  SArray<MbCartPoint> list1, list2;
  double dev1 = 0.0, dev2 = 0.0;
  MbVector3D tangent(0, 0, 0);
  double t = t0;
  bool last = !(te > t0);
  if (last) t = t1;
  for (;;) {
    if (list1.Count() >= kMaxImplicitSamples) {
      finish(false);
      return false;
    }
    MbCartPoint uv1, uv2;
    eval[0]->_PointOn(t, uv1);
    eval[1]->_PointOn(t, uv2);
    MbVector3D n1, n2;
    s1._Normal(uv1.x, uv1.y, n1);
    s2._Normal(uv2.x, uv2.y, n2);
    const double cross = (n1 | n2).Length();
    // Where the normals are nearly parallel, the direction of the intersection is poorly defined.
    // The negated comparison counts a NaN as tangential too.
    const bool tangential = !(cross >= tolerance);
    MbCartPoint w1 = uv1, w2 = uv2;
    MbVector3D d(0, 0, 0);
    bool fine = true;
    if (!exact && space != nullptr) {
      space->_FirstDer(t, d);
      if (!tangential) {
        MbCartPoint3D p, e;
        space->_PointOn(t, p);
        // FineConstruct starts from copies of the sampled points, so the distance between uv and w
        // shows how far the refinement moved each of them; the largest moves decide after the loop
        // whether converting is worthwhile.
        fine = FineConstruct(p, d, w1, w2, e);
        if (fine) {
          dev1 = std::max(dev1, std::hypot(uv1.x - w1.x, uv1.y - w1.y));
          dev2 = std::max(dev2, std::hypot(uv2.x - w2.x, uv2.y - w2.y));
        }
      }
    }
    // A tangential or unrefined point is tolerated only near the two ends. In the interior it
    // stops the conversion, yet the spline halves are still replaced, so a false result does not
    // mean that the curve is unchanged.
    if ((tangential || (!exact && !fine)) && t0 + Math3D::constParamRegion < t &&
        t < t1 - Math3D::constParamRegion) {
      finish(true);
      Refresh();
      return false;
    }
    if (!std::isfinite(w1.x) || !std::isfinite(w1.y) || !std::isfinite(w2.x) || !std::isfinite(w2.y)) {
      finish(false);
      return false;
    }
    list1.Add(w1);
    list2.Add(w2);
    if (last) break;
    // The step: the tangent turns by at most the budget.
    double budget = Math3D::deviateSag;
    // In exact mode d is not computed, and the tangent carries over from the last probe that left
    // enough budget. The initial zero vector makes the first comparison count as no turn.
    if (!exact) tangent = Unit(d);
    double s = 0.0;
    if (space == nullptr) {
      s = q;
    } else {
      double tp = t;
      for (int probe = 0; probe < kMaxProbes; ++probe) {
        const double step = space->DeviationStep(tp, Math3D::deviateSag);
        if (!std::isfinite(step)) break;
        // Probes lengthen s until it reaches q, passes te or uses up the budget. If the first
        // probe turns by 0.6 of the budget and the next by 0.35, only 0.05 remains, below the 0.1
        // limit, and s ends there with the second probe included.
        s += std::max(step, minStep);
        if (s > q) {
          s = q;
          break;
        }
        tp = t + s;
        if (tp > te) break;
        MbVector3D next;
        space->_Tangent(tp, next);
        next = Unit(next);
        budget -= TurnAngle(next, tangent);
        if (budget < 0.1 * Math3D::deviateSag) break;
        tangent = next;
      }
    }
    // s is still zero if the first proposed step was not finite, and t would then never advance.
    s = std::max(s, minStep);
    t += s;
    if (!(t <= te)) {
      t = t1;
      last = true;
    }
  }
  // With no spline to replace and no point moved noticeably, polylines would gain nothing, so the
  // curve stays as it was. In exact mode points are not moved at all, so a projected spline half
  // is needed to get past this test.
  if (proj[0] == nullptr && proj[1] == nullptr && dev1 < Math3D::paramEpsilon &&
      dev2 < Math3D::paramEpsilon) {
    finish(false);
    return false;
  }
  // A closed half's own 2D curve decides its closedness (not the projection curve over it).
  const bool closed1 = curveOne.GetCurve().IsClosed(), closed2 = curveTwo.GetCurve().IsClosed();
  finish(false);
  // The last sample of a closed half repeats the first, and a closed polyline returns there by
  // itself. Five samples leave four vertices and still four segments, matching an open half with
  // five points.
  if (closed1 && list1.Count() > 2) list1.RemoveInd(unsigned(list1.Count() - 1));
  if (closed2 && list2.Count() > 2) list2.RemoveInd(unsigned(list2.Count() - 1));
  buildType = 1;
  // The former 2D curve lives on as the parameter-plane image. It must be held before ChangeCurve
  // replaces it below, and an image that is already present is not overwritten.
  if (spaceUVOne == nullptr) {
    spaceUVOne = &curveOne.SetCurve();
    HoldCount(*spaceUVOne);
  }
  if (spaceUVTwo == nullptr) {
    spaceUVTwo = &curveTwo.SetCurve();
    HoldCount(*spaceUVTwo);
  }
  curveOne.ChangeCurve(*new MbPolyline(list1, closed1 && list1.Count() > 2));
  curveTwo.ChangeCurve(*new MbPolyline(list2, closed2 && list2.Count() > 2));
  Refresh();
  return true;
}

// ---- the cut at a gap ----------------------------------------------------------------------

MbSurfaceIntersectionCurve* MbSurfaceIntersectionCurve::BreakWithGap(double t1, double t2, bool keepFirst) {
  // Removes the stretch between t1 and t2, given in the space curve's parameters. This curve keeps
  // the part before the gap when keepFirst is set, else the part after it; the other part is
  // returned as a new curve, or nullptr if the 2D cut fails.
  if (!std::isfinite(t1) || !std::isfinite(t2)) return nullptr;
  CreateSpaceCrv();
  const double tmin = GetTMin(), tmax = GetTMax();
  // With a space curve over [0, 10] and an own range of [0, 1], a cut at t1 = 4 trims the 2D
  // curves at u1 = 0.4.
  const double a0 = spaceCurve != nullptr ? spaceCurve->GetTMin() : tmin;
  const double b0 = spaceCurve != nullptr ? spaceCurve->GetTMax() : tmax;
  // The 2D curves run over the curve's own range.
  const double u1 = MapRange(t1, a0, b0, tmin, tmax), u2 = MapRange(t2, a0, b0, tmin, tmax);
  const MbCurve2D& c1 = curveOne.GetCurve();
  const MbCurve2D& c2 = curveTwo.GetCurve();
  MbCurve2D* after1 = c1.Trimmed(u2, tmax, 1);
  MbCurve2D* before1 = c1.Trimmed(tmin, u1, 1);
  MbCurve2D* after2 = c2.Trimmed(u2, tmax, 1);
  MbCurve2D* before2 = c2.Trimmed(tmin, u1, 1);
  // All four pieces must exist before either half is changed, so a failure here leaves the 2D
  // curves whole.
  if (after1 == nullptr || before1 == nullptr || after2 == nullptr || before2 == nullptr) {
    delete after1;
    delete before1;
    delete after2;
    delete before2;
    return nullptr;
  }
  // The space curve's pieces.
  MbCurve3D* otherSpace = nullptr;
  if (spaceCurve != nullptr) {
    MbCurve3D* sAfter = spaceCurve->Trimmed(t2, b0, 1);
    MbCurve3D* sBefore = spaceCurve->Trimmed(a0, t1, 1);
    spaceCurve->Release();
    spaceCurve = nullptr;
    // Both parts get a space piece or neither does; the cut itself goes on without one.
    if (sAfter == nullptr || sBefore == nullptr) {
      delete sAfter;
      delete sBefore;
    } else {
      spaceCurve = keepFirst ? sBefore : sAfter;
      otherSpace = keepFirst ? sAfter : sBefore;
      HoldCount(*spaceCurve);
      HoldCount(*otherSpace);
    }
  }
  // The ranges of both parts: their space pieces', else their sides of the gap.
  auto rangeOf = [](const MbCurve3D* piece, double lo, double hi, double& a, double& b) {
    a = piece != nullptr ? piece->GetTMin() : lo;
    b = piece != nullptr ? piece->GetTMax() : hi;
    // A range shorter than 1 is replaced by [0, 1]: a piece over [4, 4.5] is moved there, while
    // one over [4, 7] keeps its range.
    if (!(b - a >= 1.0)) {
      a = 0.0;
      b = 1.0;
    }
  };
  double a, b, c, d;
  rangeOf(otherSpace, keepFirst ? t2 : a0, keepFirst ? b0 : t1, a, b);
  rangeOf(spaceCurve, keepFirst ? a0 : t2, keepFirst ? t1 : b0, c, d);
  if (spaceCurve != nullptr) HoldSynchronized(c, d, spaceCurve);
  MbCurve2D* keep1 = keepFirst ? before1 : after1;
  MbCurve2D* keep2 = keepFirst ? before2 : after2;
  MbCurve2D* give1 = keepFirst ? after1 : before1;
  MbCurve2D* give2 = keepFirst ? after2 : before2;
  // All curves of one part must share one range, so that a single parameter addresses matching
  // points: (c, d) for the part kept here, (a, b) for the part given away.
  SynchronizeParam(c, d, keep1);
  SynchronizeParam(c, d, keep2);
  SynchronizeParam(a, b, give1);
  SynchronizeParam(a, b, give2);
  // c1 and c2 refer to the curves replaced here and must not be used below this point.
  curveOne.ChangeCurve(*keep1);
  curveTwo.ChangeCurve(*keep2);
  MbSurfaceIntersectionCurve* other = new MbSurfaceIntersectionCurve(
      curveOne.GetSurface(), *give1, curveTwo.GetSurface(), *give2, buildType, true, true);
  // The constructor unwraps 2D pieces of one basis range: they are brought back onto (a, b).
  for (MbSurfaceCurve* half : {&other->curveOne, &other->curveTwo}) {
    MbCurve2D* held = &half->SetCurve();
    MbCurve2D* onto = held;
    SynchronizeParam(a, b, onto);
    // SynchronizeParam may put a different curve into its argument, and the half then has to be
    // given that one.
    if (onto != held) half->ChangeCurve(*onto);
  }
  // The parameter-plane images.
  auto cutImage = [&](MbCurve2D*& mine, MbCurve2D*& theirs) {
    if (mine == nullptr) return;
    // Images are cut at t1 and t2 directly, in the space curve's parameters, not at the mapped u1
    // and u2. If either trim fails, both parts go without this image.
    MbCurve2D* iAfter = mine->Trimmed(t2, b0, 1);
    MbCurve2D* iBefore = mine->Trimmed(a0, t1, 1);
    mine->Release();
    mine = nullptr;
    if (iAfter == nullptr || iBefore == nullptr) {
      delete iAfter;
      delete iBefore;
      return;
    }
    mine = keepFirst ? iBefore : iAfter;
    theirs = keepFirst ? iAfter : iBefore;
    HoldCount(*mine);
    HoldCount(*theirs);
    HoldSynchronized(c, d, mine);
    HoldSynchronized(a, b, theirs);
  };
  cutImage(spaceUVOne, other->spaceUVOne);
  cutImage(spaceUVTwo, other->spaceUVTwo);
  if (spaceCurve == nullptr) {
    // Images are never held without their space curve.
    if (spaceUVOne != nullptr) spaceUVOne->Release();
    if (spaceUVTwo != nullptr) spaceUVTwo->Release();
    spaceUVOne = spaceUVTwo = nullptr;
  }
  if (otherSpace != nullptr) {
    // The hold taken when the space curve was cut passes to the other part, so no further count is
    // added.
    other->spaceCurve = otherSpace;
    HoldSynchronized(a, b, other->spaceCurve);
  } else {
    other->ReleaseSpaceCurve();
  }
  Refresh();
  other->Refresh();
  return other;
}

// ---- the angular refinement ----------------------------------------------------------------

void MbSurfaceIntersectionCurve::AdeptAngularError(double angle) {
  // Adds vertices to both polylines where the intersection direction turns too much between
  // neighbours. It works only on the implicit form, with angle strictly between 0 and 1.
  if (buildType != 1 || !(angle > 0.0 && angle < 1.0)) return;
  if (curveOne.GetCurve().IsA() != mt_Polyline || curveTwo.GetCurve().IsA() != mt_Polyline) return;
  MbPolyline& p1 = static_cast<MbPolyline&>(curveOne.SetCurve());
  MbPolyline& p2 = static_cast<MbPolyline&>(curveTwo.SetCurve());
  // Both polylines run over one range of vertex indices (a closed one returns to its first vertex).
  auto segments = [](const MbPolyline& p) {
    return p.IsClosed() ? p.GetPointsCount() : p.GetPointsCount() - 1;
  };
  // Vertex i of one polyline must correspond to vertex i of the other, hence the equal segment
  // counts; a closed polyline of 4 points pairs with an open one of 5.
  if (p1.GetPointsCount() < 2 || p2.GetPointsCount() < 2 || segments(p1) != segments(p2)) return;
  const MbSurface& s1 = curveOne.GetSurface();
  const MbSurface& s2 = curveTwo.GetSurface();
  const double sag = Math3D::deviateSag;
  const double offset = 0.3 * sag / angle;
  // Upper limit on the parts of one segment: an angle of 5.5 times sag allows 7.
  const int most = int(std::floor(angle / sag + 2.0));
  MbVector3D before(0, 0, 0);
  // The point of a polyline at vertex i, moved off a pole along it.
  auto vertex = [&](const MbPolyline& p, const MbSurface& s, int i) {
    const int n = p.GetPointsCount();
    MbCartPoint uv;
    p.GetPoint(i % n, uv);
    // At a pole a partial derivative vanishes and yields no normal, so the point is taken slightly
    // inside the adjoining segment: backwards at the end of an open polyline, forwards elsewhere.
    if (s.IsPole(uv.x, uv.y)) {
      const bool end = !p.IsClosed() && i >= n - 1;
      double t = end ? i - offset : i + offset;
      p.PointOn(t, uv);
    }
    return uv;
  };
  // The segment count is read anew on each pass, because the body inserts vertices.
  for (int i = 0; i <= segments(p1); ++i) {
    const MbCartPoint uv1 = vertex(p1, s1, i), uv2 = vertex(p2, s2, i);
    MbVector3D su, sv, n1, n2;
    s1._DeriveU(uv1.x, uv1.y, su);
    s1._DeriveV(uv1.x, uv1.y, sv);
    n1 = su | sv;
    s2._DeriveU(uv2.x, uv2.y, su);
    s2._DeriveV(uv2.x, uv2.y, sv);
    n2 = su | sv;
    const MbVector3D tangent = Unit(n1 | n2);
    if (i > 0) {
      // Splitting starts at a turn of 1.7 times sag. A turn of 2.8 gives floor(3.1) = 3 parts,
      // hence two new vertices.
      int m = int(std::floor(TurnAngle(before, tangent) / sag + 0.3));
      if (m > 1) {
        m = std::min(m, most);
        while (m > 1) {
          // Each new vertex becomes the start of what remains, so m = 3 cuts at one third and then
          // m = 2 halves the rest, giving equal thirds.
          const double t = (i - 1) + 1.0 / m;
          MbCartPoint q1, q2;
          if (!PointOn(t, q1, q2)) {
            double w = t;
            p1.PointOn(w, q1);
            // Set again so that the second polyline is read at the same t even if the first call
            // adjusted w.
            w = t;
            p2.PointOn(w, q2);
          }
          for (auto [p, q] : {std::make_pair(&p1, q1), std::make_pair(&p2, q2)}) {
            // In a closed polyline the closing segment has no stored end vertex, so a point on it
            // is appended. Both polylines receive a vertex, which keeps their indices paired.
            if (i >= p->GetPointsCount())
              p->AddPoint(q);
            else
              p->InsertPoint(i, q);
          }
          // Keeps i on the same original vertex, now shifted by one, with the new vertex at i - 1
          // for the next cut.
          ++i;
          p1.Refresh();
          p2.Refresh();
          Refresh();
          --m;
        }
      }
    }
    before = tangent;
  }
}
