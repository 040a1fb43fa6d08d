// Shell copies, transformations, scaling, reversal, merging and comparison: copies of every fixture
// compared walk by walk and object by object, sharing kept among the new objects, the moves of
// every fixture against the moved points and normals of the original (and validated), scaling with
// unequal factors, mirrors and reversal twice, the merge's counts and the order of comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/composite/contour.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/brep/validate_shell.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/cube.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3surf/elementary/curve_bounded_surface.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/intcurve/surface_intersection_curve.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/offset_surface.h"
#include "vw3topo/tests/topology/shells.h"

using testkit::BrepForm;
using testkit::ShellExpectation;
using testkit::ShellReport;
using testkit::ValidateShell;
using topotest::Fixture;
using topotest::Fixtures;
using topotest::FormName;
using topotest::Held;
using topotest::kForms;

namespace {

const MbSurface& Support(const MbFace& face) { return face.GetSurface()->GetSurface(); }

// Every object of the shell: faces, their surfaces and supports, loops, oriented edges, curve
// edges, their curves (and the surface a surface curve stands on) and vertices.
std::set<const void*> Objects(const MbFaceShell& shell) {
  std::set<const void*> all;
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace* face = shell.GetFace(static_cast<int>(k));
    all.insert(face);
    all.insert(face->GetSurface());
    all.insert(&Support(*face));
    for (unsigned j = 0; j < face->GetLoopsCount(); ++j) {
      const MbLoop* loop = face->GetLoop(static_cast<int>(j));
      all.insert(loop);
      for (unsigned i = 0; i < loop->GetEdgesCount(); ++i) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(i));
        const MbCurveEdge* edge = use->GetCurveEdge();
        all.insert(use);
        all.insert(edge);
        all.insert(edge->GetCurve());
        if (auto* onSurface = dynamic_cast<const MbSurfaceCurve*>(edge->GetCurve())) {
          all.insert(&onSurface->GetSurface());
          all.insert(&onSurface->GetCurve());
        }
        all.insert(edge->GetBegVertex());
        all.insert(edge->GetEndVertex());
      }
    }
  }
  return all;
}

struct WalkLists {
  PArray<MbVertex> vertices{0, 20, false};
  PArray<MbCurveEdge> edges{0, 20, false};
  explicit WalkLists(const MbFaceShell& shell) { shell.GetItemsArray(vertices, edges); }
  int Vertex(const MbVertex* v) const { return vertices.Find(const_cast<MbVertex*>(v)); }
};

int FaceIndex(const MbFaceShell& shell, const MbFace* face) {
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k)
    if (shell.GetFace(static_cast<int>(k)) == face) return static_cast<int>(k);
  return -1;
}

// The structure by positions: each edge's vertices and faces, each face's sense and loops (edge
// positions and orientations), so that two shells compare without their geometry.
std::vector<int> Structure(const MbFaceShell& shell) {
  WalkLists walk(shell);
  std::vector<int> s;
  for (const MbCurveEdge* e : walk.edges) {
    s.push_back(walk.Vertex(e->GetBegVertex()));
    s.push_back(walk.Vertex(e->GetEndVertex()));
    s.push_back(FaceIndex(shell, e->GetFacePlus()));
    s.push_back(FaceIndex(shell, e->GetFaceMinus()));
    s.push_back(e->GetSense() ? 1 : 0);
  }
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace* face = shell.GetFace(static_cast<int>(k));
    s.push_back(face->IsSameSense() ? 1 : 0);
    for (unsigned j = 0; j < face->GetLoopsCount(); ++j) {
      const MbLoop* loop = face->GetLoop(static_cast<int>(j));
      s.push_back(-1);
      for (unsigned i = 0; i < loop->GetEdgesCount(); ++i) {
        const MbOrientedEdge* use = loop->GetOrientedEdge(static_cast<int>(i));
        s.push_back(walk.edges.Find(use->GetCurveEdge()));
        s.push_back(use->GetOrientation() ? 1 : 0);
      }
    }
  }
  return s;
}

// Sample parameters of a face: a 3 x 3 grid over its surface's limits, or over a fixed square for a
// surface without limits (a bare plane).
std::vector<MbCartPoint> Samples(const MbFace& face) {
  const MbSurface& s = *face.GetSurface();
  double u0 = s.GetUMin(), u1 = s.GetUMax(), v0 = s.GetVMin(), v1 = s.GetVMax();
  if (!(u1 - u0 > Math3D::paramRegion) || !(v1 - v0 > Math3D::paramRegion) || u1 - u0 > 1e6 ||
      v1 - v0 > 1e6) {
    u0 = v0 = -1.0;
    u1 = v1 = 2.0;
  }
  std::vector<MbCartPoint> uv;
  for (double a : {0.1, 0.5, 0.8})
    for (double b : {0.2, 0.5, 0.9}) uv.emplace_back(u0 + a * (u1 - u0), v0 + b * (v1 - v0));
  return uv;
}

// The face's outward normal at (u, v) of its support.
MbVector3D Outward(const MbFace& face, const MbCartPoint& uv) {
  MbVector3D n;
  Support(face)._Normal(uv.x, uv.y, n);
  return face.IsSameSense() ? n : -n;
}

struct Sample {
  MbCartPoint uv;
  MbCartPoint3D point;
  MbVector3D normal;
};

