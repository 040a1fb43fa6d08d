// Root of every geometric object: use count, type code, the operations every object answers.
#pragma once

#include "platform/vw3doc/tape.h"

#include <cstdint>

class MbCartPoint3D;
class MbVector3D;
class MbMatrix3D;
class MbAxis3D;
class MbCube;
class MbMesh;

// Type codes answered by IsA. Ranges of the whole kernel: 7..42 curves (the surface library's
// curves take 33..41), 43..90 surfaces, 91..121 construction steps, 122 the solid.
enum GeomType : int {
  gt_CurveMin = 7,
  gt_Line3D = 9,
  gt_LineSegment3D = 10,
  gt_Circle3D = 12,
  gt_Ellipse3D = 13,
  gt_Arc3D = 16,
  gt_ConeSpiral = 17,
  gt_CurveSpiral = 18,
  gt_Nurbs3D = 22,
  gt_Bezier3D = 23,
  gt_Hermit3D = 24,
  gt_Polyline3D = 25,
  gt_CubicSpline3D = 26,
  gt_CubicSpline4D = 27,
  gt_PlaneCurve = 28,
  gt_TrimmedCurve3D = 30,
  gt_ReparamCurve3D = 31,
  gt_Contour3D = 32,
  gt_CurveMax = 42,
  gt_SurfaceMin = 43,
  gt_SurfaceMax = 90,
  gt_CreatorMin = 91,
  gt_CreatorMax = 121,
  gt_Solid = 122,
};

// The use count counts the holders: 0 after construction; a holder raises it directly and gives
// it back with Release. Copies start at 0 again; the count and the stream flag are never copied,
// compared or stored. Every concrete class fills all the pure operations.
class GeometricItem : public TapeBase {
public:
  int32_t useCount;

  GeometricItem() : TapeBase(), useCount(0) {}
  explicit GeometricItem(TapeInit) : TapeBase(), useCount(0) {}
  GeometricItem(const GeometricItem&) : TapeBase(), useCount(0) {}
  // Assignment takes no use count over.
  GeometricItem& operator=(const GeometricItem&) { return *this; }
  virtual ~GeometricItem();

  virtual int IsA() const = 0;
  // A new copy with use count 0, owned by the caller.
  virtual GeometricItem* Duplicate() const = 0;
  // The same geometric object.
  virtual bool IsSame(const GeometricItem& other) const = 0;
  // Of the same kind, so that SetEqual can copy: true exactly when both IsA codes are equal.
  virtual bool IsEqual(const GeometricItem& other) const;
  // Takes over the data of an object of the same kind; false, nothing changed, otherwise.
  virtual bool SetEqual(const GeometricItem& other) = 0;
  virtual void Transform(const MbMatrix3D& m) = 0;
  virtual void Move(const MbVector3D& v) = 0;
  virtual void Rotate(const MbAxis3D& axis, double angle) = 0;
  virtual double DistanceToPoint(const MbCartPoint3D& p) const = 0;
  virtual void CalculateMesh(double sag, MbMesh& mesh) = 0;
  // Calls CalculateMesh(sag, mesh).
  virtual void CalculateHideMesh(double sag, MbMesh& mesh);
  // Enlarges the box by the object.
  virtual void AddYourGabaritTo(MbCube& cube) = 0;
  // Drops cached data; nothing here.
  virtual void Refresh();

  // Lowers the use count; deletes the object when the new count is below 1. Returns the new
  // count (0 or less: the object is gone).
  int Release();
  int32_t GetUseCount() const { return useCount; }

  // 7..42, 43..90, 91..121, exactly 122; each calls IsA once.
  bool IsACurve3D() const;
  bool IsASurface() const;
  bool IsACreator() const;
  bool IsASolid() const;

  // The base record is empty; every derived class's Read and Write call these first.
  static void Read(reader& in, GeometricItem* obj);
  static void Write(writer& out, const GeometricItem* obj);
};
