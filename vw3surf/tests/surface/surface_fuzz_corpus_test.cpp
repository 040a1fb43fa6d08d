// The streams the surface fuzz target found, kept in its corpus once mended: each is read as the
// target reads it, used the way that found it, and then every surface and curve on a surface read
// must copy as the same object and write a stream that reads back cleanly as the same objects (a
// blend bound, which stands for its edge, is never the same as another: it only reads back).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/walk.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/mesh.h"
#include "vw3curve/base/polygon3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3surf/blend/chart_intersection.h"
#include "vw3surf/elementary/contour_on_surface.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/intcurve/proj_curve.h"
#include "vw3surf/surface/detail/sample_budget.h"
#include "vw3surf/surface/spline_surface.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"

namespace {

std::vector<uint8_t> Load(const std::string& name) {
  std::ifstream in(std::string(VW3SURF_FUZZ_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top-level surfaces and curves of a stream, each held once.
struct Items {
  std::vector<GeometricItem*> all;
  Items() = default;
  Items(const Items&) = delete;
  Items& operator=(const Items&) = delete;
  ~Items() {
    for (GeometricItem* item : all) item->Release();
  }
};

// Reads the items; the reader's error word.
uint32_t ReadAll(const std::vector<uint8_t>& bytes, Items& items) {
  reader r(bytes.data(), bytes.size());
  for (int i = 0; i < 16 && r.Good() && r.BytesLeft() > 0; ++i) {
    TapeBase* got = r.readObjectPointer();
    auto* item = dynamic_cast<GeometricItem*>(got);
    if (!dynamic_cast<MbSurface*>(item) && !dynamic_cast<MbCurve3D*>(item)) {
      r.Discard(got);
      continue;
    }
    if (std::find(items.all.begin(), items.all.end(), item) != items.all.end()) continue;
    ++item->useCount;
    items.all.push_back(item);
  }
  return r.ErrorWord();
}

// The stream of the items, each flagged shared by its use count.
std::vector<uint8_t> Written(const Items& items) {
  writer w;
  for (GeometricItem* item : items.all) {
    item->SetFlag(item->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(item);
  }
  EXPECT_TRUE(w.Good());
  return w.Bytes();
}

// Evaluation at the middle of the rectangle, which settles an elementary surface's letter.
void Evaluate(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      double u = 0.5 * (s->GetUMin() + s->GetUMax()), v = 0.5 * (s->GetVMin() + s->GetVMax());
      MbCartPoint3D p;
      MbVector3D n;
      s->PointOn(u, v, p);
      s->Normal(u, v, n);
    }
}

// The box, kept by the surface and written with it.
void Box(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      MbCube box;
      s->AddYourGabaritTo(box);
    }
}

void Nothing(Items&) {}

// The spline form of every curve on a surface (a surface curve builds a cubic spline through it).
void Nurbs(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* c = dynamic_cast<MbCurve3D*>(item)) {
      MbNurbs3D nurbs;
      (void)c->Nurbs(nurbs, true);
    }
}

// An object of use count 0 held by the test: released (deleted at count 0) when it goes.
template <class T>
struct Released {
  void operator()(T* p) const {
    if (p) {
      ++p->useCount;
      p->Release();
    }
  }
};
template <class T>
using Held = std::unique_ptr<T, Released<T>>;

// The moved and turned copy the fuzz target measures against.
MbMatrix3D CopyPlace() {
  MbMatrix3D m;
  m.Rotate(MbAxis3D(MbCartPoint3D(0.3, -0.2, 0.1), MbVector3D(1, 2, 3)), 0.7);
  m.Move(MbVector3D(0.25, -0.5, 0.125));
  return m;
}

// The distance of every surface to its moved and turned copy (a bounded surface: its contours' too).
void DistanceToCopy(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      Held<MbSurface> copy(static_cast<MbSurface*>(s->Duplicate()));
      ASSERT_TRUE(copy);
      copy->Transform(CopyPlace());
      double ua = s->GetUMin(), va = s->GetVMin(), ub = copy->GetUMin(), vb = copy->GetVMin();
      EXPECT_GE(s->DistanceToSurface(*copy, ua, va, ub, vb), 0.0);
    }
}

// The border mesh of every surface and its distance to a point.
void Mesh(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      MbMesh mesh;
      s->CalculateMesh(0.05, mesh);
      EXPECT_GE(s->DistanceToPoint(MbCartPoint3D(1, 2, 3)), 0.0);
    }
}

