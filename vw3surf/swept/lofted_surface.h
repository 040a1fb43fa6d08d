// The lofted surface: cubic Hermite interpolation in v through an ordered row of section curves.
#pragma once

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/cart_point3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/surface/surface.h"

class MbCurve3D;

// u runs along every section: section j's range [tmin_j, tmax_j] is stretched linearly onto the
// common [umin, umax] = [0, the largest section span]. v runs across the sections: section j lies
// at v = params[j], and between params[k] and params[k+1] the surface is the cubic Hermite blend
// of section k and section (k + 1) mod n, with v tangents estimated from the neighbours (the
// chord over two intervals; at an open end the given end direction, else a zero second
// derivative; an end direction is turned along the chord C1 - C0 and takes its length over the
// interval, its u derivatives those of that length). Closed in v, params holds one value more than there are
// sections: the v at which the first section comes again. Type code 75.
//
// Sections are held by one use count each and changed in place by Transform, Move, Rotate,
// ChangeCarrier and SetEqual (with `same` true those are the caller's curves). params increases
// strictly; after Init by at least Math3D::paramAccuracy between neighbours. Every operation that
// changes the surface empties the evaluation cache.
//
// The evaluation cache holds the two bounding sections of one interval and their v tangents at one
// u, keyed on the u the sections were evaluated at (corrected for the correcting forms, as given
// for the extending ones), the interval's first index and the form: a point and its derivatives
// at one pair, or a run along v inside one interval, evaluate the sections once. With fewer than
// two sections nothing is evaluated and every form returns the combination of what the cache
// holds (zero on a new surface).
//
// The correcting forms wrap or clamp u (uclosed) and v (vclosed) into the rectangle and give the
// corrected values back; the extending forms continue the sections by their own extending forms
// and clamp v, continuing _PointOn, _DeriveU and _DeriveUU linearly in v beyond an open v border.
class MbLoftedSurface : public MbSurface {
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
  using MbSurface::Nurbs;
  using MbSurface::PointOn;

  // The curves themselves (same) or duplicates, held; with more than one section the section
  // parameters are the chord lengths between the sections' weight centres (a distance below
  // Math3D::paramAccuracy counts as that), rescaled onto [0, n - 1] (open) or [0, n] (closed
  // asked); then Init(vclosed). An end direction longer than Math3D::lengthEpsilon is kept as its
  // unit, on an open surface only.
  MbLoftedSurface(PArray<MbCurve3D>& curves, bool vclosed, MbVector3D& startTangent, MbVector3D& endTangent,
                  bool same);
  // The first k = min(counts) curves at the given parameters (used as they are); closed asked with
  // at least two sections appends a closing parameter (params[k] when given, else the last plus
  // the mean of the last and the first interval); then Init(vclosed) and the end directions.
  MbLoftedSurface(PArray<MbCurve3D>& curves, SArray<double>& params, bool vclosed, MbVector3D& startTangent,
                  MbVector3D& endTangent, bool same);
  // Duplicates of every section; parameters, limits, flags, end directions and box copied; Init
  // is not called.
  MbLoftedSurface(const MbLoftedSurface& other);
  // The reader's empty surface: no sections, no parameters, flags false, end directions zero.
  explicit MbLoftedSurface(TapeInit tag);
  // Releases every section.
  ~MbLoftedSurface() override;
  MbLoftedSurface& operator=(const MbLoftedSurface&) = delete;

