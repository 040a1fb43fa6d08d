#pragma once
// MbFaceShell: the set of faces that makes up the body of a solid. Type code 5. MbEdgeFacesIndexes:
// an edge's position in the shell's edge list with the positions of its two faces.
//
// Ownership: the shell holds one use of each face per entry (a face added twice stands twice and
// is counted twice) and gives it back when the entry goes; the array never owns. Faces may be
// shared with other shells and holders. The shell holds no null entries.
//
// The walk: every collector and index query visits the topology in one order: the faces in
// stored order; each face's loops in order (GetLoop); each loop's oriented edges in order; for each
// oriented edge its curve edge, then that edge's begin vertex, then its end vertex (the edge's own
// ends, whatever the orientation). An item is taken at its first visit, found by its label (set to
// 1 before the walk, cleared at the visit), not by searching the output, so a walk is linear in the
// oriented edges. Positions given out (GetEdge, GetVertex, GetEdgeIndex, GetVertexIndex and the
// indices of MbEdgeFacesIndexes) are positions in this list, the order GetEdgesArray and
// GetVerticesArray give an empty output.
//
// The walks are const but write the labels of the edges and vertices they visit: one walk at a
// time over topology that shells share, and no label means anything across a call.
//
// Collectors append to the caller's array and turn its owning flag off. Into an empty array they
// walk by labels; into one that already holds items they go face by face with the faces'
// collectors, which search the output: for the edges the new ones come in the same order, for the
// vertices each oriented edge gives its oriented begin before its oriented end.
//
// Stream record, after the empty TopologicalItem part: the owning flag (uint8, 0; forced off on
// reading), the count (uint32), then count faces (object pointers). The closed flag is not stored
// (true after reading). The reader bounds the count by the bytes left and stops at the first
// failure; a face that is missing or of another class is dropped, and tapeBadObject (0x8) is set,
// so the stream fails, while the shell stays usable with the faces it read.

#include <cstdint>
#include <functional>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3topo/topology/face.h"

class MbCube;
class MbCartPoint3D;
class MbVector3D;
class MbMatrix3D;
class MbAxis3D;
class MbCurve3D;

struct MbEdgeFacesIndexes {
  int32_t edgeIndex = -1;  // position in the shell's edge list
  int32_t plusIndex = -1;  // position of the plus face in the face array, -1 for none
  int32_t minusIndex = -1; // the same for the minus face
};

// What a scaling of a shell remembers of a support surface it has treated: the surface's Scale
// answer (whether its parametrisation changed, and the factors by which u and v parameters are then
// multiplied). Kept in an SSArray ordered by the surface pointer; equal when the surfaces are.
struct BinarySurface {
  MbSurface* surface = nullptr;
  double uFactor = 1.0;
  double vFactor = 1.0;
  bool changed = false;

  bool operator<(const BinarySurface& other) const { return std::less<MbSurface*>()(surface, other.surface); }
  bool operator==(const BinarySurface& other) const { return surface == other.surface; }
};

// The three integers in order.
reader& operator>>(reader& in, MbEdgeFacesIndexes& indexes);
writer& operator<<(writer& out, const MbEdgeFacesIndexes& indexes);

class MbFaceShell : public TopologicalItem {
public:
  // Empty; room for 10.
  MbFaceShell();
  // Every non-null face of the array in order, each counted; the array is not changed.
  explicit MbFaceShell(const RPArray<MbFace>& faces);
  // The one face, counted; room for 5.
  explicit MbFaceShell(MbFace& face);
  // For reading: empty, room for 0.
  explicit MbFaceShell(TapeInit init);
  // Releases the faces, last entry first.
  ~MbFaceShell() override;

  int IsA() const override { return 5; }
  // True for every shell built or read.
  bool IsClosed() const { return closed; }
  void SetClosed(bool c) { closed = c; }

