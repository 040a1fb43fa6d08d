// The 3D drawing tools: the device mapping, the matrices against hand-composed products, the plane
// and axis tests, directions, text, the current tool, and the OpenGL tool's reads.
#include "vw3scene/view/d3draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/vw2math/base/mb_math.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vwprint/pr_child_client.h"
#include "vw3scene/tests/view/target.h"
#include "vw3scene/view/detail/gl_calls.h"

namespace {

// The engine comes in by reference, so successive calls carry its state on and give different
// matrices from one fixed seed. All sixteen entries are filled, so the result is a general matrix
// with no zero or unit last column to hide a mistake.
MbMatrix3D Random(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  MbMatrix3D m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.SetEl(i, j, u(rng));
  return m;
}

// The product written out, independent of the matrix class's own.
MbMatrix3D Product(const MbMatrix3D& a, const MbMatrix3D& b) {
  // Row i of a meets column j of b. Points are row vectors here, so a is the transformation
  // applied first.
  MbMatrix3D m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += a.El(i, k) * b.El(k, j);
      m.SetEl(i, j, s);
    }
  return m;
}

struct Recording {
  HDC dc = CreateMetafileDC();
  ~Recording() { DeleteDC(dc); }
};

// A GDI tool on a recording device; it is the current tool while it lives.
struct Tool : Recording {
  // The base opens dc before gdc wraps it, and gdc exists before draw receives its address.
  // Destruction runs the other way, so the device outlives both.
  GDC gdc{dc};
  D3DrawGDI draw;
  Tool(const TRect& rect, const MbMatrix3D& model, const MbMatrix3D& projection)
      : draw(&gdc, rect, model, projection) {}
  // This body runs before the members go, so drawing is switched away from dc while it is still
  // open.
  ~Tool() { SwitchDrawTo(nullptr); }
};

// The caller owns the result. With the default identity matrices, x and y from -1 to 1 span the
// whole rectangle.
Tool* MakeTool(const TRect& rect = TRect(0, 0, 200, 100), const MbMatrix3D& model = MbMatrix3D(),
               const MbMatrix3D& projection = MbMatrix3D()) {
  return new Tool(rect, model, projection);
}

TEST(D3Draw, MapsIntoTheViewport) {
  struct Case {
    TRect rect;
    double w; // the matrix's w row entry (3, 3); the others of column 3 are 0
    double x, y, z;
    double X, Y;
  } cases[] = {
      {TRect(0, 0, 200, 100), 1.0, 0.0, 0.0, 0.0, 100.0, 50.0},
      {TRect(0, 0, 200, 100), 1.0, 1.0, 1.0, 0.0, 200.0, 0.0},
      {TRect(0, 0, 200, 100), 1.0, -1.0, -1.0, 5.0, 0.0, 100.0},
      {TRect(10, 20, 210, 120), 1.0, 0.0, 0.0, 0.0, 110.0, 70.0}, // the top is added
      {TRect(0, 0, 200, 100), 2.0, 1.0, 1.0, 0.0, 150.0, 25.0},   // divided by w
      {TRect(0, 0, 200, 100), 0.0, 0.5, 0.5, 0.0, 150.0, 25.0},   // w 0: not divided
  };
  for (const Case& c : cases) {
    std::unique_ptr<Tool> t(MakeTool(c.rect));
    MbMatrix3D m;
    // Only the divisor differs from identity. With w = 2 the point (1, 1) becomes (0.5, 0.5), so x
    // = 100 + 0.5 * 100 = 150 and y = 50 - 0.5 * 50 = 25.
    m.SetEl(3, 3, c.w);
    // TransformCoords writes its result back into its arguments, so the constant case is copied
    // first.
    double x = c.x, y = c.y, z = c.z;
    t->draw.TransformCoords(x, y, z, m);
    EXPECT_DOUBLE_EQ(x, c.X);
    EXPECT_DOUBLE_EQ(y, c.Y);
    EXPECT_EQ(z, c.z); // left as it was
  }
}