// The walks of every curve: its polygon, box and projection of a point.
void Walks(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* c = dynamic_cast<MbCurve3D*>(item)) {
      MbPolygon3D poly;
      c->CalculatePolygon(0.05, poly);
      EXPECT_GE(poly.Count(), 1u);
      MbCube box;
      c->AddYourGabaritTo(box);
      double t = c->GetTMin();
      c->NearPointProjection(MbCartPoint3D(1, 2, 3), t, false);
    }
}

// The point projections of every surface, nearest and all feet, of a point inside its box and
// one beyond.
void Project(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      MbCube box;
      s->AddYourGabaritTo(box);
      for (const MbCartPoint3D& p : {MbCartPoint3D(1, 2, 3), MbCartPoint3D(-7, 0.5, 11)}) {
        double u = s->GetUMin(), v = s->GetVMin();
        (void)s->NearPointProjection(p, u, v, true);
        SArray<MbCartPoint> feet;
        s->PointProjection(p, feet, false);
        EXPECT_GE(s->DistanceToPoint(p), 0.0);
      }
    }
}

// The display lines, the grid with normals and an iso-line polygon of every surface.
void Sample(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      SArray<double> us, vs;
      s->GetTesselation(0.05, 0, s->GetUMin(), s->GetUMax(), s->GetVMin(), s->GetVMax(), us, vs);
      EXPECT_LE(int64_t(us.Count()) * int64_t(vs.Count()), detail::kMaxSurfacePoints);
      MbGrid grid;
      s->CalculateGrid(0.05, static_cast<MbeGridType>(0), grid, 1);
      MbPolygon3D poly;
      s->CalculatePolygon(s->GetUMin(), s->GetUMax(), 0.5 * (s->GetVMin() + s->GetVMax()), 0, 0.05, poly);
      EXPECT_GE(poly.Count(), 1u);
    }
}

// The box of every surface's spline form, whose parameter nets size its lattice: each net is walked
// within one budget of a direction's samples.
void NurbsBox(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      Held<MbSplineSurface> nurbs(s->Nurbs(true));
      if (!nurbs) continue;
      EXPECT_LE(nurbs->GetUCount(), detail::kMaxSampleCount);
      EXPECT_LE(nurbs->GetVCount(), detail::kMaxSampleCount);
      MbCube box;
      nurbs->AddYourGabaritTo(box);
      EXPECT_FALSE(box.IsEmpty());
    }
}

void ProjectAndDistanceToCopy(Items& items) {
  Project(items);
  DistanceToCopy(items);
}

// The uses of the target on a stream whose spline surface is refused for a weight beyond the
// stored magnitude: the surface reads as the empty one, and everything over it stays usable.
void EverythingOnARefusedSplineSurface(Items& items) {
  bool refused = false;
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSplineSurface*>(item)) refused = refused || s->GetWeights().RowCount() == 0;
  EXPECT_TRUE(refused);
  Evaluate(items);
  Box(items);
  Project(items);
  DistanceToCopy(items);
  Sample(items);
}

// The uses of the target on a stream whose chart curve record is damaged: the curve reads unbuilt,
// answers every walk, and is the same as its copy and its read-back.
void WalksOfAnUnbuiltChartCurve(Items& items) {
  bool unbuilt = false;
  for (GeometricItem* item : items.all)
    if (auto* c = dynamic_cast<MbChartIntersection*>(item)) unbuilt = unbuilt || !c->IsBuilt();
  EXPECT_TRUE(unbuilt);
  for (GeometricItem* item : items.all)
    if (auto* c = dynamic_cast<MbCurve3D*>(item)) {
      MbPolygon3D poly;
      c->CalculatePolygon(0.05, poly);
      MbCube box;
      c->AddYourGabaritTo(box);
      double t = c->GetTMin();
      c->NearPointProjection(MbCartPoint3D(1, 2, 3), t, false);
    }
}

// The intersection of every surface with an iso-curve of its moved and turned copy, whose samples
// grew by ten places at a time (a copy of the whole list per ten samples of a long walk).
void IntersectionWithACopysIsoCurve(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbSurface*>(item)) {
      Held<MbSurface> copy(static_cast<MbSurface*>(s->Duplicate()));
      ASSERT_TRUE(copy);
      copy->Transform(CopyPlace());
      Held<MbCurve3D> iso(copy->CurveU(0.5 * (copy->GetVMin() + copy->GetVMax()), nullptr));
      if (!iso) continue;
      SArray<MbCartPoint> uv;
      SArray<double> tt;
      s->CurveIntersection(*iso, uv, tt, false, false);
      EXPECT_EQ(uv.Count(), tt.Count());
    }
}

