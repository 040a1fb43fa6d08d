#pragma once
// MbCreator: the abstract construction step of a solid's history, the operation that built the
// solid's shell. Type codes 91 to 121. Concrete steps derive from it and supply the building
// (DuplicateCreator, CreateShell, CreateItems) and their own record after this base part.
//
// Ownership: the step holds one use of its shell while it keeps it (null allowed) and releases it
// when it lets it go; it is itself counted by the solid that holds it.
//
// The queries are forwarded to the shell and answer as for an empty body without one (0, nothing
// appended, null, -1, false, 1e300). Transform, Move, Rotate and Scale are the shell's.
//
// Stream record, after the empty GeometricItem part: from document version 0x05900017 on the
// shell (object pointer; null when the store-shell flag is 0); before it a face count (int32) and
// that many faces (object pointers), which make a new closed shell of the faces read; then the
// name maker. The store-shell flag is not stored (1 after reading). The old face list is bounded:
// a negative count reads as 0, a count beyond the bytes left fails the read (tapeBadCount), and
// the list stops at the first failure.

#include "vw3curve/base/geometric_item.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/name.h"

class MbCube;
class MbMesh;
class MbMatrix3D;
class MbAxis3D;

class MbCreator : public GeometricItem {
public:
  // The shell counted when given. The name maker empty (growth delta 2, main name 0xFFFFFFFF,
  // current version); with maker, its main name, ids, flag byte and end-face offset copied, the
  // version staying the current one. Store-shell flag 1.
  MbCreator(const MbSNameMaker* maker, MbFaceShell* shell);
  // The name maker copied with its version (255 becoming 4); store-shell flag 1; with copyShell
  // and a shell in other a deep copy of it (Duplicate(true, false)), counted; else no shell.
  MbCreator(const MbCreator& other, bool copyShell);
  // For reading: no shell, the default name maker, store-shell flag 1.
  explicit MbCreator(TapeInit init);
  MbCreator& operator=(const MbCreator&) = delete;
  // Releases the shell.
  ~MbCreator() override;

  // ---- GeometricItem, in its slot order --------------------------------------------------------
  int IsA() const override = 0;
  MbCreator* Duplicate() const override = 0;
  // false.
  bool IsSame(const GeometricItem& other) const override;
  bool SetEqual(const GeometricItem& other) override = 0;
  // The shell's; nothing without one.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;
  // The smallest DistanceToPoint of the faces' surfaces (their borders play no part); 1e300
  // without a shell.
  double DistanceToPoint(const MbCartPoint3D& p) const override;
  // The shell's surface meshes appended (CalculateShellMesh), the step the mesh's item; the mesh
  // unchanged without a shell.
  void CalculateMesh(double sag, MbMesh& mesh) override;
  // The shell's box added; the box unchanged without a shell.
  void AddYourGabaritTo(MbCube& box) override;
  // Refresh of every face's surface, in face order.
  void Refresh() override;

  // ---- the step's own operations, in their slot order ------------------------------------------
  // The shell's; nothing without one.
  virtual void Scale(double sx, double sy, double sz);
  // The box emptied, then the shell's box added.
  virtual void CalculateGabarit(MbCube& box);
  // The volume CalculateShellAreaVolume gives at that sag (negative for a shell turned inside
  // out); 0 without a shell.
  virtual double CalculateVolume(double sag) const;
  // A new copy of the step (use count 0).
  virtual MbCreator* DuplicateCreator() const = 0;
  // A new shell built from the step's data.
  virtual MbFaceShell* CreateShell(bool sameSense) = 0;
  // The step's result: result may be set to a step that holds the new shell, further items
  // appended.
  virtual bool CreateItems(MbCreator*& result, PArray<GeometricItem>& items) = 0;
  // Without a shell what CreateShell(sameSense) gives; with one its Duplicate(sameSense,
  // shareGeometry), a new shell for the caller (the step's shell stays as it is).
  virtual MbFaceShell* BuildShell(bool sameSense, bool shareGeometry);
  // When s is not the shell held: the held one released, s stored and counted (null allowed).
  virtual void SetShell(MbFaceShell* s);
  // really: the shell released and the field cleared; otherwise nothing.
  virtual void DeleteShellThrough(bool really);
  // The number of connected pieces; 1 without a shell.
  virtual int GetShellCount() const;
  // The shell's classification with scale 0: -1 outside, 0 on, 1 inside, 2 undecided (an open
  // shell, or a point that is not finite); -1 without a shell or faces.
  virtual int PointClassification(const MbCartPoint3D& p) const;

  // ---- shell and name maker --------------------------------------------------------------------
  MbFaceShell* GetShell() const { return shell; }
  const MbSNameMaker& GetNameMaker() const { return nameMaker; }
  MbSNameMaker& SetNameMaker() { return nameMaker; }
  bool GetStoreShell() const { return storeShell; }
  void SetStoreShell(bool store) { storeShell = store; }
  // MakeRight of the shell.
  void MakeRight();

  // ---- queries forwarded to the shell ----------------------------------------------------------
  unsigned GetFacesCount() const;
  void GetVerticesArray(PArray<MbVertex>& out) const;
  void GetEdgesArray(PArray<MbCurveEdge>& out) const;
  void GetFacesArray(PArray<MbFace>& out) const;
  // The shell's GetItemsArray.
  void GetVerticesAndEdges(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const;
  MbVertex* GetVertex(int index) const;
  MbCurveEdge* GetEdge(int index) const;
  MbFace* GetFace(int index) const;
  int GetVertexIndex(const MbVertex& vertex) const;
  int GetEdgeIndex(const MbCurveEdge& edge) const;
  // The first position of the face in the shell's face array; -1 also when it is not there.
  int GetFaceIndex(const MbFace& face) const;
  // The shell's finds (face_shell.h); false or nothing appended without a shell.
  bool FindFacesIndexByFaces(PArray<MbFace>& faces, SArray<int>& indexes) const;
  bool FindFacesIndexByEdges(PArray<MbCurveEdge>& edges, SArray<MbEdgeFacesIndexes>& indexes) const;
  void FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& edges) const;
  void FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& faces) const;
  bool FindEdgeNumbers(const MbCurveEdge& edge, int& face, int& loop, int& index) const;

  static void Read(reader& in, MbCreator* obj);
  static void Write(writer& out, const MbCreator* obj);

protected:
  MbFaceShell* shell; // counted, may be null
  MbSNameMaker nameMaker;
  bool storeShell;
};
