// The base of the blend surfaces (chamfer, fillet) that join two support surfaces along two
// contact curves.
#pragma once

#include "vw3surf/surface/surface.h"

class MbSurfaceCurve;

// u runs along the contact curves over the first one's range [umin, umax], v across the blend from
// the first contact curve (v = 0) to the second (v = 1); both curves are evaluated at the same u.
// Closed in u when either contact curve is closed. A pole flag marks an end of the u range where
// the two contact curves meet in one point; a contact curve whose 2D curve is a point curve (type
// 25) is a pole along its side.
//
// Each contact curve is held by one use count and holds its support surface, so a blend keeps its
// supports alive; the copy duplicates both contact curves (their 2D curves copied, the supports
// shared). A blend made for the stream holds stand-in contact curves (the surface curve's own, on
// an empty spline surface) until its record gives it both, and keeps a stand-in for a record that
// has none there (tapeBadObject): ContactCurvesRead tells it apart.
//
// The derived classes give the cross-section and every evaluation; the base gives the parameter
// rules, the poles, the borders in the parameter plane, the curve intersection with the shortcut
// for curves lying on a support, the insertion of points into the contact curves, the duplicate
// that copies the supports along, and the shared record.
class MbSmoothSurface : public MbSurface {
public:
  // Releases both contact curves.
  ~MbSmoothSurface() override;
  MbSmoothSurface& operator=(const MbSmoothSurface&) = delete;

  // ---- the surface's answers ----------------------------------------------------------------
  double GetUMin() const override { return umin; }
  double GetVMin() const override { return vmin; }
  double GetUMax() const override { return umax; }
  double GetVMax() const override { return vmax; }
  bool IsUClosed() const override { return uclosed; }
  bool IsVClosed() const override { return false; }
  // The whole part of umax - umin, at least 4, at most 24 when closed in u and 16 otherwise (the
  // span clamped before it becomes an int: a huge or non-finite span gives the most, a negative
  // one the least); 2.
  int GetUCount() const override;
  int GetVCount() const override;
  // Appends the first contact curve's support unless the list holds that object already, then the
  // second's likewise; then asks each support appended by this call for its own carriers. A support
  // already listed is not asked again, so a blend put onto itself (or a cycle of blends) ends.
  void AddCarriers(PArray<MbSurface>& list) override;
  // S(u, v) = C(t) by Newton's method in (u, v, t): a curve lying on a support surface
  // (IsSameSurface) goes to CurveTangentIntersection; 1 found (v snapped onto a border within 10
  // of its tolerances), 2 the iteration limit reached, -1 failed (also on a non-finite iterate);
  // a refused step falls back on CurveTangentNewton, answering 1 only where the pair meets within
  // accuracy.
  int CurveIntersectNewton(const MbCurve3D& curve, double accuracy, int iterations, double& u, double& v,
                           double& t, bool ext, bool curveExt) const override;
  // The start points of the intersection with other: SmoothInitIntersection with this surface
  // first (vw3surf/intersect/start_points.h).
  void InitIntersection(const MbSurface& other, double umin1, double umax1, double vmin1, double vmax1,
                        bool uclosed1, bool vclosed1, double umin2, double umax2, double vmin2, double vmax2,
                        bool uclosed2, bool vclosed2, SArray<MbCartPoint>& list1,
                        SArray<MbCartPoint>& list2) const override;
  // The marching step along the intersection with other: SmoothNextIntersection with this
  // surface as surface one, every argument as given (defined with the marching steps).
  bool NextIntersection(const MbSurface& other, MbVector3D& direction, double sag, double& umin1,
                        double& umax1, double& vmin1, double& vmax1, bool uclosed1, bool vclosed1,
                        double& umin2, double& umax2, double& vmin2, double& vmax2, bool uclosed2,
                        bool vclosed2, double& u1, double& v1, double& u2, double& v2, bool ext1,
                        bool ext2) const override;
  // The pole flags at umin and umax; the first (second) contact curve's 2D curve a point curve.
  bool GetPoleUMin() const override { return poleMin; }
  bool GetPoleUMax() const override { return poleMax; }
  bool GetPoleVMin() const override;
  bool GetPoleVMax() const override;
  // (u, v) within Math3D::paramRegion of a border that is a pole by the four answers above.
  bool IsPole(double u, double v) const override;