// The state of a shell before a motion: vertex points in walk order, per face the samples and a
// duplicate of its support (to ask the support's own Scale for the new parametrisation).
struct Before {
  std::map<uint32_t, MbCartPoint3D> vertices; // by name: a reversal changes the walk's order
  std::vector<std::vector<Sample>> faces;

  explicit Before(const MbFaceShell& shell) {
    WalkLists walk(shell);
    for (const MbVertex* v : walk.vertices) vertices[v->GetName().GetMainName()] = v->GetCartPoint();
    for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
      const MbFace& face = *shell.GetFace(static_cast<int>(k));
      std::vector<Sample> samples;
      for (const MbCartPoint& uv : Samples(face)) {
        Sample s;
        s.uv = uv;
        Support(face)._PointOn(uv.x, uv.y, s.point);
        s.normal = Outward(face, uv);
        samples.push_back(s);
      }
      faces.push_back(samples);
    }
  }
};

// A motion of a shell with its truth for points and normals; for a scaling the factors by which the
// supports' parameters change come from a duplicate of each support, scaled alone.
struct Motion {
  const char* name;
  std::function<void(MbFaceShell&)> apply;
  std::function<MbCartPoint3D(const MbCartPoint3D&)> point;
  std::function<MbVector3D(const MbVector3D&)> normal;
  double sx = 0, sy = 0, sz = 0; // a scaling when sx != 0
};

MbVector3D Unit(MbVector3D v) {
  v.Normalize();
  return v;
}

const MbAxis3D kAxis(MbCartPoint3D(1, 2, 3), MbVector3D(1, 1, 1));
const double kAngle = 0.7;

MbMatrix3D Rigid() {
  MbMatrix3D m;
  m.Transform(MbVector3D(5, -7, 11), kAxis, kAngle);
  return m;
}

MbMatrix3D Mirror() {
  MbMatrix3D m;
  m.Symmetry(MbCartPoint3D(0.5, -1, 2), MbVector3D(1, 0.2, 0), MbVector3D(0, 0.3, 1));
  return m;
}

MbMatrix3D Magnify() {
  MbMatrix3D m;
  m.Scale(1000.0);
  m.Move(MbVector3D(-2e3, 5e2, 1e3));
  return m;
}

std::vector<Motion> Motions() {
  auto byMatrix = [](const char* name, const MbMatrix3D& m) {
    Motion motion;
    motion.name = name;
    motion.apply = [m](MbFaceShell& s) { s.Transform(m); };
    motion.point = [m](const MbCartPoint3D& p) {
      MbCartPoint3D q = p;
      q.Transform(m);
      return q;
    };
    // A linear part that is orthogonal times a factor keeps normals normal; a mirror turns them
    // with the space, as the reversed faces do.
    motion.normal = [m](const MbVector3D& n) {
      return Unit(MbVector3D(n.x * m.El(0, 0) + n.y * m.El(1, 0) + n.z * m.El(2, 0),
                             n.x * m.El(0, 1) + n.y * m.El(1, 1) + n.z * m.El(2, 1),
                             n.x * m.El(0, 2) + n.y * m.El(1, 2) + n.z * m.El(2, 2)));
    };
    return motion;
  };
  auto scale = [](const char* name, double sx, double sy, double sz) {
    Motion motion;
    motion.name = name;
    motion.apply = [=](MbFaceShell& s) { s.Scale(sx, sy, sz); };
    motion.point = [=](const MbCartPoint3D& p) { return MbCartPoint3D(p.x * sx, p.y * sy, p.z * sz); };
    motion.normal = [=](const MbVector3D& n) { return Unit(MbVector3D(n.x / sx, n.y / sy, n.z / sz)); };
    motion.sx = sx;
    motion.sy = sy;
    motion.sz = sz;
    return motion;
  };
  Motion move;
  move.name = "move";
  const MbVector3D shift(10, -20, 5.5);
  move.apply = [=](MbFaceShell& s) { s.Move(shift); };
  move.point = [=](const MbCartPoint3D& p) {
    return MbCartPoint3D(p.x + shift.x, p.y + shift.y, p.z + shift.z);
  };
  move.normal = [](const MbVector3D& n) { return n; };
  // The rotation about kAxis by Rodrigues' formula.
  const MbVector3D k = Unit(kAxis.GetAxisZ());
  auto turn = [k](const MbVector3D& v) {
    const double c = std::cos(kAngle), s = std::sin(kAngle), d = v * k;
    const MbVector3D kv = k | v;
    return MbVector3D(v.x * c + kv.x * s + k.x * d * (1 - c), v.y * c + kv.y * s + k.y * d * (1 - c),
                      v.z * c + kv.z * s + k.z * d * (1 - c));
  };
  Motion rotate;
  rotate.name = "rotate";
  rotate.apply = [](MbFaceShell& s) { s.Rotate(kAxis, kAngle); };
  rotate.point = [=](const MbCartPoint3D& p) {
    const MbCartPoint3D& o = kAxis.GetOrigin();
    const MbVector3D r = turn(MbVector3D(p.x - o.x, p.y - o.y, p.z - o.z));
    return MbCartPoint3D(o.x + r.x, o.y + r.y, o.z + r.z);
  };
  rotate.normal = turn;
  return {move,
          rotate,
          byMatrix("rigid transform", Rigid()),
          byMatrix("mirror", Mirror()),
          byMatrix("magnified transform", Magnify()),
          scale("scale 2", 2, 2, 2),
          scale("scale 2 3 0.5", 2, 3, 0.5),
          scale("scale 0.001 1000 7", 0.001, 1000, 7)};
}

