/*
 * Picks an exact intersection routine for two surfaces from their type codes, and falls back on a
 * chamfer's or fillet's contact curves when that routine is absent or declines.
 * ElementarySurfacesIntersection drives this: it reads the kinds from the bases, runs the handler
 * with the lower-index surface first, then moves the curves into both domains. The lookup turns
 * each type code into an index, orders the two and reads one cell, where an entry of the mutable
 * overrides array wins over the constant table. In the fallback, a contact curve adds one curve to
 * each list or none to either.
 */
#include "vw3surf/intersect/pair_table.h"

#include "platform/vw2math/base/matrix.h"
#include "platform/vw2math/curve/curve.h"
#include "vw3curve/base/geometric_item.h"
#include "vw3surf/intersect/cylinder_handlers.h"
#include "vw3surf/intersect/domain_moves.h"
#include "vw3surf/intersect/plane_handlers.h"
#include "vw3surf/intersect/plane_swept_handlers.h"
#include "vw3surf/intersect/revolution_handlers.h"
#include "vw3surf/surface/surface.h"
#include "vw3surf/surface/surface_curve.h"
#include "vw3surf/swept/smooth_surface.h"

namespace {

// Lies outside the table's rows 0 to 13, so an index passed on after a failed lookup is turned
// away by InTable instead of reading past the arrays.
constexpr int noPairIndex = 15;

struct TypeRow {
  int type;
  int index;
};

// The index also fixes which surface a handler receives first, so renumbering a kind means moving
// its row and column in pairTable with it.
constexpr TypeRow pairRows[elementaryPairKinds] = {
    {gt_Plane, 0},           {gt_ConeSurface, 1},      {gt_CylinderSurface, 2},   {gt_SphereSurface, 3},
    {gt_TorusSurface, 4},    {gt_ExtrusionSurface, 5}, {gt_RevolutionSurface, 6}, {gt_EvolutionSurface, 7},
    {gt_ExactionSurface, 8}, {gt_RuledSurface, 9},     {gt_SectorSurface, 10},    {gt_LoftedSurface, 11},
    {gt_ChamferSurface, 12}, {gt_FilletSurface, 13},
};

using Row = ElementaryPairHandler[elementaryPairKinds];

// The upper triangle is read only. The sector cell of the plane row is left to the general
// methods.
const Row pairTable[elementaryPairKinds] = {
    // plane
    {PlanePlaneIntersection, PlaneConeIntersection, PlaneCylinderIntersection, PlaneSphereIntersection,
     PlaneTorusIntersection, PlaneExtrusionIntersection, PlaneRevolutionIntersection,
     PlaneEvolutionIntersection, PlaneExactionIntersection, PlaneRuledIntersection, nullptr,
     PlaneLoftedIntersection, PlaneChamferIntersection, PlaneFilletIntersection},
    // cone
    {nullptr, ConeConeIntersection, ConeCylinderIntersection, ConeSphereIntersection, ConeTorusIntersection},
    // cylinder
    {nullptr, nullptr, CylinderCylinderIntersection, CylinderSphereIntersection, CylinderTorusIntersection},
    // sphere
    {nullptr, nullptr, nullptr, SphereSphereIntersection, SphereTorusIntersection},
    // torus
    {nullptr, nullptr, nullptr, nullptr, TorusTorusIntersection},
};

// Filled with null at start, so pairTable answers until the hook stores a handler.
Row overrides[elementaryPairKinds] = {};

bool InTable(int row, int column) {
  return row >= 0 && row < elementaryPairKinds && column >= 0 && column < elementaryPairKinds;
}

bool IsPolyline(const PArray<MbCurve2D>& curves) {
  return curves.Count() > 0 && curves[0] != nullptr && curves[0]->IsA() == mt_Polyline;
}

// A chamfer or fillet by its code (and of the blend base class, which its code promises).
const MbSmoothSurface* SmoothOf(const MbSurface& s) {
  if (s.IsA() != gt_ChamferSurface && s.IsA() != gt_FilletSurface) return nullptr;
  // Null from the cast is handled like any other kind: the caller skips the contact route.
  return dynamic_cast<const MbSmoothSurface*>(&s);
}

// One contact curve met on other: the blend's border on its side and the contact curve mapped.
bool AddContact(const MbSmoothSurface& blend, const MbSurfaceCurve& contact, bool first,
                const MbSurface& other, MbMatrix& matrix, PArray<MbCurve2D>& blendCurves,
                PArray<MbCurve2D>& otherCurves) {
  // Tested before anything is allocated, so a support surface that does not map leaves nothing to
  // release.
  if (!contact.GetSurface().GetMatrixToSurface(other, matrix)) return false;
  MbCurve2D* border = blend.GetBound(first);
  MbCurve2D* image = contact.GetCurve().Duplicate();
  if (border == nullptr || image == nullptr) {
    // Either missing breaks the pairing: neither goes in.
    if (border != nullptr) delete border;
    if (image != nullptr) delete image;
    return false;
  }
  // The duplicate is transformed, which leaves the blend's own contact curve as it was.
  image->Transform(matrix);
  blendCurves.Add(border);
  otherCurves.Add(image);
  return true;
}

} // namespace