  // ---- faces: an index is in range when 0 <= index < GetFacesCount() --------------------------
  unsigned GetFacesCount() const { return faces.Count(); }
  // Appends the face and counts it (no duplicate test).
  void AddFace(MbFace& face);
  // In range: the new face counted, the old one released, the new one in its place; else nothing.
  void ChangeFace(int index, MbFace& face);
  // In range: the face released and its entry removed; else nothing.
  void DeleteFace(int index);
  // In range: the face's count lowered by one without ever deleting it (also at 0), the entry
  // removed and the face returned; null otherwise.
  MbFace* DetachFace(int index);
  // The first entry holding face: its count lowered without deleting, the entry removed; nothing
  // for null or a face not held.
  void DetachFace(MbFace* face);
  // Every count lowered without deleting; the array emptied.
  void DetachFaces();
  // Every face released, first entry first; the array emptied.
  void DeleteFaces();
  // MbFace::MakeRight of every face in order.
  void MakeRight();

  // ---- by position (const; out of range: null, or the output untouched) ------------------------
  MbFace* GetFace(int index) const;
  // The face's surface; null out of range or for a face without one.
  MbSurface* GetSurface(int index) const;
  // The surface's correcting evaluations (u and v corrected into its range).
  void PointOn(int index, double& u, double& v, MbCartPoint3D& p) const;
  void DeriveU(int index, double& u, double& v, MbVector3D& d) const;
  void DeriveV(int index, double& u, double& v, MbVector3D& d) const;
  // The surface normal, turned round for a face whose sense is false.
  void Normal(int index, double& u, double& v, MbVector3D& n) const;
  // The vertex or curve edge at that position of the walk; null for a negative index or one past
  // the end.
  MbVertex* GetVertex(int index) const;
  MbCurveEdge* GetEdge(int index) const;
  // The position of the item in the walk; -1 when the shell does not reach it.
  int GetVertexIndex(const MbVertex& vertex) const;
  int GetEdgeIndex(const MbCurveEdge& edge) const;

  // ---- collectors (const; append, owning flag turned off) ---------------------------------------
  // All faces in stored order, as one block (no duplicate test against what out held).
  void GetFacesArray(PArray<MbFace>& out) const;
  // Each curve edge once.
  void GetEdgesArray(PArray<MbCurveEdge>& out) const;
  // Each vertex once.
  void GetVerticesArray(PArray<MbVertex>& out) const;
  // Both in one walk: each oriented edge gives its curve edge, then its begin and end vertex.
  void GetItemsArray(PArray<MbVertex>& vertices, PArray<MbCurveEdge>& edges) const;
  // Face 0, the edges and vertices first met in face 0 (edge, begin vertex, end vertex), face 1,
  // those first met in face 1, and so on.
  void GetTopologicItem(PArray<TopologicItem>& items) const;

  // ---- labels and flags ------------------------------------------------------------------------
  // The label of both vertices (of the edges) of every oriented edge. Both answer the estimate of
  // the walk's count, with n = 1 + the oriented edges visited: n for n <= 20, else n / 3 vertices
  // and n / 2 edges.
  int SetVerticesLabel(signed char label) const;
  int SetEdgesLabel(signed char label) const;
  // MbFace::SetLabelTrough of every face.
  void SetLabelTrough(signed char label) const;
  // The changed flag of every face, and of every curve edge reached and of its two vertices.
  void SetChanged(bool changed);
  // Clears the changed flag and label of every face, the labels of the loops and oriented edges,
  // and the changed flags and labels of the curve edges and their vertices.
  void InitFlags();

