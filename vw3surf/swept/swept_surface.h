// The base of the surfaces made by moving a form curve through space (extrusion, revolution,
// ruled, sector, expansion, evolution and exaction surfaces).
#pragma once

#include "vw3surf/surface/surface.h"

class MbCurve3D;

// u runs along the form curve, v along the motion; the parameter rectangle is [umin, umax] x
// [vmin, vmax] and the closedness flags are uclosed and vclosed. The derived classes set the
// limits and the flags; the base only answers them.
//
// The form curve is held by one use count and is never null. A surface built with `same` true
// holds the caller's curve itself: whatever changes the surface makes to its curve (Transform,
// Move, Rotate, ChangeCarrier, the moves of the derived constructors) changes that curve for all
// its holders. A copy (copy constructor, Duplicate) holds a duplicate of its own. A surface made
// for the stream holds a stand-in (a degenerate segment at the origin) until its record gives it a
// form curve, and keeps the stand-in when the record has none (tapeBadObject set): FormCurveRead
// then tells it apart.
class MbSweptSurface : public MbSurface {
public:
  // Releases the form curve.
  ~MbSweptSurface() override;
  MbSweptSurface& operator=(const MbSweptSurface&) = delete;

  double GetUMin() const override { return umin; }
  double GetVMin() const override { return vmin; }
  double GetUMax() const override { return umax; }
  double GetVMax() const override { return vmax; }
  bool IsUClosed() const override { return uclosed; }
  bool IsVClosed() const override { return vclosed; }

  // The other's cached box copied; then the held curve takes the other's by its SetEqual, or,
  // when that fails, is released and a duplicate of the other's is held. Limits and flags are
  // not touched.
  void Init_(const MbSweptSurface& other);
  // The normals at the corners 1, 2 and 3 are each MbVector3D::Colinear with the normal at corner
  // 4 (opposite and degenerate normals pass); only the corners are examined.
  bool CheckPlaneByLimitPoints() const;

  // The held form curve (the stand-in of a record without one).
  const MbCurve3D& GetCurve() const { return *curve; }
  // False while the surface holds the stand-in of a record that gave no form curve.
  bool FormCurveRead() const { return !standIn; }

  // The shared part of every swept record: the surface part, then the form curve as an object
  // pointer, marked shared (written once) when it has several holders. A pointer that gives no
  // curve keeps the stand-in, sets tapeBadObject and gives the object back to the reader
  // (Discard). The limits and flags are not stored: each derived reader sets them.
  static void Read(reader& in, MbSweptSurface* obj);
  static void Write(writer& out, const MbSweptSurface* obj);

protected:
  // curve itself (same) or a duplicate of it, held; empty cached box; limits and flags zero, for
  // the derived constructor to set.
  MbSweptSurface(const MbCurve3D& curve, bool same);
  // The cached box copied and a duplicate of the other's curve held (never shared); limits and
  // flags copied.
  MbSweptSurface(const MbSweptSurface& other);
  // The stand-in held, for the reader.
  explicit MbSweptSurface(TapeInit tag);

  // Holds c in place of the form curve: c's count raised before the old curve is released, so
  // that a curve held only through the old one survives. Clears the stand-in mark.
  void ReplaceCurve(MbCurve3D& c);

  MbCurve3D* curve;
  double umin;
  double vmin;
  double umax;
  double vmax;
  bool uclosed;
  bool vclosed;
  // The stand-in of a record without a form curve is held.
  bool standIn;
};
