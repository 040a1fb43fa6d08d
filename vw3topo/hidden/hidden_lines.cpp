// The hidden-line entry points: one engine run over the solid or all lumps, its curves turned into
// polygons.
#include "vw3topo/hidden/hidden_lines.h"

#include "vw3topo/hidden/detach_vis_lines.h"
#include "vw3topo/hidden/visial_lines.h"

namespace {

// Flushes the outputs before judging the view, so that a refused view leaves no polygons of an
// earlier call in them. False tells the caller to stop with the lists empty.
template <class Out>
bool EmptyOutputs(const MbPlacement3D& place, double distance, double sag, PArray<Out>& visible,
                  PArray<Out>& hidden, PArray<Out>& smoothVisible, PArray<Out>& smoothHidden) {
  visible.Flush(defDelete);
  hidden.Flush(defDelete);
  smoothVisible.Flush(defDelete);
  smoothHidden.Flush(defDelete);
  return detail::IsCalculableView(place, distance, sag);
}

// The curves of the four kinds of a calculated engine as the outputs' polygons.
void PlainResults(MbDetachVisLines3D& engine, double sag, PArray<MbPolygon3D>& visible,
                  PArray<MbPolygon3D>& hidden, PArray<MbPolygon3D>& smoothVisible,
                  PArray<MbPolygon3D>& smoothHidden) {
  // GetCurves leaves the curves to its caller, so these temporary lists are made owning; the
  // curves are needed only until the polygons are computed.
  PArray<MbCurve3D> v(0, 20, true), h(0, 20, true), sv(0, 20, true), sh(0, 20, true);
  engine.GetCurves(&v, &h, &sv, &sh);
  // The four kinds are walked from one budget, as the pieces of one calculation.
  detail::WalkBudget budget;
  CurvesToPolygons(v, sag, visible, budget);
  CurvesToPolygons(h, sag, hidden, budget);
  CurvesToPolygons(sv, sag, smoothVisible, budget);
  CurvesToPolygons(sh, sag, smoothHidden, budget);
}

} // namespace

void CalculateHiddenLines(MbSolid& solid, const MbPlacement3D& place, double distance, double sag,
                          PArray<MbPolygon3D>& visible, PArray<MbPolygon3D>& hidden,
                          PArray<MbPolygon3D>& smoothVisible, PArray<MbPolygon3D>& smoothHidden) {
  if (!EmptyOutputs(place, distance, sag, visible, hidden, smoothVisible, smoothHidden)) return;
  MbDetachVisLines3D engine;
  // The first true runs the occlusion passes and the second keeps the pieces of smooth edges, so
  // that all four lists can be filled.
  CalculateSolid(engine, place, distance, solid, true, true);
  PlainResults(engine, sag, visible, hidden, smoothVisible, smoothHidden);
}

void CalculateHiddenLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3D>& visible, PArray<MbPolygon3D>& hidden,
                          PArray<MbPolygon3D>& smoothVisible, PArray<MbPolygon3D>& smoothHidden) {
  if (!EmptyOutputs(place, distance, sag, visible, hidden, smoothVisible, smoothHidden)) return;
  MbDetachVisLines3D engine;
  // All lumps enter one engine, since separate runs could not let one lump's solid hide another's.
  // The owner tags are not asked for here, because PlainResults uses GetCurves.
  CalculateLumps(engine, place, distance, lumps, true, true);
  PlainResults(engine, sag, visible, hidden, smoothVisible, smoothHidden);
}

void CalculateHiddenLines(const SArray<MbLump>& lumps, const MbPlacement3D& place, double distance,
                          double sag, PArray<MbPolygon3DSolid>& visible, PArray<MbPolygon3DSolid>& hidden,
                          PArray<MbPolygon3DSolid>& smoothVisible, PArray<MbPolygon3DSolid>& smoothHidden) {
  if (!EmptyOutputs(place, distance, sag, visible, hidden, smoothVisible, smoothHidden)) return;
  // Declared outside the block below because the curves must outlive the engine; each item holds
  // its own use count on its curve.
  PArray<MbCurve3DSolid> v(0, 20, true), h(0, 20, true), sv(0, 20, true), sh(0, 20, true);
  {
    // The block ends the engine's life before the polygons are made, letting go of the solids and
    // freeing its pieces while the result curves remain.
    MbDetachVisLines3D engine;
    CalculateLumps(engine, place, distance, lumps, true, true);
    engine.GetSolidCurves(&v, &h, &sv, &sh);
  }
  // Shared by the four calls below, as in PlainResults.
  detail::WalkBudget budget;
  SolidCurvesToPolygons(v, sag, visible, budget);
  SolidCurvesToPolygons(h, sag, hidden, budget);
  SolidCurvesToPolygons(sv, sag, smoothVisible, budget);
  SolidCurvesToPolygons(sh, sag, smoothHidden, budget);
}
