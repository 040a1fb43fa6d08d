// The 3D curves as a whole in the object stream: every class is registered under its name, and a
// document of curves of every class, with shared parts, reads back the same with its sharing and
// use counts kept; damaged copies of that document are refused cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/containers/sarray.h"
#include "core/numeric/thresholds.h"
#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/contour3d.h"
#include "vw3curve/curve/ellipse3d.h"
#include "vw3curve/curve/line3d.h"
#include "vw3curve/curve/line_segment3d.h"
#include "vw3curve/curve/plane_curve.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3curve/curve/spiral.h"
#include "vw3curve/curve/trimmed_curve3d.h"
#include "vw3curve/freeform/bezier3d.h"
#include "vw3curve/freeform/cubic_spline3d.h"
#include "vw3curve/freeform/cubic_spline4d.h"
#include "vw3curve/freeform/hermit3d.h"
#include "vw3curve/freeform/nurbs3d.h"
#include "vw3curve/freeform/polyline3d.h"
#include "vw3curve/tests/curve/stream_check3d.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime calls these hooks at every allocation (the test binary's operator new is
// replaced elsewhere, so the hooks are how this file sees each size).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#define CURVE_PERSISTENCE_WATCH_ALLOCS 1
#endif

namespace {

// Every class the library registers with the object stream.
const char* const kClasses[] = {
    "MbArc3D",          "MbBezier3D",       "MbCircle3D",      "MbConeSpiral", "MbContour3D",
    "MbCurveSpiral",    "MbCubicSpline3D",  "MbCubicSpline4D", "MbEllipse3D",  "MbHermit3D",
    "MbLine3D",         "MbLineSegment3D",  "MbNurbs3D",       "MbPlaneCurve", "MbPolyline3D",
    "MbReparamCurve3D", "MbTrimmedCurve3D",
};

TEST(CurveRegistration, EveryClassCreatesAnEmptyObjectOfItsOwn) {
  EXPECT_EQ(sizeof(kClasses) / sizeof(kClasses[0]), 17u);
  for (const char* name : kClasses) {
    SCOPED_TRACE(name);
    const TapeClass* cls = TapeClass::Find(name);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Name(), name);
    ASSERT_NE(cls->Create(), nullptr);
    TapeBase* obj = cls->Create()();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(TapeClass::FindOf(obj), cls); // exactly its class, not a base or another
    EXPECT_NE(cls->Cast()(obj), nullptr);
    auto* item = dynamic_cast<GeometricItem*>(obj);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetUseCount(), 0);
    EXPECT_TRUE(item->IsACurve3D());
    delete obj;
  }
}

// The composite Hermite curve under its name: its stream object is a Hermite curve, and one written
// reads back the same points and tangents at the same parameters.
TEST(CurveRegistration, HermiteCurveRegisteredAndReadBack) {
  const TapeClass* cls = TapeClass::Find("MbHermit3D");
  ASSERT_NE(cls, nullptr);
  std::unique_ptr<TapeBase> empty(cls->Create()());
  EXPECT_NE(dynamic_cast<MbHermit3D*>(empty.get()), nullptr);
  SArray<MbCartPoint3D> pts;
  for (const MbCartPoint3D& p :
       {MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0), MbCartPoint3D(3, 2, 1), MbCartPoint3D(4, 0, 2)})
    pts.Add(p);
  MbHermit3D h(pts, false, MbVector3D(1, 0, 0), MbVector3D(0, 1, 1));
  uint32_t error = 0;
  std::vector<TapeBase*> back = stream3d_test::RoundTrip({&h}, &error);
  EXPECT_EQ(error & ~tapeNoFailureMask, 0u);
  ASSERT_EQ(back.size(), 1u);
  std::unique_ptr<MbHermit3D> r(dynamic_cast<MbHermit3D*>(back[0]));
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->IsSame(h));
  for (double f : {0.0, 0.3, 0.5, 1.0}) {
    double t = h.GetTMin() + f * (h.GetTMax() - h.GetTMin()), u = t;
    MbCartPoint3D p, q;
    MbVector3D d, e;
    h.PointOn(t, p);
    r->PointOn(u, q);
    h.FirstDer(t, d);
    r->FirstDer(u, e);
    EXPECT_EQ(p.DistanceToPoint(q), 0.0) << f;
    EXPECT_EQ((d - e).Length(), 0.0) << f;
  }
}

// ---------------------------------------------------------------------------------------------
// A document of curves of every class

template <class T>
T* Hold(T* c) {
  ++c->useCount;
  return c;
}

SArray<MbCartPoint3D> Points(std::initializer_list<MbCartPoint3D> l) {
  SArray<MbCartPoint3D> a;
  for (const MbCartPoint3D& p : l) a.Add(p);
  return a;
}

SArray<double> Numbers(std::initializer_list<double> l) {
  SArray<double> a;
  for (double v : l) a.Add(v);
  return a;
}

