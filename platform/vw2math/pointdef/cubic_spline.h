#pragma once
// MbCubicSpline (type code 24): the interpolating cubic spline through its points at its
// parameters. Open: one parameter per point, natural ends (zero second derivative) unless end second
// derivatives were given. Closed: one parameter more than points (the closing one, the spline returns
// to point 0 there), C2 everywhere. Second derivatives are held per point (secondDers).
// An empty spline (fewer than 2 parameters) is degenerate: evaluation gives its first point (or the
// origin) with zero derivatives.

#include "platform/vw2math/pointdef/poly_curve.h"

class MbNurbs;

class MbCubicSpline : public MbPolyCurve {
public:
  SArray<double> paramList;    // open: n values; closed: n + 1
  SArray<MbVector> secondDers; // one per point
  mutable int32_t searchIndex; // segment of the last evaluation (hint)

  MbCubicSpline();
  explicit MbCubicSpline(TapeInit init);
  MbCubicSpline(const MbCubicSpline& other);
  ~MbCubicSpline() override;

  // Interpolating spline; false (unchanged) on wrong counts (closed: one parameter more than points,
  // at least 3 points; open at least 2), parameters that do not increase strictly, or a singular system.
  bool Init(const SArray<MbCartPoint>& points, const SArray<double>& params, bool closed);
  // The spline from points, second derivatives and parameters as given (no solving): false on
  // wrong counts.
  bool Init(const SArray<MbCartPoint>& points, const SArray<MbVector>& seconds, const SArray<double>& params,
            bool closed);
  void Init(const MbCubicSpline& other);

  // An open spline whose end points coincide (within Math::LengthEps) becomes closed (its last point
  // dropped, the parameters kept). True when the spline is (or became) closed.
  bool ConvertToClosed();
  // Inserts p before index with an interpolated parameter, then re-solves (as the 3D spline).
  void InsertPoint(int index, const MbCartPoint& p) override;
  // Puts p at parameter t: replaces the point of a parameter within Math::paramRegion, else inserts a
  // new point and parameter in the segment of t; then re-solves.
  void InsertPoint(double t, const MbCartPoint& p);
  // The segment of t (t corrected into the range): its point indices and parameters; false when
  // the spline is empty.
  bool CheckParam(double& t, int& i0, int& i1, double& t0, double& t1) const;
  // Maps the parameters linearly onto [t1, t2] (nothing when t2 − t1 ≤ Math::paramRegion); the
  // second derivatives are rescaled so that the shape stays.
  void SetLimitParam(double t1, double t2);
  // A new spline, the piece between t1 and t2 (reversed for sense ≤ 0), kept exact (no re-solving);
  // null when empty or the range is rejected.
  MbCubicSpline* TrimmedBreak(double t1, double t2, int sense) const;
  // Steps marching segment by segment in both directions (SurStepCS, SurDeviationStepCS); at least 1e-5.
  double StepD(double t, double sag, bool useFirstDer, double length) const;
  double DeviationStepD(double t, double angle) const;

  int IsA() const override { return mt_CubicSpline; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;
  void Inverse() override;
  void Rebuild() override;
  double GetTMin() const override;
  double GetTMax() const override;
  bool IsDegenerate() const override;
  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  double Step(double t, double sag) const override;
  double DeviationStep(double t, double angle) const override;
  bool GetBreakInfo(MbBreakInfo& info) const override;
  int GetCount() const override;
  bool ChangePoint(int index, const MbCartPoint& p) override;
  // Points as points, second derivatives as vectors: no re-solving, so a piece or a spline of given
  // end conditions keeps its shape (an affine map of a cubic spline is that spline's image).
  void Transform(const MbMatrix& m) override;
  // Exact order-4 NURBS of the same parametrisation.
  bool Nurbs(MbNurbs& nurbs, bool approx) const override;
  bool Nurbs(MbNurbs& nurbs, double t1, double t2, int sense, bool approx) const override;
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbCubicSpline* obj);
  static void Write(writer& out, const MbCubicSpline* obj);

private:
  bool Solve(); // second derivatives from points and parameters
  void Evaluate(double& t, MbCartPoint* p, MbVector* d1, MbVector* d2, MbVector* d3) const;
  // The two-way march of StepD and DeviationStepD from t with the routine's two allowances;
  // call(run, step) makes one routine call for a march and returns its code.
  template <class Call>
  double MarchSteps(double t, double allowA, double allowB, Call call) const;
  int SegmentCount() const { return int(paramList.Count()) - 1; }
};
