// The intersection curve completed from a space curve or from a chain of traced points.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/freeform/interpolation_params.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3surf/intcurve/detail/held_curves.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/proj_crv.h"
#include "vw3surf/surface/surface.h"

using detail::HoldCount;
using detail::HoldSynchronized;

namespace {

constexpr int kEndPair = 84;
constexpr int kLoopEnd = 72;
constexpr int kMaxChain = 1000000;

bool Same(const MbCartPoint3D& a, const MbCartPoint3D& b) {
  const double e = Math3D::absEpsilon;
  return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}

bool Finite(const MbCartPoint3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The image of c on s by the surface's GetPrj (offset 0, exact projection asked when exactAsked):
// a new 2D curve (the caller's) in c's own parameters, or null; exact receives whether the image
// was made exactly. c must be held by the caller: an image route may hold it for a while and let
// it go again.
MbCurve2D* Image(const MbSurface& s, MbCurve3D& c, bool exactAsked, bool& exact) {
  MbProjCrv record(&c, exactAsked);
  const bool ok = s.GetPrj(record);
  MbCurve2D* image = record.result;
  if (!ok || image == nullptr) {
    delete image;
    return nullptr;
  }
  exact = record.exactResult;
  return image;
}

MbCurve2D* Image(const MbSurface& s, MbCurve3D& c, bool exactAsked) {
  bool exact = true;
  return Image(s, c, exactAsked, exact);
}

// A handed-over 2D NURBS without its interior knots.
void Strip(MbCurve2D* c) {
  if (c != nullptr && c->IsA() == mt_Nurbs)
    static_cast<MbNurbs*>(c)->RemoveAllKnots(Math::paramEpsilon, Math::FineEps);
}

// The pole an end point lies at: a pole in u (the u recorded) or in v.
struct Pole {
  bool found = false;
  bool inU = true;
  double value = 0.0;
};

Pole PoleAt(const MbSurface& s, const MbCartPoint3D& e) {
  Pole pole;
  const double u0 = s.GetUMin(), u1 = s.GetUMax(), v0 = s.GetVMin(), v1 = s.GetVMax();
  const double um = 0.5 * (u0 + u1), vm = 0.5 * (v0 + v1);
  auto at = [&](double u, double v) {
    MbCartPoint3D p;
    s._PointOn(u, v, p);
    return Same(p, e);
  };
  if (s.GetPoleUMin() && at(u0, vm)) pole = {true, true, u0};
  if (s.GetPoleUMax() && at(u1, vm)) pole = {true, true, u1};
  if (s.GetPoleVMin() && at(um, v0)) pole = {true, false, v0};
  if (s.GetPoleVMax() && at(um, v1)) pole = {true, false, v1};
  return pole;
}

// The chain parameter (segment index plus the share along it) of the point of the chain nearest
// to p: brute force over the segments.
double ChainParameter(const std::vector<MbCartPoint3D>& chain, const MbCartPoint3D& p) {
  double best = 0.0, bestD = -1.0;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const MbVector3D d(chain[i], chain[i + 1]);
    const MbVector3D w(chain[i], p);
    const double dd = d * d;
    double s = dd > 0.0 ? (w * d) / dd : 0.0;
    s = std::min(1.0, std::max(0.0, s));
    const MbVector3D r = w - d * s;
    const double dist = r * r;
    if (bestD < 0.0 || dist < bestD) {
      bestD = dist;
      best = double(i) + s;
    }
  }
  return best;
}

// The image of the chain on s: the open space polyline through it mapped by the surface's GetPrj
// (exact projection asked), a new 2D polyline, or null when the image fails or is not a polyline.
// exact is lowered when the image was not made exactly.
MbPolyline* ChainImage(const MbSurface& s, const std::vector<MbCartPoint3D>& chain, bool& exact) {
  MbPolyline3D* line = new MbPolyline3D(chain.data(), static_cast<int>(chain.size()), false);
  HoldCount(*line);
  bool imageExact = true;
  std::unique_ptr<MbCurve2D> image(Image(s, *line, true, imageExact));
  line->Release();
  if (image == nullptr || image->IsA() != mt_Polyline) return nullptr;
  if (!imageExact) exact = false;
  return static_cast<MbPolyline*>(image.release());
}

// A loop's polyline closed: its last point dropped when it repeats the first.
void CloseLoop(MbPolyline& p) {
  const int n = p.GetPointsCount();
  MbCartPoint a, b;
  if (n < 4 || !p.GetPoint(0, a) || !p.GetPoint(n - 1, b)) return;
  if (std::fabs(a.x - b.x) <= Math3D::constParamEpsilon &&
      std::fabs(a.y - b.y) <= Math3D::constParamEpsilon) {
    p.RemovePoint(n - 1);
    p.SetClosed(true);
    p.Refresh();
  }
}

} // namespace

