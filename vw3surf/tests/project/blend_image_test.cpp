// The blend projectors and the curve images of blended edges and blend bounds, over the
// closed-form test solver: contact-side answers, the bound's arc end, the factory's choice and the
// edge's exact switch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vw3curve/base/math3d.h"
#include "vw3curve/curve/arc3d.h"
#include "vw3surf/blend/blend_bound.h"
#include "vw3surf/project/curve_image.h"
#include "vw3surf/project/curve_prj.h"
#include "vw3surf/tests/blend/blend_fixture.h"
#include "vw3surf/tests/project/curve_image_check.h"

namespace {

using blend_test::Held;
using blend_test::kRadius;

TEST(BlendPrj, FirstContactSideGivesVZero) {
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> edge(blend_test::MakeEdge(false));
  AnBlendPrj prj(*edge, false, 0.0);
  EXPECT_NEAR(prj.GetDistance(), kRadius, 1e-15);
  for (double t : {0.3, 1.0, 2.0}) {
    MbVector3D a, b;
    double phi = 0.0;
    edge->GetFun(t, a, b, phi);
    MbCartPoint3D c;
    edge->GetSpine()->_PointOn(t, c);
    MbCartPoint uv(0, 0);
    prj.SetSearchAll(true);
    ASSERT_TRUE(prj.Project(c + a * kRadius, uv)) << t;
    EXPECT_NEAR(uv.x, t, 1e-7);
    EXPECT_NEAR(uv.y, 0.0, 1e-7);
  }
}

TEST(BlendPrj, FactoryAnswersBlendProjectorForEdges) {
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> edge(blend_test::MakeEdge(false));
  std::unique_ptr<AnBasePrj> prj(CreateSurfacePrj(edge.get(), 0.0));
  ASSERT_NE(prj, nullptr);
  EXPECT_NE(dynamic_cast<AnBlendPrj*>(prj.get()), nullptr);
  EXPECT_NEAR(prj->GetDistance(), kRadius, 1e-15);
}

TEST(BlendPrj, BoundAnswersItsArcEnd) {
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> edge(blend_test::MakeEdge(false));
  for (int side : {0, 1}) {
    Held<MbBlendBound> bound(new MbBlendBound(*edge, side));
    std::unique_ptr<AnBasePrj> prj(CreateBoundPrj(*bound, false, 0.0));
    ASSERT_NE(prj, nullptr);
    MbCartPoint3D c;
    edge->GetSpine()->_PointOn(1.0, c);
    MbCartPoint uv(0, 0);
    ASSERT_TRUE(prj->Project(c + MbVector3D(0, 0, 0.2), uv));
    EXPECT_NEAR(uv.x, 1.0, 1e-7);
    EXPECT_EQ(uv.y, bound->GetSide() == 0 ? 1.0 : 0.0);
    // A point that is not finite answers false and leaves uv as it was.
    MbCartPoint kept(0.25, 0.5);
    EXPECT_FALSE(prj->Project(MbCartPoint3D(std::nan(""), 0, 0), kept));
    EXPECT_EQ(kept.x, 0.25);
    EXPECT_EQ(kept.y, 0.5);
  }
}

TEST(BlendImage, ExactSwitchRestoredAndContactLineImaged) {
  testkit::TestBlendFunScope scope;
  Held<MbBlendedEdge> edge(blend_test::MakeEdge(false));
  for (bool before : {false, true}) {
    edge->SetExact(before);
    // The first contact line, v = 0: the spine's arc at the radius grown by |r1| along a.
    MbVector3D a, b;
    double phi = 0.0;
    edge->GetFun(0.0, a, b, phi);
    Held<MbCurve3D> contact(new MbArc3D(MbCartPoint3D(0, 0, 1), MbVector3D(0, 0, 1), MbVector3D(1, 0, 0),
                                        blend_test::kSpineRadius + kRadius, 2.0));
    MbProjCrv record(contact.get(), false);
    ASSERT_TRUE(edge->GetPrj(record));
    testimage::Image image(record.result);
    EXPECT_EQ(edge->IsExact(), before);
    EXPECT_EQ(record.curve, contact.get());
    EXPECT_TRUE(testimage::RunsTheCurvesWay(*edge, *contact, *image, 1e-6));
  }
}

} // namespace
