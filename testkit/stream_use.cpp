/*
 * Exercises 2D curves and small geometric values read from a stream, and checks that they survive
 * being written and read again. The curve helpers call evaluations, projections, changes of shape
 * and conversions with ordinary, far-off and non-finite input and drop the results. UseCurve2D
 * runs them all; UseCurve2DLightly runs a cheaper part, which the helpers also use on the curves
 * they derive. UseStream reads objects, uses the curves, samples points, writes the objects and
 * compares the samples of the copies. UseValueRecords makes a similar round trip for single values
 * but compares written bytes.
 */
#include "testkit/stream_use.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/break_info.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/homogeneous3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve2d/curve2d_area.h"
#include "vw3curve/curve2d/curve2d_projection.h"
#include "vw3curve/curve2d/curve2d_step.h"
#include "vw3curve/curve2d/plane_polygon.h"

namespace testkit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Parameters where a host evaluates: the ends, inside, beyond the ends, far away and not finite.
std::vector<double> Parameters(const MbCurve2D& c) {
  double a = c.GetTMin(), b = c.GetTMax(), d = b - a;
  // For the range [0, 2] the finite values near it are 0, 2, 1, 0.5, -1.2 and 3.2. The extra 1.0
  // keeps the outer two beyond the ends even when the range has zero length.
  return {a,      b,    a + 0.5 * d, a + 0.25 * d, a - 0.1 * d - 1.0, b + 0.1 * d + 1.0, 0.0, 1e300,
          -1e300, kNaN, kInf,        -kInf};
}

// Points a host projects: near the curve, far off, at the origin and not finite.
std::vector<MbCartPoint> Probes(const MbCurve2D& c) {
  MbCartPoint mid;
  c._PointOn(0.5 * (c.GetTMin() + c.GetTMax()), mid);
  // The second point is set off from the curve's middle, so it is close to the curve wherever the
  // curve lies.
  return {MbCartPoint(), MbCartPoint(mid.x + 0.25, mid.y - 0.5), MbCartPoint(1e6, -1e6),
          MbCartPoint(kNaN, 0.0)};
}

void Evaluate(const MbCurve2D& c, double t) {
  MbCartPoint p;
  MbVector d;
  // The calls that take u may correct it in place, so it is set back to t before each one.
  // Otherwise a later call could get a parameter already moved into the range and miss the case
  // under test.
  double u = t;
  c.PointOn(u, p);
  u = t;
  c.FirstDer(u, d);
  u = t;
  c.SecondDer(u, d);
  u = t;
  c.ThirdDer(u, d);
  u = t;
  c.Tangent(u, d);
  u = t;
  c.Normal(u, d);
  c._PointOn(t, p);
  c._FirstDer(t, d);
  c._SecondDer(t, d);
  c._ThirdDer(t, d);
  c._Tangent(t, d);
  c._Normal(t, d);
  c.Curvature(t);
  u = t;
  c.CorrectParameter(u);
}

void UseSteps(const MbCurve2D& c, double t) {
  c.Step(t, Math3D::visualSag);
  c.DeviationStep(t, Math3D::deviateSag);
  ::Step(c, t, Math3D::visualSag);
  CurvatureStep(c, t, Math3D::visualSag);
}

void UsePolygon(const MbCurve2D& c) {
  MbPlacement3D place;
  MbPolygon3D polygon;
  CalculatePolygon(c, place, Math3D::visualSag, polygon);
}

void UseNurbs(const MbNurbs& n) {
  MbCartPoint p;
  double t = 0.5 * (n.GetTMin() + n.GetTMax());
  n.PointOn(t, p);
  MbRect box;
  n.AddYourGabaritTo(box);
}

// A copy of c run through every change of shape (each copy deleted).
void UseChanges(const MbCurve2D& c) {
  std::unique_ptr<MbCurve2D> copy(c.Duplicate());
  if (!copy) return;
  copy->IsSame(c);
  copy->IsEqual(c);
  copy->SetEqual(c);
  // The changes add up on the one copy, so each works on the shape the previous ones left. They go
  // from rigid motions through uniform and uneven scaling to a shear and a mirror, and c itself
  // stays as it was.
  copy->Move(MbVector(1.5, -2.0));
  copy->Rotate(MbCartPoint(1.0, 1.0), 0.7);
  double k = 1.0;
  copy->Scale(2.0, 2.0, k);
  copy->Scale(1.0, 3.0, k);
  MbMatrix shear;
  shear.SetEl(1, 0, 0.5);
  copy->Transform(shear);
  MbMatrix mirror;
  mirror.Symmetry(MbCartPoint(0.0, 1.0), MbVector(1.0, 1.0));
  copy->Transform(mirror);
  copy->Inverse();
  copy->Refresh();
  // The light use is needed here: UseCurve2D would call UseChanges again on the copy and never
  // come to an end.
  UseCurve2DLightly(*copy);
  std::unique_ptr<MbCurve2D> back(c.InverseDuplicate());
  if (back) UseCurve2DLightly(*back);
}