bool ElementaryPairIndex(int typeCode, int& index) {
  for (const TypeRow& row : pairRows)
    if (row.type == typeCode) {
      index = row.index;
      return true;
    }
  index = noPairIndex;
  return false;
}

ElementaryPairHandler ElementaryPairTable(int row, int column) {
  // A cell below the diagonal is refused, not mirrored, because the caller must know to exchange
  // the arguments: [0][1] gives PlaneConeIntersection, [1][0] gives null.
  if (!InTable(row, column) || row > column) return nullptr;
  if (overrides[row][column] != nullptr) return overrides[row][column];
  return pairTable[row][column];
}

bool FindElementaryPair(const MbSurface& s1, const MbSurface& s2, ElementaryPairHandler& handler) {
  handler = nullptr;
  int i1 = noPairIndex, i2 = noPairIndex;
  // False here says nothing about success: the handler is still null, and that is what callers
  // have to test.
  if (!ElementaryPairIndex(s1.IsA(), i1) || !ElementaryPairIndex(s2.IsA(), i2)) return false;
  // A cone against a plane gives i1 = 1 and i2 = 0, so cell [0][1] is read and the caller must
  // pass the plane first.
  const bool swapped = i1 > i2;
  handler = swapped ? ElementaryPairTable(i2, i1) : ElementaryPairTable(i1, i2);
  return swapped;
}

bool ElementarySurfacesIntersection(const MbSurface& s1, const MbSurface& s2, bool sense1, bool sense2,
                                    int orientation, PArray<MbCurve2D>& curves1, PArray<MbCurve2D>& curves2,
                                    int& status) {
  status = -1;
  // The bases serve the lookup alone; handlers receive s1 and s2 themselves, whose parameter
  // ranges may differ from those of their bases.
  const MbSurface& b1 = s1.GetSurface();
  const MbSurface& b2 = s2.GetSurface();
  ElementaryPairHandler handler = nullptr;
  const bool swapped = FindElementaryPair(b1, b2, handler);
  if (handler != nullptr) {
    const bool answered = swapped ? handler(s2, sense2, curves2, s1, sense1, curves1, orientation)
                                  : handler(s1, sense1, curves1, s2, sense2, curves2, orientation);
    if (answered) {
      status = 0;
      // An answer with empty lists means that the surfaces do not meet: status stays 0 and the
      // blend route is not tried.
      if (curves1.Count() > 0) {
        MoveCurvesInto(s1, curves1, curves2);
        MoveCurvesInto(s2, curves2, curves1);
        if (curves1.Count() > 0 && (IsPolyline(curves1) || IsPolyline(curves2))) status = 1;
      }
      return true;
    }
  }
  bool result = false;
  if (const MbSmoothSurface* blend = SmoothOf(b1))
    result = SmoothBoundIntersection(*blend, s2, curves1, curves2, status);
  // Tried only when the first blend gave nothing, with the lists exchanged so that the border of
  // s2's blend lands in curves2.
  if (!result)
    if (const MbSmoothSurface* blend = SmoothOf(b2))
      result = SmoothBoundIntersection(*blend, s1, curves2, curves1, status);
  return result;
}

bool SmoothBoundIntersection(const MbSmoothSurface& blend, const MbSurface& other,
                             PArray<MbCurve2D>& blendCurves, PArray<MbCurve2D>& otherCurves, int& status) {
  MbMatrix matrix;
  matrix.Init();
  bool found = false;
  if (AddContact(blend, blend.GetCurve1(), true, other, matrix, blendCurves, otherCurves)) {
    // Written on success alone, so the dispatcher's -1 survives when neither contact curve maps.
    status = 0;
    found = true;
  }
  if (AddContact(blend, blend.GetCurve2(), false, other, matrix, blendCurves, otherCurves)) {
    status = 0;
    found = true;
  }
  return found;
}

namespace detail {

// Keep the returned handler to put it back later. A handler stored below the diagonal is never
// read, since ElementaryPairTable refuses such cells before it looks here.
ElementaryPairHandler OverrideElementaryPair(int row, int column, ElementaryPairHandler handler) {
  if (!InTable(row, column)) return nullptr;
  ElementaryPairHandler old = overrides[row][column];
  overrides[row][column] = handler;
  return old;
}

} // namespace detail
