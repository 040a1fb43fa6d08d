// The blended edge: the rolling-ball blend surface between two surfaces along a spine of ball
// centres.
#pragma once

#include "vw3surf/blend/blended_edge_fun.h"
#include "vw3surf/blend/limit.h"
#include "vw3surf/surface/surface.h"

class MbCurve3D;
class MbIntersection;
class MbSplineSurface;
class reader;
class writer;

// u is the spine parameter t; v runs across the arc, 0 at the first contact point and 1 at the
// second. P(u, v) = C(t) + |r1| N(t, v), N = cos(v phi) a + sin(v phi) b, with C the spine and
// a, b, phi the section at t from the edge's section solver (PsBlendedEdgeFun). Type code 88.
//
// The two surfaces and the spine are held by use counts; the solver and the limits are owned (the
// end limit may be the start limit: a shared limit, deleted once). The radii are signed: |r1| is
// the arc radius, the signs tell the solver on which side of each surface the ball lies.
//
// Without a solver the edge is its spine: points are spine points, the v-derivatives and the
// normals are zero vectors, and IsExact is true. The constructor makes no solver; SetEqual (and a
// read) make one through CreateFun, never for |r1| <= Math3D::absEpsilon.
//
// Evaluation writes lastT (the corrected spine parameter of the latest evaluation) and the cos/sin
// cache of the latest arc angle, and fills caches inside the solver: one edge, with its bounds,
// serves one thread at a time.
class MbBlendedEdge : public MbSurface {
public:
  using MbSurface::DeriveU;
  using MbSurface::DeriveUU;
  using MbSurface::DeriveUUU;
  using MbSurface::DeriveUUV;
  using MbSurface::DeriveUV;
  using MbSurface::DeriveUVV;
  using MbSurface::DeriveV;
  using MbSurface::DeriveVV;
  using MbSurface::DeriveVVV;
  using MbSurface::Normal;
  using MbSurface::NormalU;
  using MbSurface::NormalV;
  using MbSurface::PointOn;

  // The flag bits.
  enum : unsigned char {
    flagSense = 0x02,
    flagR = 0x04,
    flagE = 0x08,
    flagPoleUMin = 0x20,
    flagPoleUMax = 0x40,
  };

  // Takes s1, s2 and spine (counts raised); type 'R' sets flagR, 'E' flagE, any other neither;
  // sense sets flagSense. No limits, no solver, no exact range, empty caches.
  MbBlendedEdge(char type, MbSurface& s1, MbSurface& s2, MbCurve3D& spine, bool sense, double r1, double r2);
  // Flags, references (counted), radii, exact range and caches copied; the solver is the source
  // solver's Duplicate for the copy (none when the source has none or the copy is refused); each
  // limit copied, and a shared limit copied once and shared again.
  MbBlendedEdge(const MbBlendedEdge& other);
  // The empty object of a read: no references, solver, limits nor exact range, radii 0.
  explicit MbBlendedEdge(TapeInit tag);
  // Releases the references, deletes the solver and the limits (a shared one once).
  ~MbBlendedEdge() override;
  MbBlendedEdge& operator=(const MbBlendedEdge&) = delete;

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbBlendedEdge* Duplicate() const override;
  // A blended edge whose first surface, second surface and spine are each IsSame as this edge's.
  bool IsSame(const GeometricItem& other) const override;
  // For another blended edge: the solver deleted, the other's surfaces and spine taken in place of
  // this edge's (counts raised before the old ones are released), CreateFun, box emptied; true
  // (also when CreateFun finds no solver). Flags, radii, limits and the exact range stay as they
  // were. Otherwise false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // The solver's Transform (Move, Rotate), then each of the surfaces and the spine whose use count
  // is below 2: one used elsewhere is left to its other holders. The limits follow (a shared one
  // once). Transform and Rotate empty the box, Move moves it.
  void Transform(const MbMatrix3D& matrix) override;
  void Move(const MbVector3D& shift) override;
  void Rotate(const MbAxis3D& axis, double angle) override;

  // ---- MbSurface ----------------------------------------------------------------------------
  // false: nothing changes, the solver is not asked.
  bool Scale(double sx, double sy, double sz, double& ru, double& rv) override;
  // The start limit's parameter, else the spine's GetTMin.
  double GetUMin() const override;
  // 0.
  double GetVMin() const override;
  // The end limit's parameter when the end limit is not the start limit; else, for a shared limit
  // on a closed spine, one period after the start (spine GetTMax + start - spine GetTMin); else
  // the spine's GetTMax (so also for a start limit without an end limit). A limit without nodes
  // counts as none.
  double GetUMax() const override;
  // 1.
  double GetVMax() const override;
  // The spine's IsClosed when the start and end limits are the same (both absent counts).
  bool IsUClosed() const override;
  // false.
  bool IsVClosed() const override;