// The pair searches of every curve on a surface with its moved and turned copy, and the distance of
// every surface to its copy (a bounded surface: its contours' too). A spline surface with a weight of
// -2.8e14 among weights of 1 lies at that weight's pole over most of its rectangle: a contour and a
// surface curve there are each one point, and every pair of pieces of such a curve and its copy
// was refined, each refinement running to its budget.
void CurvePairsWithACopy(Items& items) {
  DistanceToCopy(items);
  int onePoint = 0;
  for (GeometricItem* item : items.all) {
    auto* c = dynamic_cast<MbCurve3D*>(item);
    if (!c || dynamic_cast<MbSurface*>(item)) continue;
    Held<MbCurve3D> copy(static_cast<MbCurve3D*>(c->Duplicate()));
    ASSERT_TRUE(copy);
    MbCartPoint3D a, b;
    double t = c->GetTMin();
    c->PointOn(t, a);
    t = c->GetTMax();
    c->PointOn(t, b);
    copy->Transform(CopyPlace());
    double t1 = c->GetTMin(), t2 = copy->GetTMin(), dist = -1.0;
    (void)c->NearestPoints(*copy, t1, t2, false, false, dist);
    EXPECT_GE(dist, 0.0);
    SArray<double> t1s, t2s;
    (void)c->CurveIntersection(*copy, t1s, t2s);
    EXPECT_EQ(t1s.Count(), t2s.Count());
    // A curve at one point and its copy there: they meet.
    if (a.DistanceToPoint(b) < Math3D::metricEpsilon && dist < Math3D::metricEpsilon) {
      ++onePoint;
      EXPECT_GE(t1s.Count(), 1u);
    }
  }
  EXPECT_GE(onePoint, 1);
}

// The uses of the target on a stream whose surface curve lies over a projection curve read without
// one of its parts: the curve keeps the others, and the surface curve walks, evaluates and copies
// over it.
void WalksOverAProjectionCurveWithoutAPart(Items& items) {
  bool incomplete = false;
  for (GeometricItem* item : items.all)
    if (auto* c = dynamic_cast<MbSurfaceCurve*>(item)) {
      const MbCurve2D& basis = c->GetCurve().GetBasisCurve();
      if (basis.IsA() != mt_ProjCurve) continue;
      const MbProjCurve& p = static_cast<const MbProjCurve&>(basis);
      incomplete = incomplete || !p.GetSurfacePtr() || !p.GetSpaceCurvePtr() || !p.GetUVCurvePtr();
    }
  EXPECT_TRUE(incomplete);
  Walks(items);
  Nurbs(items);
}

// The angle walks of every curve, of every bounded surface's contours and of the surface curves of
// their segments (as the contours project points), some of which come from far beyond a spline
// surface's border and once crept over its straight continuation to the walk's cap; then the
// projections and distances to the moved copy.
void AngleWalksFromFarBeyondABorder(Items& items) {
  std::vector<const MbCurve3D*> curves;
  for (GeometricItem* item : items.all) {
    if (auto* c = dynamic_cast<MbCurve3D*>(item)) curves.push_back(c);
    if (auto* b = dynamic_cast<MbCurveBoundedSurface*>(item))
      for (int i = 0; i < b->GetCurvesCount(); ++i)
        if (b->GetCurve(i) != nullptr) curves.push_back(b->GetCurve(i));
  }
  auto intervals = [](const MbCurve3D& c) {
    detail::WalkRule rule;
    rule.endEps = Math3D::paramRegion;
    int n = 0;
    detail::Walk(
        c.GetTMin(), c.GetTMax(), rule, [&](double t) { return c.DeviationStep(t, Math3D::deviateSag); },
        [&](double, double) { ++n; });
    return n;
  };
  int segments = 0;
  for (const MbCurve3D* c : curves) {
    EXPECT_LT(intervals(*c), 1000) << typeid(*c).name();
    auto* on = dynamic_cast<const MbContourOnSurface*>(c);
    if (on == nullptr) continue;
    for (int i = 0; i < on->GetSegmentsCount(); ++i, ++segments) {
      MbSurfaceCurve segment(on->GetSurface(), *on->GetSegment(i), true);
      EXPECT_LT(intervals(segment), 1000) << i;
    }
  }
  EXPECT_GT(segments, 0);
  ProjectAndDistanceToCopy(items);
}