double Tolerance(const MbCartPoint3D& p) {
  return Math3D::metricAccuracy * (1.0 + std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z));
}

// Checks the moved shell against the state before and the motion's truth.
void ExpectMoved(const MbFaceShell& shell, const Before& before, const Motion& motion,
                 const std::vector<MbSurface*>& scaledAlone) {
  WalkLists walk(shell);
  ASSERT_EQ(walk.vertices.Count(), before.vertices.size());
  for (unsigned i = 0; i < walk.vertices.Count(); ++i) {
    auto was = before.vertices.find(walk.vertices[i]->GetName().GetMainName());
    ASSERT_NE(was, before.vertices.end());
    const MbCartPoint3D want = motion.point(was->second);
    EXPECT_LE(walk.vertices[i]->GetCartPoint().DistanceToPoint(want), Tolerance(want)) << "vertex " << i;
  }
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace& face = *shell.GetFace(static_cast<int>(k));
    double ru = 1.0, rv = 1.0;
    if (motion.sx != 0.0 && scaledAlone[k] != nullptr &&
        !scaledAlone[k]->Scale(motion.sx, motion.sy, motion.sz, ru, rv))
      ru = rv = 1.0;
    for (const Sample& s : before.faces[k]) {
      const MbCartPoint uv(s.uv.x * ru, s.uv.y * rv);
      MbCartPoint3D got;
      Support(face)._PointOn(uv.x, uv.y, got);
      const MbCartPoint3D want = motion.point(s.point);
      EXPECT_LE(got.DistanceToPoint(want), Tolerance(want)) << "face " << k;
      const MbVector3D n = Outward(face, uv), m = motion.normal(s.normal);
      EXPECT_NEAR(n * m, 1.0, Math3D::metricAccuracy) << "face " << k << " normal";
    }
  }
}

// A shell of three faces on one plane (z = 1, origin (1, 1, 1)): two unit squares side by side on
// the plane itself and a third square on a curve-bounded surface over the plane, edges plain
// segments; an open shell.
struct PlaneShell {
  MbPlane* plane = nullptr;
  MbFaceShell* shell = nullptr;

  PlaneShell() {
    plane = new MbPlane(MbCartPoint3D(1, 1, 1), MbCartPoint3D(2, 1, 1), MbCartPoint3D(1, 2, 1));
    auto at = [](double u, double v) { return MbCartPoint3D(1 + u, 1 + v, 1); };
    MbVertex* v[6];
    for (int i = 0; i < 6; ++i) v[i] = new MbVertex(at(i % 3, i / 3));
    auto edge = [&](int a, int b) {
      return new MbCurveEdge(*v[a], *v[b], *new MbLineSegment3D(v[a]->GetCartPoint(), v[b]->GetCartPoint()),
                             true);
    };
    MbCurveEdge* shared = edge(1, 4);
    auto* left = new MbLoop();
    left->AddEdge(*new MbOrientedEdge(*edge(0, 1), true));
    left->AddEdge(*new MbOrientedEdge(*shared, true));
    left->AddEdge(*new MbOrientedEdge(*edge(4, 3), true));
    left->AddEdge(*new MbOrientedEdge(*edge(3, 0), true));
    auto* right = new MbLoop();
    right->AddEdge(*new MbOrientedEdge(*edge(1, 2), true));
    right->AddEdge(*new MbOrientedEdge(*edge(2, 5), true));
    right->AddEdge(*new MbOrientedEdge(*edge(5, 4), true));
    right->AddEdge(*new MbOrientedEdge(*shared, false));
    // The bounded square [0, 1] x [2, 3] of the plane's parameters.
    MbVertex* w[4];
    for (int i = 0; i < 4; ++i) w[i] = new MbVertex(at(i == 1 || i == 2 ? 1 : 0, i >= 2 ? 3 : 2));
    auto* third = new MbLoop();
    auto* contour = new MbContour();
    for (int i = 0; i < 4; ++i) {
      const MbCartPoint3D a = w[i]->GetCartPoint(), b = w[(i + 1) % 4]->GetCartPoint();
      third->AddEdge(*new MbOrientedEdge(
          *new MbCurveEdge(*w[i], *w[(i + 1) % 4], *new MbLineSegment3D(a, b), true), true));
      contour->AddSegment(new MbLineSegment(MbCartPoint(a.x - 1, a.y - 1), MbCartPoint(b.x - 1, b.y - 1)));
    }
    PArray<MbContour> contours(1, 1, false);
    contours.Add(contour);
    auto* bounded = new MbCurveBoundedSurface(*plane, contours, true);
    shell = new MbFaceShell();
    ++shell->useCount;
    shell->AddFace(*new MbFace(*left, *plane, true));
    shell->AddFace(*new MbFace(*right, *plane, true));
    shell->AddFace(*new MbFace(*third, *bounded, true));
  }
  ~PlaneShell() { shell->Release(); }
  PlaneShell(const PlaneShell&) = delete;
  PlaneShell& operator=(const PlaneShell&) = delete;
};

