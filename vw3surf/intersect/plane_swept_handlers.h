// The pair handlers of the plane with the surfaces made from curves: extrusion, revolution,
// evolution, exaction, ruled, lofted, chamfer and fillet. Each recognises the positions in which the
// plane carries one of the defining curves (or a moved copy of it), holds the straight rulings, or
// cuts a revolution or a cylindrical fillet square to its axis; the curve in the plane's parameters
// is then the defining curve itself, paired with the matching iso-line of the surface. Every other
// position gives false. All follow the pair routine contract of elementary_pairs.h: surface 1 is
// the plane side (IsA() of GetSurface() 46), surface 2 of the handler's kind; a wrong kind gives
// false, a surface whose box lies wholly on one side of the plane gives true with nothing. A
// non-finite level, angle or parameter gives false with every pair of the call taken back.
#pragma once

#include "core/containers/parray.h"

class MbCurve2D;
class MbSurface;

// A plane parallel to a plane form curve's plane: the form at its level along the extrusion
// (nothing beyond the v range; no level when the direction lies in the form's plane); then, in
// any case, a plane holding the direction: one generator pair per crossing of the form curve.
bool PlaneExtrusionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation);

// The plane carrying the form curve (v = 0, and v = pi when closed or reaching pi (1 - 1e-8)), or a
// plane through the axis at an angle to the form's plane (the angles a and a + pi within the range
// by 1.2566370614359173e-6); then, in any case, a plane square to the axis: the parallels through
// the form curve's crossings (crossings on the axis skipped), full circles or arcs.
bool PlaneRevolutionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                 const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                 int orientation);

// The plane form carried to every crossing of the spine with the plane: a pair for each, or, when
// a crossing's carried form is not in the plane, none at all and false.
bool PlaneEvolutionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                                const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                                int orientation);

// As PlaneEvolutionIntersection; false when either end tangent correction is in use.
bool PlaneExactionIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                               const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                               int orientation);

// The first curve lying in the plane (v = vmin), else the second (v = vmax), else two congruent
// plane curves in parallel planes cut at the plane's level (no level when their origins coincide
// along the normal). The senses and orientation are not used.
bool PlaneRuledIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                            const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                            int orientation);

// One pair for every section curve lying in the plane, at the section's v.
bool PlaneLoftedIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation);

// At least one straight contact curve, else false; when each contact curve crosses the plane
// exactly once, the ruling between the two crossings; true otherwise with nothing. The senses and
// orientation are not used.
bool PlaneChamferIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                              const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                              int orientation);

// A cylindrical fillet cut square to its axis: when the curve of ball centres crosses the plane
// exactly once, the cross-section arc (the four-point MbNurbs from the first contact about the
// crossing through the middle to the second, of any sweep) paired with the line u = const; true
// with nothing for another count. Any other fillet or position: false. The senses and
// orientation are not used.
bool PlaneFilletIntersection(const MbSurface& surface1, bool sense1, PArray<MbCurve2D>& curves1,
                             const MbSurface& surface2, bool sense2, PArray<MbCurve2D>& curves2,
                             int orientation);