// The grid of a bounded plane whose contour winds round a circle sixteen times: the advancing front
// piled its new edges over the old ones up to the square of its edge count in triangles.
void GridOfAContourWoundRoundManyTimes(Items& items) {
  for (GeometricItem* item : items.all)
    if (auto* s = dynamic_cast<MbCurveBoundedSurface*>(item)) {
      MbGrid grid;
      s->CalculateGrid(0.05, static_cast<MbeGridType>(0), grid, 1);
      // a sound front needs fewer than two triangles per point; the passes stop past four per edge
      // (the last pass ending with the front's edges more), not at the square of the edges
      EXPECT_LE(grid.triangles.Count(), 8 * grid.points.Count());
    }
  Sample(items);
  ProjectAndDistanceToCopy(items);
}

struct Finding {
  const char* file;
  void (*use)(Items&);
  // Damage that the objects of the stream keep by design: the first read reports it, and so does
  // the read-back of what they write, which writes the same stream again.
  uint32_t kept = 0;
};

class SurfaceFuzzFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(SurfaceFuzzFinding, UsedCopiesAndWritesBackAsTheSame) {
  const Finding& f = GetParam();
  const std::vector<uint8_t> bytes = Load(f.file);
  ASSERT_FALSE(bytes.empty()) << f.file;
  Items items;
  const uint32_t firstError = ReadAll(bytes, items);
  ASSERT_FALSE(items.all.empty()) << f.file;
  EXPECT_EQ(firstError & f.kept, f.kept) << f.file << std::hex << " 0x" << firstError;
  f.use(items);
  for (GeometricItem* item : items.all) {
    std::unique_ptr<GeometricItem> copy(item->Duplicate());
    ASSERT_TRUE(copy) << f.file;
    const GeometricItem& same = *copy;
    // A blend bound is never the same as another (its copy included): it stands for its edge.
    if (typeid(same) == typeid(*item) && item->IsA() != gt_BlendBound) {
      EXPECT_TRUE(copy->IsSame(*item)) << f.file << " " << typeid(same).name();
    }
  }
  const std::vector<uint8_t> written = Written(items);
  reader back(written.data(), written.size());
  Items copies;
  for (GeometricItem* item : items.all) {
    TapeBase* got = back.readObjectPointer();
    auto* copy = dynamic_cast<GeometricItem*>(got);
    EXPECT_TRUE(copy && (item->IsA() == gt_BlendBound || copy->IsSame(*item)))
        << f.file << " " << typeid(*item).name();
    if (copy == nullptr) {
      back.Discard(got);
      continue;
    }
    ++copy->useCount;
    copies.all.push_back(copy);
  }
  EXPECT_EQ(back.ErrorWord() & ~(tapeNoFailureMask | tapeEndOfData), f.kept)
      << f.file << std::hex << " 0x" << back.ErrorWord();
  if (f.kept != 0) {
    EXPECT_EQ(Written(copies), written) << f.file;
  }
}