TEST(D3Draw, CurrentMatricesAreTheHandComposedProducts) {
  std::mt19937 rng(20261227);
  const MbMatrix3D top = Random(rng), model = Random(rng), projection = Random(rng);
  MbMatrix geo;
  geo.Set(MbCartPoint(3.0, -1.0), MbDirection(0.6, 0.8), MbDirection(-0.8, 0.6));
  std::unique_ptr<Tool> t(MakeTool(TRect(0, 0, 200, 100), model, projection));
  // Both the stack entry and the geometry matrix go in before CalcCurrentMatrix, which composes
  // stack, model and projection in that order.
  t->draw.MatrixStack().Add(top);
  t->draw.PushGeoMatrix(geo);
  t->draw.CalcCurrentMatrix();
  const MbMatrix3D current = Product(Product(top, model), projection);
  MbMatrix3D geo3;
  // The same placement by hand: the plane's axes fill rows 0 and 1 and its origin fills row 3, as
  // row vectors need.
  geo3.SetEl(0, 0, 0.6), geo3.SetEl(0, 1, 0.8), geo3.SetEl(1, 0, -0.8), geo3.SetEl(1, 1, 0.6);
  geo3.SetEl(3, 0, 3.0), geo3.SetEl(3, 1, -1.0);
  const MbMatrix3D geometry = Product(geo3, current);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const double scale = 1.0 + std::fabs(current.El(i, j));
      EXPECT_NEAR(t->draw.GetCurrentMatrix().El(i, j), current.El(i, j), 1e-12 * scale) << i << j;
      // The tolerance is ten times wider than for the current matrix, because one more
      // multiplication adds rounding error.
      EXPECT_NEAR(t->draw.GetGeoMatrix3D().El(i, j), geometry.El(i, j),
                  1e-11 * (1.0 + std::fabs(geometry.El(i, j))));
      // No annotation matrix: the current one.
      EXPECT_EQ(t->draw.GetAnnMatrix3D().El(i, j), t->draw.GetCurrentMatrix().El(i, j));
    }
  // A geometry point maps as its plane image maps through the current matrix.
  double gx = 0, gy = 0, px = 0, py = 0;
  t->draw.GPtoLP(2.0, 5.0, gx, gy);
  // The plane image worked out by hand: x = 3 + 1.2 - 4 = 0.2 and y = -1 + 1.6 + 3 = 3.6.
  t->draw.PPtoLP(3.0 + 2.0 * 0.6 - 5.0 * 0.8, -1.0 + 2.0 * 0.8 + 5.0 * 0.6, px, py);
  EXPECT_NEAR(gx, px, 1e-9 * (1.0 + std::fabs(px)));
  EXPECT_NEAR(gy, py, 1e-9 * (1.0 + std::fabs(py)));
}