  // ---- the operations the blends add --------------------------------------------------------
  // Rebuilds the derived class's own data after its contact curves changed: nothing here.
  virtual void Init0();
  // The characteristic size of the blend.
  virtual double GetSmoothRadius() const = 0;
  // The blend's distance on the first (true) or the second (false) side.
  virtual double GetDistance(bool first) const = 0;

  // ---- own operations -----------------------------------------------------------------------
  // v clamped into [0, 1]. Closed in u: u wrapped by whole periods into [umin, umax]
  // (detail::CorrectSweptParam). Open: u clamped at an end only when that end's pole flag is set;
  // otherwise an out-of-range u is left to the contact curves' own correction.
  void CheckParam(double& u, double& v) const;
  // Makes point1 and point2 (UV points of the first and second support) points of the two contact
  // curves at blend parameter t.
  // * Two polylines or two Bezier curves (parametrised by vertex): false, nothing changed, when
  //   their vertex counts differ or are zero. Within 0.005 of a vertex i that vertex is moved
  //   (ChangePole) and i appended to the lists asked for; otherwise the points are inserted as the
  //   new vertex i after t and extra (when remapExtra) and the lists' items are remapped onto the
  //   new vertex numbering, then i appended to the lists asked for. t := i.
  // * Two Hermite curves or two cubic splines: each point inserted at its parameter (t, or the
  //   foot of the point on that 2D curve when t lies outside its range); each parameter appended
  //   to its list when asked; t, extra and the items there are unchanged.
  // * Anything else: nothing inserted; t appended to the lists asked for.
  // Whenever a point went in: limits and closedness taken again, contact curves refreshed, Init0.
  // True but for the first case's refusal.
  bool InsertPoints(double& t, MbCartPoint& point1, MbCartPoint& point2, bool remapExtra, double& extra,
                    bool addToList1, SArray<double>& list1, bool addToList2, SArray<double>& list2);
  // New 2D curve (the caller's) of the border v = vmin (first) or v = vmax from (umin, v) to
  // (umax, v): for two contact curves of one kind parametrised by vertex (polyline, Bezier,
  // Hermite), the curve of that kind through the points at every whole u step and at umax;
  // otherwise the segment, reparametrised onto [umin, umax] when its own range is another.
  MbCurve2D* GetBound(bool first) const;
  // Whether curve lies on a contact curve's support surface (the same object, or IsSame): a
  // surface curve on one, or an intersection curve with a surface on one; then v := vmin (the
  // first support) or vmax and true. Where both supports are one surface, an intersection curve
  // takes the side whose contact curve at u lies nearer in UV to its own 2D point at t. False,
  // nothing changed, otherwise; u and t never change.
  bool IsSameSurface(const MbCurve3D& curve, double& u, double& v, double& t) const;
  // An intersection curve meeting the blend along the contact curve of the side v lies on: the
  // 2D intersection (CurvesIntersectNewton) of that contact curve's 2D curve (u) with the
  // intersection curve's 2D curve on the same support (t); its result. 2, nothing changed, when v
  // lies on neither side, curve is no intersection curve or it has no 2D curve on that support.
  int TangentIntersection(const MbCurve3D& curve, int iterations, double& u, double& v, double& t, bool ext,
                          bool curveExt) const;
  // A curve touching the blend along a contact curve: v fixed, (u, t) by Newton's method on
  // r.Su = r.C' = 0 (r = S - C), after TangentIntersection for an intersection curve. 1 found, 0
  // the iteration limit, -1 failed (also on a non-finite iterate); a refused step falls back on
  // CurveTangentNewton from the start values.
  int CurveTangentIntersection(const MbCurve3D& curve, double accuracy, int iterations, double& u, double& v,
                               double& t, bool ext, bool curveExt) const;
  // Each contact curve takes the other's by SetEqual (or holds a duplicate of it when that
  // fails); limits, closedness, pole flags and the cached box copied.
  void Init(const MbSmoothSurface& other);
  // Sets a pole flag where the two contact curves' points (extending forms) at umin (umax) agree
  // within Math3D::metricAccuracy in every coordinate; never on a blend closed in u, never clears
  // a flag, nothing while a stand-in is held.
  void SetPole();
  // A new copy (the caller's) whose contact curves stand on copies of the supports: a support
  // that is a chamfer or a fillet is copied by its own TotalDuplicate, any other by Duplicate. A
  // blend met again on the way down (a blend standing on itself, or a cycle) is copied by
  // Duplicate there, so the walk ends.
  MbSmoothSurface* TotalDuplicate() const;