// A unit square of plain segments at height z on the surface given, its loop counter-clockwise.
MbFace* SquareOn(MbSurface& surface, double z) {
  MbVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = new MbVertex(MbCartPoint3D(i == 1 || i == 2 ? 1 : 0, i >= 2 ? 1 : 0, z));
  auto* loop = new MbLoop();
  for (int i = 0; i < 4; ++i) {
    MbVertex& a = *v[i];
    MbVertex& b = *v[(i + 1) % 4];
    loop->AddEdge(*new MbOrientedEdge(
        *new MbCurveEdge(a, b, *new MbLineSegment3D(a.GetCartPoint(), b.GetCartPoint()), true), true));
  }
  return new MbFace(*loop, surface, true);
}

// A face on the plane z = 0 and one on the offset of it by 2, which holds the plane itself or a
// copy of it.
struct OffsetPair {
  MbPlane* plane = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  MbOffsetSurface* offset = nullptr;
  MbFaceShell* shell = new MbFaceShell();

  explicit OffsetPair(bool sameBasis, bool offsetFirst = false) {
    offset = new MbOffsetSurface(*plane, 2.0, sameBasis);
    ++shell->useCount;
    if (offsetFirst) shell->AddFace(*SquareOn(*offset, 2.0));
    shell->AddFace(*SquareOn(*plane, 0.0));
    if (!offsetFirst) shell->AddFace(*SquareOn(*offset, 2.0));
  }
  ~OffsetPair() { shell->Release(); }
  OffsetPair(const OffsetPair&) = delete;
  OffsetPair& operator=(const OffsetPair&) = delete;

  double Height(const MbSurface& s) const {
    MbCartPoint3D p;
    s._PointOn(0.25, 0.5, p);
    return p.z;
  }
};

const ShellExpectation kOpen{true, -1};

} // namespace

TEST(ShellCopy, DeepCopyOfEveryFixtureIsSameAndSharesNothing) {
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms) {
      SCOPED_TRACE(std::string(f.name) + ", " + FormName(form));
      Held held(f.make(form));
      MbFaceShell& shell = held.shell();
      // Flags and labels to copy: every third face, edge and vertex marked.
      shell.SetChanged(false);
      PArray<TopologicItem> items(0, 20, false);
      shell.GetTopologicItem(items);
      for (unsigned i = 0; i < items.Count(); i += 3) {
        items[i]->SetChangedFlag(true);
        items[i]->SetLabel(static_cast<signed char>(1 + i % 5));
      }
      std::vector<int> labels, changed;
      for (const TopologicItem* item : items) {
        labels.push_back(item->GetLabel());
        changed.push_back(item->IsChanged() ? 1 : 0);
      }
      MbFaceShell* copy = shell.Duplicate(true, false);
      ++copy->useCount;
      EXPECT_EQ(copy->GetUseCount(), 1);
      EXPECT_TRUE(copy->IsSame(shell));
      EXPECT_TRUE(shell.IsSame(*copy));
      EXPECT_EQ(copy->IsClosed(), shell.IsClosed());
      const std::vector<std::string> differences = testkit::CompareWalks(shell, *copy);
      EXPECT_TRUE(differences.empty()) << differences.front();
      EXPECT_EQ(Structure(*copy), Structure(shell));
      const ShellReport r = ValidateShell(*copy, ShellExpectation{false, f.genus});
      EXPECT_TRUE(r.Passed()) << r.Text();
      // Not one object of the copy is the source's.
      const std::set<const void*> mine = Objects(shell);
      for (const void* p : Objects(*copy)) EXPECT_EQ(mine.count(p), 0u);
      // Names, face labels and changed flags item by item (the walks give the items in one order).
      PArray<TopologicItem> copied(0, 20, false);
      copy->GetTopologicItem(copied);
      ASSERT_EQ(copied.Count(), items.Count());
      for (unsigned i = 0; i < items.Count(); ++i) {
        EXPECT_EQ(copied[i]->GetName().GetMainName(), items[i]->GetName().GetMainName());
        // The walks use the labels of edges and vertices as scratch; a face keeps its label.
        if (copied[i]->IsA() == 4) {
          EXPECT_EQ(copied[i]->GetLabel(), labels[i]);
        }
        EXPECT_EQ(copied[i]->IsChanged(), changed[i] != 0);
      }
      copy->Release(); // LeakSanitizer checks that the counts balance
    }
}

TEST(ShellCopy, SharedGeometryCopyReusesSurfacesAndVertices) {
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held held(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 2, 3, form));
    const MbFaceShell& shell = held.shell();
    MbFaceShell* copy = shell.Duplicate(true, true);
    ++copy->useCount;
    EXPECT_TRUE(copy->IsSame(shell));
    EXPECT_EQ(Structure(*copy), Structure(shell));
    EXPECT_TRUE(ValidateShell(*copy).Passed()) << ValidateShell(*copy).Text();
    for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
      const MbFace* a = shell.GetFace(static_cast<int>(k));
      const MbFace* b = copy->GetFace(static_cast<int>(k));
      EXPECT_NE(a, b);
      // A bounded surface is new, over the same support; a bare one is the source's.
      EXPECT_EQ(a->GetSurface() == b->GetSurface(), form == BrepForm::Bare);
      EXPECT_EQ(&Support(*a), &Support(*b));
    }
    WalkLists from(shell), to(*copy);
    ASSERT_EQ(from.edges.Count(), to.edges.Count());
    for (unsigned i = 0; i < from.edges.Count(); ++i) {
      EXPECT_NE(from.edges[i], to.edges[i]);
      EXPECT_NE(from.edges[i]->GetCurve(), to.edges[i]->GetCurve());
      EXPECT_EQ(from.edges[i]->GetBegVertex(), to.edges[i]->GetBegVertex());
      EXPECT_EQ(from.edges[i]->GetEndVertex(), to.edges[i]->GetEndVertex());
    }
    copy->Release();
  }
}