// The curves of the document and the parts they share: a basis held by two trimmed curves, a 2D
// curve held by two plane curves, a contour whose segments share a basis.
struct Document {
  std::vector<MbCurve3D*> curves; // each held once by the document
  MbNurbs3D* sharedBasis = nullptr;
  MbCurve2D* shared2D = nullptr;
  MbCircle3D* contourBasis = nullptr;

  Document() {
    MbPlacement3D tilted(MbCartPoint3D(1, 2, 3), MbVector3D(0, 1, 1), MbVector3D(1, 0, 0), false);
    SArray<MbCartPoint3D> pts =
        Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0), MbCartPoint3D(3, 2, 1),
                MbCartPoint3D(4, 0, 2), MbCartPoint3D(6, 1, 2)});
    Add(new MbLine3D(MbCartPoint3D(1, 0, 0), MbCartPoint3D(2, 3, 4)));
    Add(new MbLineSegment3D(MbCartPoint3D(-1, 0, 2), MbCartPoint3D(2, 3, 4)));
    Add(new MbCircle3D(tilted, 2.5));
    Add(new MbArc3D(tilted, 1.5, 2.0));
    Add(new MbEllipse3D(tilted, 3.0, 1.25));
    Add(new MbConeSpiral(tilted, 1.0, 2.0, 5.0, 1.25));
    Add(new MbCurveSpiral(tilted, 1.5, 0.75, 0.0, 10.0));
    Add(new MbBezier3D(Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0), MbCartPoint3D(3, 2, 1),
                               MbCartPoint3D(4, 0, 2)}),
                       false, 0));
    Add(new MbCubicSpline3D(pts, false));
    Add(new MbCubicSpline4D(pts, Numbers({0, 1, 2.5, 3, 4.5}), Numbers({1, 2, 0.5, 1, 1.5}), false));
    Add(new MbPolyline3D(pts, false));
    Add(new MbHermit3D(pts, false, MbVector3D(1, 0, 0), MbVector3D(0, 1, 1)));

    sharedBasis = Hold(new MbNurbs3D(3, pts, false));
    Add(new MbTrimmedCurve3D(*sharedBasis, 0.2, 0.6, 1, true));
    Add(new MbTrimmedCurve3D(*sharedBasis, 0.7, 0.3, -1, true));
    Add(new MbReparamCurve3D(*sharedBasis, 2.0, 7.0));

    shared2D = new MbArc(MbCartPoint(1, 1), 2.0, 0.25, 2.5, 1);
    shared2D->AddRef();
    Add(new MbPlaneCurve(tilted, *shared2D, true));
    Add(new MbPlaneCurve(MbPlacement3D(MbCartPoint3D(0, 0, 5)), *shared2D, true));

    contourBasis = Hold(new MbCircle3D(MbPlacement3D(MbCartPoint3D(0, 0, -2)), 3.0));
    auto* contour = new MbContour3D();
    contour->AddSegment(*new MbTrimmedCurve3D(*contourBasis, 0.0, M_PI, 1, true), true);
    contour->AddSegment(*new MbTrimmedCurve3D(*contourBasis, M_PI, 2 * M_PI, 1, true), true);
    Add(contour);
    // A contour of a segment and an arc nested as a segment of another contour.
    auto* inner = new MbContour3D();
    inner->AddSegment(*new MbLineSegment3D(MbCartPoint3D(3, 0, 0), MbCartPoint3D(3, 4, 0)), true);
    auto* outer = new MbContour3D();
    outer->AddSegment(*new MbLineSegment3D(MbCartPoint3D(0, 0, 0), MbCartPoint3D(3, 0, 0)), true);
    outer->AddSegment(*inner, true);
    Add(outer);
  }
  Document(const Document&) = delete;
  ~Document() {
    for (MbCurve3D* c : curves) c->Release();
    sharedBasis->Release();
    contourBasis->Release();
    shared2D->Release();
  }
  void Add(MbCurve3D* c) { curves.push_back(Hold(c)); }

  std::vector<uint8_t> Write() const {
    writer w;
    w << static_cast<int32_t>(curves.size());
    for (MbCurve3D* c : curves) {
      c->SetFlag(c->GetUseCount() > 1 ? 1 : 0);
      w.writeObjectPointer(c);
    }
    EXPECT_TRUE(w.Good()) << w.ErrorWord();
    return w.Bytes();
  }
};

// Reads a document as a host would: a count, then that many curve references (at most the
// bytes left allow); each curve read is held once. Returns the reader's error word.
uint32_t ReadDocument(const uint8_t* data, size_t size, std::vector<MbCurve3D*>& out) {
  reader r(data, size);
  int32_t n = 0;
  r >> n;
  if (n < 0 || !r.CheckCount(static_cast<uint64_t>(n), 1)) n = 0;
  for (int32_t i = 0; i < n && r.Good(); ++i) {
    TapeBase* got = r.readObjectPointer();
    auto* c = dynamic_cast<MbCurve3D*>(got);
    if (c) {
      out.push_back(Hold(c));
    } else {
      r.Discard(got);
      out.push_back(nullptr);
    }
  }
  return r.ErrorWord();
}

