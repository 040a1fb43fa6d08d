#include "vw3curve/base/cube.h"

#include <cmath>

#include "core/containers/sarray.h"
#include "platform/vw2math/base/mb_math.h"
#include "platform/vw2math/base/rect.h"
#include "vw3curve/base/math3d.h"
#include "vw3curve/base/placement3d.h"

namespace {
// Absolute slack of the box-against-box test on each side.
constexpr double kBoxSlack = 0.0001;
// Relative band of the plane test, in units of the normal's length.
constexpr double kPlaneBand = 1e-7;

// One face of the box: its placement (origin in the face, Z the outward normal of the upper face of
// the pair, the face rectangle [0, width] x [0, height] along X and Y). Faces 0 and 1 are z = min
// and z = max, 2 and 3 x = min and x = max, 4 and 5 y = min and y = max: the even face of each pair
// passes through pmin, the odd one is its placement moved along Z by the extent between them.
struct Face {
  MbPlacement3D place;
  double width, height;
};

void GetFace(const MbCube& c, int face, Face& f) {
  double dx = c.pmax.x - c.pmin.x, dy = c.pmax.y - c.pmin.y, dz = c.pmax.z - c.pmin.z;
  const MbVector3D ex(1.0, 0.0, 0.0), ey(0.0, 1.0, 0.0), ez(0.0, 0.0, 1.0);
  double depth;
  switch (face / 2) {
  case 0:
    f.place.Init(c.pmin, ez, ex, false);
    f.width = dx;
    f.height = dy;
    depth = dz;
    break;
  case 1:
    f.place.Init(c.pmin, ex, ey, false);
    f.width = dy;
    f.height = dz;
    depth = dx;
    break;
  default:
    f.place.Init(c.pmin, ey, ez, false);
    f.width = dz;
    f.height = dx;
    depth = dy;
    break;
  }
  if (face % 2 == 1) f.place.Move(f.place.axisZ * depth);
}

bool InFace(double u, double v, double width, double height, double tol) {
  return -tol <= u && u <= width + tol && -tol <= v && v <= height + tol;
}

// The line meets the face of the placement within the rectangle [0, width] x [0, height].
bool HitFace(const MbPlacement3D& place, double width, double height, const MbCartPoint3D& p,
             const MbVector3D& dir, double& u, double& v) {
  double uu = 0.0, vv = 0.0;
  if (!place.DirectPointProjection(p, dir, uu, vv)) return false;
  if (!InFace(uu, vv, width, height, Math3D::metricRegion)) return false;
  u = uu;
  v = vv;
  return true;
}
} // namespace

bool MbCube::Intersect(const MbCube& c) const {
  if (IsEmpty() || c.IsEmpty()) return false;
  const double mins[3][2] = {{pmin.x, c.pmin.x}, {pmin.y, c.pmin.y}, {pmin.z, c.pmin.z}};
  const double maxs[3][2] = {{pmax.x, c.pmax.x}, {pmax.y, c.pmax.y}, {pmax.z, c.pmax.z}};
  for (int i = 0; i < 3; ++i) {
    double lo = std::fmax(mins[i][0], mins[i][1]);
    double hi = std::fmin(maxs[i][0], maxs[i][1]);
    if (lo - kBoxSlack > hi + kBoxSlack) return false;
  }
  return true;
}

bool MbCube::Intersect(const MbPlacement3D& pl) const {
  const MbVector3D& n = pl.axisZ;
  double band = kPlaneBand * n.Length();
  MbCartPoint3D v;
  GetVertex(0, v);
  double d0 = (v - pl.origin) * n;
  if (std::fabs(d0) < band) return true;
  for (int i = 1; i < 8; ++i) {
    GetVertex(i, v);
    double d = (v - pl.origin) * n;
    if (d0 > 0.0 ? (d < band) : (d > -band)) return true;
  }
  return false;
}

bool MbCube::Intersect(const MbCartPoint3D& p, const MbVector3D& dir) const {
  if (IsEmpty()) return false;
  for (int face = 0; face < 6; ++face) {
    Face f;
    GetFace(*this, face, f);
    double u, v;
    if (HitFace(f.place, f.width, f.height, p, dir, u, v)) return true;
  }
  return false;
}

