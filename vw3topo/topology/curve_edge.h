#pragma once
// MbCurveEdge: an edge of the boundary representation, a 3D curve bounded by a begin and an end
// vertex, with the faces on its plus and minus side. Type code 1.
//
// Ownership: the edge holds one use of its curve and one of each vertex (a closed edge whose begin
// and end are one vertex holds two uses of it); the faces are back pointers, never counted. The
// edge is counted by the oriented edges that use it. An edge read without its curve or a vertex
// keeps the slot null, and every query answers through the null: false, null or nothing.
//
// Normalised edge parameter w: clamped into [0, 1] (what is not >= 0, NaN included, becomes 0),
// mapped onto the curve's [tmin, tmax] by t = tmin·(1 − w) + tmax·w along the sense and
// t = tmin·w + tmax·(1 − w) against it, so that w = 0 is always the begin vertex.
//
// Most classification queries answer for edges on a surface intersection curve (type code 37)
// only, and false (null, nothing) for any other curve. Surface one and two are the intersection
// curve's GetOneSurfacePnt and GetTwoSurfacePnt, image one and two the 2D curves of its halves;
// two images are the same when they are one object or the 2D IsSame says so.
//
// The face pointers are dereferenced by SetChanged (and the operations that end with it: Reverse,
// ChangeCurve, ChangeSurface, ChangeCarrierBorne), IsPole, IsBoundaryFace and the searches for the
// oriented uses: they must point to live faces.
//
// Stream record, after the TopologicItem part: the curve, the sense (bool), the begin and the end
// vertex (object pointers); below document version 0x0580000C the name follows. A slot holding an
// object of another class reads as null.

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "platform/vw2math/base/cart_point.h"
#include "vw3curve/base/float_point3d.h"
#include "vw3curve/curve/curve3d.h"
#include "vw3topo/topology/vertex.h"

class MbFace;
class MbLoop;
class MbSurface;
class MbMatrix;
class MbPlacement3D;
class MbCurve2D;
class MbSurfaceCurve;
class MbVector;

class MbCurveEdge : public TopologicItem {
public:
  // The four values stored and counted; no faces.
  MbCurveEdge(MbVertex& begin, MbVertex& end, MbCurve3D& curve, bool sense);
  // A missing vertex is found or made: begin the given one, else for a closed curve the given end,
  // else a new vertex at the curve's begin point; end likewise (for a closed curve the given begin,
  // not one just made). So a closed curve without vertices gets two distinct vertices at one point.
  MbCurveEdge(MbVertex* begin, MbVertex* end, MbCurve3D& curve, bool sense);
  // Vertices of its own: for a closed curve one at tmin, used at both ends (use count 2); else one
  // at tmin and one at tmax, begin and end by the sense.
  MbCurveEdge(MbCurve3D& curve, bool sense);
  // For reading: no curve, no vertices, no faces, sense true.
  explicit MbCurveEdge(TapeInit init);
  // Releases the vertices and the curve that are set; the faces are only forgotten.
  ~MbCurveEdge() override;

  int IsA() const override { return 1; }

  MbCurve3D* GetCurve() const { return curve; }
  // True: the edge runs along its curve from tmin to tmax.
  bool GetSense() const { return sense; }
  MbVertex* GetBegVertex() const { return begin; }
  MbVertex* GetEndVertex() const { return end; }
  MbFace* GetFacePlus() const { return facePlus; }
  MbFace* GetFaceMinus() const { return faceMinus; }

  // Replaces the vertex (the old one released, the new one counted); nothing when it is there.
  void SetBegVertex(MbVertex& v);
  void SetEndVertex(MbVertex& v);
  // The same at the curve's tmin end (the begin vertex along the sense, else the end) and tmax end.
  void SetTMinVertex(MbVertex& v);
  void SetTMaxVertex(MbVertex& v);
  MbVertex* GetTMinVertex() const { return sense ? begin : end; }
  MbVertex* GetTMaxVertex() const { return sense ? end : begin; }
  // The curve parameter at the begin and at the end vertex; 0 without a curve.
  double GetTBegVertex() const;
  double GetTEndVertex() const;
  // Back pointers, null allowed; nothing counted.
  void SetFacePlus(MbFace* face) { facePlus = face; }
  void SetFaceMinus(MbFace* face) { faceMinus = face; }
  // Appends the begin and then the end vertex, each when set and not in out yet.
  void GetVerticesArray(RPArray<MbVertex>& out) const;