void ReleaseAll(std::vector<MbCurve3D*>& curves) {
  for (MbCurve3D* c : curves)
    if (c) c->Release();
  curves.clear();
}

TEST(CurvePersistence, DocumentOfEveryClassReadsBackTheSame) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  std::vector<MbCurve3D*> back;
  uint32_t word = ReadDocument(bytes.data(), bytes.size(), back);
  EXPECT_EQ(word & ~static_cast<uint32_t>(tapeEndOfData), 0u) << std::hex << word;
  ASSERT_EQ(back.size(), doc.curves.size());
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(typeid(*doc.curves[i]).name());
    ASSERT_NE(back[i], nullptr);
    EXPECT_EQ(typeid(*back[i]), typeid(*doc.curves[i]));
    EXPECT_TRUE(back[i]->IsSame(*doc.curves[i]));
    EXPECT_EQ(back[i]->GetUseCount(), 1);
    // Same points where the curve is defined, within the stream's exact copy of the values.
    for (double s : {0.0, 0.25, 0.5, 1.0}) {
      double t = back[i]->GetTMin() + s * (back[i]->GetTMax() - back[i]->GetTMin());
      double u = t;
      MbCartPoint3D p, q;
      back[i]->PointOn(t, p);
      doc.curves[i]->PointOn(u, q);
      EXPECT_LE(p.DistanceToPoint(q), Math3D::metricEpsilon);
    }
  }
  ReleaseAll(back);
}

// Index of the first curve of the given class in the document.
template <class T>
std::vector<size_t> IndexesOf(const std::vector<MbCurve3D*>& curves) {
  std::vector<size_t> at;
  for (size_t i = 0; i < curves.size(); ++i)
    if (dynamic_cast<T*>(curves[i]) && typeid(*curves[i]) == typeid(T)) at.push_back(i);
  return at;
}

TEST(CurvePersistence, SharedPartsStaySharedWithTheirUseCounts) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  std::vector<MbCurve3D*> back;
  ReadDocument(bytes.data(), bytes.size(), back);
  ASSERT_EQ(back.size(), doc.curves.size());

  // The basis held by the two trimmed curves and the reparametrised curve.
  std::vector<size_t> trimmed = IndexesOf<MbTrimmedCurve3D>(back);
  std::vector<size_t> reparam = IndexesOf<MbReparamCurve3D>(back);
  ASSERT_EQ(trimmed.size(), 2u);
  ASSERT_EQ(reparam.size(), 1u);
  auto& t1 = static_cast<MbTrimmedCurve3D&>(*back[trimmed[0]]);
  auto& t2 = static_cast<MbTrimmedCurve3D&>(*back[trimmed[1]]);
  auto& rp = static_cast<MbReparamCurve3D&>(*back[reparam[0]]);
  EXPECT_EQ(&t1.GetBasisCurve(), &t2.GetBasisCurve());
  EXPECT_EQ(&t1.GetBasisCurve(), &rp.GetBasisCurve());
  EXPECT_EQ(t1.GetBasisCurve().GetUseCount(), 3);
  EXPECT_TRUE(t1.GetBasisCurve().IsSame(*doc.sharedBasis));

  // The 2D curve held by the two plane curves.
  std::vector<size_t> plane = IndexesOf<MbPlaneCurve>(back);
  ASSERT_EQ(plane.size(), 2u);
  const MbCurve2D& c1 = static_cast<MbPlaneCurve&>(*back[plane[0]]).GetCurve();
  const MbCurve2D& c2 = static_cast<MbPlaneCurve&>(*back[plane[1]]).GetCurve();
  EXPECT_EQ(&c1, &c2);
  EXPECT_EQ(c1.GetUseCount(), 2);

  // The contour whose two segments trim one circle.
  std::vector<size_t> contours = IndexesOf<MbContour3D>(back);
  ASSERT_EQ(contours.size(), 2u);
  auto& contour = static_cast<MbContour3D&>(*back[contours[0]]);
  ASSERT_EQ(contour.GetSegmentsCount(), 2u);
  auto* s1 = dynamic_cast<MbTrimmedCurve3D*>(contour.GetSegment(0));
  auto* s2 = dynamic_cast<MbTrimmedCurve3D*>(contour.GetSegment(1));
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(&s1->GetBasisCurve(), &s2->GetBasisCurve());
  EXPECT_EQ(s1->GetBasisCurve().GetUseCount(), 2);
  EXPECT_EQ(s1->GetUseCount(), 1);

  // Freeing the document frees every part: LeakSanitizer sees what is left over.
  ReleaseAll(back);
}

