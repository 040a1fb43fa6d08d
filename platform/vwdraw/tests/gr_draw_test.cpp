// The drawing tool: its device wrapper, plane matrices, scales and the current tool.
#include "platform/vwdraw/gr_draw.h"

#include <gtest/gtest.h>

#include "platform/vw3doc/draw/gdc.h"

namespace {

TEST(GrDraw, PlaneMatricesAreALastInFirstOutList) {
  GrDraw tool;
  EXPECT_EQ(tool.AnnMatrixCount(), 0u);
  EXPECT_EQ(tool.GetGeoMatrix().El(2, 0), 0.0);
  MbMatrix a, b;
  a.El(2, 0) = 3.0;
  b.El(2, 0) = 5.0;
  tool.PushGeoMatrix(a);
  tool.PushGeoMatrix(b);
  EXPECT_EQ(tool.GeoMatrixCount(), 2u);
  EXPECT_EQ(tool.GetGeoMatrix().El(2, 0), 5.0);
  tool.PopGeoMatrix();
  EXPECT_EQ(tool.GetGeoMatrix().El(2, 0), 3.0);
  tool.PopGeoMatrix();
  tool.PopGeoMatrix(); // nothing left: nothing done
  EXPECT_EQ(tool.GeoMatrixCount(), 0u);
  EXPECT_EQ(tool.annScale * tool.geoScale * tool.commonScale, 1.0);
}

TEST(GrDraw, OwnedDeviceGoesWithTheToolAndTheCurrentToolIsCleared) {
  HDC dc = CreateMetafileDC();
  {
    GrDraw tool;
    GrDraw::Tool = &tool;
    EXPECT_FALSE(tool.DeviceTextOut(0, 0, "x", -1));
    tool.SetDrawDC(new GDC(dc), true);
    tool.SetDeviceColor(0x00ABCDEFu);
    EXPECT_EQ(GetTextColor(dc), 0x00ABCDEFu);
  }
  EXPECT_EQ(GrDraw::Tool, nullptr);
  EXPECT_EQ(GetTextColor(dc), 0u); // the wrapper was deleted and gave the state back
  DeleteDC(dc);
}

} // namespace