const Finding kFindings[] = {
    // Long or short axes folded into the placement, radius and height by the first evaluation.
    {"fold-cone-used-copy-not-same", Evaluate},
    {"fold-cone-used-reads-back-refused", Evaluate},
    {"fold-cylinder-used-reads-back-refused", Evaluate},
    {"fold-plane-used-copy-not-same", Evaluate},
    // Values so large that the box has an infinite corner.
    {"box-cone-infinite-corner-reads-back-refused", Box},
    {"box-spline-infinite-corner-reads-back-refused", Box},
    // A closed flag its segments do not bear out (closed with no segments, open with meeting ends).
    {"closed-flag-contour-on-plane-copy-not-same", Nothing},
    {"closed-flag-contour-on-surface-copy-not-same", Nothing},
    // Steps so short on a huge surface that the spline through the curve took 100,001 samples.
    {"hang-surface-curve-nurbs-well-formed", Nurbs},
    {"hang-surface-curve-nurbs", Nurbs},
    {"hang-contour-on-surface-nurbs", Nurbs},
    {"copy-fillet-weighted-middle-not-same", Nothing},
    // Bounded surfaces whose contours lie on a refused carrier (the empty spline surface, once
    // answering least steps): the contours' distances, the border mesh, their walks.
    {"hang-bounded-surface-distance-to-moved-copy", DistanceToCopy},
    {"hang-bounded-surface-distance-to-moved-copy-2", DistanceToCopy},
    {"hang-bounded-surface-mesh", Mesh},
    {"hang-bounded-surface-mesh-2", Mesh},
    {"hang-contour-on-surface-box", Walks},
    // Curves on a damaged spline surface with 2D trims of 1e69 to 1e233.
    {"hang-surface-curve-polygon", Walks},
    {"hang-surface-curve-projection", Walks},
    // Well-formed spline surfaces with one control point of 65,536 to 4.8e93 and the bounded
    // surfaces over them: fine nets whose box searched every third cell of its lattice, whose
    // projections built their start lattice anew each call, and whose pair searches compared
    // every pair of nodes and samples.
    {"hang-spline-surface-point-projection-well-formed", Project},
    {"hang-spline-surface-grid-normals", Sample},
    {"hang-spline-surface-tesselation-v", Sample},
    {"hang-bounded-surface-projection", ProjectAndDistanceToCopy},
    // An evolution surface whose spline form walked one v iso-curve per value of its u net without
    // a shared budget (a net of 34,657 values).
    {"slow-evolution-pipe-spline-form-box", NurbsBox},
    // A spline surface with a weight of 5e180 shared by a bounded surface, a contour and surface
    // curves: every search over it ran near overflow. Read as damage now (the empty surface).
    {"slow-shared-basis-well-formed-9s", EverythingOnARefusedSplineSurface},
    {"slow-shared-basis-well-formed-10s", EverythingOnARefusedSplineSurface},
    // A truncated chart curve record: the unbuilt curve it leaves wrote a fixed end that its reader
    // flagged, and was never the same as itself.
    {"roundtrip-chart-intersection-copy-not-same", WalksOfAnUnbuiltChartCurve},
    // A cylinder's intersection with a long iso-curve: its samples grew ten places at a time.
    {"slow-cylinder-curve-intersection-sample-growth", IntersectionWithACopysIsoCurve},
    {"slow-spline-surface-copy-iso-curve-tangent-newton", IntersectionWithACopysIsoCurve},
    // A bounded spline surface held at one pole by a huge weight, with a contour and surface curves
    // there: their pair searches with their moved copies refined every pair of pieces.
    {"slow-bounded-spline-surface-contour-and-surface-curve", CurvePairsWithACopy},
    // Surface curves over a projection curve read without its surface or its space curve: it was
    // written without its space curve too, read back with tapeBadObject (as every such record
    // does), and was the same as no other curve.
    {"roundtrip-surface-curve-over-projection-curve-without-a-part", WalksOverAProjectionCurveWithoutAPart,
     tapeBadObject},
    {"roundtrip-surface-curve-over-projection-curve-without-a-part-2", WalksOverAProjectionCurveWithoutAPart,
     tapeBadObject},
    // A fillet read without its middle curve, over contact curves beyond the stored magnitude: the
    // spline made again through its middle points was refused by its own reader on the way back.
    {"roundtrip-fillet-middle-curve-beyond-stored-magnitude", Evaluate},
    // A blended edge of a plane and a cylinder whose u steps fell to their floor: its tesselation
    // took 100,001 spine values beside the arcs' values, beyond the budget of a grid's points.
    {"slow-blended-edge-grid-and-tesselation", Sample},
    // The spline form of an offset of a spline surface of 8 x 4,001 poles: its parameter net made an
    // iso-curve at each of the 4,000 rows, and each copied the whole net and inserted a knot across it.
    {"slow-offset-surface-spline-form-box-iso-curves", NurbsBox},
    // A bounded plane with a curve of a spline surface from 6e57 beyond its border, once walked by
    // the border's angle steps; the same with its contour wound round a circle sixteen times.
    {"slow-bounded-plane-surface-curve-projection-deviation-steps", AngleWalksFromFarBeyondABorder},
    {"slow-bounded-plane-surface-curve-projection-deviation-steps-2", GridOfAContourWoundRoundManyTimes},
    // A well-formed spline surface of orders 4 and 3 whose parameter nets ask for a start lattice
    // of 134 x 245 intervals, larger than a surface keeps, and a bounded surface over it: every
    // projection evaluated each node of the lattice and its ring one at a time, and searched again
    // for the same point.
    {"slow-spline-surface-projection-start-lattice", ProjectAndDistanceToCopy},
};

INSTANTIATE_TEST_SUITE_P(Corpus, SurfaceFuzzFinding, ::testing::ValuesIn(kFindings),
                         [](const ::testing::TestParamInfo<Finding>& param) {
                           std::string name = param.param.file;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

} // namespace