TEST(ShellCopy, OppositeSenseRunsEveryLoopBackAndKeepsEdgeSenses) {
  for (bool share : {false, true}) {
    SCOPED_TRACE(share ? "shared" : "deep");
    Held held(testkit::MakeHoledBox(BrepForm::Bare));
    const MbFaceShell& shell = held.shell();
    MbFaceShell* copy = shell.Duplicate(false, share);
    ++copy->useCount;
    WalkLists from(shell), to(*copy);
    ASSERT_EQ(copy->GetFacesCount(), shell.GetFacesCount());
    for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
      const MbFace* a = shell.GetFace(static_cast<int>(k));
      const MbFace* b = copy->GetFace(static_cast<int>(k));
      EXPECT_NE(a->IsSameSense(), b->IsSameSense());
      ASSERT_EQ(a->GetLoopsCount(), b->GetLoopsCount());
      for (unsigned j = 0; j < a->GetLoopsCount(); ++j) {
        const MbLoop* la = a->GetLoop(static_cast<int>(j));
        const MbLoop* lb = b->GetLoop(static_cast<int>(j));
        const int n = static_cast<int>(la->GetEdgesCount());
        ASSERT_EQ(static_cast<int>(lb->GetEdgesCount()), n);
        for (int i = 0; i < n; ++i) {
          const MbOrientedEdge* ua = la->GetOrientedEdge(n - 1 - i);
          const MbOrientedEdge* ub = lb->GetOrientedEdge(i);
          EXPECT_NE(ua->GetOrientation(), ub->GetOrientation());
          EXPECT_EQ(ua->GetCurveEdge()->GetSense(), ub->GetCurveEdge()->GetSense());
          EXPECT_EQ(ua->GetCurveEdge()->GetName().GetMainName(), ub->GetCurveEdge()->GetName().GetMainName());
        }
      }
    }
    // Turned inside out, the copy is still a valid shell: the faces are set again from the loops.
    const ShellReport r = ValidateShell(*copy, ShellExpectation{false, 60});
    EXPECT_TRUE(r.Passed()) << r.Text();
    copy->Release();
  }
}

TEST(ShellCopy, SharingAmongTheNewObjectsFollowsTheSource) {
  PlaneShell source;
  const int planeUses = source.plane->GetUseCount();
  for (bool share : {false, true}) {
    SCOPED_TRACE(share ? "shared" : "deep");
    MbFaceShell* copy = source.shell->Duplicate(true, share);
    ++copy->useCount;
    EXPECT_TRUE(ValidateShell(*copy, kOpen).Passed()) << ValidateShell(*copy, kOpen).Text();
    const MbFace* a = copy->GetFace(0);
    const MbFace* b = copy->GetFace(1);
    const MbFace* c = copy->GetFace(2);
    // The two faces on the plane share one plane; the bounded face stands on it too, through a
    // bounded surface of its own.
    EXPECT_EQ(a->GetSurface(), b->GetSurface());
    EXPECT_EQ(&Support(*c), a->GetSurface());
    EXPECT_EQ(c->GetSurface()->IsA(), gt_CurveBoundedSurface);
    EXPECT_NE(c->GetSurface(), source.shell->GetFace(2)->GetSurface());
    EXPECT_EQ(a->GetSurface() == source.plane, share);
    // Edges that shared a vertex share its copy: the vertices sit at the same walk positions.
    EXPECT_EQ(Structure(*copy), Structure(*source.shell));
    copy->Release();
  }
  EXPECT_EQ(source.plane->GetUseCount(), planeUses); // the copies gave back what they held
}