  // CheckParam, then C + R N (C without a solver), R = |r1|.
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  // CheckParam, then C' + R Nu, C'' + R Nuu, C''' + R Nuuu (the spine term alone without a
  // solver); R Nv, R Nvv, R Nuv, R Nuuv, R Nuvv, R Nvvv (zero vectors without a solver).
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // CheckParam, then N, Nu, Nv: the unit section direction and its derivatives (zero vectors
  // without a solver).
  void Normal(double& u, double& v, MbVector3D& n) const override;
  void NormalU(double& u, double& v, MbVector3D& d) const override;
  void NormalV(double& u, double& v, MbVector3D& d) const override;
  // The continuation, after CheckParamExtended (E extended, du the overshoot): beyond an open u
  // range the surface goes on linearly in u along its u-derivative at the end.
  //   _PointOn   C + R N, plus du (C' + R Nu) when E
  //   _DeriveU   C' + R Nu
  //   _DeriveV   R Nv, plus du R Nuv when E
  //   _DeriveUU  zero when E, else C'' + R Nuu
  //   _DeriveVV  R Nvv, plus du R Nuvv when E
  //   _DeriveUV  R Nuv
  //   _DeriveUUU zero when E, else C''' + R Nuuu
  //   _DeriveUUV zero when E, else R Nuuv
  //   _DeriveUVV R Nuvv
  //   _DeriveVVV R Nvvv, plus du R Nuvvv when E
  // Terms with N are left out without a solver.
  void _PointOn(double u, double v, MbCartPoint3D& p) const override;
  void _DeriveU(double u, double v, MbVector3D& d) const override;
  void _DeriveV(double u, double v, MbVector3D& d) const override;
  void _DeriveUU(double u, double v, MbVector3D& d) const override;
  void _DeriveVV(double u, double v, MbVector3D& d) const override;
  void _DeriveUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUUU(double u, double v, MbVector3D& d) const override;
  void _DeriveUUV(double u, double v, MbVector3D& d) const override;
  void _DeriveUVV(double u, double v, MbVector3D& d) const override;
  void _DeriveVVV(double u, double v, MbVector3D& d) const override;
  // Zero vectors without a solver. Not extended: N, Nu, Nv. Extended: from n = Du x Dv of the
  // continuation, n / |n| and its derivatives (nu = Du x Duv, nv = Duv x Dv + Du x Dvv); the zero
  // vector where |n| is below 2^-52 |Du|_1 |Dv|_1 or below Math3D::determinantMin.
  void _Normal(double u, double v, MbVector3D& n) const override;
  void _NormalU(double u, double v, MbVector3D& d) const override;
  void _NormalV(double u, double v, MbVector3D& d) const override;
  // The spine's GetCount (12 without a spine); 8.
  int GetUCount() const override;
  int GetVCount() const override;
  // The steps run with the solver's exact mode off (restored on return). StepU: without a solver
  // the spine's Step at the corrected u; else min(spine step, sqrt(8 sag / |Puu|)), 1 in place of
  // the latter where 8 sag > |Puu|. StepV: the sag step of the arc of radius |r1| and angle phi,
  // kept so that one step turns between Math3D::higRenderAng and Math3D::lowRenderAng (1 without a
  // solver). DeviationStepU: the spine's DeviationStep; DeviationStepV: angle / phi, at most 1.
  // A step that comes out zero, negative or not finite is floored at Math3D::constParamRegion of
  // the u span (StepU, DeviationStepU) or is 1 (StepV, DeviationStepV).
  double StepU(double u, double v, double sag) const override;
  double StepV(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  double DeviationStepV(double u, double v, double angle) const override;
  // The window [ua, ub] x [va, vb] (v clipped into [0, 1]) by CreateNurbs over the spine sampled
  // on the window, its parameters mapped onto [ua, ub]. A guided spine (MbIntersection) is the
  // guide: a cubic-spline guide curve is cut by TrimmBreak and the piece's arrays are the sample,
  // else its piece (or the guided curve's) is sampled. Null without a solver, for a window
  // CheckExParamRgn refuses or a spline window that cannot be cut. The flag is not used.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  // The whole edge: CreateNurbs over the spine's interpolation sample (a closed sample without a
  // guide repeats its first centre at the end). A guided spine's cubic-spline guide curve gives
  // its parameter and point arrays as they are. The flag is not used.
  MbSplineSurface* Nurbs(bool flag) override;
  // A copy whose radii are moved away from zero by distance (r >= 0: r + d, else r - d). The
  // flag is not used.
  MbSurface* Offset(double distance, bool same) override;
  // The section arc at u: an MbArc3D of centre C(t), radius |r1| and angle phi from a (X) towards
  // b (Y); for a range other than (0, 1) its piece from v1 phi to min(v2 phi, v1 phi + 2 pi).
  // Null without a solver; the surface default for u beyond an open spine.
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;

  bool GetPoleUMin() const override;
  bool GetPoleUMax() const override;
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  // A pole flag at an end and u within Math3D::constParamRegion of the spine's end there; v is not
  // looked at.
  bool IsPole(double u, double v) const override;
  // Nothing without a solver. vParams: n = trunc((vb - va) / s + 2) values from va to exactly vb
  // (2 when 0.9 (vb - va) < s), s the arc step of the largest angle over [ua, ub]. uParams: from
  // ua by the u step (kind > 0 DeviationStepU, else the least StepU at va, the middle and vb),
  // ending at ub once u passes ub - 0.3 (step at ub); a step is at least Math3D::constParamRegion
  // (ub - ua), and the walk ends at ub on one that is not finite. The lists share the budget of a
  // grid's points (detail::kMaxSurfacePoints): vParams holds at most half of it, and uParams ends at
  // ub once it holds what the budget leaves for its count of vParams. Both lists are emptied first.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb,
                      SArray<double>& uParams, SArray<double>& vParams) const override;
  // The curve image (vw3surf/project/curve_image.h) with the blend projector, the edge in exact
  // mode for the call: a cross-section circle of radius |r1| gives a segment.
  bool GetPrj(MbProjCrv& record) const override;

