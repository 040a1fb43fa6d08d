// The swept surface base: the held form curve, the corner planarity test and the shared record.
#include "vw3surf/swept/swept_surface.h"

#include "platform/vw2math/base/cart_point.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/vector3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3curve/curve/detail/held_basis3d.h"

MbSweptSurface::MbSweptSurface(const MbCurve3D& c, bool same)
    : MbSurface(), curve(detail::HoldBasis(const_cast<MbCurve3D&>(c), same)), umin(0.0), vmin(0.0), umax(0.0),
      vmax(0.0), uclosed(false), vclosed(false), standIn(false) {}

MbSweptSurface::MbSweptSurface(const MbSweptSurface& other)
    : MbSurface(other), curve(detail::HoldBasis(*other.curve, false)), umin(other.umin), vmin(other.vmin),
      umax(other.umax), vmax(other.vmax), uclosed(other.uclosed), vclosed(other.vclosed),
      standIn(other.standIn) {}

MbSweptSurface::MbSweptSurface(TapeInit tag)
    : MbSurface(tag), curve(detail::HoldStandInBasis()), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0),
      uclosed(false), vclosed(false), standIn(true) {}

MbSweptSurface::~MbSweptSurface() {
  curve->Release();
  curve = nullptr;
}

void MbSweptSurface::Init_(const MbSweptSurface& other) {
  gabarit = other.gabarit;
  // With one shared curve there is nothing to copy; only the box is taken.
  if (curve == other.curve) return;
  if (!curve->SetEqual(*other.curve)) {
    MbCurve3D* copy = other.curve->Duplicate();
    ReplaceCurve(*copy);
  }
  standIn = other.standIn;
}

bool MbSweptSurface::CheckPlaneByLimitPoints() const {
  MbCartPoint uv;
  GetLimitPoint(4, uv);
  const MbVector3D reference = Normal(uv.x, uv.y);
  for (int k = 1; k <= 3; ++k) {
    GetLimitPoint(k, uv);
    // A half cylinder passes although curved: its edge normals are 180 degrees apart.
    if (!Normal(uv.x, uv.y).Colinear(reference)) return false;
  }
  return true;
}

void MbSweptSurface::ReplaceCurve(MbCurve3D& c) {
  detail::ReplaceBasis(curve, c);
  standIn = false;
}

void MbSweptSurface::Read(reader& in, MbSweptSurface* obj) {
  MbSurface::Read(in, obj);
  const MbCurve3D* before = obj->curve;
  // A curve cannot lead back to a surface whose record is still being read: the reader gives
  // null for such a reference.
  detail::ReadBasis(in, obj->curve, [](MbCurve3D&) { return true; });
  // An unchanged pointer means that no curve was accepted, so the mark stays as it was.
  if (obj->curve != before) obj->standIn = false;
}

void MbSweptSurface::Write(writer& out, const MbSweptSurface* obj) {
  // The surface part goes first because Read takes it first.
  MbSurface::Write(out, obj);
  detail::WriteBasis(out, obj->curve);
}