bool MbSurfaceIntersectionCurve::Init(MbCurve3D& space, MbCurve2D* c1, MbCurve2D* c2, int type) {
  if (!std::isfinite(space.GetTMin()) || !std::isfinite(space.GetTMax())) return false;
  // A space curve held before goes first (with its images).
  HoldCount(space);
  ReleaseSpaceCurve();
  spaceCurve = &space;
  buildType = type;
  if (space.IsA() == gt_Nurbs3D)
    static_cast<MbNurbs3D&>(space).RemoveAllKnots(Math3D::constParamEpsilon, Math3D::constParamEpsilon);
  if (spaceCurve->GetTMax() - spaceCurve->GetTMin() < 0.5) HoldSynchronized(0.0, 1.0, spaceCurve);
  const double a = spaceCurve->GetTMin(), b = spaceCurve->GetTMax();
  Strip(c1);
  MbCurve2D* one = c1 != nullptr ? c1 : Image(curveOne.GetSurface(), space, false);
  if (one == nullptr) return false;
  SynchronizeParam(a, b, one);
  curveOne.ChangeCurve(*one);
  if (curveOne.IsClosed() && one->IsA() == mt_CubicSpline)
    static_cast<MbCubicSpline*>(one)->ConvertToClosed();
  if (type == -1) {
    curveTwo.ChangeCurve(*one);
    Refresh();
    return true;
  }
  Strip(c2);
  MbCurve2D* two = c2;
  if (two == nullptr)
    two = &curveOne.GetSurface() == &curveTwo.GetSurface() ? one->Duplicate()
                                                           : Image(curveTwo.GetSurface(), space, false);
  if (two == nullptr) return false;
  SynchronizeParam(a, b, two);
  curveTwo.ChangeCurve(*two);
  if (curveTwo.IsClosed() && two->IsA() == mt_CubicSpline)
    static_cast<MbCubicSpline*>(two)->ConvertToClosed();
  Refresh();
  ConvertToImplicit(Math3D::deltaMin, false);
  Refresh();
  return true;
}

bool MbSurfaceIntersectionCurve::Init(MbCurve3D& space) {
  if (!std::isfinite(space.GetTMin()) || !std::isfinite(space.GetTMax())) return false;
  HoldCount(space);
  ReleaseSpaceCurve();
  spaceCurve = &space;
  buildType = 0;
  if (spaceCurve->GetTMax() - spaceCurve->GetTMin() < 0.5) HoldSynchronized(0.0, 1.0, spaceCurve);
  const double a = spaceCurve->GetTMin(), b = spaceCurve->GetTMax();
  MbCurve2D* one = Image(curveOne.GetSurface(), space, true);
  if (one == nullptr) return false;
  SynchronizeParam(a, b, one);
  curveOne.ChangeCurve(*one);
  MbCurve2D* two = &curveOne.GetSurface() == &curveTwo.GetSurface()
                       ? one->Duplicate()
                       : Image(curveTwo.GetSurface(), space, true);
  if (two == nullptr) return false;
  SynchronizeParam(a, b, two);
  curveTwo.ChangeCurve(*two);
  for (MbSurfaceCurve* half : {&curveOne, &curveTwo}) {
    MbCurve2D& c = half->SetCurve();
    if (half->IsClosed() && c.IsA() == mt_CubicSpline) static_cast<MbCubicSpline&>(c).ConvertToClosed();
  }
  Refresh();
  if (curveOne.GetCurve().IsA() == mt_CubicSpline || curveTwo.GetCurve().IsA() == mt_CubicSpline)
    ConvertToImplicit(Math3D::deltaMin, true);
  Refresh();
  return true;
}