TEST(CurvePersistence, WritingWhatWasReadGivesTheSameBytes) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  std::vector<MbCurve3D*> back;
  ReadDocument(bytes.data(), bytes.size(), back);
  writer w;
  w << static_cast<int32_t>(back.size());
  for (MbCurve3D* c : back) {
    c->SetFlag(c->GetUseCount() > 1 ? 1 : 0);
    w.writeObjectPointer(c);
  }
  EXPECT_EQ(w.Bytes(), bytes);
  ReleaseAll(back);
}

// ---------------------------------------------------------------------------------------------
// Damaged documents: every prefix, every single-byte change, random splices. None crashes,
// hangs, leaks or makes an allocation out of proportion to the input.

#ifdef CURVE_PERSISTENCE_WATCH_ALLOCS
size_t g_largest = 0;
bool g_watch = false;
void OnMalloc(const volatile void*, size_t n) {
  if (g_watch && n > g_largest) {
    g_largest = n;
  }
}
void OnFree(const volatile void*) {}

// Using what was read may cache as much as its own bounded walks need: only reading is watched.
void PauseWatch(bool pause) { g_watch = !pause; }

struct Watch {
  Watch() {
    g_largest = 0;
    g_watch = true;
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  }
  ~Watch() { g_watch = false; }
  size_t Largest() const { return g_largest; }
};
#else
void PauseWatch(bool) {}
struct Watch {
  size_t Largest() const { return 0; }
};
#endif

// A fixed allowance plus a small multiple of the input. The allowance covers what reading an
// intact document allocates anyway (caches, tables), which depends on no count in the input.
size_t Allowance(size_t inputSize) { return 64 * 1024 + 16 * inputSize; }

uint32_t ReadAndFree(const std::vector<uint8_t>& bytes, bool use) {
  std::vector<MbCurve3D*> back;
  uint32_t word = ReadDocument(bytes.data(), bytes.size(), back);
  PauseWatch(true);
  // What was read is used a little, as a host would, whatever its values.
  for (MbCurve3D* c : back) {
    if (!use || !c) continue;
    MbCartPoint3D p;
    double t = 0.5 * (c->GetTMin() + c->GetTMax());
    c->PointOn(t, p);
    MbCube box;
    c->AddYourGabaritTo(box);
  }
  ReleaseAll(back);
  PauseWatch(false);
  return word;
}

// A record in a layout older than the writer's, crafted as a bare body of its version, and the
// curve it stands for.
struct OldLayout {
  const char* what;
  int32_t version; // the last version of that layout
  void (*write)(writer& w);
  MbCurve3D* (*expected)();
};

MbCartPoint3D At(const MbCurve3D& c, double t) {
  MbCartPoint3D p;
  c.PointOn(t, p);
  return p;
}

const MbCartPoint3D kOldA(1, 2, 3), kOldB(-4, 5, 0.5), kOldC(2, -1, 4), kOldD(6, 0, 1);

SArray<MbCartPoint3D> OldPoints() { return Points({kOldA, kOldB, kOldC, kOldD}); }

// A cubic spline whose second derivatives are its own, not what the points would solve for.
MbCubicSpline3D* OwnBendSpline() {
  auto* s = new MbCubicSpline3D(OldPoints(), false);
  for (MbVector3D& v : s->secondDers) v = v * 0.5 + MbVector3D(1, 0, -1);
  return s;
}

const OldLayout kOldLayouts[] = {
    {"point records with three leading bytes", 0x05700000 - 1,
     [](writer& w) {
       w.BeginRecord("MbLineSegment3D");
       for (const MbCartPoint3D& p : {kOldA, kOldB}) w << char(7) << char(8) << char(9) << p.x << p.y << p.z;
       w.EndRecord();
     },
     []() -> MbCurve3D* { return new MbLineSegment3D(kOldA, kOldB); }},
    {"cubic spline of stored second derivatives", 0x0580001C,
     [](writer& w) {
       std::unique_ptr<MbCubicSpline3D> s(OwnBendSpline());
       w.BeginRecord("MbCubicSpline3D");
       MbPolyCurve3D::Write(w, s.get());
       for (const MbVector3D& v : s->secondDers) w << v;
       w << int32_t(s->pointList.Count() - 1);
       w.EndRecord();
     },
     []() -> MbCurve3D* { return OwnBendSpline(); }},
    {"Hermite curve of every second point", 0x05900053,
     [](writer& w) {
       // The old layout held a vector after each point; the reader keeps the points only.
       MbPolyline3D stored(Points({kOldA, MbCartPoint3D(9, 9, 9), kOldB, MbCartPoint3D(9, 9, 9), kOldC,
                                   MbCartPoint3D(9, 9, 9)}),
                           false);
       w.BeginRecord("MbHermit3D");
       MbPolyCurve3D::Write(w, &stored);
       w << int32_t(2);
       w.EndRecord();
     },
     []() -> MbCurve3D* {
       // the old layout's nodes are at 0, 1, 2
       return new MbHermit3D(Points({kOldA, kOldB, kOldC}), Numbers({0, 1, 2}), false, MbVector3D(0, 0, 0),
                             MbVector3D(0, 0, 0));
     }},
};