  // The curve parameter of the normalised edge parameter w (see above); 0 without a curve.
  double GetParam(double w) const;
  // The curve's point at GetParam(w); the origin without a curve.
  void Point(double w, MbCartPoint3D& p) const;
  // Point at w = 0 and at w = 1.
  void GetBegPoint(MbCartPoint3D& p) const { Point(0.0, p); }
  void GetEndPoint(MbCartPoint3D& p) const { Point(1.0, p); }
  // The curve's tangent at GetParam(w), negated against the sense, so that it runs along the edge;
  // zero without a curve.
  void Tangent(double w, MbVector3D& v) const;
  void GetBegTangent(MbVector3D& v) const { Tangent(0.0, v); }
  void GetEndTangent(MbVector3D& v) const { Tangent(1.0, v); }
  // The curve's first derivative at the middle of its range, not oriented by the sense.
  void GetMidleDerive(MbVector3D& v) const;
  // The curve's metric length and length estimate; 0 without a curve.
  double GetMetricLength() const;
  double GetLengthEvaluation() const;

  // ---- 2D images in the parameter planes of the faces ------------------------------------------
  // Of an intersection curve, its ChooseCurve(s, faceSense, orientation == sense): the image on s,
  // owned by the curve; null for other curves.
  MbCurve2D* ChooseCurve(const MbSurface& s, bool faceSense, bool orientation) const;
  // The same with f's surface and sense; null when f is null or has no surface.
  MbCurve2D* ChooseCurve(const MbFace* f, bool orientation) const;
  // The chosen image's point at w mapped on the edge curve's range; false without an image.
  bool Point(const MbSurface& s, bool faceSense, bool orientation, double w, MbCartPoint& uv) const;
  // The chosen image's point at the curve parameter t itself (corrected by the image); false
  // without an image.
  bool PointOn(const MbSurface& s, bool faceSense, bool orientation, double& t, MbCartPoint& uv) const;
  bool PointOn(const MbFace* f, bool orientation, double& t, MbCartPoint& uv) const;
  // t := the curve parameter at the begin (atBegin) or end vertex; each face's image point at t
  // that can be found is written. True only when both faces gave one; false at once for curves
  // other than intersection curves.
  bool GetLimitParam(bool atBegin, MbCartPoint& uvPlus, MbCartPoint& uvMinus, double& t) const;
  // 1 when the plus face's image is image one and the minus face's image two, -1 the other way
  // round, 0 otherwise (faces missing or one face, another curve).
  int IsCurveOneOnFacePlus() const;
  // Appends the edge's polyline on s, along the oriented use, both ends included, to uv (and its
  // space points to points when given, the ends snapped to the vertices as floats; a pole edge's
  // interior points at the vertices' midpoint). Nothing for curves other than intersection curves.
  void CreatePoly(const MbSurface& s, bool faceSense, bool orientation, double sag, int count,
                  SArray<MbCartPoint>& uv, SArray<MbFloatPoint3D>* points) const;
  // The intersection curve's GetMoveVector; false for other curves.
  bool GetMoveVector(const MbSurface& s, bool faceSense, bool orientation, MbVector& v) const;
  // Moves the chosen image by v in its plane and SetChanged; false for other curves or without an
  // image.
  bool Move(MbSurface& s, bool faceSense, bool orientation, MbVector& v);