TEST(ShellCopy, IntersectionCurvesMoveOntoTheCopiedSupports) {
  // Two faces on the planes z = 0 and y = 0 joined by two edges along their line (x axis), each on
  // an intersection curve of the two planes: a lens.
  auto* lower = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 1, 0));
  auto* upright = new MbPlane(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0), MbCartPoint3D(0, 0, 1));
  auto* v0 = new MbVertex(MbCartPoint3D(0, 0, 0));
  auto* v1 = new MbVertex(MbCartPoint3D(1, 0, 0));
  auto along = [&](MbVertex& a, MbVertex& b, double from, double to) {
    return new MbCurveEdge(a, b,
                           *new MbSurfaceIntersectionCurve(*lower, MbCartPoint(from, 0), MbCartPoint(to, 0),
                                                           *upright, MbCartPoint(from, 0),
                                                           MbCartPoint(to, 0)),
                           true);
  };
  MbCurveEdge* e1 = along(*v0, *v1, 0, 1);
  MbCurveEdge* e2 = along(*v1, *v0, 1, 0);
  auto* a = new MbLoop();
  a->AddEdge(*new MbOrientedEdge(*e1, true));
  a->AddEdge(*new MbOrientedEdge(*e2, true));
  auto* b = new MbLoop();
  b->AddEdge(*new MbOrientedEdge(*e2, false));
  b->AddEdge(*new MbOrientedEdge(*e1, false));
  MbFaceShell shell;
  shell.AddFace(*new MbFace(*a, *lower, true));
  shell.AddFace(*new MbFace(*b, *upright, true));
  MbFaceShell* copy = shell.Duplicate(true, false);
  ++copy->useCount;
  const MbSurface* newLower = copy->GetFace(0)->GetSurface();
  const MbSurface* newUpright = copy->GetFace(1)->GetSurface();
  EXPECT_NE(newLower, lower);
  EXPECT_NE(newUpright, upright);
  WalkLists walk(*copy);
  ASSERT_EQ(walk.edges.Count(), 2u);
  for (const MbCurveEdge* e : walk.edges) {
    const auto* curve = dynamic_cast<const MbSurfaceIntersectionCurve*>(e->GetCurve());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(&curve->GetCurveOne().GetSurface(), newLower);
    EXPECT_EQ(&curve->GetCurveTwo().GetSurface(), newUpright);
  }
  // Moved, the copy's planes move once and the curves with them, through their shared carriers.
  copy->Move(MbVector3D(0, 0, 1));
  for (const MbCurveEdge* e : walk.edges) {
    MbCartPoint3D p;
    e->Point(0.5, p);
    EXPECT_LE(p.DistanceToPoint(MbCartPoint3D(0.5, 0, 1)), Math3D::metricAccuracy);
    EXPECT_NEAR(e->GetBegVertex()->GetCartPoint().z, 1.0, Math3D::lengthEpsilon);
  }
  copy->Release();
  shell.DeleteFaces();
}

TEST(ShellMotion, EveryFixtureFollowsEveryMotion) {
  const std::vector<Motion> motions = Motions();
  for (const Fixture& f : Fixtures())
    for (BrepForm form : kForms)
      for (const Motion& motion : motions) {
        SCOPED_TRACE(std::string(f.name) + ", " + FormName(form) + ", " + motion.name);
        Held held(f.make(form));
        MbFaceShell& shell = held.shell();
        const Before before(shell);
        std::vector<MbSurface*> alone;
        for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
          MbSurface* s = Support(*shell.GetFace(static_cast<int>(k))).Duplicate();
          ++s->useCount;
          alone.push_back(s);
        }
        motion.apply(shell);
        const ShellReport r = ValidateShell(shell, ShellExpectation{false, f.genus});
        EXPECT_TRUE(r.Passed()) << r.Text();
        ExpectMoved(shell, before, motion, alone);
        for (MbSurface* s : alone) s->Release();
      }
}

TEST(ShellMotion, MovedBoxEqualsTheBoxBuiltThere) {
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    const MbCartPoint3D corner(-3, 2, 7);
    const MbVector3D shift(40, -0.5, 12);
    Held moved(testkit::MakeBox(corner, 100, 0.1, 25, form));
    moved.shell().Move(shift);
    Held built(testkit::MakeBox(MbCartPoint3D(corner.x + shift.x, corner.y + shift.y, corner.z + shift.z),
                                100, 0.1, 25, form));
    EXPECT_EQ(Structure(moved.shell()), Structure(built.shell()));
    WalkLists a(moved.shell()), b(built.shell());
    for (unsigned i = 0; i < a.vertices.Count(); ++i)
      EXPECT_LE(a.vertices[i]->GetCartPoint().DistanceToPoint(b.vertices[i]->GetCartPoint()),
                Tolerance(b.vertices[i]->GetCartPoint()));
    for (unsigned k = 0; k < 6; ++k) {
      const MbFace& fa = *moved.shell().GetFace(static_cast<int>(k));
      const MbFace& fb = *built.shell().GetFace(static_cast<int>(k));
      for (const MbCartPoint& uv : Samples(fb)) {
        MbCartPoint3D pa, pb;
        Support(fa)._PointOn(uv.x, uv.y, pa);
        Support(fb)._PointOn(uv.x, uv.y, pb);
        EXPECT_LE(pa.DistanceToPoint(pb), Tolerance(pb));
        EXPECT_NEAR(Outward(fa, uv) * Outward(fb, uv), 1.0, Math3D::metricAccuracy);
      }
    }
  }
}

TEST(ShellMotion, EverySupportMovesOnceThroughItsFirstFace) {
  PlaneShell source;
  const MbCartPoint3D origin(1, 1, 1);
  MbCartPoint3D p;
  source.shell->Move(MbVector3D(0, 0, 4));
  source.plane->_PointOn(0, 0, p);
  EXPECT_LE(p.DistanceToPoint(MbCartPoint3D(1, 1, 5)), Math3D::lengthEpsilon);
  source.shell->Scale(2, 2, 2);
  source.plane->_PointOn(0, 0, p);
  EXPECT_LE(p.DistanceToPoint(MbCartPoint3D(2, 2, 10)), Math3D::lengthEpsilon);
  // The plane's parameters doubled: both faces on it followed, the bounded one's contour with it.
  const MbSurface* bounded = source.shell->GetFace(2)->GetSurface();
  EXPECT_NEAR(bounded->GetUMax() - bounded->GetUMin(), 2.0, Math3D::paramEpsilon);
  EXPECT_NEAR(bounded->GetVMin(), 2.0 * 2.0, Math3D::paramEpsilon);
  EXPECT_TRUE(ValidateShell(*source.shell, kOpen).Passed()) << ValidateShell(*source.shell, kOpen).Text();
  // Every vertex once: the corner at (2, 1) of the parameters is at (1 + 2, 1 + 1, 1) before.
  const MbVertex* v = source.shell->GetFace(1)->GetLoop(0)->GetOrientedEdge(1)->GetEndVertex();
  EXPECT_LE(v->GetCartPoint().DistanceToPoint(MbCartPoint3D(2 * 3, 2 * 2, 10)), Math3D::lengthEpsilon);
  (void)origin;
}