TEST(CurvePersistence, OlderLayoutsReadFromCraftedBytes) {
  for (const OldLayout& row : kOldLayouts) {
    SCOPED_TRACE(row.what);
    writer w(row.version);
    row.write(w);
    const std::vector<uint8_t> body(w.Bytes().begin() + tapeHeaderSize, w.Bytes().end());
    std::unique_ptr<MbCurve3D> expected(row.expected());
    for (int32_t version : {row.version, row.version + 1}) {
      reader r(body.data(), body.size(), version);
      std::unique_ptr<TapeBase> got(r.readObjectPointer());
      auto* c = dynamic_cast<MbCurve3D*>(got.get());
      ASSERT_NE(c, nullptr);
      bool same = (r.ErrorWord() & ~tapeNoFailureMask) == 0 && c->IsSame(*expected);
      for (double s : {0.0, 0.3, 0.5, 0.8, 1.0}) {
        double t = expected->GetTMin() + s * (expected->GetTMax() - expected->GetTMin());
        same = same && At(*c, t).DistanceToPoint(At(*expected, t)) <= Math3D::metricEpsilon;
      }
      // Its own version reads the curve it stood for; one version on, the newer layout does not.
      EXPECT_EQ(same, version == row.version) << std::hex << version << " " << r.ErrorWord();
    }
  }
}

// A crafted record, with the stream's own primitives.
struct Hostile {
  const char* what;
  void (*write)(writer& w);
};

void SelfReference(writer& w) { w << static_cast<uint8_t>(1) << static_cast<uint32_t>(0); }
void Stray(writer& w) {
  stream3d_test::StrayObject stray;
  w.writeObjectPointer(&stray);
}
void Segment(writer& w) {
  MbLineSegment3D seg(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  w.writeObjectPointer(&seg);
}

const Hostile kHostile[] = {
    {"contour of a negative count",
     [](writer& w) {
       w.BeginRecord("MbContour3D");
       w << static_cast<int32_t>(-5) << 1.0 << false;
       w.EndRecord();
     }},
    {"contour of a huge count",
     [](writer& w) {
       w.BeginRecord("MbContour3D");
       w << static_cast<int32_t>(0x7FFFFFFF);
       Segment(w);
       w << 1.0 << false;
       w.EndRecord();
     }},
    {"contour holding itself",
     [](writer& w) {
       w.BeginRecord("MbContour3D");
       w << static_cast<int32_t>(2);
       Segment(w);
       SelfReference(w);
       w << 1.0 << false;
       w.EndRecord();
     }},
    {"contour holding what is no curve",
     [](writer& w) {
       w.BeginRecord("MbContour3D");
       w << static_cast<int32_t>(1);
       Stray(w);
       w << 1.0 << false;
       w.EndRecord();
     }},
    {"trimmed curve over itself",
     [](writer& w) {
       w.BeginRecord("MbTrimmedCurve3D");
       SelfReference(w);
       w << 0.0 << 1.0 << static_cast<int32_t>(1);
       w.EndRecord();
     }},
    {"trimmed curve over what is no curve",
     [](writer& w) {
       w.BeginRecord("MbTrimmedCurve3D");
       Stray(w);
       w << 0.0 << 1.0 << static_cast<int32_t>(1);
       w.EndRecord();
     }},
    {"reparametrised curve over itself",
     [](writer& w) {
       w.BeginRecord("MbReparamCurve3D");
       SelfReference(w);
       w << 0.0 << 1.0;
       w.EndRecord();
     }},
    {"plane curve holding a 3D curve for its 2D curve",
     [](writer& w) {
       w.BeginRecord("MbPlaneCurve");
       w << MbPlacement3D();
       Segment(w);
       w.EndRecord();
     }},
    {"trimmed curve of non-finite ends",
     [](writer& w) {
       w.BeginRecord("MbTrimmedCurve3D");
       Segment(w);
       w << std::nan("") << HUGE_VAL << static_cast<int32_t>(1);
       w.EndRecord();
     }},
};

// Found by the fuzz target: a line whose stored direction is finite but so long that its length
// overflows was kept, and then was not the same curve as its own copy.
TEST(CurvePersistenceDamaged, LineOfAnOverflowingDirectionIsRefused) {
  writer w;
  w.BeginRecord("MbLine3D");
  w << 0.0 << 1.0 << 2.0 << 1.35e155 << 1.35e155 << -5e-152;
  w.EndRecord();
  std::vector<uint8_t> bytes = w.Bytes();
  uint32_t error = 0;
  std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(bytes, error));
  EXPECT_TRUE(error & tapeBadObject);
  auto* line = dynamic_cast<MbLine3D*>(got.get());
  ASSERT_NE(line, nullptr);
  std::unique_ptr<GeometricItem> copy(line->Duplicate());
  EXPECT_TRUE(copy->IsSame(*line));
}