TEST(D3Draw, PlaneSeenEdgeOnIsDegenerate) {
  // The drawing plane's normal turned onto x: seen edge-on.
  MbMatrix3D edgeOn;
  edgeOn.SetEl(0, 0, 0.0), edgeOn.SetEl(0, 2, -1.0), edgeOn.SetEl(2, 0, 1.0), edgeOn.SetEl(2, 2, 0.0);
  MbMatrix3D tilted;
  // A turn of 60 degrees about x leaves the plane's normal a depth part of 0.5. The tolerances 0.6
  // and 0.4 lie on either side of it.
  tilted.SetEl(1, 1, 0.5), tilted.SetEl(1, 2, -std::sqrt(0.75));
  tilted.SetEl(2, 1, std::sqrt(0.75)), tilted.SetEl(2, 2, 0.5);
  struct Case {
    const MbMatrix3D* model;
    double tolerance;
    bool degenerate;
  } cases[] = {
      {&edgeOn, 1e-300, true}, {&edgeOn, Math::LengthEps, true}, {&edgeOn, 1.0, true}, {&tilted, 0.6, true},
      {&tilted, 0.4, false},   {&tilted, 1e-300, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Tool> t(MakeTool(TRect(0, 0, 10, 10), *c.model));
    EXPECT_EQ(t->draw.IsDrawPlaneDegenerate(c.tolerance), c.degenerate) << c.tolerance;
  }
  std::unique_ptr<Tool> t(MakeTool(TRect(0, 0, 10, 10), edgeOn));
  // Row 0 of edgeOn sends x to -z, so (-3, 0, 0) becomes (0, 0, 3), straight along the view.
  // Neither the length nor the sign of the axis matters.
  EXPECT_TRUE(t->draw.IsDrawAxisColinear(MbAxis3D(MbCartPoint3D(), MbVector3D(-3, 0, 0))));
  EXPECT_FALSE(t->draw.IsDrawAxisOrtogonal(MbAxis3D(MbCartPoint3D(), MbVector3D(-3, 0, 0))));
  // (0, 1, 1) turns into (1, 1, 0), which has no depth part. The axis origin (5, 5, 5) plays no
  // role.
  EXPECT_TRUE(t->draw.IsDrawAxisOrtogonal(MbAxis3D(MbCartPoint3D(5, 5, 5), MbVector3D(0, 1, 1))));
  EXPECT_FALSE(t->draw.IsDrawAxisColinear(MbAxis3D(MbCartPoint3D(), MbVector3D(0, 1, 1))));
}

TEST(D3Draw, DirectionsMapToTheDeviceOrCollapse) {
  MbMatrix3D flat; // every point onto the origin's line x = 0, y = 0
  flat.SetEl(0, 0, 0.0), flat.SetEl(1, 1, 0.0);
  struct Case {
    const MbMatrix3D* model;
    double dx, dy;
    double ex, ey;
  } cases[] = {
      {nullptr, 1.0, 0.0, 1.0, 0.0},
      {nullptr, 0.0, 1.0, 0.0, -1.0}, // device y grows downwards
      {nullptr, std::sqrt(0.5), std::sqrt(0.5), 2.0 / std::sqrt(5.0), -1.0 / std::sqrt(5.0)},
      {&flat, 0.6, 0.8, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Tool> t(MakeTool(TRect(0, 0, 200, 100), c.model ? *c.model : MbMatrix3D()));
    MbDirection d(c.dx, c.dy);
    // The direction is replaced in place by a unit device direction. The diagonal is stretched by
    // the half sizes 100 and 50 to the ratio 2 : -1, hence 2/√5 and -1/√5. A direction that
    // collapses to zero length comes back as (0, 0) instead of being divided by its length.
    t->draw.GDirtoLDir(d);
    EXPECT_NEAR(d.ax, c.ex, 1e-12);
    EXPECT_NEAR(d.ay, c.ey, 1e-12);
  }
}

TEST(D3Draw, PointFormsScalesAndCopies) {
  std::unique_ptr<Tool> t(MakeTool());
  // x = 100 + 99.9 = 199.9 and y = 50 + 49.95 = 99.95. Rounding would give 200 and 100, one past
  // the last pixel of the viewport.
  const Point_<int32_t> p = t->draw.PPtoLP(MbCartPoint(0.999, -0.999));
  EXPECT_EQ(p.x, 199); // 199.9 truncated
  EXPECT_EQ(p.y, 99);
  MbCartPoint q(1.5, 2.5);
  // The GDI tool leaves the coordinates as they are, fractions included; the OpenGL tool with a
  // client converts them.
  t->draw.LPtoPP(q);
  EXPECT_EQ(q.x, 1.5);
  double x = 0, y = 0;
  t->draw.LPtoPP(7.5, 8.5, x, y);
  EXPECT_EQ(x, 7.5);
  EXPECT_EQ(y, 8.5);
  MbRect r(1, 2, 3, 4);
  t->draw.PRectToLRect(r);
  EXPECT_EQ(r.top, 4.0);
  // Three different factors, so a mixed-up scale shows: 2 * 3 = 6 for annotation and 2 * 5 = 10
  // for geometry.
  t->draw.commonScale = 2.0;
  t->draw.annScale = 3.0;
  t->draw.geoScale = 5.0;
  EXPECT_EQ(t->draw.PrecisionAnnScale(), 6.0);
  EXPECT_EQ(t->draw.PrecisionGeoScale(), 10.0);
}

TEST(D3Draw, PointsNearTheEyeStillGiveDeviceCoordinates) {
  // w = 1e-300 throws the image far beyond what a device coordinate holds.
  MbMatrix3D nearEye;
  nearEye.SetEl(3, 3, 1e-300);
  std::unique_ptr<Tool> t(MakeTool(TRect(0, 0, 200, 100), nearEye));
  // Both quotients are 1e300. The results stop at 2^30 either way, and y is negative because the
  // device axis points down.
  const Point_<int32_t> p = t->draw.PPtoLP(MbCartPoint(1.0, 1.0));
  EXPECT_EQ(p.x, 1073741824);
  EXPECT_EQ(p.y, -1073741824);
  struct Case {
    // Values are cut towards zero, so -7.9 gives -7 and not -8. The limits and the NaN case matter
    // because converting a double that int32_t cannot hold is undefined in C++.
    double v;
    int32_t c;
  } cases[] = {{199.9, 199},     {-0.5, 0}, {-7.9, -7}, {1e300, 1073741824}, {-HUGE_VAL, -1073741824},
               {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(detail::DeviceCoordinate(c.v), c.c) << c.v;
}

TEST(D3Draw, TextGoesToTheMappedPointInItsColour) {
  std::unique_ptr<Tool> t(MakeTool());
  // Logging has to be on before the text is drawn, or there is no entry to read.
  StartDrawLog(t->dc);
  t->draw.TextOutA("Vertal", 0x00112233u, 0.5, -0.5, 3.0);
  const std::vector<DrawLogEntry>& log = *GetDrawLog(t->dc);
  // A fatal check, since the lines below index the first entry.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, DrawLogEntry::Text);
  EXPECT_EQ(log[0].a, 150);
  EXPECT_EQ(log[0].b, 75);
  EXPECT_EQ(log[0].c, 0x00112233);
  EXPECT_EQ(log[0].text, "Vertal");
}

TEST(D3Draw, TheGdiToolBecomesCurrentAndADestroyedOneIsCleared) {
  // Both pointers are static and may hold a value from elsewhere, so they are cleared to show that
  // the constructor sets them.
  D3Draw::D3Tool = nullptr;
  GrDraw::Tool = nullptr;
  std::unique_ptr<Tool> t(MakeTool());
  EXPECT_EQ(D3Draw::D3Tool, &t->draw);
  EXPECT_EQ(GrDraw::Tool, &t->draw);
  EXPECT_EQ(GetDrawTo(), t->dc);
  EXPECT_FALSE(t->draw.IsUsedOGL());
  t.reset();
  EXPECT_EQ(D3Draw::D3Tool, nullptr);
  EXPECT_EQ(GrDraw::Tool, nullptr);
  // A tool that is not the current one leaves the pointer alone.
  std::unique_ptr<Tool> a(MakeTool());
  // Building an OpenGL tool does not make it current, so neither this one nor the short-lived one
  // below displaces the GDI tool.
  D3DrawOGL other(nullptr);
  { D3DrawOGL gone(nullptr); }
  EXPECT_EQ(D3Draw::D3Tool, &a->draw);
}

TEST(D3DrawOGL, WithoutAContextReadsNothing) {
  D3DrawOGL tool(nullptr);
  EXPECT_TRUE(tool.IsUsedOGL());
  MbMatrix3D model, projection;
  // A marker that differs from identity, so the checks can tell that a failed read left the
  // argument untouched.
  model.SetEl(0, 1, 7.0);
  EXPECT_FALSE(tool.GetMatrices(model, projection));
  EXPECT_FALSE(tool.GetModelMatrix(model));
  EXPECT_EQ(model.El(0, 1), 7.0);
  EXPECT_EQ(projection.El(0, 0), 1.0);
  EXPECT_FALSE(tool.DeleteOpenGLList(1));
  // Its current matrix stays as it was.
  tool.CalcCurrentMatrix();
  EXPECT_EQ(tool.GetCurrentMatrix().El(0, 1), 0.0);
}

TEST(D3DrawOGL, ReadsTheContextsMatricesAndPutsTheEarlierContextBack) {
  viewtest::Target earlier, own;
  ASSERT_NE(own.context, nullptr);
  std::mt19937 rng(7);
  const MbMatrix3D model = Random(rng), projection = Random(rng);
  double m[16], p[16];
  // Entries go row by row, so m[6] is El(1, 2). OpenGL stores column vectors' matrices by columns,
  // which is the same layout as row vectors' matrices by rows, so nothing is transposed.
  for (int i = 0; i < 16; ++i) m[i] = model.El(i / 4, i % 4), p[i] = projection.El(i / 4, i % 4);
  {
    // The loaded matrices belong to the context and stay in it after the scope ends, ready for the
    // tool to read later.
    CurrentContextScope scope(own.dc, own.context);
    ASSERT_TRUE(scope.IsCurrent());
    // MatrixMode chooses which matrix the next LoadMatrixd replaces, so each load must follow its
    // own mode.
    detail::Gl().MatrixMode(GL_PROJECTION);
    detail::Gl().LoadMatrixd(p);
    detail::Gl().MatrixMode(GL_MODELVIEW);
    detail::Gl().LoadMatrixd(m);
  }
  PrChildClient client(100.0, 200.0, 0.5, 2.0);
  D3DrawOGL tool(&client);
  GDC gdc(own.dc);
  tool.SetDrawDC(&gdc, false);
  tool.SetContext(own.context);
  // A different context is made current, so that putting it back can be told from leaving the
  // tool's own in place.
  ASSERT_TRUE(wglMakeCurrent(earlier.dc, earlier.context));
  MbMatrix3D readModel, readProjection;
  EXPECT_TRUE(tool.GetMatrices(readModel, readProjection));
  EXPECT_EQ(wglGetCurrentContext(), earlier.context);
  EXPECT_EQ(wglGetCurrentDC(), earlier.dc);
  // OpenGL keeps its matrices in floats.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(readModel.El(i, j), double(float(model.El(i, j))));
      EXPECT_EQ(readProjection.El(i, j), double(float(projection.El(i, j))));
    }
  // Deleting a list runs under the tool's context, and the earlier one comes back.
  static std::vector<std::pair<GLuint, GLsizei>> deleted;
  // Static, because a lambda that becomes a plain function pointer cannot capture locals. Statics
  // also outlast a run of the test, hence the clear below.
  static HGLRC current;
  deleted.clear();
  // A copy of the real calls with just DeleteLists replaced, so the rest keep working.
  detail::GLCalls table = detail::RealGLCalls();
  table.DeleteLists = [](GLuint l, GLsizei n) {
    deleted.emplace_back(l, n);
    current = wglGetCurrentContext();
  };
  detail::SetGLCalls(&table);
  EXPECT_TRUE(tool.DeleteOpenGLList(9));
  // The table is a local, so it is unhooked before it goes out of scope. The check in between is
  // not fatal, because an early return would skip this line.
  detail::SetGLCalls(nullptr);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].first, 9u);
  EXPECT_EQ(deleted[0].second, 1);
  EXPECT_EQ(current, own.context);
  EXPECT_EQ(wglGetCurrentContext(), earlier.context);
  wglMakeCurrent(nullptr, nullptr);
  // With no context current before, none is current after.
  EXPECT_TRUE(tool.GetModelMatrix(readModel));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  // The client turns device points into page points.
  MbCartPoint q(4.7, 8.2);
  // The device point is cut to whole pixels first: 100 + 4 * 0.5 = 102 and 200 + 8 * 2 = 216.
  tool.LPtoPP(q);
  EXPECT_EQ(q.x, 102.0);
  EXPECT_EQ(q.y, 216.0);
  double x = 0, y = 0;
  // Negative values are also cut towards zero: -2.5 becomes -2, giving 100 - 1 = 99, where
  // rounding down would give 98.5.
  tool.LPtoPP(-2.5, 3.9, x, y);
  EXPECT_EQ(x, 99.0);
  EXPECT_EQ(y, 206.0);
}

} // namespace