  // ---- copy, transform, merge, comparison (face_shell_copy.cpp) -------------------------------
  // A new shell (use count 0) of the faces DataDuplicate makes, each counted by it; the closed flag
  // copied.
  MbFaceShell* Duplicate(bool sameSense = true, bool shareGeometry = false) const;
  // Appends one new face per face of this shell, in order, with new loops, oriented edges and curve
  // edges (new curves in both forms). Names, labels and changed flags of faces, edges and vertices
  // are copied. sameSense false gives every face the opposite sense and runs every loop the other
  // way (oriented edges from last to first with opposite orientations); the edges keep their
  // senses.
  // - shareGeometry true: the faces' surfaces are used as they are (a curve-bounded surface gets a
  //   new bounded surface with the same contours over the same support), the edges the vertices of
  //   their sources.
  // - shareGeometry false (deep): new supports, one per support of this shell, so that faces that
  //   shared a support share its copy; new vertices, shared as the sources were; every edge curve
  //   on a surface curve or a surface intersection curve moved onto the copied supports. Nothing
  //   of the copy refers to this shell's objects.
  // A face without a surface (a damaged record) has no copy; an edge without a curve neither, and
  // its uses are left out.
  void DataDuplicate(PArray<MbFace>& faces, bool sameSense, bool shareGeometry) const;
  // Each support surface once (through the first face that reaches it), then every edge curve and
  // every vertex point; every face's net cache dropped (the changed flags stay). A curve-bounded
  // surface whose support moved through an earlier face is refreshed (its box and limits follow).
  // A matrix that reverses handedness reverses the shell, so that applying it twice restores every
  // orientation.
  void Transform(const MbMatrix3D& matrix);
  void Move(const MbVector3D& shift);
  void Rotate(const MbAxis3D& axis, double angle);
  // Along the coordinate axes. Each support surface is scaled once; where it reports a new
  // parametrisation, the parameter-plane data follow: the faces on it (MbFace::Scale), the contact
  // curves of chamfer and fillet surfaces, and the 2D curves of the edge curves that lie on it as
  // surface curves (a copy of the 2D curve scaled, so that what else holds it keeps it). Every
  // curve-bounded surface refreshed. Vertex points multiplied coordinate by coordinate, the other
  // edge curves scaled by their own Scale. Every face's net cache dropped.
  void Scale(double sx, double sy, double sz);
  // Every face reversed (MbFace::Reverse), then the plus and minus faces of every edge swapped.
  void Reverse();
  // Moves the faces of other that this shell does not hold yet over to it (the count other held
  // goes with the face); other ends empty. A face both held keeps this shell's count, and other's
  // is given back.
  void UnionWith(MbFaceShell& other);
  // The same object, or as many faces, pairwise MbFace::IsSame in stored order.
  bool IsSame(const MbFaceShell& other) const;

  // ---- point classification and projections (face_shell_classify.cpp) -------------------------
  // Where p lies: result -1 outside (on the side the face normals point to), 1 inside, 0 on the
  // shell, 2 undecided (an open shell, p nearest to a border edge). The face whose surface foot is
  // nearest decides (of two within the shell box's diagonal times Math3D::paramEpsilon, at least
  // Math3D::lengthEpsilon, the one p sees more nearly along its normal) by the sign of the
  // direction from the foot to p against the face normal; a foot off its face lets the normal of
  // the face's nearest edge decide. nearest receives the foot, normal the normal used. scale is a
  // length that widens the on-the-shell test (0 adds nothing). False without faces (result 0,
  // nearest and normal untouched), and for a point or scale that is not finite (result 2).
  bool PointClassification(const MbCartPoint3D& p, double scale, MbCartPoint3D& nearest, MbVector3D& normal,
                           int& result) const;
  // Mode 1 with a face at that index: the direction dir against that face's normal at uv (the
  // extending forms), nearest the surface point there; -1 along it, 1 against, 0 in the tangent
  // plane; true. Otherwise p + dir classified as above with scale |dir|. Not finite: false, 2.
  bool PointClassification(int face, int mode, const MbCartPoint& uv, const MbCartPoint3D& p,
                           const MbVector3D& dir, MbCartPoint3D& nearest, MbVector3D& normal,
                           int& result) const;
  // The projections work on the faces' whole surfaces (feet outside a face's border are reported
  // as well), append to the caller's lists and keep them parallel: entry k of faces is the index of
  // the face whose surface gave entry k of uv (and of t). Nothing for a point or direction that is
  // not finite.
  // Every foot of p on every face's surface, face by face.
  void PointProjection(const MbCartPoint3D& p, SArray<int>& faces, SArray<MbCartPoint>& uv) const;
  // Every meeting point of the line through p along dir with every face's surface.
  void DirectPointProjection(const MbCartPoint3D& p, MbVector3D& dir, SArray<int>& faces,
                             SArray<MbCartPoint>& uv) const;
  // The nearest of the faces' nearest feet (the first of equals); its projection's flag. False,
  // outputs untouched, without faces.
  bool NearPointProjection(const MbCartPoint3D& p, int& face, double& u, double& v) const;
  // The nearest of the faces' meeting points along dir, faces whose projection fails left out;
  // false, outputs untouched, when none succeeds.
  bool NearDirectPointProjection(const MbCartPoint3D& p, int& face, MbVector3D& dir, double& u,
                                 double& v) const;
  // The intersections of the curve with the surfaces of the faces whose boxes its line (a
  // straight line, extended) or its box meets, face by face.
  void CurveIntersection(const MbCurve3D& curve, SArray<int>& faces, SArray<MbCartPoint>& uv,
                         SArray<double>& t) const;

