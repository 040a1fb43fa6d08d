/*
 * Builds named pairs of surfaces whose intersection is known without an intersector, and measures
 * how far a point lies from a surface. Make picks the branch for a name, gives both new surfaces
 * to Hold, sets the distance functions and fills the curve points by closed forms or by Bisect.
 * Bisect reads s1 and signed2, so those branches must call Hold and set signed2 first. The
 * destructor returns the use counts that Hold raised.
 */
#include "testkit/surface_pairs.h"

#include <cmath>

#include "testkit/spline_surfaces.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/base/vector3d.h"
#include "vw3surf/elementary/cone.h"
#include "vw3surf/elementary/cylinder.h"
#include "vw3surf/elementary/plane.h"
#include "vw3surf/elementary/sphere.h"
#include "vw3surf/elementary/torus.h"

namespace testkit {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCurvePoints = 24;

using Signed = std::function<double(const MbCartPoint3D&)>;

MbVector3D Unit(MbVector3D v) {
  v.Normalize();
  return v;
}

// Unit scales n, so the dot product is a true distance whatever the length of n, positive on the
// side n points to.
Signed PlaneDistance(const MbCartPoint3D& o, const MbVector3D& n) {
  const MbVector3D u = Unit(n);
  return [o, u](const MbCartPoint3D& p) { return u * (p - o); };
}

// Removing the part of d along the axis leaves the radial vector. The cylinder counts as endless,
// so a point beyond its ends can still measure zero.
Signed CylinderDistance(const MbCartPoint3D& o, const MbVector3D& axis, double r) {
  const MbVector3D a = Unit(axis);
  return [o, a, r](const MbCartPoint3D& p) {
    const MbVector3D d = p - o;
    return (d - a * (d * a)).Length() - r;
  };
}

Signed SphereDistance(const MbCartPoint3D& c, double r) {
  return [c, r](const MbCartPoint3D& p) { return (p - c).Length() - r; };
}

// In the half plane through the axis the tube is a circle of radius minor about (major, 0), and
// the point is (rho, h). Negative means inside the tube.
Signed TorusDistance(const MbCartPoint3D& c, const MbVector3D& axis, double major, double minor) {
  const MbVector3D a = Unit(axis);
  return [c, a, major, minor](const MbCartPoint3D& p) {
    const MbVector3D d = p - c;
    const double h = d * a, rho = (d - a * h).Length();
    return std::hypot(rho - major, h) - minor;
  };
}

// The cone of half angle alpha about axis from apex, above the apex.
Signed ConeDistance(const MbCartPoint3D& apex, const MbVector3D& axis, double alpha) {
  // In the (rho, h) half plane this is the offset along the wall's normal (cos alpha, -sin alpha).
  // At 30 degrees and h = 2 the wall has rho = 1.1547, and 1.1547 * 0.8660 - 2 * 0.5 = 0. The
  // opposite nappe, where h is negative, does not give zero.
  const MbVector3D a = Unit(axis);
  return [apex, a, alpha](const MbCartPoint3D& p) {
    const MbVector3D d = p - apex;
    const double h = d * a, rho = (d - a * h).Length();
    return rho * std::cos(alpha) - h * std::sin(alpha);
  };
}

MbPlane* PlaneThrough(const MbCartPoint3D& o, const MbVector3D& x, const MbVector3D& y, double lo,
                      double hi) {
  MbPlane* p = new MbPlane(o, x, y);
  p->SetLimit(lo, lo, hi, hi);
  return p;
}

MbCylinderSurface* Cylinder(const MbCartPoint3D& base, const MbVector3D& axis, const MbVector3D& x, double r,
                            double h) {
  return new MbCylinderSurface(MbPlacement3D(base, axis, x, false), r, h);
}

// Points where the signed distance of s2 changes sign along the v lines of s1 (the inner nodes of
// lines lines, 400 samples along u each), each bisected to the rounding.
void Bisect(const MbSurface& s1, const Signed& sdist2, int lines, std::vector<MbCartPoint3D>& out) {
  const int samples = 400;
  const double u0 = s1.GetUMin(), u1 = s1.GetUMax(), v0 = s1.GetVMin(), v1 = s1.GetVMax();
  auto at = [&](double u, double v) {
    MbCartPoint3D p;
    s1.PointOn(u, v, p);
    return p;
  };
  for (int j = 1; j < lines; ++j) {
    const double v = v0 + (v1 - v0) * j / lines;
    double a = u0, fa = sdist2(at(a, v));
    for (int i = 1; i <= samples; ++i) {
      const double b = u0 + (u1 - u0) * i / samples, fb = sdist2(at(b, v));
      // Zero counts as positive, so a sample exactly on s2 is not taken twice. A touch without a
      // sign change, or two crossings within one step, adds no point.
      if ((fa < 0.0) != (fb < 0.0)) {
        double lo = a, hi = b, flo = fa;
        for (int k = 0; k < 80; ++k) {
          const double m = 0.5 * (lo + hi), fm = sdist2(at(m, v));
          // lo keeps the sign found at a and hi the opposite one, so the change stays bracketed
          // while the step is halved 80 times.
          if ((fm < 0.0) == (flo < 0.0)) {
            lo = m;
            flo = fm;
          } else {
            hi = m;
          }
        }
        out.push_back(at(0.5 * (lo + hi), v));
      }
      a = b;
      fa = fb;
    }
  }
}

std::unique_ptr<SurfacePair> Make(const std::string& name) {
  auto k = std::make_unique<SurfacePair>();
  k->name = name;
  const MbCartPoint3D O(0, 0, 0);
  const MbVector3D X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  std::vector<MbCartPoint3D>& c = k->curve;
  if (name == "plane x plane") {
    k->Hold(PlaneThrough(O, X, Y, -10, 10), PlaneThrough(O, Y, MbVector3D(1, 0, 1), -10, 10));
    k->signed1 = PlaneDistance(O, Z);
    k->signed2 = PlaneDistance(O, MbVector3D(1, 0, -1));
    for (int i = 0; i < kCurvePoints; ++i) c.emplace_back(0.0, -8.0 + 16.0 * i / (kCurvePoints - 1), 0.0);
  } else if (name == "plane x cylinder" || name == "seam cut") {
    const bool seam = name == "seam cut";
    const double a = (seam ? 20.0 : 30.0) * kPi / 180.0;
    const MbVector3D n =
        seam ? MbVector3D(std::sin(a), 0, std::cos(a)) : MbVector3D(0, std::sin(a), std::cos(a));
    const MbVector3D px = seam ? MbVector3D(std::cos(a), 0, -std::sin(a)) : X;
    const MbVector3D py = seam ? Y : MbVector3D(0, std::cos(a), -std::sin(a));
    k->Hold(PlaneThrough(O, px, py, -10, 10), Cylinder(MbCartPoint3D(0, 0, -5), Z, X, 2.0, 10.0));
    k->signed1 = PlaneDistance(O, n);
    k->signed2 = CylinderDistance(O, Z, 2.0);
    for (int i = 0; i < kCurvePoints; ++i) {
      const double t = 2.0 * kPi * i / kCurvePoints;
      const double x = 2.0 * std::cos(t), y = 2.0 * std::sin(t);
      // Solves n * p = 0 for z; n.z is cos a, well away from zero at 20 and 30 degrees. In the
      // seam cut i = 0 gives (2, 0, -0.728), a point on the seam itself.
      c.emplace_back(x, y, -(n.x * x + n.y * y) / n.z);
    }
  } else if (name == "cylinders 5 x 4" || name == "cylinders 4 x 4") {
    const double r1 = name == "cylinders 5 x 4" ? 5.0 : 4.0, r2 = 4.0;
    k->Hold(Cylinder(MbCartPoint3D(0, 0, -20), Z, X, r1, 40.0),
            Cylinder(MbCartPoint3D(-20, 0, 0), X, Y, r2, 40.0));
    k->signed1 = CylinderDistance(O, Z, r1);
    k->signed2 = CylinderDistance(O, X, r2);
    for (int i = 0; i < kCurvePoints; ++i) {
      // The half step keeps t off 90 degrees, where equal radii give x = 0 and rounding could push
      // the root's argument below zero. The nearest samples are at 82.5 and 97.5 degrees.
      const double t = 2.0 * kPi * (i + 0.5) / kCurvePoints;
      const double y = r2 * std::sin(t), z = r2 * std::cos(t), x = std::sqrt(r1 * r1 - y * y);
      c.emplace_back(x, y, z);
      c.emplace_back(-x, y, z);
    }
  } else if (name == "sphere x plane") {
    k->Hold(new MbSphereSurface(O, 3.0), PlaneThrough(O, Y, Z, -10, 10));
    k->signed1 = SphereDistance(O, 3.0);
    k->signed2 = PlaneDistance(O, X);
    for (int i = 0; i < kCurvePoints; ++i) {
      const double t = 2.0 * kPi * i / kCurvePoints;
      c.emplace_back(0.0, 3.0 * std::cos(t), 3.0 * std::sin(t));
    }
  } else if (name == "spheres outside" || name == "spheres inside") {
    const bool out = name == "spheres outside";
    // The centre distance is the sum of the radii outside, 2 + 1 = 3, and their difference inside,
    // 3 - 1 = 2, so both pairs touch at (r1, 0, 0).
    const double r1 = out ? 2.0 : 3.0, d = out ? 3.0 : 2.0;
    k->kind = SurfacePair::touching;
    k->Hold(new MbSphereSurface(O, r1), new MbSphereSurface(MbCartPoint3D(d, 0, 0), 1.0));
    k->signed1 = SphereDistance(O, r1);
    k->signed2 = SphereDistance(MbCartPoint3D(d, 0, 0), 1.0);
    c.emplace_back(r1, 0.0, 0.0);
  } else if (name == "torus x plane") {
    k->Hold(new MbTorusSurface(MbPlacement3D(O, Z, X, false), 6.0, 2.0),
            PlaneThrough(MbCartPoint3D(0, 0, 1), X, Y, -10, 10));
    k->signed1 = TorusDistance(O, Z, 6.0, 2.0);
    k->signed2 = PlaneDistance(MbCartPoint3D(0, 0, 1), Z);
    for (int i = 0; i < kCurvePoints; ++i) {
      const double t = 2.0 * kPi * i / kCurvePoints;
      // At height 1 a tube of radius 2 is cut sqrt(4 - 1) = sqrt(3) to either side of its centre
      // circle.
      for (double rho : {6.0 - std::sqrt(3.0), 6.0 + std::sqrt(3.0)})
        c.emplace_back(rho * std::cos(t), rho * std::sin(t), 1.0);
    }
  } else if (name == "cones") {
    const double a = kPi / 6.0;
    const MbCartPoint3D apex2(2, 0, 0);
    k->Hold(new MbConeSurface(MbPlacement3D(O, Z, X, false), 0.0, a, 6.0),
            new MbConeSurface(MbPlacement3D(apex2, Z, X, false), 0.0, a, 6.0));
    k->signed1 = ConeDistance(O, Z, a);
    k->signed2 = ConeDistance(apex2, Z, a);
    for (int i = 0; i < kCurvePoints / 2; ++i) {
      // Equal distance from both axes gives x = 1, and the 30 degree wall gives 1 + y * y = z * z
      // / 3. The root needs z of at least 1.732, so z starts at 2; it ends at 5.5, below the
      // cones' height of 6.
      const double z = 2.0 + 3.5 * i / (kCurvePoints / 2 - 1), y = std::sqrt(z * z / 3.0 - 1.0);
      c.emplace_back(1.0, y, z);
      c.emplace_back(1.0, -y, z);
    }
  } else if (name == "spline x plane") {
    const MbCartPoint3D o(0, 0, 0.2);
    k->Hold(BenchSplineSurface(false), PlaneThrough(o, X, Y, -1, 11));
    k->signed2 = PlaneDistance(o, Z);
    Bisect(*k->s1, k->signed2, 8, c);
  } else if (name == "near-tangent cylinders") {
    const double d = 3.999;
    k->Hold(Cylinder(MbCartPoint3D(0, 0, -5), Z, X, 2.0, 10.0),
            Cylinder(MbCartPoint3D(d, 0, -5), Z, X, 2.0, 10.0));
    k->signed1 = CylinderDistance(O, Z, 2.0);
    k->signed2 = CylinderDistance(MbCartPoint3D(d, 0, 0), Z, 2.0);
    // Half the common chord of two circles of radius 2 with centres d apart: 4 - 3.99800025 =
    // 0.00199975, whose root is 0.0447.
    const double y = std::sqrt(4.0 - 0.25 * d * d);
    for (int i = 0; i < kCurvePoints / 2; ++i) {
      const double z = -4.0 + 8.0 * i / (kCurvePoints / 2 - 1);
      c.emplace_back(0.5 * d, y, z);
      c.emplace_back(0.5 * d, -y, z);
    }
  } else if (name == "sphere x torus") {
    const MbCartPoint3D tc(3, 0, 0);
    k->Hold(new MbSphereSurface(O, 5.0), new MbTorusSurface(MbPlacement3D(tc, Z, X, false), 6.0, 2.0));
    k->signed1 = SphereDistance(O, 5.0);
    k->signed2 = TorusDistance(tc, Z, 6.0, 2.0);
    Bisect(*k->s1, k->signed2, 12, c);
  } else {
    return nullptr;
  }
  return k;
}

// Sets the order of the kit. A name without a branch in Make would put a null entry in it.
const char* const kNames[] = {
    "plane x plane",          "plane x cylinder", "cylinders 5 x 4", "cylinders 4 x 4", "sphere x plane",
    "spheres outside",        "spheres inside",   "torus x plane",   "cones",           "spline x plane",
    "near-tangent cylinders", "seam cut",         "sphere x torus"};

} // namespace

