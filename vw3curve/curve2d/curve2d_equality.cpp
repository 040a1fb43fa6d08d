/*
 * Compares and copies objects by structure. IsEqual asks whether two objects have the same kind
 * and, through holders, bases and contour segments, the same nesting of kinds; it reads no
 * coordinates or radii. SetEqual uses that answer as its precondition and then overwrites the data
 * of a with that of b, keeping a's own objects in place.
 */
#include "vw3curve/curve2d/curve2d_equality.h"

#include "platform/vw2math/base/mat_obj.h"
#include "platform/vw2math/composite/contour.h"
#include "platform/vw2math/curve/curve.h"

namespace {

// Both constants are compared with IsA(), so they share one number range with the mt_ curve kinds.
constexpr int kHolder = 2;
constexpr int kNeverEqual = 3;

detail::MatObjHolder* AsHolder(MatObj* obj) { return dynamic_cast<detail::MatObjHolder*>(obj); }

MbCurve2D* AsCurve(MatObj* obj) { return dynamic_cast<MbCurve2D*>(obj); }

bool BasesEqual(MbCurve2D& a, MbCurve2D& b) { return IsEqual(&a.SetBasisCurve(), &b.SetBasisCurve()); }

// Segments are matched by position, so the same segments in another order can compare unequal.
bool SegmentsEqual(const MbContour& a, const MbContour& b) {
  if (a.GetSegmentsCount() != b.GetSegmentsCount()) return false;
  for (size_t i = 0; i < a.GetSegmentsCount(); ++i)
    if (!IsEqual(a.GetSegment(i), b.GetSegment(i))) return false;
  return true;
}

} // namespace

bool IsEqual(MatObj* a, MatObj* b) {
  if (a == nullptr || b == nullptr || a->IsA() != b->IsA()) return false;
  switch (a->IsA()) {
  case kHolder: {
    detail::MatObjHolder *ha = AsHolder(a), *hb = AsHolder(b);
    // Two empty holders are not equal, because the recursive call refuses null.
    return ha != nullptr && hb != nullptr && IsEqual(ha->GetHeldObject(), hb->GetHeldObject());
  }
  case kNeverEqual:
    return false;
  case mt_OffsetCurve:
  case mt_TrimmedCurve:
  case mt_OffsetExtendedCurve:
  case mt_ReparamCurve: {
    MbCurve2D *ca = AsCurve(a), *cb = AsCurve(b);
    return ca != nullptr && cb != nullptr && BasesEqual(*ca, *cb);
  }
  case mt_Contour: {
    auto *ca = dynamic_cast<MbContour*>(a), *cb = dynamic_cast<MbContour*>(b);
    return ca != nullptr && cb != nullptr && SegmentsEqual(*ca, *cb);
  }
  // Kind alone decides here: two circles of different radius are equal in this sense.
  default:
    return true;
  }
}

bool SetEqual(MatObj* a, MatObj* b) {
  if (a == nullptr || b == nullptr || a->IsA() != b->IsA()) return false;
  int kind = a->IsA();
  if (kind == kHolder) {
    detail::MatObjHolder *ha = AsHolder(a), *hb = AsHolder(b);
    if (ha == nullptr || hb == nullptr || !IsEqual(ha->GetHeldObject(), hb->GetHeldObject())) return false;
    // Can still refuse after IsEqual agreed, because fewer kinds can be copied than compared; the
    // holder's own data is then left alone.
    if (!SetEqual(ha->GetHeldObject(), hb->GetHeldObject())) return false;
    ha->CopyOwnData(*hb);
    return true;
  }
  MbCurve2D *ca = AsCurve(a), *cb = AsCurve(b);
  if (ca == nullptr || cb == nullptr) return false;
  switch (kind) {
  case mt_OffsetCurve:
  case mt_TrimmedCurve:
  case mt_OffsetExtendedCurve:
  case mt_ReparamCurve:
    // The structure is checked before anything is copied, so a refusal changes nothing.
    if (!BasesEqual(*ca, *cb)) return false;
    return ca->SetEqual(*cb);
  case mt_Contour: {
    // Guarantees equal segment counts, so the index below is valid in both contours.
    if (!IsEqual(a, b)) return false;
    auto& to = static_cast<MbContour&>(*ca);
    const auto& from = static_cast<const MbContour&>(*cb);
    for (size_t i = 0; i < to.GetSegmentsCount(); ++i) SetEqual(to.GetSegment(i), from.GetSegment(i));
    // The contour's own data follows the segments, taken from the source rather than recomputed.
    to.SetClosed(from.IsClosed());
    to.SetParamLength(from.GetParamLength());
    to.SetMetricLength(from.GetMetricLengthCache());
    to.SetRect(from.GetRect());
    return true;
  }
  case mt_Line:
  case mt_Circle:
  case mt_Ellipse:
  case mt_Polyline:
  case mt_Bezier:
  case mt_Hermit:
  case mt_Nurbs:
  case mt_LineSeg:
  case mt_Arc:
  case mt_EllipseArc:
  case mt_LineSegment:
    return ca->SetEqual(*cb);
  // A kind not listed, such as mt_PointCurve, passes IsEqual but cannot be copied here.
  default:
    return false;
  }
}