// Pieces and NURBS forms of c.
void UsePieces(const MbCurve2D& c) {
  double a = c.GetTMin(), b = c.GetTMax(), d = b - a;
  // For the range [0, 1] the pairs are 0.2 to 0.7, the same reversed, the whole range, and a start
  // that is not a number. Each is tried in both senses, so there are eight cases.
  const double ends[][2] = {{a + 0.2 * d, a + 0.7 * d}, {a + 0.7 * d, a + 0.2 * d}, {a, b}, {kNaN, b}};
  for (const auto& e : ends) {
    for (int sense : {1, -1}) {
      std::unique_ptr<MbCurve2D> piece(c.Trimmed(e[0], e[1], sense));
      if (piece) UseCurve2DLightly(*piece);
      MbNurbs n;
      // The NURBS form is evaluated only when the conversion reports success; a refusal is an
      // accepted outcome.
      if (c.Nurbs(n, e[0], e[1], sense, false)) UseNurbs(n);
    }
  }
  MbNurbs whole;
  if (c.Nurbs(whole, false)) UseNurbs(whole);
}

void UseStructure(const MbCurve2D& c) {
  MbBreakInfo info;
  c.GetBreakInfo(info);
  c.IsNodePoint(0.5 * (c.GetTMin() + c.GetTMax()), Math::paramEpsilon);
  MbCartPoint centre;
  c.GetCentre(centre);
  c.GetRadius();
  c.GetCount();
  c.GetPointsCount();
  c.GetBasisCurve();
  c.GetLimitPoint(1);
  c.GetLimitPoint(2);
  c.GetParamToUnit();
  c.GetTEpsilon();
  c.GetTRegion();
}

void UseMeasures(const MbCurve2D& c) {
  c.IsClosed();
  c.GetPeriod();
  c.IsStraight();
  c.IsDegenerate();
  double length = 0.0;
  c.HasLength(length);
  c.GetMetricLength();
  c.CalculateMetricLength();
  c.CalculateLength(c.GetTMin(), c.GetTMax());
  // The length estimate is taken from the member and from both free forms, the last with its
  // limits in reverse order.
  c.GetLengthEvaluation();
  ::GetLengthEvaluation(c);
  ::GetLengthEvaluation(c, c.GetTMax(), c.GetTMin());
  GetParamToUnit(c);
  AreaSign(c, Math3D::deviateSag, true);
  AreaSign(c, Math3D::deviateSag, false);
}

void UseProjections(const MbCurve2D& c) {
  for (const MbCartPoint& p : Probes(c)) {
    c.PointProjection(p);
    c.DistanceToPoint(p);
    for (bool ext : {false, true}) {
      // t goes in as a starting value and may come back changed, so each search below sets its
      // own: the start of the range, then the middle, then the start again.
      double t = c.GetTMin();
      c.NearPointProjection(p, t, ext);
      t = 0.5 * (c.GetTMin() + c.GetTMax());
      ::NearPointProjection(c, p, Math3D::metricEpsilon, Math3D::metricEpsilon, t, ext);
      t = c.GetTMin();
      CurvePointProjectionNewton(c, p, Math3D::metricEpsilon, Math3D::metricEpsilon, Math3D::newtonCount, t,
                                 ext);
    }
  }
  // An ordinary, a negative, a huge and a non-finite length are each stepped off from both ends,
  // with the direction pointing into the range for a positive length.
  for (double len : {1.0, -2.5, 1e300, kNaN}) {
    double t = c.GetTMin();
    c.DistanceAlong(t, len, 1);
    t = c.GetTMax();
    c.DistanceAlong(t, len, -1);
  }
  // The two lines pass through a point of the curve, so for a finite curve there is at least one
  // crossing to find. The last call tries a line at no valid height.
  MbCartPoint mid;
  c._PointOn(0.5 * (c.GetTMin() + c.GetTMax()), mid);
  SArray<double> cross(0, 4);
  c.IntersectHorizontal(mid.y, cross);
  c.IntersectVertical(mid.x, cross);
  c.IntersectHorizontal(kNaN, cross);
}

} // namespace

// Evaluates and steps at each of the Parameters values, then takes the bounding box and the
// polygon. It makes no further curves, which lets UseChanges and UsePieces call it without
// recursion.
void UseCurve2DLightly(const MbCurve2D& c) {
  for (double t : Parameters(c)) {
    Evaluate(c, t);
    UseSteps(c, t);
  }
  MbRect box;
  c.AddYourGabaritTo(box);
  c.CalculateGabarit(box);
  UsePolygon(c);
}