TEST(ShellMotion, AnOffsetOverABasisOfItsOwnMovesOnce) {
  OffsetPair pair(false);
  pair.shell->Move(MbVector3D(0, 0, 1));
  EXPECT_NEAR(pair.Height(*pair.plane), 1.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(pair.Height(*pair.offset), 3.0, Math3D::lengthEpsilon);
  pair.shell->Scale(3, 3, 3); // the offset keeps its form under equal factors only
  EXPECT_NEAR(pair.Height(*pair.plane), 3.0, Math3D::lengthEpsilon);
  EXPECT_NEAR(pair.Height(*pair.offset), 9.0, Math3D::lengthEpsilon);
  EXPECT_TRUE(ValidateShell(*pair.shell, kOpen).Passed()) << ValidateShell(*pair.shell, kOpen).Text();
}

TEST(ShellMotion, AnOffsetOverAnotherFacesSupportMovesItOnce) {
  // The offset moves the plane it holds for all its holders: the face on the plane must not move it
  // again, whichever face comes first, and the offset's distance changes once.
  for (bool offsetFirst : {false, true}) {
    SCOPED_TRACE(offsetFirst ? "offset face first" : "plane face first");
    OffsetPair pair(true, offsetFirst);
    pair.shell->Scale(3, 3, 3);
    EXPECT_NEAR(pair.Height(*pair.plane), 0.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(pair.Height(*pair.offset), 6.0, Math3D::lengthEpsilon);
    pair.shell->Move(MbVector3D(0, 0, 1));
    EXPECT_NEAR(pair.Height(*pair.plane), 1.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(pair.Height(*pair.offset), 7.0, Math3D::lengthEpsilon);
    // A half turn about the x axis turns the normal over with the plane.
    pair.shell->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), M_PI);
    EXPECT_NEAR(pair.Height(*pair.plane), -1.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(pair.Height(*pair.offset), -7.0, Math3D::lengthEpsilon);
    MbMatrix3D twice;
    twice.Scale(2.0);
    pair.shell->Transform(twice);
    EXPECT_NEAR(pair.Height(*pair.plane), -2.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(pair.Height(*pair.offset), -14.0, Math3D::lengthEpsilon);
    EXPECT_NEAR(pair.offset->GetDistance(), 12.0, Math3D::lengthEpsilon);
    EXPECT_TRUE(ValidateShell(*pair.shell, kOpen).Passed()) << ValidateShell(*pair.shell, kOpen).Text();
  }
}

TEST(ShellMotion, ABoundedSurfaceOverAMovedSupportLeavesNoStaleBox) {
  PlaneShell source;
  const MbSurface* bounded = source.shell->GetFace(2)->GetSurface();
  MbCube before;
  const_cast<MbSurface*>(bounded)->AddYourGabaritTo(before); // fills the bounded surface's box
  source.shell->Move(MbVector3D(0, 0, 10));
  MbCube after;
  const_cast<MbSurface*>(bounded)->AddYourGabaritTo(after);
  EXPECT_NEAR(after.pmin.z, before.pmin.z + 10, Math3D::metricAccuracy);
  source.shell->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(1, 0, 0)), M_PI);
  MbCube turned;
  const_cast<MbSurface*>(bounded)->AddYourGabaritTo(turned);
  EXPECT_NEAR(turned.pmax.z, -after.pmin.z, Math3D::metricAccuracy);
  source.shell->Scale(2, 2, 2);
  MbCube scaled;
  const_cast<MbSurface*>(bounded)->AddYourGabaritTo(scaled);
  EXPECT_NEAR(scaled.pmax.z, 2 * turned.pmax.z, Math3D::metricAccuracy);
  EXPECT_NEAR(scaled.pmax.y, 2 * turned.pmax.y, Math3D::metricAccuracy);
}

TEST(ShellMotion, EveryMotionDropsTheNetCachesAndKeepsTheFlags) {
  const std::vector<Motion> motions = Motions();
  for (const Motion& motion : motions) {
    SCOPED_TRACE(motion.name);
    PlaneShell source;
    source.shell->SetChanged(false);
    for (unsigned k = 0; k < 3; ++k) {
      auto* net = new PArray<MbNetData>(1, 1, true);
      net->Add(new MbNetData());
      source.shell->GetFace(static_cast<int>(k))->SetNetCache(net);
    }
    motion.apply(*source.shell);
    for (unsigned k = 0; k < 3; ++k) {
      const MbFace* face = source.shell->GetFace(static_cast<int>(k));
      EXPECT_EQ(face->GetNetCache(), nullptr) << k;
      // Only the mirror's reversal marks the faces changed.
      EXPECT_EQ(face->IsChanged(), std::string(motion.name) == "mirror") << k;
    }
  }
}

TEST(ShellMotion, MirrorTwiceAndReverseTwiceRestoreEveryOrientation) {
  for (BrepForm form : kForms) {
    SCOPED_TRACE(FormName(form));
    Held reference(testkit::MakeHoledBox(form));
    Held mirrored(testkit::MakeHoledBox(form));
    const std::vector<int> start = Structure(reference.shell());
    // Once: every face reversed, every edge's faces swapped, still valid.
    mirrored.shell().Transform(Mirror());
    EXPECT_TRUE(ValidateShell(mirrored.shell()).Passed()) << ValidateShell(mirrored.shell()).Text();
    WalkLists r(reference.shell()), m(mirrored.shell());
    for (unsigned k = 0; k < reference.shell().GetFacesCount(); ++k)
      EXPECT_NE(reference.shell().GetFace(static_cast<int>(k))->IsSameSense(),
                mirrored.shell().GetFace(static_cast<int>(k))->IsSameSense());
    // The walk runs the reversed loops the other way: edges are matched by their names.
    std::map<uint32_t, const MbCurveEdge*> byName;
    for (const MbCurveEdge* e : r.edges) byName[e->GetName().GetMainName()] = e;
    ASSERT_EQ(byName.size(), m.edges.Count());
    for (const MbCurveEdge* e : m.edges) {
      const MbCurveEdge* was = byName[e->GetName().GetMainName()];
      EXPECT_EQ(FaceIndex(mirrored.shell(), e->GetFacePlus()),
                FaceIndex(reference.shell(), was->GetFaceMinus()));
      EXPECT_EQ(FaceIndex(mirrored.shell(), e->GetFaceMinus()),
                FaceIndex(reference.shell(), was->GetFacePlus()));
    }
    mirrored.shell().Transform(Mirror());
    EXPECT_EQ(Structure(mirrored.shell()), start);
    WalkLists back(mirrored.shell());
    for (unsigned i = 0; i < back.vertices.Count(); ++i)
      EXPECT_LE(back.vertices[i]->GetCartPoint().DistanceToPoint(r.vertices[i]->GetCartPoint()),
                Tolerance(r.vertices[i]->GetCartPoint()));
    // Reverse twice is the original, walk for walk.
    Held reversed(testkit::MakeHoledBox(form));
    reversed.shell().Reverse();
    EXPECT_NE(Structure(reversed.shell()), start);
    reversed.shell().Reverse();
    EXPECT_EQ(Structure(reversed.shell()), start);
    const std::vector<std::string> differences = testkit::CompareWalks(reference.shell(), reversed.shell());
    EXPECT_TRUE(differences.empty()) << differences.front();
  }
}

TEST(ShellMerge, UnionWithMovesTheOtherFacesAndGivesBackTheSharedCounts) {
  testkit::Box box, other;
  auto* second = new MbFaceShell();
  ++second->useCount;
  second->AddFace(*box.faces[3]);
  for (MbFace* face : other.faces) second->AddFace(*face);
  second->AddFace(*box.faces[4]);
  second->AddFace(*other.faces[0]); // twice in the other shell
  EXPECT_EQ(box.faces[3]->GetUseCount(), 2);
  EXPECT_EQ(other.faces[0]->GetUseCount(), 3);
  box.shell->UnionWith(*second);
  EXPECT_EQ(second->GetFacesCount(), 0u);
  ASSERT_EQ(box.shell->GetFacesCount(), 12u);
  for (unsigned k = 0; k < 6; ++k) {
    EXPECT_EQ(box.shell->GetFace(static_cast<int>(k)), box.faces[k]);
    EXPECT_EQ(box.shell->GetFace(static_cast<int>(6 + k)), other.faces[k]);
    EXPECT_EQ(box.faces[k]->GetUseCount(), 1);
    EXPECT_EQ(other.faces[k]->GetUseCount(), 2); // the other box's shell and this one
  }
  EXPECT_EQ(box.shell->GetShellCount(), 2);
  box.shell->UnionWith(*box.shell); // with itself: nothing
  EXPECT_EQ(box.shell->GetFacesCount(), 12u);
  second->Release();
}

TEST(ShellCompare, IsSameFollowsTheStoredOrder) {
  testkit::Box box;
  MbFaceShell forward, backward, shorter;
  for (int k = 0; k < 6; ++k) {
    forward.AddFace(*box.faces[k]);
    backward.AddFace(*box.faces[5 - k]);
    if (k < 5) shorter.AddFace(*box.faces[k]);
  }
  EXPECT_TRUE(forward.IsSame(forward));
  EXPECT_TRUE(forward.IsSame(*box.shell));
  EXPECT_FALSE(forward.IsSame(backward));
  EXPECT_FALSE(forward.IsSame(shorter));
  // Same faces on equal surfaces of another box: the same.
  testkit::Box twin;
  EXPECT_TRUE(twin.shell->IsSame(*box.shell));
  forward.DetachFaces();
  backward.DetachFaces();
  shorter.DetachFaces();
}

TEST(ShellCopy, DISABLED_HalfOnABlendBoundStaysOnItsBoundInTheDeepCopy) {
  // Waits for a shell fixture with a blended-edge face: the blended edge and the blend bound exist,
  // but the kit has no shell whose intersection-curve edge has a half on a blend bound. A deep copy
  // of such a shell keeps that half on the copied bound and the edge smooth.
  GTEST_SKIP() << "needs a shell fixture with a blended-edge face and its blend bound";
}
