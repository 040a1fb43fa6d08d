// The one-call evaluation of point and derivatives agrees with the separate extending forms.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/vw2math/analytic/ellipse.h"
#include "platform/vw2math/pointdef/nurbs.h"
#include "testkit/sampling.h"

// Evaluates two spline curves and one ellipse at six parameters each and checks that point, first
// and second derivative from the combined call match the three single calls. Two of the parameters
// lie outside the range, 0.3 of its width before the start and 0.2 past the end, so extension is
// compared too. The derivative tolerance grows with length: a derivative of length 9 may differ by
// 10 LengthEps.
TEST(PointAndDerivatives, AgreesWithTheSeparateForms) {
  SArray<MbCartPoint> pts = testkit::Points({{0, 0}, {1, 2}, {3, -1}, {4, 1}, {5, 0}, {2, -2}});
  std::vector<std::unique_ptr<MbCurve2D>> curves;
  curves.emplace_back(new MbNurbs(4, pts, false));
  curves.emplace_back(new MbNurbs(3, pts, true));
  curves.emplace_back(new MbEllipse(3.0, 1.0, MbCartPoint(1, 1), 0.4));
  for (const auto& c : curves) {
    const double a = c->GetTMin(), b = c->GetTMax(), w = b - a;
    for (double t : {a - 0.3 * w, a, a + 0.37 * w, a + 0.5 * w, b, b + 0.2 * w}) {
      SCOPED_TRACE(t);
      MbCartPoint p, q;
      MbVector d1, d2, e1, e2;
      c->_PointAndDerivatives(t, p, d1, d2);
      c->_PointOn(t, q);
      c->_FirstDer(t, e1);
      c->_SecondDer(t, e2);
      EXPECT_LE(p.DistanceToPoint(q), Math::LengthEps);
      EXPECT_LE((d1 - e1).Length(), Math::LengthEps * (1.0 + e1.Length()));
      EXPECT_LE((d2 - e2).Length(), Math::LengthEps * (1.0 + e2.Length()));
    }
  }
}