// A point-defined record whose points, derivatives, weights, knots or parameters lie beyond the
// stored magnitude (where a product of three is no number) is damage: the reader sets
// tapeBadObject and hands out the class's empty curve. One at the bound reads back clean.
TEST(CurvePersistence, PointCurveRecordsBeyondTheStoredMagnitudeAreRefused) {
  const double m = ::detail::kMaxStoredMagnitude, beyond = std::nextafter(m, 2 * m);
  const SArray<MbCartPoint3D> pts =
      Points({MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 2, 0), MbCartPoint3D(3, 2, 1), MbCartPoint3D(4, 0, 2),
              MbCartPoint3D(6, 1, 2)});
  enum Kind { bezier, polyline, hermit, nurbs, spline, spline4d };
  enum What { pointX, pointZ, tangent, weight, scaledKnots, scaledParams };
  struct Row {
    Kind kind;
    What what;
    double value;
    bool refused;
  } rows[] = {
      {bezier, pointX, m, false},          {bezier, pointX, beyond, true},
      {bezier, pointZ, -1e200, true},      {polyline, pointX, -m, false},
      {polyline, pointZ, 1e101, true},     {hermit, pointX, m, false},
      {hermit, pointZ, -beyond, true},     {hermit, tangent, 1e101, true},
      {hermit, scaledParams, 1e99, false}, {hermit, scaledParams, 1e101, true},
      {nurbs, pointX, m, false},           {nurbs, pointZ, beyond, true},
      {nurbs, weight, 1e101, true},        {nurbs, scaledKnots, 1e99, false},
      {nurbs, scaledKnots, 1e101, true},   {spline, pointX, 1e101, true},
      {spline, scaledParams, 1e101, true}, {spline4d, weight, 1e101, true},
      {spline4d, pointZ, -1e101, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.kind << " " << row.what << " " << row.value);
    std::unique_ptr<MbPolyCurve3D> c;
    switch (row.kind) {
    case bezier:
      c.reset(new MbBezier3D(pts, false, 0));
      break;
    case polyline:
      c.reset(new MbPolyline3D(pts, false));
      break;
    case hermit:
      c.reset(new MbHermit3D(pts, false, MbVector3D(1, 0, 0), MbVector3D(0, 1, 1)));
      break;
    case nurbs:
      c.reset(new MbNurbs3D(3, pts, false));
      break;
    case spline:
      c.reset(new MbCubicSpline3D(pts, false));
      break;
    case spline4d:
      c.reset(new MbCubicSpline4D(pts, Numbers({0, 1, 2.5, 3, 4.5}), Numbers({1, 2, 0.5, 1, 1.5}), false));
      break;
    }
    const unsigned count = c->pointList.Count();
    if (row.what == pointX) c->pointList[1].x = row.value;
    if (row.what == pointZ) c->pointList[1].z = row.value;
    if (auto* h = dynamic_cast<MbHermit3D*>(c.get())) {
      if (row.what == tangent) h->startTangent.y = row.value;
      if (row.what == scaledParams)
        for (double& t : h->paramList) t *= row.value;
    }
    if (auto* n = dynamic_cast<MbNurbs3D*>(c.get())) {
      if (row.what == weight) n->weights[2] = row.value;
      if (row.what == scaledKnots) {
        for (double& k : n->knots) k *= row.value;
        n->tMin *= row.value;
        n->tMax *= row.value;
      }
    }
    if (auto* s4 = dynamic_cast<MbCubicSpline4D*>(c.get())) {
      if (row.what == weight) s4->weights[2] = row.value;
    } else if (auto* s = dynamic_cast<MbCubicSpline3D*>(c.get())) {
      if (row.what == scaledParams)
        for (double& t : s->paramList) t *= row.value;
    }
    writer w;
    w.writeObjectPointer(c.get());
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    auto* back = dynamic_cast<MbPolyCurve3D*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((error & tapeBadObject) != 0, row.refused);
    EXPECT_EQ(back->pointList.Count(), row.refused ? 0u : count);
    if (row.refused) {
      // The empty curve that a damaged read hands out writes a record its reader takes.
      writer again;
      again.writeObjectPointer(back);
      uint32_t second = 0;
      std::unique_ptr<TapeBase> twice(stream3d_test::ReadFirst(again.Bytes(), second));
      EXPECT_EQ(second & ~tapeNoFailureMask, 0u);
    }
  }
}

