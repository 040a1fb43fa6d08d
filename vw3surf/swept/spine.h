// The spine: a space curve with a moving orthonormal frame along it, and the rotations from its
// start frame to the frame at a parameter, which the evolution and exaction surfaces carry their
// form curves with.
#pragma once

#include <cstdint>

#include "platform/vw3doc/tape.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"

class MbCurve3D;
class MbAxis3D;

// The frame at t: T the unit tangent of the spine curve S, N the unit part of the direction V
// perpendicular to T, B the unit S' x V. V is fixed (given, or the default direction of the curve)
// or, with a direction curve D, the unit vector from S(t) to D(t). A translation-only spine
// (fixedFrame) never turns.
//
// Matrices act on row vectors (x . M). M(t) maps the start frame onto the frame at t:
// x . M(t) = (x . T0) T + (x . N0) N + (x . B0) B, so M(tmin) is the identity. Outside the upper
// 3 x 3 block M is the identity and M', M'' hold 1 in their last diagonal element and 0 elsewhere;
// a translation-only spine has M = I and zero M', M'' (all sixteen elements) everywhere. The
// derivatives of N and B treat V as constant, also when a direction curve makes it vary.
//
// Failure: where |S'| is not above Math3D::lengthEpsilon, or V is parallel to the tangent, the
// matching frame vectors and their derivatives are zero, and so are their terms of the matrices;
// nothing is substituted. Other normalisations skip vectors of length exactly 0.
//
// The frame and the three matrices are cached for one parameter (exact comparison), shared by
// CalculateMatrix and _CalculateMatrix; every change of the curves, the vector or the flag empties
// the cache. One spine is used by one thread at a time.
//
// Not a geometric item: the spine keeps its own use count (0 after construction). A holder raises
// `useCount` directly and gives it back with Release.
class MbSpine : public TapeBase {
public:
  // curve itself (same) or its CurveDuplicate, held; no direction curve; then InitDirection.
  MbSpine(const MbCurve3D& curve, bool fixedFrame, bool same);
  // curve itself (sameCurve) or its Duplicate, directionCurve itself (sameDirection) or its
  // CurveDuplicate, both held; then Reset, which takes V from the two curves.
  MbSpine(const MbCurve3D& curve, bool sameCurve, const MbCurve3D& directionCurve, bool sameDirection,
          bool fixedFrame);
  // Duplicates of the other's curves (never shared); direction, flag and start frame copied; use
  // count 0; cache empty. No Reset.
  MbSpine(const MbSpine& other);
  // The reader's empty spine: the stand-in curve (a degenerate segment at the origin, held until a
  // record gives a curve), zero vectors, no direction curve.
  explicit MbSpine(TapeInit tag);
  // Releases both curves.
  ~MbSpine() override;
  MbSpine& operator=(const MbSpine&) = delete;

  // ---- own use count ------------------------------------------------------------------------
  // useCount - 1; the spine deletes itself when that falls below 1. Returns the new count.
  int32_t Release();

  // ---- frame and motion ---------------------------------------------------------------------
  // Without a direction curve: V := the default direction of the spine curve (a unit vector by
  // its kind: the placement's z axis of a circle, ellipse, arc, spiral, plane curve or contour on a
  // plane; that of the basis of a trimmed or reparametrised curve; otherwise the point of a
  // spherical grid most nearly perpendicular to the curve's tangent samples). Then Reset.
  void InitDirection();
  // The start frame T0, N0, B0 recomputed at the curve's GetTMin (V taken from the direction curve
  // there when there is one, and made unit); cache emptied.
  void Reset();
  // With a direction curve: V := unit D(t) - S(t) (underscore forms; a zero vector stays zero).
  // Nothing without one.
  void CalculateDirection(double t);
  // The frame and the matrices at t by the correcting derivatives of the spine curve, which may
  // correct t by the curve's own rule: the corrected t is given back and becomes the cached
  // parameter, and a direction curve gives V there. Nothing is computed when t is the cached
  // parameter.
  void CalculateMatrix(double& t);
  // The same by the underscore derivatives (the curve extended beyond its range); t not changed.
  void _CalculateMatrix(double t);
  // w, w1, w2 (a vector and its first two derivatives) become u = w / |w| and the exact u', u''
  // in place; all three zero when |w| is not above Math3D::lengthEpsilon.
  void TangentDerivetive(MbVector3D& w, MbVector3D& w1, MbVector3D& w2) const;
  // The three matrices from the start frame and the cached frame vectors (see the class comment).
  void Multiplication();
  // The rigid motion of the spine from tmin to t: X maps to S(t) + (X - S(tmin)) . M(t), so S(tmin)
  // goes to S(t) and vectors turn by M(t) (the 3 x 3 block of m is M(t), its offset row
  // S(t) - S(tmin) . M(t)). By _CalculateMatrix(t): t is not corrected.
  void TransformMatrix(double t, MbMatrix3D& m);
  // v := S(t) - S(tmin) by the correcting PointOn (t may be corrected).
  void MoveVector(double& t, MbVector3D& v);
  // (S(t), unit S'(t), unit part of V perpendicular to it, right-handed) by the underscore forms,
  // after CalculateDirection(t); neither uses nor changes the frame cache.
  MbPlacement3D GetPlacement(double t);
  // The spine curve's Step and DeviationStep.
  double Step(double t, double sag) const;
  double DeviationStep(double t, double angle) const;
  // The number of segments of a contour spine curve; 1 for any other curve.
  int GetSegmentsCount() const;

