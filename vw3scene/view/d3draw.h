// Drawing tools that map through 3D matrices: 2D objects on a plane (annotation and geometry) and 3D
// polylines drawn into a 3D view. D3DrawGDI draws on a device context with a model and a projection
// matrix of its own; D3DrawOGL takes both from an OpenGL rendering context and turns device points
// into page points through a print-view client.
//
// Matrices act on row vectors, (x, y, z, 1) × M; A × B applies A first. The current matrix is
// stack top × model × projection; the annotation (geometry) matrix is the tool's current 2D
// annotation (geometry) matrix, embedded into 3D, × the current matrix.
#pragma once

#include <cstdint>

#include "core/containers/sarray.h"
#include "platform/gdi/vector_context.h"
#include "platform/vw2math/base/cart_point.h"
#include "platform/vw2math/base/direction.h"
#include "platform/vw2math/base/rect.h"
#include "platform/vwdraw/gr_draw.h"
#include "platform/wgl/context.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"

class PrChildClient;

namespace detail {
// A device coordinate truncated towards zero, held within ±2^30 (a value that is not a number
// gives 0), so that points near the eye or at infinity still give a coordinate.
int32_t DeviceCoordinate(double v);
} // namespace detail

class D3Draw : public GrDraw {
public:
  // The base tool; a matrix stack of one identity; the current, geometry and annotation matrices
  // the identity; viewport (0, 0, 0, 0).
  D3Draw();
  // Clears D3Tool when it points here.
  ~D3Draw() override;

  // Device point of the current matrix's image of (x, y, 0); the forms with a point truncate both
  // coordinates.
  virtual void PPtoLP(const MbCartPoint& p, Point_<int32_t>& out) const;
  virtual Point_<int32_t> PPtoLP(const MbCartPoint& p) const;
  virtual void PPtoLP(double x, double y, double& outX, double& outY) const;
  // Device points back to page points: the point is left as it is, (x, y) copied to (outX, outY).
  virtual void LPtoPP(MbCartPoint& p) const;
  virtual void LPtoPP(double x, double y, double& outX, double& outY) const;
  // Through the annotation matrix, of (x, y, 0).
  virtual void APtoLP(double x, double y, double& outX, double& outY);
  // Through the geometry matrix, of (x, y, 0).
  virtual void GPtoLP(double x, double y, double& outX, double& outY);
  virtual void CalcCurrentAnnMatrix();
  virtual void CalcCurrentGeoMatrix();
  // The device direction of a plane direction: from the geometry image of (0, 0) to that of
  // (1000 d.x, 1000 d.y); (0, 0) when the two images are within Math::LengthEps in x and in y.
  virtual void GDirtoLDir(MbDirection& d);
  // Leaves the rectangle as it is.
  virtual void PRectToLRect(MbRect& r);
  // The common scale factor times the annotation (geometry) scale factor.
  virtual double PrecisionAnnScale();
  virtual double PrecisionGeoScale();
  // Whether the drawing plane is seen edge-on: |z of row 2 of stack top × model| < tolerance.
  virtual bool IsDrawPlaneDegenerate(double tolerance) const;
  // Through the annotation matrix, of (x, y, z).
  virtual void APtoLP(double x, double y, double z, double& outX, double& outY);
  virtual bool IsUsedOGL() const = 0;
  virtual bool GetModelMatrix(MbMatrix3D& model) const = 0;
  virtual bool GetMatrices(MbMatrix3D& model, MbMatrix3D& projection) const = 0;

  // (x, y, z, 1) × m, x and y divided by w unless w is 0, then into the viewport: x := width / 2
  // (x + 1) + x0, y := height / 2 (1 - y) - y0 (y0 is the negated top). z is left as it was.
  void TransformCoords(double& x, double& y, double& z, const MbMatrix3D& m) const;
  // Current := stack top × model × projection of GetMatrices, then the annotation and geometry
  // matrices; nothing changes when GetMatrices fails.
  void CalcCurrentMatrix();
  // Whether row 2 of stack top × model is orthogonal (colinear) to the axis's direction.
  bool IsDrawAxisOrtogonal(const MbAxis3D& axis) const;
  bool IsDrawAxisColinear(const MbAxis3D& axis) const;
  // Writes the whole text in the colour at the device point of (x, y, z) under the current matrix.
  void TextOutA(const char* text, uint32_t colour, double x, double y, double z);

  const MbMatrix3D& GetCurrentMatrix() const { return currentMatrix; }
  const MbMatrix3D& GetGeoMatrix3D() const { return geoMatrix; }
  const MbMatrix3D& GetAnnMatrix3D() const { return annMatrix; }
  // The stack of matrices applied before the model matrix; its last element is the top.
  SArray<MbMatrix3D>& MatrixStack() { return matrixStack; }
  void SetViewport(int32_t x0, int32_t y0, int32_t width, int32_t height);

  // The tool in use; cleared by the destructor of the tool it points to.
  static D3Draw* D3Tool;

protected:
  int32_t viewport[4]; // x0, the negated top, width, height
  SArray<MbMatrix3D> matrixStack;
  MbMatrix3D currentMatrix;
  MbMatrix3D geoMatrix;
  MbMatrix3D annMatrix;

private:
  MbMatrix3D StackTopTimesModel() const;
};

class D3DrawGDI : public D3Draw {
public:
  // Copies the matrices, attaches gdc (not owned), viewport (rect.left, -rect.top, rect width,
  // rect height), switches drawing to gdc's context, becomes GrDraw::Tool and D3Draw::D3Tool, and
  // calculates the current matrix.
  D3DrawGDI(GDC* gdc, const TRect& rect, const MbMatrix3D& model, const MbMatrix3D& projection);
  ~D3DrawGDI() override;

  bool IsUsedOGL() const override { return false; }
  bool GetModelMatrix(MbMatrix3D& model) const override;
  bool GetMatrices(MbMatrix3D& model, MbMatrix3D& projection) const override;

private:
  MbMatrix3D modelMatrix;
  MbMatrix3D projectionMatrix;
};

class D3DrawOGL : public D3Draw {
public:
  // No rendering context; the client is not owned (null allowed).
  explicit D3DrawOGL(PrChildClient* client);
  ~D3DrawOGL() override;

  // With a client, the client's page point of the device point (coordinates truncated); without
  // one, the point is left as it is and (x, y) copied.
  void LPtoPP(MbCartPoint& p) const override;
  void LPtoPP(double x, double y, double& outX, double& outY) const override;
  bool IsUsedOGL() const override { return true; }
  // The GL model-view (and projection) matrix of the tool's context, made current on the tool's
  // device context for the read; the context current before is made current again, and the result
  // is whether both switches succeeded. The arguments are unchanged without a context or when the
  // tool's context cannot be made current.
  bool GetModelMatrix(MbMatrix3D& model) const override;
  bool GetMatrices(MbMatrix3D& model, MbMatrix3D& projection) const override;
  // Deletes display list `list` of the tool's context, with the same switch of contexts; false
  // without a context or when a switch fails.
  bool DeleteOpenGLList(uint32_t list);

  void SetContext(HGLRC context) { glContext = context; }
  HGLRC GetContext() const { return glContext; }

private:
  // Runs read with the tool's context current (made tells whether it ran); false without a context,
  // when the tool's context could not be made current or the earlier one did not come back.
  template <class Read>
  bool WithContext(Read read, bool& made) const;

  int32_t reserved;
  PrChildClient* client;
  HGLRC glContext;
};