SurfacePair::~SurfacePair() {
  if (s1 != nullptr) s1->Release();
  if (s2 != nullptr) s2->Release();
}

void SurfacePair::Hold(MbSurface* a, MbSurface* b) {
  // Meant for one call per pair, since surfaces held before would be overwritten without a
  // Release. Neither pointer may be null.
  s1 = a;
  s2 = b;
  ++s1->useCount;
  ++s2->useCount;
}

std::vector<std::unique_ptr<SurfacePair>> SurfacePairKit() {
  std::vector<std::unique_ptr<SurfacePair>> kit;
  for (const char* n : kNames) kit.push_back(Make(n));
  return kit;
}

std::unique_ptr<SurfacePair> MakeSurfacePair(const std::string& name) { return Make(name); }

double DistanceToSurface(const MbSurface& s, const Signed& sdist, const MbCartPoint3D& p) {
  if (sdist) return std::fabs(sdist(p));
  const int n = 12;
  double best = 1e300;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
      double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n;
      MbCartPoint3D q;
      s.PointOn(u, v, q);
      best = std::min(best, q.DistanceToPoint(p));
      // The projection starts from the node and leaves its foot in u and v. The node's own
      // distance is already in best, so a failed projection costs nothing. Both candidates lie on
      // the surface, so a poor search errs towards too large a distance.
      if (s.NearPointProjection(p, u, v, false)) {
        s.PointOn(u, v, q);
        best = std::min(best, q.DistanceToPoint(p));
      }
    }
  return best;
}

} // namespace testkit