  // ---- own operations -----------------------------------------------------------------------
  // The section solver: kept when there is one, none needed for |r1| <= Math3D::absEpsilon (both
  // true); otherwise the first candidate that accepts the edge (the test candidate of
  // detail::SetBlendFunCandidate, then the plane-cylinder, plane-cone, plane-blend and general solvers),
  // true; false, no solver, when none accepts.
  bool CreateFun();

  bool IsSense() const { return (flags & flagSense) != 0; }
  bool IsR() const { return (flags & flagR) != 0; }
  bool IsE() const { return (flags & flagE) != 0; }
  void SetPoleUMin() { flags |= flagPoleUMin; }
  void SetPoleUMax() { flags |= flagPoleUMax; }
  // Toggles the sense flag.
  void InverseU() { flags ^= flagSense; }
  unsigned char GetFlags() const { return flags; }
  // The solver's SetExact (its answer), true without a solver.
  bool SetExact(bool exact) const;
  // The solver's IsExact, true without a solver.
  bool IsExact() const;
  // The section at t corrected by CorrectU (lastT := that t); zeros without a solver.
  void GetFun(double t, MbVector3D& a, MbVector3D& b, double& angle) const;

  // The spline surface through the section arcs at params (spine parameters, ascending), centred
  // at centres (emptied and refilled with guide's points when a guide is given): n = trunc(5 phimax (v2 -
  // v1) + 3) points per arc interpolated, then the columns along u; weights 1. Null without a
  // solver, with fewer than two sections, for a phimax that is not finite or a failed
  // interpolation.
  MbSplineSurface* CreateNurbs(const MbIntersection* guide, SArray<double>& params,
                               SArray<MbCartPoint3D>& centres, double v1, double v2) const;
  // Attaches limits of the given points and fixes their parameters on the spine (the rule is
  // written at the definition).
  void InitLimit(const MbCartPoint3D* startPoints, int startCount, int startKind,
                 const MbCartPoint3D* endPoints, int endCount, int endKind);

