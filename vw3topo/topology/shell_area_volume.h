#pragma once
// The area of a shell's faces, the volume they enclose, and the wire-frame mesh of their surfaces:
// the measures the solid and the construction step give of their shells.

class GeometricItem;
class MbFaceShell;
class MbMesh;

// area and volume set to 0, then the contribution of every face in order: the surface's own
// GetAreaVolume when it answers, else the face's parameter grid (CalculateGrid type 1, no space
// points, one grid for all faces) integrated triangle by triangle with the seven-point rule and
// quadrangle by quadrangle with the 3 x 3 Gauss rule. The volume is a third of the flux of the
// position vector through the faces along their normals (the surface normals turned over for a
// face of sense false), so that a shell with outward normals has a positive volume and one turned
// inside out a negative one. A sag that is not at least Math3D::lengthEpsilon asks the grid for
// its default; the grid bounds its own size.
void CalculateShellAreaVolume(const MbFaceShell& shell, double sag, double& area, double& volume);

// Room for 50 polygons per face, then every face's surface mesh (CalculateMesh(sag, mesh)) appended
// in order; the mesh's item is then owner and its type mit_Solid. The mesh is not emptied first.
void CalculateShellMesh(const GeometricItem* owner, const MbFaceShell& shell, double sag, MbMesh& mesh);
