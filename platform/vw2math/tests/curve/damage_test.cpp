// Damage, for every curve kind: a stream record whose values are not numbers, or whose knots are
// out of order, is refused (tapeBadObject, the object left in a state that evaluates), a clean read
// never gives points that are not numbers, and no evaluator takes a parameter that is not finite
// for anything but the start of the range.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw2math/analytic/arc.h"
#include "platform/vw2math/analytic/circle.h"
#include "platform/vw2math/analytic/cosinusoid.h"
#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/analytic/ellipse_arc.h"
#include "platform/vw2math/analytic/line.h"
#include "platform/vw2math/analytic/line_seg.h"
#include "platform/vw2math/analytic/line_segment.h"
#include "platform/vw2math/analytic/point_curve.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/composite/offset_curve.h"
#include "platform/vw2math/composite/reparam_curve.h"
#include "platform/vw2math/composite/trimmed_curve.h"
#include "platform/vw2math/pointdef/bezier.h"
#include "platform/vw2math/pointdef/cubic_spline.h"
#include "platform/vw2math/pointdef/hermit.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "platform/vw2math/pointdef/polyline.h"
#include "platform/vw3doc/tape.h"
#include "testkit/expect.h"
#include "testkit/sampling.h"

using namespace testkit;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const MbPlacement kTurned(MbCartPoint(1, 2), MbVector(0.6, 0.8), MbVector(-0.8, 0.6));

SArray<MbCartPoint> Zigzag() { return Points({{0, 0}, {1, 2}, {3, 3}, {4, 1}, {6, 0}}); }

MbCurve2D* Spline(const SArray<double>& params) {
  MbCubicSpline* s = new MbCubicSpline();
  s->Init(Zigzag(), params, false);
  return s;
}

MbCurve2D* Nurbs(const SArray<double>& weights, const SArray<double>& knots) {
  MbNurbs* n = new MbNurbs();
  n->Init(4, false, Zigzag(), weights, knots, 0);
  return n;
}