  // ---- own operations -----------------------------------------------------------------------
  // Completes the parameters and sets limits and flags: fewer than three sections never close;
  // missing parameters are appended (0 and 1 for none, p + 1 for one, then the last interval
  // repeated until there are n, n + 1 closed); values closer than Math3D::paramAccuracy are
  // pushed apart (|d| + paramAccuracy added to the value and all later ones); umin = 0, umax =
  // the largest section span, vmin, vmax the first and last parameter; uclosed when every section
  // is closed. Empties the cache.
  void Init(bool vclosed);
  void AddCurvesRef();
  // GeometricItem::Release of every section, last first.
  void ReleaseCurves();
  // v wrapped (closed) or clamped into [vmin, vmax] and given back; i0 the interval that starts
  // at or below v (v at vmax: the last one), i1 = i0 + 1, va = params[i0], vb = params[i1],
  // b = (v - va) / (vb - va), a = 1 - b. With fewer than two parameters: i0 = 0, i1 = 1 and an
  // interval of length 1 from the only one (or vmin).
  void LocalCoordinate(double& v, int& i0, int& i1, double& a, double& b, double& va, double& vb) const;
  // The cubic Hermite weights of the values at va, vb and the tangents there, for the value and
  // the first, second and third v derivative.
  void ParamPoint(double a, double b, double va, double vb) const;
  void ParamFirst(double a, double b, double va, double vb) const;
  void ParamSecond(double a, double b, double va, double vb) const;
  void ParamThird(double va, double vb) const;
  // Point and first three u derivatives of section index mod n at the common u (stretch factor
  // k = span / (umax - umin) and its powers), by the section's extending forms (ext) or its
  // correcting ones (the section corrects its own t; u is not changed). A zero common span maps
  // every u to the section's tmin with k = 0. Nothing written without sections. Only the
  // derivatives up to order (1 .. 3) are written, the highest asked first so that a section that
  // keeps its lower derivatives with the higher ones evaluates once.
  void CalculateCurve(int index, double& u, MbVector3D* data, bool ext, int order = 3) const;
  // Fills the cache for u and the interval (i0, i1) with the u derivatives up to order (1 .. 3):
  // without ext u is wrapped or clamped first and given back. Nothing with fewer than two sections.
  void CalculateSurface(double& u, int i0, int i1, double va, double vb, bool ext, int order = 3) const;

  // The section parameters (n values, n + 1 when closed in v or when a closing parameter stayed).
  const SArray<double>& GetParams() const { return params; }
  size_t GetSectionsCount() const { return curves.Count(); }
  const MbCurve3D& GetSection(size_t i) const { return *curves[i]; }
  const MbVector3D& GetStartTangent() const { return startTangent; }
  const MbVector3D& GetEndTangent() const { return endTangent; }
  bool IsStartTangentSet() const { return startTangentSet; }
  bool IsEndTangentSet() const { return endTangentSet; }

  // ---- GeometricItem ------------------------------------------------------------------------
  int IsA() const override;
  MbLoftedSurface* Duplicate() const override;
  // Type 75, as many sections and parameters, every section IsEqual to its counterpart.
  bool IsEqual(const GeometricItem& other) const override;
  // When IsEqual: every section takes its counterpart by SetEqual (or holds a duplicate of it
  // when that fails), parameters, limits, flags, end directions and box copied; true. Otherwise
  // false, nothing changed.
  bool SetEqual(const GeometricItem& other) override;
  // Type 75, as many sections, the same flags, every section IsSame, parameters within
  // Math3D::paramEpsilon and end directions within Math3D::epsilon per coordinate.
  bool IsSame(const GeometricItem& other) const override;
  // Every section transformed; the end directions transformed and made unit again when longer
  // than Math3D::lengthEpsilon (the tangents take their length from the chord); box emptied.
  void Transform(const MbMatrix3D& matrix) override;
  // Every section moved; the box moved along; end directions unchanged.
  void Move(const MbVector3D& shift) override;
  // Every section and both end directions rotated; box emptied.
  void Rotate(const MbAxis3D& axis, double angle) override;
  // Empties the evaluation cache (and the base's box and kept grid).
  void Refresh() override;

  // ---- the surface's limits ---------------------------------------------------------------
  double GetUMin() const override { return umin; }
  double GetVMin() const override { return vmin; }
  double GetUMax() const override { return umax; }
  double GetVMax() const override { return vmax; }
  bool IsUClosed() const override { return uclosed; }
  bool IsVClosed() const override { return vclosed; }

  // ---- evaluation ---------------------------------------------------------------------------
  void PointOn(double& u, double& v, MbCartPoint3D& p) const override;
  void DeriveU(double& u, double& v, MbVector3D& d) const override;
  void DeriveV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUU(double& u, double& v, MbVector3D& d) const override;
  void DeriveUUV(double& u, double& v, MbVector3D& d) const override;
  void DeriveUVV(double& u, double& v, MbVector3D& d) const override;
  void DeriveVVV(double& u, double& v, MbVector3D& d) const override;
  // v clamped (or wrapped) for the evaluation; _PointOn, _DeriveU and _DeriveUU add (v - vc)
  // times their v derivative at the clamped vc beyond an open v border, the others answer at vc.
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