// Found by the fuzz target: a point-defined curve whose poles are far enough out has an infinite
// length once it is measured; that cache was written as it stood, and the reader, which
// refuses values that are not numbers, read back an empty curve. The writer still stores no
// value that is not a number; such poles lie beyond the stored magnitude, so that the reader now
// refuses the record for them (tapeBadObject, the empty curve).
TEST(CurvePersistence, CurveWhoseLengthOverflowsWritesWhatReadsBack) {
  SArray<MbCartPoint3D> nodes;
  nodes.Add(MbCartPoint3D(-1e200, 0.0, 0.0));
  nodes.Add(MbCartPoint3D(1e200, 1e200, 0.0));
  nodes.Add(MbCartPoint3D(-1e200, 1e200, 1e200));
  // The Bezier curve by its control polygon, as a reader takes its poles.
  auto* fromPoles = new MbBezier3D();
  fromPoles->InitCtrlPoints(
      Points({MbCartPoint3D(-1e200, 0, 0), MbCartPoint3D(-5e199, 1e200, 0), MbCartPoint3D(5e199, 1e200, 0),
              MbCartPoint3D(1e200, 1e200, 0), MbCartPoint3D(1e200, 0, 1e200), MbCartPoint3D(0, -1e200, 1e200),
              MbCartPoint3D(-1e200, 1e200, 1e200)}));
  std::unique_ptr<MbCurve3D> bezier(fromPoles);
  std::unique_ptr<MbCurve3D> polyline(new MbPolyline3D(nodes, true));
  for (MbCurve3D* curve : {bezier.get(), polyline.get()}) {
    SCOPED_TRACE(typeid(*curve).name());
    ASSERT_FALSE(std::isfinite(curve->GetMetricLength())); // what the writer must not store
    MbCube box;
    curve->AddYourGabaritTo(box);
    writer w;
    w.writeObjectPointer(curve);
    ASSERT_TRUE(w.Good());
    const std::vector<uint8_t>& bytes = w.Bytes();
    for (size_t i = 0; i + sizeof(double) <= bytes.size(); ++i) {
      double v = 0.0;
      std::memcpy(&v, bytes.data() + i, sizeof v);
      EXPECT_FALSE(std::isinf(v)) << i;
    }
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(bytes, error));
    EXPECT_NE(error & tapeBadObject, 0u);
    auto* back = dynamic_cast<MbPolyCurve3D*>(got.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pointList.Count(), 0u);
  }
}

// Found by the fuzz target: a trimmed curve whose ends lie some 1e199 along its closed basis, of
// period 3, and a basis whose last knot and poles are far out. Its length crosses a repetition of
// the basis's knots every unit, about 10^4 smooth stretches, and the basis's steps there are the
// smallest: each stretch walked the whole cap, and the length ran for a quarter of an hour (hours
// under the sanitizers). Such trims name no point of the basis (the doubles there lie 1e184
// apart): the reader refuses them. A host can still build the piece (trims set over a line, then
// the basis replaced): every length of it ends, with no NaN.
TEST(CurvePersistenceDamaged, TrimsFarBeyondWhatTheBasisResolves) {
  // The basis as found: its poles and last knot beyond the stored magnitude are refused by its own
  // reader now; the trims are judged over the same basis with those values brought within it.
  auto farBasis = [](double big1, double big2, double lastKnot) {
    auto* b = new MbNurbs3D(
        4,
        Points({MbCartPoint3D(0, 0, big1),
                MbCartPoint3D(6.4395206109121628e-299, 1.0644564294015547e-46, 1.4199446661477426e-319),
                MbCartPoint3D(1.356751058848421e-312, 1.4917591904384203e-154, big2),
                MbCartPoint3D(1.3559741611240599e-312, 0, 2.4173705217393649e+35),
                MbCartPoint3D(2.4173705217460969e+35, 2.4173705217460969e+35, 2.4173705217460969e+35),
                MbCartPoint3D(2.4173705217460969e+35, 2.4173705217460969e+35, 2.4173705217460969e+35)}),
        false);
    b->knots[9] = lastKnot;
    b->closed = true;
    return b;
  };
  {
    std::unique_ptr<MbNurbs3D> found(
        farBasis(1.8347988927920572e+106, 7.625122711009958e+304, 3.363024173442888e+165));
    writer w;
    w.writeObjectPointer(found.get());
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    EXPECT_NE(error & tapeBadObject, 0u);
  }
  auto* basis = farBasis(1.8347988927920572e+99, 7.625122711009958e+99, 3.363024173442888e+99);
  ASSERT_EQ(basis->knots.Count(), 10u); // 0 0 0 0 1 2 3 3 3 3 over [0, 3], the last one moved
  struct Trims {
    double trim1, trim2;
    bool refused;
  };
  const Trims cases[] = {
      {7.8103542220442596e+199, 41211523508669328.0, true}, // as found
      {1.0, 3.0e16, true},                                  // one end is enough
      {-3.0e16, 1.0, true},
      {1.0, 1.0e15, false}, // the doubles there an eighth apart: kept as stored
      {-1.0, 7.0, false},   // beyond the range by periods
  };
  for (const Trims& k : cases) {
    SCOPED_TRACE(std::to_string(k.trim1) + " " + std::to_string(k.trim2));
    writer w;
    w.BeginRecord("MbTrimmedCurve3D");
    w.writeObjectPointer(basis);
    w << k.trim1 << k.trim2 << static_cast<int32_t>(1);
    w.EndRecord();
    uint32_t error = 0;
    std::unique_ptr<TapeBase> got(stream3d_test::ReadFirst(w.Bytes(), error));
    auto* trimmed = dynamic_cast<MbTrimmedCurve3D*>(got.get());
    ASSERT_NE(trimmed, nullptr);
    ASSERT_TRUE(trimmed->GetBasisCurve().IsClosed());
    EXPECT_EQ((error & tapeBadObject) != 0, k.refused) << std::hex << error;
    EXPECT_EQ(trimmed->GetTrim1(), k.refused ? 0.0 : k.trim1);
    EXPECT_EQ(trimmed->GetTrim2(), k.refused ? 0.0 : k.trim2);
  }

  MbLine3D line(MbCartPoint3D(0, 0, 0), MbCartPoint3D(1, 0, 0));
  MbTrimmedCurve3D host(line, 7.8e199, 7.9e199, 1, false);
  ASSERT_TRUE(host.SetBasisCurve(*basis)); // held by host from here
  EXPECT_GT(host.GetTMax(), 1e197);
  // Every length is a length (the speeds here are enormous: an overflow to infinity is one too).
  EXPECT_GE(host.GetMetricLength(), 0.0);
  EXPECT_GE(host.CalculateLength(0.0, 1e4), 0.0);
  EXPECT_GE(host.CalculateLength(1e4, 0.0), 0.0);
  EXPECT_GE(host.GetLengthEvaluation(), 0.0);
}