bool MbSurfaceIntersectionCurve::Init(const MbCartPoint3D* points, int count, double, double angle,
                                      const MbCartPoint3D* end1, int count1, int kind1,
                                      const MbCartPoint3D* end2, int count2, int kind2) {
  if (points == nullptr || count < 2 || count > kMaxChain) return false;
  std::vector<MbCartPoint3D> chain(points, points + count);
  for (const MbCartPoint3D& p : chain)
    if (!Finite(p)) return false;
  auto formed = [](const MbCartPoint3D* e, int n, int kind) {
    if (e == nullptr || n < 1 || n > 2 || (kind == kEndPair ? n != 2 : n != 1)) return false;
    for (int k = 0; k < n; ++k)
      if (!Finite(e[k])) return false;
    return true;
  };
  const bool good1 = formed(end1, count1, kind1), good2 = formed(end2, count2, kind2);
  const bool closed = Same(chain.front(), chain.back());
  const bool loop =
      closed && good1 && good2 && kind1 == kLoopEnd && kind2 == kLoopEnd && Same(end1[0], end2[0]);
  // The cut between the ends' inner points.
  if (good1 && good2) {
    const MbCartPoint3D P = kind1 == kEndPair ? end1[1] : end1[0];
    const MbCartPoint3D Q = kind2 == kEndPair ? end2[1] : end2[0];
    const int n = count;
    if (!(Same(P, chain.front()) && Same(Q, chain.back()))) {
      const double tP = ChainParameter(chain, P), tQ = ChainParameter(chain, Q);
      const int m = closed ? n - 1 : n;
      auto at = [&](int i) { return chain[size_t(((i % m) + m) % m)]; };
      int first = tP > 0.0 ? int(std::floor(tP)) + 1 : 1;
      if (Same(at(first), P)) ++first;
      int last = (tQ > 0.0 && tQ < n - 1) ? int(std::floor(tQ)) : n - 2;
      if (closed && tQ < tP) last += n - 1;
      if (Same(at(last), Q)) --last;
      std::vector<MbCartPoint3D> cut;
      cut.push_back(P);
      for (int i = first; i <= last && int(cut.size()) <= 2 * n; ++i) cut.push_back(at(i));
      cut.push_back(Q);
      chain.swap(cut);
    }
  }
  const MbSurface& s1 = curveOne.GetSurface();
  const MbSurface& s2 = curveTwo.GetSurface();
  Pole pole1[2], pole2[2]; // [end][surface]
  const bool pair1 = good1 && kind1 == kEndPair, pair2 = good2 && kind2 == kEndPair;
  if (pair1) {
    pole1[0] = PoleAt(s1, end1[0]);
    pole1[1] = PoleAt(s2, end1[0]);
  }
  if (pair2) {
    pole2[0] = PoleAt(s1, end2[0]);
    pole2[1] = PoleAt(s2, end2[0]);
  }
  auto setEnds = [&](int surface) {
    if (pair1) chain.front() = pole1[surface].found ? end1[1] : end1[0];
    if (pair2) chain.back() = pole2[surface].found ? end2[1] : end2[0];
  };
  bool exact = true;
  setEnds(0);
  std::unique_ptr<MbPolyline> one(ChainImage(s1, chain, exact));
  if (one == nullptr) return false;
  std::unique_ptr<MbPolyline> two;
  if (&s1 == &s2) {
    two.reset(static_cast<MbPolyline*>(one->Duplicate()));
  } else {
    setEnds(1);
    two.reset(ChainImage(s2, chain, exact));
    if (two == nullptr) return false;
  }
  if (loop) {
    CloseLoop(*one);
    CloseLoop(*two);
  }
  // A kind-84 end at a pole takes the pole's coordinate.
  auto onPole = [](MbPolyline& p, const Pole& pole, bool atStart) {
    if (!pole.found || p.GetPointsCount() < 1) return;
    const int k = atStart ? 0 : p.GetPointsCount() - 1;
    MbCartPoint uv;
    p.GetPoint(k, uv);
    (pole.inU ? uv.x : uv.y) = pole.value;
    p.ChangePoint(k, uv);
  };
  if (pair1) {
    onPole(*one, pole1[0], true);
    onPole(*two, pole1[1], true);
  }
  if (pair2) {
    onPole(*one, pole2[0], false);
    onPole(*two, pole2[1], false);
  }
  ReleaseSpaceCurve();
  buildType = 1;
  curveOne.ChangeCurve(*one.release());
  curveTwo.ChangeCurve(*two.release());
  if (!exact) PreciseNodeItem();
  Refresh();
  if (angle > Math3D::deviateSag) AdeptAngularError(angle);
  Refresh();
  return true;
}
