// Bodies of the surface operations whose default algorithms are not in the library yet. Each
// answers "nothing found" as the header says: -1 from a Newton refinement, false from a search,
// null for a new object, nothing appended, arguments untouched. The files that bring the
// algorithms (the domain and steps, polygons and grids, point projection, curve intersection,
// nearest points, box and iso-curves, spline conversion, offset, surface intersection, outlines
// and projectors) take their operations out of this one.
#include "vw3surf/surface/surface.h"

#include "core/numeric/thresholds.h"

// ---- GeometricItem --------------------------------------------------------------------------

void MbSurface::CalculateHideMesh(double, MbMesh&) {}

// ---- the operations every surface adds -------------------------------------------------------

void MbSurface::GetLimitPoint(int, MbCartPoint3D&) const {}

void MbSurface::GetLimitPoint(int, MbCartPoint&) const {}

int MbSurface::GetUCount() const { return 1; }

int MbSurface::GetVCount() const { return 1; }

double MbSurface::StepU(double, double, double) const { return GetUMax() - GetUMin(); }

double MbSurface::StepV(double, double, double) const { return GetVMax() - GetVMin(); }

double MbSurface::DeviationStepU(double, double, double) const { return GetUMax() - GetUMin(); }

double MbSurface::DeviationStepV(double, double, double) const { return GetVMax() - GetVMin(); }

MbSplineSurface* MbSurface::Nurbs(double, double, double, double, bool) { return nullptr; }

MbSplineSurface* MbSurface::Nurbs(bool) { return nullptr; }

MbSurface* MbSurface::Offset(double, bool) { return nullptr; }

MbCurve3D* MbSurface::CurveU(double, MbCartPoint*) { return nullptr; }

MbCurve3D* MbSurface::CurveV(double, MbCartPoint*) { return nullptr; }

int MbSurface::PointRelative(const MbCartPoint3D&) const { return 0; }

int MbSurface::PointClassification(const MbCartPoint&) const { return -1; }

double MbSurface::DistanceToBorder(const MbCartPoint&, double&) const { return 0.0; }

int MbSurface::CurveClassification(MbCurve2D&, SArray<double>&, SArray<MbVector>&) const { return 0; }

int MbSurface::SurfaceIntersectNewton(const MbSurface&, int, double, int, double&, double&, double&, double&,
                                      bool, bool) const {
  return -1;
}

int MbSurface::SurfaceTangentNewton(const MbSurface&, int, double, int, double&, double&, double&, double&,
                                    bool, bool) const {
  return -1;
}

void MbSurface::InitIntersection(const MbSurface&, double, double, double, double, bool, bool, double, double,
                                 double, double, bool, bool, SArray<MbCartPoint>&,
                                 SArray<MbCartPoint>&) const {}

void MbSurface::SurfaceIntersection(const MbSurface&, int, SArray<MbCartPoint3D>&, SArray<MbVector3D>&,
                                    SArray<MbVector3D>&, SArray<double>&, SArray<double>&,
                                    SArray<MbCartPoint3D>&, SArray<MbCartPoint3D>&, double&, double&, double&,
                                    double&, bool, bool, double&, double&, double&, double&, bool, bool,
                                    double, double, double, double, double, double, int, int,
                                    SArray<MbCartPoint>&, SArray<MbCartPoint>&) const {}

bool MbSurface::NextIntersection(const MbSurface&, MbVector3D&, double, double&, double&, double&, double&,
                                 bool, bool, double&, double&, double&, double&, bool, bool, double&, double&,
                                 double&, double&, bool, bool) const {
  return false;
}

void MbSurface::GetTesselation(double, int, double, double, double, double, SArray<double>&,
                               SArray<double>&) const {}

void MbSurface::CalculateGrid(double, MbeGridType, MbGrid&, int) {}

void MbSurface::CalculateGabarit(MbCube&) {}

MbContour* MbSurface::MakeContour(bool) const { return nullptr; }

MbLineSegment* MbSurface::MakeSegment(int, bool) const { return nullptr; }

bool MbSurface::GetOut(MbOutData&) const { return false; }

bool MbSurface::GetPrj(MbProjCrv&) const { return false; }

// ---- helpers --------------------------------------------------------------------------------

int MbSurface::SurfaceBorderIntersection(MbCurve2D&, SArray<double>&, SArray<MbVector>&) const { return 0; }

MbCurve2D* MbSurface::MakeCurve(int, int) const { return nullptr; }
