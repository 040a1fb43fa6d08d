// MbBezier3D: the composite cubic Bezier curve through its nodes (type code 23). One cubic piece
// joins each node to the next (a closed curve of three or more nodes has one more back to the
// first); the inner control points of the pieces follow from the nodes by a slope rule chosen by
// form: the three-point rule (form 0) or the five-point rule (any other form).
#pragma once

#include <cstdint>

#include "vw3curve/freeform/poly_curve3d.h"

class MbArc3D;
class MbBezier;
class MbCircle3D;
class MbPlacement3D;

// Data (public):
//   pointList / uppIndex  the poles, three per node k: Lk (3k), the node Pk (3k + 1), Rk (3k + 2).
//                         Piece j runs over Pj, Rj, L(j+1), P(j+1), its last two poles taken at
//                         (3j + 3) and (3j + 4) modulo the pole count
//   nSplines              the piece count and the end of the range [0, nSplines]: 0 for fewer than two
//                         nodes, N - 1 for N nodes, N for a closed curve of three or more
//   form                  the slope rule; not stored (a curve read back has form 0)
//   lastValues            point, first, second and third derivative at lastParam (the evaluation
//                         cache; lastParam -Math3D::determinantMax or -999 when empty)
// Piece j covers [j, j + 1]; an integer parameter k >= 1 is evaluated at the end of piece k - 1 (its
// derivatives are the left-hand ones). A curve without pieces evaluates to its first node (the origin
// without poles) with zero derivatives.
class MbBezier3D : public MbPolyCurve3D {
public:
  int32_t nSplines;
  int32_t form;
  mutable MbVector3D lastValues[4];

  // No poles, form 0, open.
  MbBezier3D();
  explicit MbBezier3D(TapeInit tag);
  // form = f, then Init(points, closed).
  MbBezier3D(const SArray<MbCartPoint3D>& points, bool closed, int f);
  // Every field, the caches included.
  MbBezier3D(const MbBezier3D& other);
  // As Init(curve, place).
  MbBezier3D(const MbBezier& curve, const MbPlacement3D& place);
  // The open two-node curve of form 0 from p1 to p2 (the straight segment over [0, 1]).
  MbBezier3D(const MbCartPoint3D& p1, const MbCartPoint3D& p2);
  ~MbBezier3D() override;

  using MbCurve3D::FirstDer;
  using MbCurve3D::PointOn;
  using MbCurve3D::SecondDer;
  using MbCurve3D::ThirdDer;

  // ---- construction ----------------------------------------------------------------------------
  // Each point three times (Lk = Pk = Rk), closed, SetNSplines, Rebuild.
  void Init(const SArray<MbCartPoint3D>& points, bool closed);
  // uppIndex, nSplines, closed, form and the poles copied, the evaluation cache emptied, the box and
  // the length taken over.
  void Init(const MbBezier3D& other);
  // The 2D curve on the placement: poles (x, y, 0) carried by the local-to-world matrix, its range,
  // closed flag and cached length.
  void Init(const MbBezier& curve, const MbPlacement3D& place);
  // The arc in pieces of at most a quarter turn (the tangent-length rule (4/3) tan(e/4)); open.
  void Init(MbArc3D& arc);
  // The circle in four quarter pieces; closed, twelve poles.
  void Init(MbCircle3D& circle);
  // The open curve of the control polygon P0, R0, L1, P1, .., Ln, Pn (3n + 1 points), its outer
  // controls mirrored; nothing for fewer than two points.
  void InitCtrlPoints(const SArray<MbCartPoint3D>& polygon);

  // ---- slopes ----------------------------------------------------------------------------------
  // The piece count from the pole count and the closed flag.
  void SetNSplines();
  // Lk and Rk of node k by the three-point or five-point rule (with the end rules of an open curve).
  // Both rules are of degree one in the chords, and take chords whose lengths overflow scaled down.
  void EvaluateSlope0(int k);
  void EvaluateSlope1(int k);
  void EvaluateSlope(int k);
  // The slopes of node k and of the nodes whose slopes depend on it (three for form 0, five else).
  void SetDerives(int k);
  // Every slope, nodes 1, 2, .., N - 1, 0; nothing without pieces.
  void SetDerives();
  // Nothing when f is the form; else form = f and Rebuild.
  void SetFormA(int f);
  // ChangePole.
  void ChangeCurvePoint(int k, const MbCartPoint3D& p);
  // Node k = p, then SetDerives(k); nothing for an index outside the nodes.
  void ChangePole(int k, const MbCartPoint3D& p);
  // Index of the node nearest to p (the first of equal ones); -1 without nodes.
  int GetNearPoleIndex(const MbCartPoint3D& p) const;
  // The range the slope rules let node k influence: k -/+ (form + 2), clamped (open) or wrapped
  // (closed; the whole range when that covers it).
  void GetCurveRuleInterval(int k, double& t1, double& t2) const;
  // Corrects t (a closed curve by whole periods, an open one clamped) and fills the evaluation cache.
  void Vvalue(double& t) const;

  // ---- pieces --------------------------------------------------------------------------------------
  // result = the open form-0 curve between t1 and t2 (wrapped on a closed curve, ordered and clamped
  // on an open one); false, result untouched, for a range shorter than Math3D::paramEpsilon.
  bool Break(MbBezier3D& result, double t1, double t2) const;
  // Nurbs(nurbs, t1, t2, sense, false).
  bool Trimm(MbNurbs3D& nurbs, double t1, double t2, int sense) const;
  // sense >= 0: Break(result, t1, t2); else Break(result, t2, t1) reversed.
  bool Trimm(MbBezier3D& result, double t1, double t2, int sense) const;