  // ---- changing the spine -------------------------------------------------------------------
  // Holds curve in place of the spine curve (nothing when it is the same one); then Reset. V is
  // not recomputed.
  void ChangeCurve(MbCurve3D& curve);
  // The same for the direction curve; null releases it and leaves the spine without one (V keeps
  // its last value). Then Reset.
  void ChangeDirectionCurve(MbCurve3D* curve);
  // The curves and V transformed (V as a vector), then Reset. The curves change in place: a curve
  // shared with another holder changes for it too.
  void Transform(const MbMatrix3D& m);
  // The curves moved; cache emptied (tangents and V do not change).
  void Move(const MbVector3D& v);
  // The curves and V rotated, then Reset.
  void Rotate(const MbAxis3D& axis, double angle);
  // The curves scaled (their own Scale), V scaled coordinate by coordinate; then the spine's
  // parameter rescaled by f: f = control points / (t2 - t1) for a NURBS spine curve, 1 / (t2 - t1)
  // for another whose range t2 - t1 is below 1, none otherwise, and none when t2 - t1 is not above
  // Math3D::paramRegion (a range that cannot be rescaled). With f: factor := f (or factor * f when
  // the curve's own Scale already rescaled it), the spine curve gets [f t1, f t2] by
  // SynchronizeParam (it may then be held through a new reparametrised curve), and so does the
  // direction curve when either was rescaled. Then Reset. True when the parameter was rescaled;
  // without f the result and factor are what the spine curve's Scale gave.
  bool Scale(double sx, double sy, double sz, double& factor);
  // Both curves reversed (their Inverse), then Reset; V unchanged.
  void Inverse();

  // ---- comparison, copy ---------------------------------------------------------------------
  // False, nothing changed, unless the spine curves are IsEqual and, when both have direction
  // curves, this one's SetEqual the other's succeeds. Then a direction curve is duplicated from
  // the other or released to match it, the spine curve takes the other's by its SetEqual, V and
  // the flag are copied, and Reset; true.
  bool SetEqual(const MbSpine& other);
  // False when both have direction curves that are not IsEqual; else the spine curves' IsEqual.
  bool IsEqual(const MbSpine& other) const;
  // Direction curves IsSame (or both absent, and V equal within Math3D::epsilon per coordinate),
  // and spine curves IsSame. The flag is not compared.
  bool IsSame(const MbSpine& other) const;
  // A new spine by the copy constructor.
  MbSpine* Duplicate() const;

  // ---- reading the state --------------------------------------------------------------------
  const MbCurve3D& GetCurve() const { return *curve; }
  MbCurve3D& SetCurve() { return *curve; }
  const MbCurve3D* GetDirectionCurve() const { return directionCurve; }
  const MbVector3D& GetDirection() const { return direction; }
  bool IsFixedFrame() const { return fixedFrame; }
  const MbVector3D& GetStartTangent() const { return startTangent; }
  const MbVector3D& GetStartNormal() const { return startNormal; }
  const MbVector3D& GetStartBinormal() const { return startBinormal; }
  // The frame at the cached parameter (left as it was by a translation-only spine).
  const MbVector3D& GetTangent() const { return tangent; }
  const MbVector3D& GetNormal() const { return normal; }
  const MbVector3D& GetBinormal() const { return binormal; }
  const MbVector3D& GetTangentDer() const { return tangentDer; }
  const MbVector3D& GetNormalDer() const { return normalDer; }
  const MbVector3D& GetBinormalDer() const { return binormalDer; }
  // M(t), M'(t), M''(t) at the cached parameter.
  const MbMatrix3D& GetMatrix() const { return matrix; }
  const MbMatrix3D& GetMatrixDer() const { return matrixDer; }
  const MbMatrix3D& GetMatrixDer2() const { return matrixDer2; }
  // The parameter the cache holds, or -1e300 for none.
  double GetCachedParam() const { return cachedParam; }
  // Frame computations done since construction (a cached parameter asked again adds none).
  uint64_t GetFrameCount() const { return frameCount; }
  // False while the reader's stand-in curve is held (no record gave a curve).
  bool CurveRead() const { return !standIn; }

  // ---- persistence --------------------------------------------------------------------------
  // The spine curve (object pointer, shared when held more than once), V (three doubles), the flag
  // (bool), the direction curve (object pointer, null when absent). The reader reads the direction
  // curve only from version 0x05900027 on; a missing or foreign spine curve leaves the stand-in,
  // a foreign direction curve gives none, each with tapeBadObject (the refused object given back
  // to the reader); a V with a coordinate that is not finite is damage (tapeBadObject, zero V).
  // Ends with Reset: the stored V is kept.
  static void Read(reader& in, MbSpine* obj);
  static void Write(writer& out, const MbSpine* obj);

  int32_t useCount;

private:
  // The frame and the matrices at t, by the correcting forms (t corrected) or the underscore ones.
  void Calculate(double& t, bool correct);
  void EmptyCache() { cachedParam = kNoParam; }

  static constexpr double kNoParam = -1e300;

  MbCurve3D* curve;
  MbVector3D direction;
  bool fixedFrame;
  MbCurve3D* directionCurve;
  MbVector3D startTangent;
  MbVector3D startNormal;
  MbVector3D startBinormal;
  MbVector3D tangent, normal, binormal;
  MbVector3D tangentDer, normalDer, binormalDer;
  MbVector3D tangentDer2, normalDer2, binormalDer2;
  MbMatrix3D matrix;
  MbMatrix3D matrixDer;
  MbMatrix3D matrixDer2;
  double cachedParam;
  uint64_t frameCount;
  bool standIn;
};
