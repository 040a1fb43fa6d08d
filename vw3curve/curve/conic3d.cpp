/*
 * Hands each spatial change of a conic on to its one local system, and stores that system on the
 * tape after the MbCurve3D part.
 */
#include "vw3curve/curve/conic3d.h"

#include "platform/vw3doc/tape.h"
#include "vw3curve/curve/detail/conic3d_common.h"

MbConic3D::~MbConic3D() {}

void MbConic3D::Transform(const MbMatrix3D& m) { position.Transform(m); }

void MbConic3D::Move(const MbVector3D& v) { position.Move(v); }

void MbConic3D::Rotate(const MbAxis3D& axis, double angle) { position.Rotate(axis, angle); }

bool MbConic3D::Scale(double sx, double sy, double sz, double&) {
  position.Scale(sx, sy, sz);
  return false;
}

bool MbConic3D::IsPlanar() const { return true; }

void MbConic3D::Read(reader& in, MbConic3D* obj) {
  MbCurve3D::Read(in, obj);
  in >> obj->position;
  // Runs last, because it mends the value just extracted; Write must keep the same order of parts.
  detail::RepairPlacement(in, obj->position);
}

void MbConic3D::Write(writer& out, const MbConic3D* obj) {
  MbCurve3D::Write(out, obj);
  out << obj->position;
}