// One curve of every kind.
std::vector<std::unique_ptr<MbCurve2D>> EveryKind() {
  std::vector<std::unique_ptr<MbCurve2D>> v;
  v.emplace_back(new MbLine(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  v.emplace_back(new MbLineSegment(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  v.emplace_back(new MbLineSeg(MbCartPoint(1, 2), MbCartPoint(3, -1)));
  v.emplace_back(new MbCircle(kTurned, 2.5));
  v.emplace_back(new MbArc(MbCartPoint(0, 0), 2.0, 5.5, 0.5, 1));
  v.emplace_back(new MbEllipse(3, 1, kTurned));
  v.emplace_back(new MbEllipseArc(MbEllipse(3, 1, kTurned), 2.0, 1.0, -1));
  v.emplace_back(new MbCosinusoid(kTurned, 1.5, 0.3, 2.0, -1.0, 4.0));
  v.emplace_back(new MbPointCurve(MbCartPoint(4, 5), 1.0, 3.0, false));
  v.emplace_back(new MbPolyline(Zigzag(), false));
  v.emplace_back(new MbPolyline(Zigzag(), true));
  v.emplace_back(new MbBezier(Zigzag(), false));
  v.emplace_back(new MbBezier(Zigzag(), true));
  v.emplace_back(new MbHermit(Zigzag(), false, MbVector(1, 0), MbVector(0, 1)));
  v.emplace_back(Spline(Values({0, 1, 2.5, 3, 4})));
  v.emplace_back(new MbNurbs(4, Zigzag(), false));
  v.emplace_back(new MbNurbs(3, Zigzag(), true));
  v.emplace_back(new MbTrimmedCurve(*new MbEllipse(2, 1, kTurned), 0.5, 2.0, -1));
  v.emplace_back(new MbLenTrimmedCurve(*new MbNurbs(4, Zigzag(), false), 0.5, 1.5, 1));
  v.emplace_back(new MbReparamCurve(*new MbCircle(kTurned, 1), 3.0, 5.0));
  v.emplace_back(new MbOffsetCurve(*new MbBezier(Zigzag(), false), 0.5, true));
  v.emplace_back(
      new MbOffsetExtendedCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(2, 1)), 0.5, -1, 2, true));
  MbContour* contour = new MbContour();
  contour->AddSegment(new MbLineSegment(MbCartPoint(5, 5), MbCartPoint(2, 0)));
  contour->AddSegment(new MbArc(MbCartPoint(2, 1), 1.0, -Math::PI_2, 0.0, 1));
  contour->Calculate();
  v.emplace_back(contour);
  return v;
}

std::vector<uint8_t> Stream(const MbCurve2D& c) {
  writer w;
  w.writeObjectPointer(&c);
  EXPECT_TRUE(w.Good());
  return w.Bytes();
}

// The curve read from a stream (null when it holds none), and the reader's error word.
std::unique_ptr<MbCurve2D> Read(const std::vector<uint8_t>& bytes, uint32_t& error) {
  reader r(bytes.data(), bytes.size());
  TapeBase* got = r.readObjectPointer();
  MbCurve2D* c = dynamic_cast<MbCurve2D*>(got);
  if (c == nullptr) r.Discard(got);
  error = r.ErrorWord();
  return std::unique_ptr<MbCurve2D>(c);
}

// The points of the extending form at the ends and inside are numbers.
bool FinitePoints(const MbCurve2D& c) {
  double a = c.GetTMin(), b = c.GetTMax();
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  for (double t : {a, b, 0.5 * (a + b), a + 0.3 * (b - a)}) {
    MbCartPoint p;
    c._PointOn(t, p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

// Replaces the first stored copy of the double `was` by `now`; false when there is none.
bool Patch(std::vector<uint8_t>& bytes, double was, double now) {
  for (size_t i = tapeHeaderSize; i + sizeof(double) <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], &was, sizeof was) != 0) continue;
    std::memcpy(&bytes[i], &now, sizeof now);
    return true;
  }
  return false;
}

// A hostile record: the curve made, the stored value replaced.
struct Hostile {
  const char* what;
  std::function<MbCurve2D*()> make;
  double was;
  double now;
};

const Hostile kHostile[] = {
    {"line direction NaN", [] { return new MbLine(MbCartPoint(1.25, 2), MbDirection(0.6, 0.8)); }, 0.6, kNaN},
    {"line direction inf", [] { return new MbLine(MbCartPoint(1.25, 2), MbDirection(0.6, 0.8)); }, 0.6, kInf},
    {"line origin NaN", [] { return new MbLine(MbCartPoint(1.25, 2), MbDirection(0.6, 0.8)); }, 1.25, kNaN},
    {"segment point inf", [] { return new MbLineSegment(MbCartPoint(1.25, 2), MbCartPoint(3, 1)); }, 1.25,
     kInf},
    {"circle radius inf", [] { return new MbCircle(kTurned, 2.5); }, 2.5, kInf},
    {"circle radius NaN", [] { return new MbCircle(kTurned, 2.5); }, 2.5, kNaN},
    {"circle radius negative", [] { return new MbCircle(kTurned, 2.5); }, 2.5, -2.5},
    {"circle axis inf", [] { return new MbCircle(kTurned, 2.5); }, 0.6, kInf},
    {"ellipse axis inf", [] { return new MbEllipse(3.5, 1.5, kTurned); }, 0.6, kInf},
    {"ellipse radius NaN", [] { return new MbEllipse(3.5, 1.5, kTurned); }, 3.5, kNaN},
    {"cosinusoid axis inf", [] { return new MbCosinusoid(kTurned, 1.75, 0.375, 2.5, -1.5, 4.5); }, 0.6, kInf},
    {"cosinusoid amplitude NaN", [] { return new MbCosinusoid(kTurned, 1.75, 0.375, 2.5, -1.5, 4.5); }, 1.75,
     kNaN},
    {"cosinusoid range inf", [] { return new MbCosinusoid(kTurned, 1.75, 0.375, 2.5, -1.5, 4.5); }, 4.5,
     kInf},
    {"arc trim NaN", [] { return new MbArc(MbCartPoint(1, 1), 2.0, 0.625, 2.125, 1); }, 0.625, kNaN},
    {"arc trim inf", [] { return new MbArc(MbCartPoint(1, 1), 2.0, 0.625, 2.125, 1); }, 2.125, kInf},
    {"trimmed curve trim -inf",
     [] { return new MbTrimmedCurve(*new MbEllipse(2, 1, kTurned), 0.625, 2.125, 1); }, 0.625, -kInf},
    {"point curve range inf", [] { return new MbPointCurve(MbCartPoint(4, 5), 1.5, 3.5, false); }, 3.5, kInf},
    {"reparametrised start NaN", [] { return new MbReparamCurve(*new MbCircle(kTurned, 1), 3.25, 5.0); },
     3.25, kNaN},
    {"offset distance NaN", [] { return new MbOffsetCurve(*new MbCircle(kTurned, 3), 0.625, true); }, 0.625,
     kNaN},
    {"offset-extended range inf",
     [] {
       return new MbOffsetExtendedCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(2, 1)), 0.5, -1.5, 2.5,
                                        true);
     },
     2.5, kInf},
    {"offset-extended range NaN",
     [] {
       return new MbOffsetExtendedCurve(*new MbLineSegment(MbCartPoint(), MbCartPoint(2, 1)), 0.5, -1.5, 2.5,
                                        true);
     },
     -1.5, kNaN},
    {"polyline point NaN",
     [] {
       return new MbPolyline(Points({{1.25, 2}, {3, 3}, {4, 1}}), false);
     },
     1.25, kNaN},
    {"hermit parameter -inf",
     [] {
       return new MbHermit(Zigzag(), Values({0.5, 1.5, 2.5, 3.75, 4.5}), false, MbVector(), MbVector());
     },
     0.5, -kInf},
    {"hermit parameter inf",
     [] {
       return new MbHermit(Zigzag(), Values({0.5, 1.5, 2.5, 3.75, 4.5}), false, MbVector(), MbVector());
     },
     4.5, kInf},
    {"spline parameter -inf",
     [] {
       return Spline(Values({0.5, 1.5, 2.5, 3.75, 4.5}));
     },
     0.5, -kInf},
    {"spline parameter inf",
     [] {
       return Spline(Values({0.5, 1.5, 2.5, 3.75, 4.5}));
     },
     4.5, kInf},
    {"nurbs knot NaN",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     1.125, kNaN},
    {"nurbs knot inf",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     1.125, kInf},
    {"nurbs knots decreasing",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     1.125, 3.0},
    // The range is stored before the knots: the first 2.5 is its end, which the knots no longer reach.
    {"nurbs knots short of the range",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     2.5, 7.0},
    {"nurbs weight zero",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     0.875, 0.0},
    {"nurbs weight negative",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     0.875, -0.875},
    {"nurbs weight NaN",
     [] {
       return Nurbs(Values({1, 0.875, 1, 1, 1}), Values({0, 0, 0, 0, 1.125, 2.5, 2.5, 2.5, 2.5}));
     },
     0.875, kNaN},
};

} // namespace