  // The held contact curves (the stand-ins of a record without them).
  const MbSurfaceCurve& GetCurve1() const { return *curve1; }
  const MbSurfaceCurve& GetCurve2() const { return *curve2; }
  MbSurfaceCurve& SetCurve1() { return *curve1; }
  MbSurfaceCurve& SetCurve2() { return *curve2; }
  // False while the blend holds a stand-in of a record that gave no contact curve there.
  bool ContactCurvesRead() const { return !standIn1 && !standIn2; }

  // The shared part of the blends' records: the surface part, then the two contact curves as
  // object pointers (each written once when shared); streams of version 0x058000F1 and older hold
  // two doubles after them, read and dropped. A pointer that gives no surface curve keeps the
  // stand-in, sets tapeBadObject and gives the object back to the reader (Discard). The limits
  // (0 and 1 while the first is a stand-in), closedness and pole flags are taken from what was read.
  static void Read(reader& in, MbSmoothSurface* obj);
  static void Write(writer& out, const MbSmoothSurface* obj);

protected:
  // first and second themselves held; limits and closedness from them; SetPole.
  MbSmoothSurface(MbSurfaceCurve& first, MbSurfaceCurve& second);
  // Contact curves holding curve1 and curve2 themselves on surface1 and surface2; the second 2D
  // curve carried onto the first's range (a new MbReparamCurve over it) when either end differs
  // by more than Math3D::paramRegion; SetPole.
  MbSmoothSurface(MbSurface& surface1, MbCurve2D& curve1, MbSurface& surface2, MbCurve2D& curve2);
  // Duplicates of the other's contact curves; limits, flags and box copied.
  MbSmoothSurface(const MbSmoothSurface& other);
  // Stand-ins for both contact curves, for the reader.
  explicit MbSmoothSurface(TapeInit tag);

  // umin, umax, vmin, vmax and closedness from the contact curves (0, 1, open with a stand-in).
  void TakeLimits();

  MbSurfaceCurve* curve1;
  MbSurfaceCurve* curve2;
  double umin;
  double umax;
  double vmin;
  double vmax;
  bool uclosed;
  bool poleMin;
  bool poleMax;
  bool standIn1;
  bool standIn2;
};

// The two contact curves of a blend through two lists of UV points (points1 on surface1, points2
// on surface2): first and second := null, then new contact curves (count 0, the caller's). A list
// of two coinciding points (within Math3D::paramEpsilon) gives a point curve over the other
// side's range and closedness, the other side a segment (two points) or a cubic spline. Otherwise
// the counts must agree: two points each give segments; more give Bezier curves when
// Math3D::smoothCurveType is 13, else CreateSmoothParamCurves. Both null when a list has fewer
// than two points, the counts differ or a curve cannot be made. Used by the blends' factories;
// not offered to hosts.
void CreateSmoothContactCurves(const MbSurface& surface1, SArray<MbCartPoint>& points1,
                               const MbSurface& surface2, SArray<MbCartPoint>& points2,
                               MbSurfaceCurve*& first, MbSurfaceCurve*& second);