  // ---- normals and transversals (outputs zeroed first) ----------------------------------------
  // The outer normal of the face of that side (plus for true) at w, mapped on the chosen surface
  // curve's range; false without an intersection curve, the face, or a surface curve on it.
  bool Normal(double w, MbVector3D& n, bool side) const;
  // The outer normal of a face on s of that sense at w (on the edge curve's range); false without
  // faces or an image on s.
  bool Normal(const MbSurface& s, bool faceSense, double w, MbVector3D& n) const;
  // The mean of the faces' outer normals at w, unit; false when neither side has an image. Where
  // the two normals cancel (faces folding back onto each other) the normals a step inside each
  // face (GetTraverses) are summed instead; false when either traverse fails.
  bool Normal(double w, MbVector3D& n) const;
  // The surface curve's transversal on the side's face, turned into that face; false as Normal.
  bool Transversal(double w, MbVector3D& v, bool side) const;
  // The same in the parameter plane: uv the image point, v the unit normal (-d.y, d.x) of its
  // derivative, turned by the same rule.
  bool Transversal(double w, MbVector& v, MbCartPoint& uv, bool side) const;
  // The placement at the surface curve's point: z the face's outer normal, x the transversal.
  bool TransversalReper(double w, MbPlacement3D& p, bool side) const;
  // Looking into f from the edge at w (intersection curves only; the four vectors zeroed first):
  // uv the edge's image point on f, nPlus and nMinus f's outer normals a short step to either side
  // of the image (at the edge point itself where that step leaves the face), chordPlus and
  // chordMinus the space steps to those points (zero where none was taken). Offsets across the
  // seam of a closed surface are brought back into its range first. False without f, its half of
  // the curve, or where the image's derivative is shorter than Math3D::paramRegion.
  bool GetTraverses(const MbFace* f, bool side, double w, MbCartPoint& uv, MbVector3D& nPlus,
                    MbVector3D& nMinus, MbVector3D& chordPlus, MbVector3D& chordMinus) const;
  // The unit space direction dir (zeroed first) and the unit parameter-plane direction dir2 in
  // which one leaves the edge at w into f, p the edge point, uv its image; reversed, agrees false,
  // when it points against the other face's outer normal. False as GetTraverses, and without both
  // faces.
  bool GetOutTraverse(const MbFace* f, bool side, double w, MbCartPoint3D& p, MbVector3D& dir,
                      MbCartPoint& uv, MbVector& dir2, bool& agrees) const;

  // ---- angles, projections and distances ------------------------------------------------------
  // The signed angle between the faces across the edge at w, in (-pi, pi]: pi where they continue
  // each other; -2 pi without an intersection curve or a face.
  double FacesAngle(double w) const;
  // The normalised parameter of the edge point nearest to p, not clamped; -pi for an empty range
  // or without a curve.
  double PointProjection(const MbCartPoint3D& p) const;
  // Straight edges only: the foot on the edge's line and the distance to it.
  bool PointProjection(const MbCartPoint3D& p, MbCartPoint3D& proj, double& dist) const;
  // Straight edges only: the angle of the tangents, both turned away from (or towards) a shared
  // vertex.
  bool AngleWithEdge(const MbCurveEdge& e, double& angle) const;
  // The distance between the curves and its two points; -1 without curves.
  double DistanceToEdge(const MbCurveEdge& e, MbCartPoint3D& pThis, MbCartPoint3D& pOther) const;
  // The distance between the curve and f's surface and its two points; -1 without curve or surface.
  double DistanceToFace(const MbFace& f, MbCartPoint3D& pEdge, MbCartPoint3D& pFace) const;

  bool IsStraight() const;
  // Straight, and the curve's derivative at the middle of its range orthogonal to the z axis of
  // the placement (it runs parallel to the placement's xy plane).
  bool IsColinear(const MbPlacement3D& place) const;
  // Both faces, and the plus face is the minus face or surface one is surface two (identity).
  bool IsSeam() const;
  // Both faces, one face on both sides, and the two images not the same.
  bool IsAdvancedSeam() const;
  bool IsSmooth() const;
  // Both faces, surface one IsSame surface two, the same images, and the point at w = 0.5 farther
  // than Math3D::paramRegion from the point at w = 0 or from the point at w = 1.
  bool IsSplit() const;
  // Exactly one face, its underlying surface no plane, cylinder or extrusion surface, a build type
  // other than -1; then an image that is a point curve, else the surface's IsPole at image one's
  // point at parameter 0.5 (image one whichever surface the face lies on).
  bool IsPole() const;
  // Exactly one face: for a surface intersection curve when its build type is -1, for any other
  // curve always.
  bool IsBoundaryFace() const;
  // The vertex of this edge that the two share, or null: by identity first (this end vertex when it
  // is other's begin or end; else this begin vertex when it is other's end or begin), then by
  // position in the same order (MbCartPoint3D equality).
  MbVertex* IsConnectedWith(const MbCurveEdge& other) const;