TEST(Damage, HostileRecordsAreRefusedAndLeaveACurveThatEvaluates) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.what);
    std::unique_ptr<MbCurve2D> made(h.make());
    std::vector<uint8_t> bytes = Stream(*made);
    uint32_t error = 0;
    ASSERT_NE(Read(bytes, error), nullptr);
    ASSERT_EQ(error & ~tapeNoFailureMask, 0u); // the record as written is sound
    ASSERT_TRUE(Patch(bytes, h.was, h.now));
    std::unique_ptr<MbCurve2D> back = Read(bytes, error);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->IsA(), made->IsA());
    EXPECT_NE(error & tapeBadObject, 0u);
    EXPECT_TRUE(FinitePoints(*back));
  }
}

TEST(Damage, ACleanReadNeverGivesPointsThatAreNotNumbers) {
  // Every stored double of every record replaced by NaN, +inf and −inf in turn. The stored doubles
  // are found as the eight bytes, at any offset, that read as a plain value of the fixtures (between
  // 1e-3 and 1e3 in size; zeros are left out, as eight zero bytes also straddle two zero values):
  // other offsets would give finite values of any size, for which points that are not numbers may
  // be the right answer.
  unsigned refused = 0, tried = 0;
  for (const auto& c : EveryKind()) {
    SCOPED_TRACE(c->IsA());
    const std::vector<uint8_t> bytes = Stream(*c);
    for (size_t i = tapeHeaderSize; i + sizeof(double) <= bytes.size(); ++i) {
      double stored = 0.0;
      std::memcpy(&stored, &bytes[i], sizeof stored);
      if (!(std::fabs(stored) >= 1e-3 && std::fabs(stored) <= 1e3)) continue;
      for (double v : {kNaN, kInf, -kInf}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[i], &v, sizeof v);
        ++tried;
        uint32_t error = 0;
        std::unique_ptr<MbCurve2D> back = Read(damaged, error);
        if (error & tapeBadObject) ++refused;
        if (back == nullptr || (error & ~tapeNoFailureMask) != 0) continue;
        EXPECT_TRUE(FinitePoints(*back)) << "offset " << i << " value " << v;
      }
    }
  }
  // Most stored values feed the geometry, and each of those is refused.
  EXPECT_GT(refused, tried / 2) << tried;
}

TEST(Damage, AParameterThatIsNotFiniteIsTheStart) {
  for (const auto& c : EveryKind()) {
    SCOPED_TRACE(c->IsA());
    // The line takes any parameter as it is (its correcting forms correct nothing).
    if (c->IsA() == mt_Line) continue;
    double tmin = c->GetTMin();
    MbCartPoint start;
    MbVector startDer;
    double s = tmin;
    c->PointOn(s, start);
    s = tmin;
    c->FirstDer(s, startDer);
    for (double bad : {kNaN, kInf, -kInf}) {
      double t = bad;
      MbCartPoint p;
      c->PointOn(t, p);
      EXPECT_EQ(t, tmin);
      ExpectPoint(p, start, 0.0);
      t = bad;
      MbVector d;
      c->FirstDer(t, d);
      EXPECT_EQ(t, tmin);
      ExpectVector(d, startDer.x, startDer.y, 0.0);
      t = bad;
      c->SecondDer(t, d);
      t = bad;
      c->ThirdDer(t, d);
      // The extending forms make no index of it either (they may give anything).
      c->_PointOn(bad, p);
      c->_FirstDer(bad, d);
      c->_SecondDer(bad, d);
      c->_ThirdDer(bad, d);
      c->Step(bad, 0.1);
      c->DeviationStep(bad, 0.1);
    }
  }
}