  // ---- GeometricItem and MbCurve3D ------------------------------------------------------------
  int IsA() const override { return gt_Bezier3D; }
  MbCurve3D* Duplicate() const override;
  // The same type, pole count, closed, nSplines and form, equal poles.
  bool IsSame(const GeometricItem& other) const override;
  // False for another type; else Init(other).
  bool SetEqual(const GeometricItem& other) override;
  // Every pole transformed; Refresh.
  void Transform(const MbMatrix3D& m) override;
  // Every pole moved, a computed box moved, the length kept; the evaluation cache emptied.
  void Move(const MbVector3D& v) override;
  // Every pole rotated, the box emptied, the length kept; the evaluation cache emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Coordinates of every pole scaled; Refresh; false.
  bool Scale(double sx, double sy, double sz, double& factor) override;
  double GetTMax() const override { return double(nSplines); }
  double GetTMin() const override { return 0.0; }
  // Vvalue(t), then the cached value.
  void PointOn(double& t, MbCartPoint3D& p) const override;
  void FirstDer(double& t, MbVector3D& v) const override;
  void SecondDer(double& t, MbVector3D& v) const override;
  void ThirdDer(double& t, MbVector3D& v) const override;
  // Open: every pole reversed; closed: the first three reversed among themselves and the rest, so
  // the curve still starts at P0. Box, length, nSplines and form kept.
  void Inverse() override;
  // The whole curve as the clamped order-4 NURBS of its poles (every node a knot of multiplicity 3),
  // form ncf_Bezier; false without pieces.
  bool Nurbs(MbNurbs3D& nurbs, bool approx) const override;
  // The piece from t1 to t2 (reversed for sense < 1) as an order-4 NURBS over the curve's own
  // parameters; false for fewer than two nodes or a range CheckTrimmedRgn refuses.
  bool Nurbs(MbNurbs3D& nurbs, double t1, double t2, int sense, bool approx) const override;
  // The smaller of the curve step and the distance to just past the next node.
  double Step(double t, double sag) const override;
  // The walk's estimate, kept (MbPolyCurve3D::CachedLengthEvaluation): every change of the poles,
  // the piece count or the form forgets it, Move, Rotate and Inverse too.
  double GetLengthEvaluation() const override;
  // angle / (turning rate of the tangent) clamped into [paramDeltaMin, paramDeltaMax / 4].
  double DeviationStep(double t, double angle) const override;
  // The nodes 0, 1, .., nSplines: kind 1 inside; at the ends 1 when closed, 2 when open. True.
  bool GetBreakInfo(MbBreakInfo& info) const override;
  // A 2D line when the mapped poles lie on one, else the 2D NURBS of the mapped control polygon;
  // null for fewer than two nodes, a refused range or poles that map onto one point.
  MbCurve2D* GetMap(const MbPlacement3D& place, double sag, MbCartPoint* range) const override;
  // The pole count.
  int GetCount() const override;

  // ---- MbPolyCurve3D ---------------------------------------------------------------------------
  // A segment for a refused range, a duplicate for the whole curve, a Bezier curve between nodes,
  // else a NURBS; null for fewer than two nodes.
  MbCurve3D* TrimmBreak(double t1, double t2, int sense) const override;
  // SetDerives(), Refresh.
  void Rebuild() override;
  // Nothing when c is the flag or too few pieces; else nSplines +/- 1, the flag, the end slopes.
  void SetClosed(bool c) override;
  int GetNearPointIndex(const MbCartPoint3D& p) const override;
  void AddPoint(const MbCartPoint3D& p) override;
  void InsertPoint(int index, const MbCartPoint3D& p) override;
  void RemovePoint(int index) override;
  void RemovePoints() override;
  // False for an index outside the nodes; true (unchanged) when node k is p; else node k = p, Rebuild.
  bool ChangePoint(int index, const MbCartPoint3D& p) override;
  // p = node k when 0 < 3k + 1 < pole count - 1, else p unchanged.
  void GetPoint(int index, MbCartPoint3D& p) const override;
  // The node count.
  int GetPointsCount() const override;
  // [k - 1, k + 1] wrapped (closed) or clamped (open) with more than two pieces, else the range.
  void GetRuleInterval(int index, double& t1, double& t2) const override;

  // Record after the MbPolyCurve3D one: nSplines (int32). The reader refuses a pole count that is
  // not three per node and a piece count that does not follow from the poles and the closed flag
  // (tapeBadObject, an empty curve).
  static void Read(reader& in, MbBezier3D* obj);
  static void Write(writer& out, const MbBezier3D* obj);

private:
  int NodeCount() const { return int(pointList.Count()) / 3; }
  // The pole at index i modulo the pole count.
  const MbCartPoint3D& Pole(int64_t i) const;
  // Pole of node k (wrapped modulo the node count).
  MbCartPoint3D& NodePole(int k, int offset);
  // The end rules of an open curve for node k.
  void EndRules(int k);
  // The cut piece from ta to tb as a NURBS control polygon and knots (Nurbs of a part).
  bool PieceNurbs(MbNurbs3D& nurbs, double ta, double tb, bool seam) const;
  // Forgets the evaluation cache and the length estimate.
  void DropCache() const;
  // The piece count the poles and the closed flag call for.
  int32_t CountSplines() const;
};
