/*
 * Supplies the default behaviour of geometric objects: lifetime by use count, and classification
 * by comparing the IsA code with fixed ranges.
 */
#include "vw3curve/base/geometric_item.h"

GeometricItem::~GeometricItem() {}

bool GeometricItem::IsEqual(const GeometricItem& other) const { return IsA() == other.IsA(); }

void GeometricItem::CalculateHideMesh(double sag, MbMesh& mesh) { CalculateMesh(sag, mesh); }

void GeometricItem::Refresh() {}

int GeometricItem::Release() {
  // The count is kept in a local because useCount no longer exists after the deletion. Only
  // objects created with new may be released.
  int count = --useCount;
  if (count < 1) delete this;
  return count;
}

bool GeometricItem::IsACurve3D() const {
  int t = IsA();
  return t >= gt_CurveMin && t <= gt_CurveMax;
}

bool GeometricItem::IsASurface() const {
  int t = IsA();
  return t >= gt_SurfaceMin && t <= gt_SurfaceMax;
}

bool GeometricItem::IsACreator() const {
  int t = IsA();
  return t >= gt_CreatorMin && t <= gt_CreatorMax;
}

bool GeometricItem::IsASolid() const { return IsA() == gt_Solid; }

void GeometricItem::Read(reader&, GeometricItem*) {}

void GeometricItem::Write(writer&, const GeometricItem*) {}