  // Wraps u into the range by whole periods on a u-closed edge (a period that is no positive
  // finite number clamps instead), else clamps it into [GetUMin(), GetUMax()].
  void CorrectU(double& u) const;
  // CorrectU on u, lastT := u, v clamped into [0, 1].
  void CheckParam(double& u, double& v) const;
  // The continuation's parameters: extended when the edge is open in u and u lies outside its
  // range, except across a pole flagged at that end (u then set onto the end, not extended).
  // lastT := u corrected (u keeps its value) and, when extended, du := u - lastT. With a solver, a
  // v outside [-2, 2] is reduced by whole turns of the arc angle at lastT when v phi exceeds one
  // full turn in size. Answers extended.
  bool CheckParamExtended(double& u, double& v, double& du) const;
  // Recomputes the cached cos and sin when angle differs from the cached one by more than 2^-52.
  void RegenerateCosSin(double angle) const;

  // N and its partial derivatives by u (= t) and v at (lastT, v): a CheckParam or
  // CheckParamExtended must have set lastT. Only with a solver (zero vectors without one).
  void Norm(double v, MbVector3D& n) const;
  void NormU(double v, MbVector3D& n) const;
  void NormV(double v, MbVector3D& n) const;
  void NormUU(double v, MbVector3D& n) const;
  void NormVV(double v, MbVector3D& n) const;
  void NormUV(double v, MbVector3D& n) const;
  void NormUUU(double v, MbVector3D& n) const;
  void NormUUV(double v, MbVector3D& n) const;
  void NormUVV(double v, MbVector3D& n) const;
  void NormVVV(double v, MbVector3D& n) const;
  void NormUVVV(double v, MbVector3D& n) const;

  // Asks for exact evaluation over [u1, u2]: nothing without a solver, for an unset bound
  // (-Math3D::determinantMax) or for u2 <= u1. Both corrected by CorrectU; on a u-closed edge a u2
  // not above u1 + Math3D::constParamEpsilon gains a period. Nothing when then u2 <= u1. The exact
  // range becomes [u1, u2] or its union with it, and the solver prepares [u1, u2].
  void ExactForm(double u1, double u2);
  double GetExactUMin() const { return exactUMin; }
  double GetExactUMax() const { return exactUMax; }

  const MbSurface* GetSurfaceOne() const { return surface1; }
  const MbSurface* GetSurfaceTwo() const { return surface2; }
  const MbCurve3D* GetSpine() const { return spine; }
  double GetRadiusOne() const { return radius1; }
  double GetRadiusTwo() const { return radius2; }
  const PsBlendedEdgeFun* GetSectionFun() const { return fun; }
  const MbLimit* GetStartLimit() const { return startLimit; }
  const MbLimit* GetEndLimit() const { return endLimit; }
  // Takes limit (owned; null drops the limit). The same object may be given for both ends. A
  // replaced limit is deleted unless the other end still holds it.
  void SetStartLimit(MbLimit* limit);
  void SetEndLimit(MbLimit* limit);

  // The record: the surface part, flags, both surfaces and the spine as object pointers, r1, r2;
  // above version 0x0590005A the exact range and both limits (count, kind, point and parameter of
  // each node). Reading shares one limit for an end limit equal to the start limit, refuses
  // counts beyond the record or above 2^16 and values that are not finite (bit tapeBadObject, no
  // limits, no solver), toggles the sense of older records and makes the solver (tapeBadObject
  // when it cannot be made).
  static void Read(reader& in, MbBlendedEdge* obj);
  static void Write(writer& out, const MbBlendedEdge* obj);

private:
  // Math3D::constParamRegion of the u span: the least u step.
  double StepFloor() const;
  // The arc angle at the corrected u, the solver's exact mode off for the call (a solver needed).
  double StepAngle(double u, double v) const;
  // Partial derivative d^m/du^m d^n/dv^n of N at (lastT, v), m <= 3, n <= 3.
  MbVector3D NormDerivative(int m, int n, double v) const;
  // The spine's k-th derivative at lastT (k = 0: the point as a vector); zero without a spine.
  MbVector3D SpineAt(int k) const;
  // A limit's parameter; false for a limit that is absent or has no nodes.
  static bool LimitParameter(const MbLimit* limit, double& t);
  // Deletes limit unless the other end holds it.
  void DropLimit(MbLimit* limit, const MbLimit* other);

  unsigned char flags;
  MbSurface* surface1;
  MbSurface* surface2;
  MbCurve3D* spine;
  double radius1;
  double radius2;
  double exactUMin;
  double exactUMax;
  MbLimit* startLimit;
  MbLimit* endLimit;
  PsBlendedEdgeFun* fun;
  mutable double lastT;
  mutable double angleKey;
  mutable double cosValue;
  mutable double sinValue;
};
