#pragma once
// MbCosinusoid: the cosine wave x = t, y = A·cos(f·t + φ) in the coordinates of a frame, over
// [tmin, tmax]: P(t) = O + t·X + A·cos(f·t + φ)·Y. Type code 11.
//
// The wave is the image of a plane section of a right circular cylinder in its parameter plane
// (u along X, v along Y): the level of the section is the v of the frame's origin (GetLevel), its
// mean height; its major axis ends at the parameter −φ/f. With closed set, the curve is
// periodic in its parameter: it is one whole turn around a cylinder whose u closes, so that
// evaluation wraps t by the period although the two ends lie apart in the plane.

#include "platform/vw2math/base/placement.h"
#include "platform/vw2math/curve/curve.h"

class MbCosinusoid : public MbCurve2D {
public:
  // The global frame, frequency 1, over [0, 2π].
  MbCosinusoid(double amplitude, double phase, bool closed);
  MbCosinusoid(const MbPlacement& place, double amplitude, double phase, double frequency, double t1,
               double t2);
  explicit MbCosinusoid(TapeInit init);
  MbCosinusoid(const MbCosinusoid& other) = default;

  const MbPlacement& GetPlacement() const { return position; }
  double GetAmplitude() const { return amplitude; }
  double GetPhase() const { return phase; }
  double GetFrequency() const { return frequency; }
  // The level (v of the frame's origin) about which the wave runs.
  double GetLevel() const { return position.origin.y; }
  // The wave runs unturned along the x axis: X = (1, 0) within eps.
  bool IsAlongX(double eps) const;

  int IsA() const override { return mt_Cosinusoid; }
  MbCurve2D* Duplicate() const override;
  bool IsSame(const MbCurve2D& other) const override;
  bool SetEqual(const MbCurve2D& other) override;

  // The frame follows the map; a stretch of the X direction scales the parameter (the range and
  // the frequency follow), a stretch of Y scales the amplitude. A shear is not representable:
  // the Y component normal to the new X axis is kept.
  void Transform(const MbMatrix& m) override;
  void Move(const MbVector& v) override { position.Move(v); }
  // True with k = the stretch of the X direction (t′ = t·k).
  bool Scale(double sx, double sy, double& k) override;
  // X reversed (frame mirrored), φ and the range negated: the point at t is at −t afterwards.
  void Inverse() override;

  double GetTMin() const override { return tmin; }
  double GetTMax() const override { return tmax; }
  bool IsClosed() const override { return closed; }
  bool IsStraight() const override;

  void PointOn(double& t, MbCartPoint& p) const override;
  void FirstDer(double& t, MbVector& d) const override;
  void SecondDer(double& t, MbVector& d) const override;
  void ThirdDer(double& t, MbVector& d) const override;
  void _PointOn(double t, MbCartPoint& p) const override;
  void _FirstDer(double t, MbVector& d) const override;
  void _SecondDer(double t, MbVector& d) const override;
  void _ThirdDer(double t, MbVector& d) const override;

  // In closed form while the wave runs along the frame's x axis (X with no y part, Y with no x
  // part: unturned or mirrored); otherwise as MbCurve2D does it. The box: the ends and the crests
  // and troughs inside the range. The crossings keep MbCurve2D's contract (ascending, the line
  // touching a crest within Math::LengthEps counted once, tmax left out on a closed wave when tmin
  // is found).
  void CalculateGabarit(MbRect& r) const override;
  void IntersectHorizontal(double y, SArray<double>& result) const override;
  void IntersectVertical(double x, SArray<double>& result) const override;

  // A new cosinusoid over [min(t1, t2), max(t1, t2)] (open), inverted for sense ≤ 0; on a closed
  // one t2 below t1 runs across the period. Null for coinciding ends.
  MbCurve2D* Trimmed(double t1, double t2, int sense) const override;

  static void Read(reader& in, MbCosinusoid* obj);
  static void Write(writer& out, const MbCosinusoid* obj);

private:
  MbPlacement position;
  double amplitude;
  double phase;
  double frequency;
  double tmin;
  double tmax;
  bool closed;
};
