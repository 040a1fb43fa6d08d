#pragma once
// MbSolid: the geometric object that stands for a body, a face shell and optionally the
// construction step that built it. Type code 122.
//
// Ownership: the solid holds one use of its shell and one of its step (both may be null); when
// both exist the step usually holds the same shell too, and GetCreator, SetShell, the copy and Read
// keep the two in step. The viewer wraps a shell it read as MbSolid(shell, nullptr).
//
// The queries are forwarded to the shell and answer as for an empty body without one (0, nothing
// appended, null, -1, false, 1e300; GetShellCount 1, PointClassification -1).
//
// Stream record, after the empty GeometricItem part: the creator (object pointer); from document
// version 0x05900017 on the shell (object pointer) and the attribute word (uint32); before it,
// when the creator is missing or holds no shell, a face count (int32) and that many faces, which
// make a new closed shell (bounded as the step's old list: a negative count reads as 0, one beyond
// the bytes left fails the read, the list stops at the first failure), while a creator that holds a
// shell gives it to the solid. A creator pointer that leads back to the solid reads as null (the
// stream's cycle rule).

#include "vw3topo/topology/creator.h"

class MbSolid : public GeometricItem {
public:
  // Both counted when given; attribute word 0.
  MbSolid(MbFaceShell* shell, MbCreator* creator);
  // The attribute word; a deep copy of the shell (Duplicate(true, false)); the step's
  // DuplicateCreator, given the new shell (or, when other has no shell of its own, the shell its
  // step's BuildShell(true, false) gives).
  MbSolid(const MbSolid& other);
  explicit MbSolid(TapeInit init);
  MbSolid& operator=(const MbSolid&) = delete;
  // Releases the step, then the shell.
  ~MbSolid() override;

  // ---- GeometricItem, in its slot order --------------------------------------------------------
  int IsA() const override { return gt_Solid; }
  MbSolid* Duplicate() const override;
  // Another solid, both with shells, and the shells IsSame.
  bool IsSame(const GeometricItem& other) const override;
  // Both solids with steps, and the steps IsEqual.
  bool IsEqual(const GeometricItem& other) const override;
  // Both solids with steps and the step's SetEqual succeeds: RebuildOuter, true; false otherwise.
  bool SetEqual(const GeometricItem& other) override;
  // The step's, then the shell's when there is no step or the step holds no shell, so that a shell
  // shared with the step moves once.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // The shell's surface meshes appended (CalculateShellMesh), the solid the mesh's item; the mesh
  // unchanged without a shell.
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // Nothing without a shell. Otherwise one polygon per edge that is no seam, in the shell's edge
  // order, appended (the mesh is not emptied), filled by the edge curve's CalculatePolygon; then
  // the mesh's item is the solid and its type mit_Solid.
  void CalculateHideMesh(double sag, MbMesh& mesh) override;
  void AddYourGabaritTo(MbCube& box) override;
  void Refresh() override;
  // ---- the solid's own operations, in their slot order -----------------------------------------
  // As Transform: the step's, then the shell's when the step holds none.
  virtual void Scale(double sx, double sy, double sz);
  virtual void CalculateGabarit(MbCube& box);
  // The volume CalculateShellAreaVolume gives at that sag (negative for a shell turned inside
  // out); 0 without a shell.
  virtual double CalculateVolume(double sag) const;

  // Does nothing; false.
  bool RebuildOuter();

  // ---- step and shell --------------------------------------------------------------------------
  MbFaceShell* GetShell() const { return shell; }
  // Gives the solid's shell to a step that holds none first; the step, null when none.
  MbCreator* GetCreator() const;
  // When s is not the shell held: the old one released, s stored and counted (null allowed), and
  // the step's SetShell(s).
  void SetShell(MbFaceShell* s);
  // The shell's count lowered by one without ever deleting it (also at 0), the field cleared: the
  // caller takes that use over. Null when there is none.
  MbFaceShell* DetachShell();
  // The step's DeleteShellThrough(true), then the step released.
  void DeleteCreator();
  // The step's DeleteShellThrough(false).
  void DeleteHistoryShell();
  // Without a step false, result and items untouched. Otherwise the step's CreateItems: a step it
  // gives with a shell becomes result (a new solid of that shell and step), and each step among the
  // items it gives becomes a new solid of its shell appended to items (other items as they are). A
  // step given without a shell that nobody holds is deleted rather than lost.
  bool BuildItems(MbSolid*& result, PArray<GeometricItem>& items);
  uint32_t GetAttributes() const { return attributes; }

  // ---- queries forwarded to the shell ----------------------------------------------------------
  unsigned GetFacesCount() const;
  void GetVerticesArray(PArray<MbVertex>& out) const;
  void GetEdgesArray(PArray<MbCurveEdge>& out) const;
  void GetVerticesAndEdges(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const;
  void GetFacesArray(PArray<MbFace>& out) const;
  void GetTopologicItem(PArray<TopologicItem>& items) const;
  MbVertex* GetVertex(int index) const;
  MbCurveEdge* GetEdge(int index) const;
  MbFace* GetFace(int index) const;
  int GetVertexIndex(const MbVertex& vertex) const;
  int GetEdgeIndex(const MbCurveEdge& edge) const;
  int GetFaceIndex(const MbFace& face) const;
  int GetShellCount() const;
  // The shell's finds (face_shell.h); false or nothing appended without a shell.
  bool FindFacesIndexByFaces(PArray<MbFace>& faces, SArray<int>& indexes) const;
  bool FindFacesIndexByEdges(PArray<MbCurveEdge>& edges, SArray<MbEdgeFacesIndexes>& indexes) const;
  void FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& edges) const;
  void FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& faces) const;
  bool FindEdgeNumbers(const MbCurveEdge& edge, int& face, int& loop, int& index) const;
  // The shell's classification with scale 0: -1 outside, 0 on, 1 inside, 2 undecided (an open
  // shell, or a point that is not finite); -1 without a shell or faces.
  int PointClassification(const MbCartPoint3D& p) const;
  // The shell's evaluations at the face index; nothing without a shell.
  void PointOn(int& face, double& u, double& v, MbCartPoint3D& p) const;
  void DeriveU(int& face, double& u, double& v, MbVector3D& d) const;
  void DeriveV(int& face, double& u, double& v, MbVector3D& d) const;
  void Normal(int& face, double& u, double& v, MbVector3D& n) const;
  void SetChanged(bool changed);
  void MakeRight();

  // The shell's vertex nearest to p (the first of equally near ones, in the shell's vertex order);
  // null without a shell or vertices.
  MbVertex* FindNearestVertex(const MbCartPoint3D& p) const;
  // GetSpaceCurve (DelSpaceCurve) of every edge.
  void ApprxSpaceCrv() const;
  void FlushSpaceCrv() const;

  static void Read(reader& in, MbSolid* obj);
  static void Write(writer& out, const MbSolid* obj);

private:
  // The solid's shell is moved by the solid itself: there is one and no step holds a shell (a
  // shell the step holds moves with the step).
  bool OwnShellMoves() const {
    return shell != nullptr && (creator == nullptr || creator->GetShell() == nullptr);
  }

  MbFaceShell* shell;  // counted, may be null
  MbCreator* creator;  // counted, may be null
  uint32_t attributes; // copied and stored, otherwise unused
};
