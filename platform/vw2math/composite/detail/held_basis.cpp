/*
 * Keeps a wrapper curve's single use count on its basis balanced while that basis is taken,
 * replaced, transformed or written.
 */
#include "platform/vw2math/composite/detail/held_basis.h"

#include "platform/vw2math/analytic/point_curve.h"

namespace detail {

MbCurve2D* HoldBasis(MbCurve2D& c, bool same) {
  MbCurve2D* h = same ? nullptr : c.Duplicate();
  // Without a duplicate, changes made through the wrapper reach c itself.
  if (h == nullptr) h = &c;
  h->AddRef();
  return h;
}

MbCurve2D* NewStandInBasis() { return new MbPointCurve(MbCartPoint(0.0, 0.0), 0.0, 1.0, false); }

void ReplaceBasis(MbCurve2D*& slot, MbCurve2D& curve) {
  curve.AddRef();
  slot->Release();
  slot = &curve;
}

double TransformLineBasis(MbCurve2D& line, const MbMatrix& m) {
  MbVector d;
  line._FirstDer(0.0, d);
  // Measured before the line changes: scaling by 3 takes direction (1, 0) to length 3, so
  // parameter 2 becomes 6.
  double k = m.Apply(d).Length();
  line.Transform(m);
  return k >= Math::FineEps ? k : 1.0;
}

void WriteBasis(writer& out, MbCurve2D* basis) {
  basis->SetSharedFlag();
  out.writeObjectPointer(basis);
}

} // namespace detail