  // ---- the surface's answers ----------------------------------------------------------------
  bool IsPlanar() const override;
  // The axis of the first section that is a plane curve giving one; false.
  bool GetCylinderAxis(MbAxis3D& axis) const override;
  // Forwarded to every section.
  void ChangeCarrier(GeometricItem& old, GeometricItem& replacement) override;
  // With exactly two sections CreateUconstPlacements(dir, angle, true) (dir, 0, false); else
  // false, nothing appended.
  bool CreateNormalPlacements(const MbVector3D& dir, double angle, SArray<MbPlacement3D>& result) override;
  bool CreateTangentPlacements(const MbVector3D& dir, SArray<MbPlacement3D>& result) override;
  // The first (last) section is a plane curve holding an MbPointCurve; IsPole within
  // Math3D::paramRegion of that v border, whatever u.
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  bool IsPole(double u, double v) const override;
  // No break information: false, info untouched.
  bool GetBreakInfoU(MbBreakInfo& info) const override;
  bool GetBreakInfoV(MbBreakInfo& info) const override;

  // ---- counts, steps, tesselation -----------------------------------------------------------
  // The largest GetCount of the sections (the base's without sections); 2n + 1.
  int GetUCount() const override;
  int GetVCount() const override;
  // The steps of the interval's two sections at the mapped t, carried onto u (times the common
  // span over the section's span; a section of zero span unscaled) and blended a step0 + b step1.
  // The surface base's without sections.
  double StepU(double u, double v, double sag) const override;
  double DeviationStepU(double u, double v, double angle) const override;
  // The base's step, cut so that v + step passes floor(v) + 1 by at most Math3D::paramDeltaMin,
  // and at most 0.5 Math3D::paramDeltaMax.
  double StepV(double u, double v, double sag) const override;
  // The base's step at v + Math3D::paramDeltaMin, within [0.2 l, l] with l = (vmax - vmin) / n,
  // and at most 0.5 Math3D::paramDeltaMax.
  double DeviationStepV(double u, double v, double angle) const override;
  // Appends to vs va and the walk by the smallest v step (kind > 0: DeviationStepV, else StepV)
  // over G + 1 samples along u (G = GetUCount(), within the lattice budget), and to us ua and the
  // walk by the smallest step of the sections carried onto u (and at most umax - umin); both by
  // core's guarded walk. A value within a quarter step of the end becomes the end, and the value
  // before it (when the list holds two) moves to the middle between its predecessor and the end.
  // Either pair of bounds is taken in ascending order.
  void GetTesselation(double sag, int kind, double ua, double ub, double va, double vb, SArray<double>& us,
                      SArray<double>& vs) const override;

  // ---- iso-curves, conversions --------------------------------------------------------------
  // New curve over range (x, y) or [umin, umax]: at v within Math3D::paramEpsilon of a section
  // parameter that section carried onto [umin, umax] and trimmed; elsewhere the surface base's
  // iso-curve.
  MbCurve3D* CurveU(double v, MbCartPoint* range) override;
  // New MbNurbs3D over range (x, y) or [vmin, vmax]: the Hermite cubic through the points and v
  // tangents at the range's ends and at every section parameter inside, made periodic when closed
  // in v. Null for a range CheckExParamRgn refuses or when the curve cannot be built.
  MbCurve3D* CurveV(double u, MbCartPoint* range) override;
  // New bicubic MbSplineSurface over [ua, ub] x [va, vb], open in both directions, weights 1:
  // Hermite columns in v through the section parameters inside the range (and the range's ends),
  // at the u values merged from every section's list (NbGetBasisCurve) and the iso-lines at ends
  // between sections (with the breaks of every section carried onto u), and the iso-line in the
  // middle of an end interval whose end direction is set; the columns' control points
  // interpolated row by row in u with end tangents from the mixed derivatives. Null without sections, for a
  // range CheckExParamRgn refuses, when the lists cannot be merged or a row or column cannot be built. The
  // flag is not used. The use counts of the surface and its sections are the same afterwards.
  MbSplineSurface* Nurbs(double ua, double ub, double va, double vb, bool flag) override;
  MbSplineSurface* Nurbs(bool flag) override;