void UseCurve2D(const MbCurve2D& c) {
  UseCurve2DLightly(c);
  UseMeasures(c);
  UseStructure(c);
  UseProjections(c);
  UseChanges(c);
  UsePieces(c);
  MbMesh mesh;
  CalculateMesh(const_cast<MbCurve2D*>(&c), MbPlacement3D(), Math3D::visualSag, &mesh);
}

std::vector<MbCartPoint> SamplePoints(const MbCurve2D& c) {
  double a = c.GetTMin(), b = c.GetTMax(), d = b - a;
  std::vector<MbCartPoint> out;
  // On a closed curve, reversing the direction swaps the ends and keeps the middle, so only the
  // point at 0.3 would show it, by moving to 0.7.
  for (double t : {a, b, a + 0.5 * d, a + 0.3 * d}) {
    MbCartPoint p;
    c._PointOn(t, p);
    out.push_back(p);
  }
  return out;
}

bool SameBits(const std::vector<MbCartPoint>& a, const std::vector<MbCartPoint>& b) {
  if (a.size() != b.size()) return false;
  auto same = [](double x, double y) {
    // Any two NaNs count as equal whatever their bits, since a plain comparison would call them
    // different. Other values must match exactly, so 0.0 and -0.0 differ.
    return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
  };
  for (size_t i = 0; i < a.size(); ++i)
    if (!same(a[i].x, b[i].x) || !same(a[i].y, b[i].y)) return false;
  return true;
}

namespace {

// Reads the top-level objects of a stream; each curve is kept (its count raised), anything else
// given back to the reader.
// Nested curves used lightly per document.
constexpr unsigned kNestedUses = 64;

std::vector<TapeBase*> ReadTopLevel(reader& r, unsigned maxTopLevel) {
  std::vector<TapeBase*> top;
  // The limit also ends the loop if reads stop using up bytes.
  while (r.BytesLeft() > 0 && top.size() < maxTopLevel) {
    TapeBase* got = r.readObjectPointer();
    if (MbCurve2D* c = dynamic_cast<MbCurve2D*>(got)) {
      c->AddRef();
    } else {
      r.Discard(got);
      // A null keeps the place of an object that is not a curve, so positions in the result still
      // match the order of the stream.
      got = nullptr;
    }
    top.push_back(got);
  }
  return top;
}

void ReleaseAll(std::vector<TapeBase*>& top) {
  for (TapeBase* b : top)
    if (MbCurve2D* c = dynamic_cast<MbCurve2D*>(b)) c->Release();
  top.clear();
}

} // namespace

StreamUse UseStream(const void* data, size_t size, unsigned maxTopLevel) {
  StreamUse out;
  std::vector<uint8_t> written;
  std::vector<std::vector<MbCartPoint>> points;
  std::vector<TapeBase*> top;
  {
    // The reader has to live through this whole block, because the loops below fetch the objects
    // from its table. Only the written bytes and the sampled points are carried out of it.
    reader r(data, size);
    top = ReadTopLevel(r, maxTopLevel);
    out.readError = r.ErrorWord();
    out.topLevel = unsigned(top.size());
    // Every object the reader made, nested ones included (some may be held by nobody). The nested
    // ones are used up to kNestedUses of them: each use of a curve nested n deep costs n, so using
    // all of a deep chain would cost the square of its depth here, not in the library.
    unsigned nested = 0;
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
      const MbCurve2D* c = dynamic_cast<const MbCurve2D*>(r.RegisteredObject(i));
      if (c == nullptr) continue;
      // Curves past the limit on nested use are still counted here. The limit itself lets through
      // the first 64 nested ones.
      ++out.curves;
      bool atTop = false;
      for (TapeBase* b : top) atTop = atTop || b == c;
      if (atTop)
        UseCurve2D(*c);
      else if (nested++ < kNestedUses)
        UseCurve2DLightly(*c);
    }
    // Every object the reader made is written, in the reader's order, shared ones once (so that
    // the copy shares what the original does): each is then written where it was read first, and
    // nests no deeper than it did (an object a taker discarded may be held deeper down elsewhere).
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) {
      TapeBase* b = r.RegisteredObject(i);
      // The flags are set for all objects in this pass, before writing starts, so an object met
      // first as part of another one is already flagged.
      if (b != nullptr) b->SetFlag(1);
      const MbCurve2D* c = dynamic_cast<const MbCurve2D*>(b);
      // There is one element for each registered index, empty for anything but a curve, so that it
      // lines up with the copies read back below.
      points.push_back(c ? SamplePoints(*c) : std::vector<MbCartPoint>());
    }
    writer w;
    for (uint32_t i = 0; i < r.RegisteredCount(); ++i) w.writeObjectPointer(r.RegisteredObject(i));
    out.writeError = w.ErrorWord();
    out.written = w.Good();
    // The bytes are copied because the writer ends with this block while the second read still
    // needs them.
    written = w.Bytes();
    ReleaseAll(top);
  }
  reader again(written.data(), written.size());
  std::vector<TapeBase*> copies = ReadTopLevel(again, unsigned(points.size()));
  out.readBackError = again.ErrorWord();
  out.readBack = again.Good();
  out.samePoints = copies.size() == points.size();
  for (size_t i = 0; out.samePoints && i < copies.size(); ++i) {
    MbCurve2D* c = dynamic_cast<MbCurve2D*>(copies[i]);
    // An object that is not a curve gives an empty list on both sides and matches. A curve that
    // came back as something else gives none against four points and fails, and the first
    // difference ends the loop.
    out.samePoints = SameBits(c ? SamplePoints(*c) : std::vector<MbCartPoint>(), points[i]);
  }
  ReleaseAll(copies);
  return out;
}

