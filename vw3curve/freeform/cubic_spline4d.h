// MbCubicSpline4D: the cubic spline with a weight per point (type code 27). Besides the spline of the
// points it holds the scalar spline of the weights over the same parameters, solved by the same
// system with the same end conditions. The point part is the curve: every operation of the curve
// interface is the cubic spline's, the weights only answer their own evaluation.
#pragma once

#include "vw3curve/freeform/cubic_spline3d.h"

// Data (public):
//   weights     w0 .. wn, one per point
//   weightDers  W0 .. Wn, the second derivatives of the weight function at the points
// Duplicate and TrimmBreak give unweighted splines; IsSame asks for a weighted spline and compares the
// point parts only; the transformations leave the weights alone. The point edits keep the weights in
// step: an inserted point gets the weight of the weight function there (the mean of its neighbours'
// for an index), a removed point takes its weight along, and both parts are solved again. The
// weighted evaluation gives 0 when the weights do not fit the points (a spline changed through the
// unweighted Init forms).
class MbCubicSpline4D : public MbCubicSpline3D {
public:
  SArray<double> weights;
  SArray<double> weightDers;

  // The empty spline.
  MbCubicSpline4D();
  // As Init; an empty spline when the input is refused.
  MbCubicSpline4D(const SArray<MbCartPoint3D>& points, const SArray<double>& params,
                  const SArray<double>& wts, bool closed);
  explicit MbCubicSpline4D(TapeInit tag);
  MbCubicSpline4D(const MbCubicSpline4D& other);
  ~MbCubicSpline4D() override;

  // At least 2 parameters (open: one per point; closed: at least 3, one more than points), one
  // finite weight per point, parameters increasing: points, parameters and weights taken, both parts
  // solved (CreateWeight); true. Otherwise false and nothing changed.
  bool Init(const SArray<MbCartPoint3D>& points, const SArray<double>& params, const SArray<double>& wts,
            bool closed);
  // Both parts solved with the default end conditions (zero second derivatives for fewer than three
  // points); the box emptied and the length -1.
  void CreateWeight();
  // The end conditions of CreateEndS for the points (s0, sn) and the weights (w0, wn).
  void CreateWeightEndS(MbVector3D& s0, double& w0, MbVector3D& sn, double& wn) const;
  // The system of Create(s0, sn, notAKnot) solved for the points and the weights together.
  void CreateWeight(MbVector3D& s0, double& w0, MbVector3D& sn, double& wn, bool notAKnot);

  // The weight function at t (corrected as by CheckParam) and its derivatives; 0 without a segment.
  void PointOnW(double& t, double& w) const;
  void FirstDerW(double& t, double& d) const;
  void SecondDerW(double& t, double& d) const;
  void ThirdDerW(double& t, double& d) const;
  // The point (PointOn, FirstDer, exact SecondDerLine, ThirdDerConst) and the weight's derivative of
  // the same order, at one corrected t.
  void PointOn4(double& t, MbCartPoint3D& p, double& w) const;
  void FirstDer4(double& t, MbVector3D& v, double& w) const;
  void SecondDer4(double& t, MbVector3D& v, double& w) const;
  void ThirdDer4(double& t, MbVector3D& v, double& w) const;

  int IsA() const override { return gt_CubicSpline4D; }
  // False for another type code; else a copy of the other weighted spline.
  bool SetEqual(const GeometricItem& other) override;

  // ---- point edits that keep the weights in step -------------------------------------------------
  void Rebuild() override;
  void AddPoint(const MbCartPoint3D& p) override;
  void InsertPoint(int index, const MbCartPoint3D& p) override;
  void InsertPoint(double t, const MbCartPoint3D& p) override;
  void RemovePoint(int index) override;
  void RemovePoints() override;
  bool ConvertToClosed() override;

  // Record: the MbCubicSpline3D record, then n + 1 weights; the reader solves both parts. Weights
  // beyond the bytes left or not finite are damage (tapeBadObject, an empty spline).
  static void Read(reader& in, MbCubicSpline4D* obj);
  static void Write(writer& out, const MbCubicSpline4D* obj);

private:
  // The weights fit the points.
  bool WeightsFit() const;
  // The weights cut or completed (the last weight, or 1) to the point count.
  void FitWeights();
  // The segment of t for the weighted evaluation; false when it has none or the weights do not fit.
  bool WeightSegment(double& t, int& i0, int& i1, double& h, double& u) const;
};