  // The surface part, n, the n sections (each marked shared), the four limits, uclosed, vclosed,
  // both end directions, m and the m parameters. The reader skips a slot that gives no curve
  // (tapeBadObject); below version 0x0580000C it drops n int32 after the sections, below
  // 0x0580001D the end directions are zero, below 0x05900027 the parameters are 0 .. n' - 1 (and
  // n' when closed) for the n' sections kept. Stored parameters are taken only when m is n' + 1
  // closed and n' open (at least 2; 3 for two sections whose closing parameter stayed), every
  // value is finite and strictly increasing, and the limits are finite. Otherwise, and in any
  // version when a slot was dropped or a limit is not finite: tapeBadObject, the parameters of
  // the older streams and the limits Init computes from them. Limits and flags are otherwise
  // taken as stored.
  static void Read(reader& in, MbLoftedSurface* obj);
  static void Write(writer& out, const MbLoftedSurface* obj);

private:
  // The cache made empty.
  void ResetCache() const;
  // The end directions kept as units on an open surface (step of the constructors).
  void TakeEndTangents(const MbVector3D& start, const MbVector3D& end);
  // The correcting and extending evaluation of v order vOrder and u order uOrder into d.
  void Evaluate(double& u, double& v, int uOrder, int vOrder, MbVector3D& d) const;
  void EvaluateExt(double u, double v, int uOrder, int vOrder, bool linear, MbVector3D& d) const;
  // The weights of v order vOrder, then w0 C0[k] + w1 C1[k] + w2 T0[k] + w3 T1[k].
  MbVector3D Combine(int vOrder, int k, double a, double b, double va, double vb) const;
  // umin = 0, umax = the largest section span, vmin and vmax the first and last parameter.
  void TakeLimits();
  // The step of section index mod n at the common u for a sag (or an angle), carried onto u.
  double SectionStep(int index, double u, double value, bool deviation) const;
  // StepU and DeviationStepU.
  double BlendedStepU(double u, double v, double value, bool deviation) const;

  PArray<MbCurve3D> curves;
  SArray<double> params;
  double umin;
  double vmin;
  double umax;
  double vmax;
  bool uclosed;
  bool vclosed;
  bool startTangentSet;
  bool endTangentSet;
  MbVector3D startTangent;
  MbVector3D endTangent;

  // The evaluation cache: the u the sections were evaluated at, the first index of the interval
  // (-999 for none), the form and the orders held.
  mutable double cacheU;
  mutable int cacheIndex;
  mutable bool cacheExt;
  // The highest u derivative order the cache holds (0: none).
  mutable int cacheOrder;
  mutable MbVector3D c0[4], c1[4], t0[4], t1[4];
  mutable double w0, w1, w2, w3;
};

// The geometric basis of one section over a requested u range and the u parameters at which the
// section must be sampled for the spline form; lives for one list only. A plane-curve section is
// replaced by the 3D curve of its kind (owned); reparametrised and trimmed curves are unwrapped to
// their basis (held by one count while the object lives), the requested range carried along.
class NbGetBasisCurve {
public:
  NbGetBasisCurve(MbCurve3D& section, double umin, double umax, double ua, double ub);
  ~NbGetBasisCurve();
  NbGetBasisCurve(const NbGetBasisCurve&) = delete;
  NbGetBasisCurve& operator=(const NbGetBasisCurve&) = delete;

  // Appends nothing and empties list, then fills it, ascending from ua to ub: (ua, ub) without a
  // piece (a line or segment basis, or an open basis touched only at one end); c + 1 even values
  // for an exact arc (c = floor(piece span / (384 eps)^(1/4)) + 1, eps = Math3D::approxEpsilon);
  // otherwise the piece's interpolation parameters, with one parameter more at each end of the
  // range that reaches beyond the ends of an open basis by more than Math3D::constParamRegion
  // (placed beyond the piece's end by the distance the range reaches past it, so the list stays
  // increasing), rescaled onto [ua, ub], with the basis's breaks inside carried in as nodes
  // (detail::MergeBreaks). False, list empty, when no list can be made.
  bool GetParams(double ua, double ub, SArray<double>& list) const;
  // The basis found and the range on it.
  const MbCurve3D* GetBasis() const { return basis; }
  double GetT1() const { return t1; }
  double GetT2() const { return t2; }
  int GetSense() const { return sense; }
  bool IsExactArc() const { return exactArc; }
  bool HasPiece() const { return piece != nullptr; }

private:
  MbCurve3D* basis;
  MbCurve3D* made;
  MbCurve3D* piece;
  double t1;
  double t2;
  int sense;
  bool exactArc;
};
