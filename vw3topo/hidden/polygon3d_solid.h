#pragma once
// MbPolygon3DSolid: one result polygon of the hidden-line functions with the owner of the lump it
// comes from. The owner tag is the lump's component, copied and never dereferenced; the polygon is
// owned and deleted with the tagged polygon.

#include "vw3curve/base/polygon3d.h"

class IfComponent;

class MbPolygon3DSolid {
public:
  // Takes polygon over (null: an empty one).
  MbPolygon3DSolid(IfComponent* tag, MbPolygon3D* polygon)
      : tag_(tag), polygon_(polygon != nullptr ? polygon : new MbPolygon3D()) {}
  ~MbPolygon3DSolid() { delete polygon_; }
  MbPolygon3DSolid(const MbPolygon3DSolid&) = delete;
  MbPolygon3DSolid& operator=(const MbPolygon3DSolid&) = delete;

  IfComponent* GetTag() const { return tag_; }
  const MbPolygon3D& GetPolygon() const { return *polygon_; }
  MbPolygon3D& GetPolygon() { return *polygon_; }

private:
  IfComponent* tag_;
  MbPolygon3D* polygon_;
};