  // ---- connectivity and edge-face indexes (face_shell_index.cpp) ------------------------------
  // The number of connected pieces (faces joined through edges); 0 without faces. Uses the face
  // labels as marks and leaves every face label at 0.
  int GetShellCount() const;
  // The first positions of the edge's plus and minus faces (-1 for one not found); true when both
  // were found.
  bool FindFacesIndexByEdge(const MbCurveEdge& edge, int& plus, int& minus) const;
  // Removes repeated pointers from edges (the first stays), appends {edge position, plus, minus}
  // for each edge the shell holds with both its faces, then sorts all of indexes (earlier records
  // too) by edge position; true when a record was appended.
  bool FindFacesIndexByEdges(PArray<MbCurveEdge>& edges, SArray<MbEdgeFacesIndexes>& indexes) const;
  // Appends the edges the records designate: the edge at the stored position when it still has the
  // stored faces, else the edge between the stored faces when it is the only one, or when the shell
  // has as many edges between them as the records ask for. Each edge at most once; true when edges
  // is not empty afterwards. The owning flag is left as it is.
  bool FindEdgesByFacesIndex(const SArray<MbEdgeFacesIndexes>& indexes, PArray<MbCurveEdge>& edges) const;
  // Appends the first position of each face the shell holds and sorts indexes; true when it is not
  // empty afterwards.
  bool FindFacesIndexByFaces(PArray<MbFace>& faces, SArray<int>& indexes) const;
  // Appends the face at each position in range, in order; true when faces is not empty afterwards.
  bool FindFacesByFacesIndex(SArray<int>& indexes, PArray<MbFace>& faces) const;
  // Appends, in walk order, the curve edges that begin or end at the vertex.
  void FindEdgesForVertex(const MbVertex& vertex, PArray<MbCurveEdge>& edges) const;
  // Appends, in face order, the faces whose loops pass through the vertex (MbFace::IsVertexOn).
  void FindFacesForVertex(const MbVertex& vertex, PArray<MbFace>& faces) const;
  // The first use of the edge (faces, loops, oriented edges in order): its three positions and
  // true; false with the outputs untouched.
  bool FindEdgeNumbers(const MbCurveEdge& edge, int& face, int& loop, int& index) const;

  // ---- boxes (const) ---------------------------------------------------------------------------
  // The box emptied, then AddYourGabaritTo.
  void CalculateGabarit(MbCube& box) const;
  // The box of every face's surface added (the trimming plays no part; faces without a surface
  // add nothing).
  void AddYourGabaritTo(MbCube& box) const;

  static void Read(reader& in, MbFaceShell* obj);
  static void Write(writer& out, const MbFaceShell* obj);

private:
  bool InRange(int index) const { return index >= 0 && static_cast<unsigned>(index) < faces.Count(); }
  // The walk over the oriented edges: visit(face, edge) for each one with a curve edge; returns
  // the number of oriented edges visited.
  template <class Visit>
  unsigned Walk(Visit visit) const;
  // The walk over one face.
  template <class Visit>
  static unsigned WalkFace(const MbFace& face, Visit& visit);
  // The labels of every edge and both its vertices set to 1; n = 1 + the oriented edges visited.
  unsigned LabelItems() const;

  PArray<MbFace> faces; // not owning: one use per entry
  bool closed;
};