TEST(CurvePersistenceDamaged, HostileRecordsSetTheErrorWord) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    writer w;
    w << static_cast<int32_t>(1);
    h.write(w);
    std::vector<uint8_t> bytes = w.Bytes();
    Watch watch;
    std::vector<MbCurve3D*> back;
    uint32_t word = ReadDocument(bytes.data(), bytes.size(), back);
    EXPECT_NE(word & ~static_cast<uint32_t>(tapeNoFailureMask), 0u) << std::hex << word;
    for (MbCurve3D* c : back) {
      if (!c) continue;
      // Whatever was kept is a sound curve.
      MbCartPoint3D p;
      double t = 0.5 * (c->GetTMin() + c->GetTMax());
      c->PointOn(t, p);
      MbCube box;
      c->AddYourGabaritTo(box);
      EXPECT_TRUE(std::isfinite(c->GetTMin()) && std::isfinite(c->GetTMax()));
    }
    ReleaseAll(back);
    EXPECT_LE(watch.Largest(), Allowance(bytes.size()));
  }
  EXPECT_EQ(stream3d_test::StrayObject::live, 0);
}

TEST(CurvePersistenceDamaged, EveryPrefixIsRefused) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  Watch watch;
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + n); // exact size: ASan sees overreads
    uint32_t word = ReadAndFree(prefix, n % 16 == 0);
    EXPECT_NE(word & ~static_cast<uint32_t>(tapeNoFailureMask), 0u) << n;
  }
  EXPECT_LE(watch.Largest(), Allowance(bytes.size()));
}

TEST(CurvePersistenceDamaged, EverySingleByteChange) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  Watch watch;
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t v : {0x00, 0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> m = bytes;
      m[at] = v;
      ReadAndFree(m, (at + v) % 32 == 0);
    }
  }
  EXPECT_LE(watch.Largest(), Allowance(bytes.size()));
}

TEST(CurvePersistenceDamaged, RandomBytesAndSplices) {
  Document doc;
  std::vector<uint8_t> bytes = doc.Write();
  std::mt19937 rng(36);
  Watch watch;
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> m = bytes;
    if (round % 2) {
      // Random bytes after the header and the count.
      for (size_t k = tapeHeaderSize + 4; k < m.size(); ++k)
        if (rng() % 8 == 0) m[k] = static_cast<uint8_t>(rng() % 5 ? rng() % 4 : rng());
    } else {
      // Sound pieces in wrong places.
      size_t from = rng() % m.size(), to = rng() % m.size(), len = 1 + rng() % 24;
      for (size_t k = 0; k < len && from + k < m.size() && to + k < m.size(); ++k)
        m[to + k] = bytes[from + k];
    }
    ReadAndFree(m, round % 4 == 0);
  }
  EXPECT_LE(watch.Largest(), Allowance(bytes.size()));
}

} // namespace