namespace {

// One value record: read, used, written and read back; true when the bits came back.
template <class V, class Use>
bool ValueRoundTrip(reader& in, Use use) {
  V v;
  in >> v;
  // `use` gets the value itself, not a copy, and the value is written afterwards. A use that
  // changes it must therefore work on a copy, as the Normalize calls in UseValueRecords do.
  use(v);
  writer w(TAPE_CURRENT_VERSION);
  w << v;
  const std::vector<uint8_t>& bytes = w.Bytes();
  // The header is skipped, so the version has to be passed to the reader explicitly.
  reader back(bytes.data() + tapeHeaderSize, bytes.size() - tapeHeaderSize, TAPE_CURRENT_VERSION);
  V again;
  back >> again;
  writer w2(TAPE_CURRENT_VERSION);
  w2 << again;
  // The written forms are compared, not the values, so a NaN that comes back with the same bits
  // counts as equal.
  return back.Good() && w2.Bytes() == bytes;
}

} // namespace

bool UseValueRecords(const void* data, size_t size) {
  reader in(data, size, TAPE_CURRENT_VERSION);
  bool same = true;
  const MbCartPoint3D p0(1.0, 2.0, 3.0);
  // The loop stops at the end of the data or after 4096 records. Empty data gives true.
  for (int i = 0; in.BytesLeft() > 0 && i < 4096; ++i) {
    uint8_t kind = 0;
    in >> kind;
    // The remainder makes every byte choose a type: 13 gives case 4 and 255 gives case 3, while
    // remainder 8 falls to the default.
    switch (kind % 9) {
    case 0:
      // The &= does not short-circuit, so later records are still read and used after one has
      // failed.
      same &=
          ValueRoundTrip<MbCartPoint>(in, [](MbCartPoint& p) { p.DistanceToPoint(MbCartPoint(1.0, 1.0)); });
      break;
    case 1:
      same &= ValueRoundTrip<MbVector>(in, [](MbVector& v) { v.Length(); });
      break;
    case 2:
      same &= ValueRoundTrip<MbDirection>(in, [](MbDirection& d) {
        MbDirection n = d;
        n.Normalize();
        n.DirectionAngle();
      });
      break;
    case 3:
      same &= ValueRoundTrip<MbCartPoint3D>(in, [&](MbCartPoint3D& p) { p.DistanceToPoint(p0); });
      break;
    case 4:
      same &= ValueRoundTrip<MbVector3D>(in, [](MbVector3D& v) {
        MbVector3D n = v;
        n.Normalize();
      });
      break;
    case 5:
      same &= ValueRoundTrip<MbAxis3D>(in, [&](MbAxis3D& a) {
        MbCartPoint3D q = p0;
        q.Rotate(a, 0.5);
      });
      break;
    case 6:
      same &= ValueRoundTrip<MbPlacement3D>(in, [&](MbPlacement3D& pl) {
        MbCartPoint3D q;
        pl.PointOn(0.5, -0.5, q);
        double u = 0.0, v = 0.0;
        pl.PointProjection(p0, u, v);
        // The placement is moved by its own matrix, on a copy, so that whatever was read serves
        // both as the object and as the transformation.
        MbMatrix3D m = pl.GetMatrixFrom();
        MbPlacement3D moved = pl;
        moved.Transform(m);
      });
      break;
    case 7:
      same &= ValueRoundTrip<MbMatrix3D>(in, [&](MbMatrix3D& m) {
        MbMatrix3D inv;
        m.Div(inv);
        MbCartPoint3D q(p0, m);
      });
      break;
    default:
      same &= ValueRoundTrip<MbHomogeneous3D>(in, [](MbHomogeneous3D&) {});
      break;
    }
  }
  return same;
}

} // namespace testkit
