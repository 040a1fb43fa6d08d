/*
 * Measures a shell by surface integrals and gathers the wire-frame of its surfaces. A face whose
 * surface knows its own area and volume is taken from there; otherwise its parameter grid is
 * integrated cell by cell, with AddPoint adding weighted samples to one FaceSums. The volume rests
 * on the divergence theorem: the flux of the position vector through a closed boundary is three
 * times the volume inside, so the result has that meaning only for a closed shell.
 */
#include "vw3topo/topology/shell_area_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numeric/cubature.h"
#include "vw3curve/base/grid.h"
#include "vw3curve/base/mesh.h"
#include "vw3surf/surface/surface.h"
#include "vw3topo/topology/face_shell.h"

namespace {

constexpr unsigned kPolygonsPerFace = 50;
// The most polygons reserved ahead, whatever the face count.
constexpr unsigned kPolygonReserveBound = 1u << 16;

// The sums of one face: its area and the flux of the position vector through it.
struct FaceSums {
  double area = 0.0;
  double flux = 0.0;
};

// Adds the integrand at (u, v) with the weight dA / m (the parameter-plane weight).
void AddPoint(const MbSurface& surface, bool sense, double u, double v, double weight, FaceSums& sums) {
  MbVector3D su, sv, normal;
  MbCartPoint3D p;
  surface._DeriveU(u, v, su);
  surface._DeriveV(u, v, sv);
  surface._PointOn(u, v, p);
  surface._Normal(u, v, normal);
  if (!sense) normal = -normal;
  const double dot = su * sv;
  // The squared length of su x sv, found without the cross product. For su = (2, 0, 0) and sv =
  // (1, 3, 0) it is 4 * 10 - 2 * 2 = 36, so m is 6. Rounding can push it below zero where the
  // derivatives are nearly parallel, hence the test before the root.
  const double radicand = su.Length2() * sv.Length2() - dot * dot;
  const double m = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
  const double dA = weight * m;
  sums.area += dA;
  sums.flux += (normal * MbVector3D(p.x, p.y, p.z)) * dA;
}

void AddTriangles(const MbSurface& surface, bool sense, const MbGrid& grid, FaceSums& sums) {
  const int count = static_cast<int>(grid.triangles.Count());
  for (int i = 0; i < count; ++i) {
    MbCartPoint p1, p2, p3;
    if (!grid.GetTriangleParams(i, p1, p2, p3)) continue;
    // Signed area in the parameter plane: (0, 0), (2, 0), (0, 1) gives 1, and the same corners
    // clockwise give -1. For a face against its surface the sign is turned, so clockwise triangles
    // add positive area there.
    double a = ((p1.x * p2.y + p2.x * p3.y + p3.x * p1.y) - (p2.x * p1.y + p3.x * p2.y + p1.x * p3.y)) / 2.0;
    if (!sense) a = -a;
    for (const detail::TrianglePoint& q : detail::kTriangleRule) {
      const double u = q.a * p1.x + q.b * p2.x + q.c * p3.x;
      const double v = q.a * p1.y + q.b * p2.y + q.c * p3.y;
      AddPoint(surface, sense, u, v, a * q.w, sums);
    }
  }
}

void AddQuadrangles(const MbSurface& surface, bool sense, const MbGrid& grid, FaceSums& sums) {
  const int count = static_cast<int>(grid.quadrangles.Count());
  for (int i = 0; i < count; ++i) {
    MbCartPoint p1, p2, p3, p4;
    if (!grid.GetQuadrangleParams(i, p1, p2, p3, p4)) continue;
    // Coefficients of the bilinear map's Jacobian, which varies linearly over the cell. A 2 by 1
    // rectangle from (0, 0) gives k0 = 4 and k1 = k2 = 0, so the Jacobian is 0.5, and over the
    // reference square of area 4 that makes 2.
    double k0 = (p4.y - p2.y) * (p3.x - p1.x) - (p3.y - p1.y) * (p4.x - p2.x);
    double k1 = (p3.y - p4.y) * (p2.x - p1.x) - (p2.y - p1.y) * (p3.x - p4.x);
    double k2 = (p4.y - p1.y) * (p3.x - p2.x) - (p3.y - p2.y) * (p4.x - p1.x);
    if (!sense) {
      k0 = -k0;
      k1 = -k1;
      k2 = -k2;
    }
    for (int a = 0; a < detail::kSquareRulePoints; ++a) {
      const double xi = detail::kSquareRuleNode[a];
      for (int b = 0; b < detail::kSquareRulePoints; ++b) {
        const double eta = detail::kSquareRuleNode[b];
        // Corner weights times four: each is 4 at its own corner of the square from -1 to 1 and 0
        // at the other three, hence the division by 4 below.
        const double n1 = 1.0 - xi - eta + xi * eta, n2 = 1.0 + xi - eta - xi * eta;
        const double n3 = 1.0 + xi + eta + xi * eta, n4 = 1.0 - xi + eta - xi * eta;
        const double u = (p1.x * n1 + p2.x * n2 + p3.x * n3 + p4.x * n4) / 4.0;
        const double v = (p1.y * n1 + p2.y * n2 + p3.y * n3 + p4.y * n4) / 4.0;
        const double jacobian = (k0 + k1 * xi + k2 * eta) / 8.0;
        AddPoint(surface, sense, u, v, jacobian * detail::kSquareRuleWeight[a] * detail::kSquareRuleWeight[b],
                 sums);
      }
    }
  }
}

// Run before a face is gridded, because the grid is shared between faces and cells left from the
// previous face would be integrated again.
void EmptyGrid(MbGrid& grid) {
  grid.params.Flush();
  grid.points.Flush();
  grid.normals.Flush();
  grid.triangles.Flush();
  grid.quadrangles.Flush();
}

} // namespace

void CalculateShellAreaVolume(const MbFaceShell& shell, double sag, double& area, double& volume) {
  area = 0.0;
  volume = 0.0;
  MbGrid grid;
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k) {
    const MbFace* face = shell.GetFace(static_cast<int>(k));
    MbSurface* surface = face->GetSurface();
    if (surface == nullptr) continue;
    const bool sense = face->IsSameSense();
    double a = 0.0, v = 0.0;
    MbVector3D centre;
    if (surface->GetAreaVolume(a, v, centre)) {
      area += a;
      // The surface measures against its own normal, so a face of opposite sense contributes with
      // the other sign; the area has no direction.
      volume += sense ? v : -v;
      continue;
    }
    EmptyGrid(grid);
    face->CalculateGrid(sag, grt_Params, false, grid);
    FaceSums sums;
    AddTriangles(*surface, sense, grid, sums);
    AddQuadrangles(*surface, sense, grid, sums);
    area += sums.area;
    volume += sums.flux / 3.0;
  }
}

void CalculateShellMesh(const GeometricItem* owner, const MbFaceShell& shell, double sag, MbMesh& mesh) {
  // The product is formed in 64 bits so that it cannot wrap before the bound applies: 2000 faces
  // ask for 100000 and get 65536.
  mesh.polygons.ReserveLarge(static_cast<unsigned>(
      std::min<uint64_t>(uint64_t(kPolygonsPerFace) * shell.GetFacesCount(), kPolygonReserveBound)));
  for (unsigned k = 0; k < shell.GetFacesCount(); ++k)
    if (MbSurface* surface = shell.GetSurface(static_cast<int>(k))) surface->CalculateMesh(sag, mesh);
  mesh.item = owner;
  mesh.itemType = mit_Solid;
}