  // The oriented use of this edge with the orientation in face's loops: loop and its index; false
  // with null and -1 when face is null or not a face of this edge, or none is found.
  bool FindOrientedEdge(bool orientation, const MbFace* face, MbLoop*& loop, int& index) const;
  // The use with orientation true in the plus face (false in the minus face): the loop's index in
  // the face, the loop, the index in the loop; false with -1, null, -1 when there is none.
  bool FindOrientedEdgePlus(int& loopIndex, MbLoop*& loop, int& index) const;
  bool FindOrientedEdgeMinus(int& loopIndex, MbLoop*& loop, int& index) const;
  // The label of each use found and of its loop.
  void SetOrientedEdgesLabel(signed char value) const;
  // Deletes the plus use and then the minus use from their loops, each when found; the edge is held
  // for the call, so the second search never looks at a deleted edge. An edge that only those uses
  // counted is deleted at the end; one that nobody counted stays.
  void DeleteOrientedEdges();

  // The label of the edge and of its vertices.
  void SetLabelTrough(signed char value) const;
  // The changed flag of the edge and of its faces.
  void SetChanged();

  // The curve as a space curve (not counted for the caller); null without a curve. Of an
  // intersection curve its space form, taken from a projection curve when it has none yet (the
  // one the intersection curve holds); without one, the intersection curve itself.
  MbCurve3D* GetSpaceCurve() const;
  // Drops the space form an intersection curve holds; nothing for other curves.
  void DelSpaceCurve() const;
  // A new curve the caller owns: a duplicate of an intersection curve's space form when it has
  // one, else of the curve; null without a curve.
  MbCurve3D* MakeCurve() const;
  // Holds the new curve in place of the old (released); nothing when it is the curve already.
  void ChangeCurve(MbCurve3D& newCurve);
  // The intersection curve's ChangeSurface(s1, s2, a, b == sense); SetChanged when it changed.
  void ChangeSurface(MbSurface& s1, MbSurface& s2, bool a, bool b);
  // The intersection curve's ChangeCarrierBorne; SetChanged and true when it changed.
  bool ChangeCarrierBorne(MbSurface& s1, MbSurface& s2, MbMatrix& m);

  // Intersection curves only. Splits the edge at the curve parameter t (InsertPoints may move t
  // onto a polyline point first): the new edge returned carries the part from the cut to the end
  // vertex (endPart) or from the begin vertex to the cut, this edge keeps the rest, and both hold
  // the new vertex at the cut. The new edge takes the faces, the label and a copy of the name; both
  // names get bit 0 of their tags (ids and alternative ids). A new use goes next to each use of
  // this edge in the plus and the minus face's loops, the minus index corrected when the plus use
  // went in before it in the same loop; the loops then hold the new edge (a new edge that no loop
  // took has use count 0 and is the caller's). Null, the topology unchanged, when the curve is of
  // another kind or cannot be broken there.
  MbCurveEdge* CuttingEdge(double t, bool endPart);
  // Intersection curves only. Keeps the part from t to the end vertex (keepEnd) or from the begin
  // vertex to t; t then names the curve parameter at the new begin (end), whose vertex is replaced
  // by a new one at the cut unless it stands there already. The loops and faces are not touched.
  // Nothing when the curve refuses (nothing to cut, too short a remainder).
  void TruncateEdge(double& t, bool keepEnd);

  // Swaps the vertices and the faces and inverts the sense; the curve stays.
  void Reverse();
  // Both on surface intersection curves, and some pair of their halves (one-one, one-two, two-one,
  // two-two) IsSameCurvePoints with k = 1 for equal senses, -1 otherwise.
  bool IsSame(const MbCurveEdge& other) const;

  static void Read(reader& in, MbCurveEdge* obj);
  static void Write(writer& out, const MbCurveEdge* obj);

private:
  // The first use of this edge with the orientation in face's loops: the loop's index in the face,
  // the loop and the index in it, and true; false with the outputs untouched.
  bool FindUse(const MbFace& face, bool orientation, int& loopIndex, MbLoop*& loop, int& index) const;
  // The surface curve of the side's face (plus for true) and the face; null when there is none.
  const MbSurfaceCurve* SideCurve(bool side, const MbFace*& face) const;
  // The outer normal at uv of a face on s of the sense (through the blended edge's surface for a
  // blend boundary).
  static void FaceNormal(const MbSurface& s, bool faceSense, const MbCartPoint& uv, MbVector3D& n);
  // Stores v in slot (the old one released, v counted); nothing when it is there.
  static void Replace(MbVertex*& slot, MbVertex& v);

  MbCurve3D* curve;
  bool sense;
  MbVertex* begin;
  MbVertex* end;
  MbFace* facePlus;
  MbFace* faceMinus;
};