bool MbCube::Intersect(const MbCartPoint3D& p, const MbVector3D& dir, SArray<double>& params) const {
  if (IsEmpty()) return false;
  double dd = dir * dir;
  // Only what this call appends decides: values the caller's array already held say nothing
  // about this line and this box.
  unsigned appended = 0;
  for (int face = 0; face < 6; ++face) {
    Face f;
    GetFace(*this, face, f);
    double u, v;
    if (HitFace(f.place, f.width, f.height, p, dir, u, v)) {
      MbCartPoint3D q;
      f.place.PointOn(u, v, q);
      params.Add(((q - p) * dir) / dd);
      ++appended;
    }
    if (face % 2 == 1 && appended >= 2) return true; // decided after each pair
  }
  return false;
}

void MbCube::AddRect(const MbRect& r, const MbPlacement3D& pl) {
  const double eps = Math::LengthEps;
  if (r.right + eps < r.left - eps || r.top + eps < r.bottom - eps) return;
  const double corners[4][2] = {{r.left, r.bottom}, {r.right, r.top}, {r.left, r.top}, {r.right, r.bottom}};
  for (const auto& c : corners) {
    MbCartPoint3D q;
    pl.PointOn(c[0], c[1], q);
    IncludePoint(q);
  }
}

void MbCube::ProjectionRect(const MbPlacement3D& pl, MbRect& r) const {
  if (IsEmpty()) {
    r.SetEmpty();
    return;
  }
  MbMatrix3D into = pl.GetMatrixInto();
  for (int i = 0; i < 8; ++i) {
    MbCartPoint3D v;
    GetVertex(i, v);
    v.Transform(into);
    if (v.x < r.left) r.left = v.x;
    if (v.x > r.right) r.right = v.x;
    if (v.y < r.bottom) r.bottom = v.y;
    if (v.y > r.top) r.top = v.y;
  }
}

void MbCube::Transform(const MbMatrix3D& m) {
  if (IsEmpty()) return;
  MbCartPoint3D v[8];
  for (int i = 0; i < 8; ++i) {
    GetVertex(i, v[i]);
    v[i].Transform(m);
  }
  SetEmpty();
  for (int i = 0; i < 8; ++i) IncludePoint(v[i]);
}

void MbCube::Scale(double sx, double sy, double sz) {
  pmin.Init(pmin.x * sx, pmin.y * sy, pmin.z * sz);
  pmax.Init(pmax.x * sx, pmax.y * sy, pmax.z * sz);
}

void MbCube::GetVertex(int index, MbCartPoint3D& p) const {
  if (index < 0) {
    p = pmin;
    return;
  }
  if (index > 7) {
    p.Init(pmin.x, pmin.y, pmax.z);
    return;
  }
  int k = index & 3;
  p.x = (k == 1 || k == 2) ? pmax.x : pmin.x;
  p.y = (k >= 2) ? pmax.y : pmin.y;
  p.z = (index >= 4) ? pmax.z : pmin.z;
}

void MbCube::GetCentre(MbCartPoint3D& p) const {
  if (IsEmpty()) return;
  p.Init((pmin.x + pmax.x) / 2.0, (pmin.y + pmax.y) / 2.0, (pmin.z + pmax.z) / 2.0);
}

double MbCube::GetVolume() const {
  if (IsEmpty()) return 0.0;
  return std::fabs((pmax.x - pmin.x) * (pmax.y - pmin.y) * (pmax.z - pmin.z));
}

double MbCube::GetDiagonal() const {
  if (IsEmpty()) return 0.0;
  return pmin.DistanceToPoint(pmax);
}

double MbCube::DistanceToPoint(const MbCartPoint3D& p) const {
  const double tol = Math3D::metricRegion;
  double best = 1e300;
  for (int face = 0; face < 6; ++face) {
    Face f;
    GetFace(*this, face, f);
    double u, v, cand;
    f.place.PointProjection(p, u, v);
    MbCartPoint3D q;
    if (InFace(u, v, f.width, f.height, tol)) {
      f.place.PointOn(u, v, q);
      cand = (p - q) * f.place.axisZ;
      if (face % 2 == 0) cand = -cand; // positive outside the box on both faces of a pair
    } else {
      u = std::fmin(std::fmax(u, 0.0), f.width);
      v = std::fmin(std::fmax(v, 0.0), f.height);
      f.place.PointOn(u, v, q);
      cand = p.DistanceToPoint(q);
    }
    if (std::fabs(cand) < std::fabs(best)) best = cand;
  }
  return best;
}
