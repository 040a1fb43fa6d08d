#pragma once
// The lofted surfaces the tests share (new, use count 0), and the sections they are made of.

#include <cmath>
#include <vector>

#include "core/containers/parray.h"
#include "core/containers/sarray.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/placement3d.h"
#include "vw3curve/curve/circle3d.h"
#include "vw3curve/curve/reparam_curve3d.h"
#include "vw3surf/swept/lofted_surface.h"
#include "vw3surf/tests/swept/ruled_fixture.h"

namespace lofted {

using swept::Held;

// A lofted surface holding the given new curves (same = true), chord-length parameters.
inline MbLoftedSurface* Loft(const std::vector<MbCurve3D*>& sections, bool closed,
                             MbVector3D start = MbVector3D(), MbVector3D end = MbVector3D()) {
  PArray<MbCurve3D> list(unsigned(sections.size()) + 1, 1, false);
  for (MbCurve3D* c : sections) list.Add(c);
  return new MbLoftedSurface(list, closed, start, end, true);
}

// The same at the given section parameters.
inline MbLoftedSurface* LoftAt(const std::vector<MbCurve3D*>& sections, const std::vector<double>& values,
                               bool closed, MbVector3D start = MbVector3D(), MbVector3D end = MbVector3D()) {
  PArray<MbCurve3D> list(unsigned(sections.size()) + 1, 1, false);
  for (MbCurve3D* c : sections) list.Add(c);
  SArray<double> params;
  for (double p : values) params.Add(p);
  return new MbLoftedSurface(list, params, closed, start, end, true);
}

// The open NURBS of the ruled tests moved by shift and turned by angle about the z axis.
inline MbNurbs3D* TurnedNurbs(const MbVector3D& shift, double angle) {
  MbNurbs3D* c = swept::OpenNurbs(shift);
  c->Rotate(MbAxis3D(MbCartPoint3D(0, 0, 0), MbVector3D(0, 0, 1)), angle);
  return c;
}

// Three open sections; the middle one is reparametrised onto [1, 3.5], so that the sections
// stretch differently onto the common u.
inline MbLoftedSurface* ThreeOpen(MbVector3D start = MbVector3D(), MbVector3D end = MbVector3D()) {
  MbReparamCurve3D* middle = new MbReparamCurve3D(*TurnedNurbs(MbVector3D(0.5, 0, 2), 0.4), 1.0, 3.5);
  return Loft({swept::OpenNurbs(), middle, TurnedNurbs(MbVector3D(0, 1, 5), -0.3)}, false, start, end);
}

// Five open NURBS sections climbing and turning.
inline MbLoftedSurface* FiveOpen() {
  std::vector<MbCurve3D*> s;
  for (int k = 0; k < 5; ++k) s.push_back(TurnedNurbs(MbVector3D(0.3 * k, 0.2 * k * k, 2.0 * k), 0.2 * k));
  return Loft(s, false);
}

// A circle of radius r standing in the plane through the z axis at angle a, its centre at distance
// R from the axis.
inline MbCircle3D* Meridian(double a, double R = 4.0, double r = 1.0) {
  const MbVector3D radial(std::cos(a), std::sin(a), 0.0);
  return new MbCircle3D(
      MbPlacement3D(radial, MbVector3D(0, 0, 1), MbCartPoint3D(R * radial.x, R * radial.y, 0)), r);
}

// Four circles around the z axis, closed in v (a ring), radii 1, 1.3, 0.8, 1.1.
inline MbLoftedSurface* FourClosed() {
  const double radii[4] = {1.0, 1.3, 0.8, 1.1};
  std::vector<MbCurve3D*> s;
  for (int k = 0; k < 4; ++k) s.push_back(Meridian(k * M_PI / 2, 4.0, radii[k]));
  return Loft(s, true);
}

// Four open sections at 0, 1, 2, 3.
inline MbLoftedSurface* FourOnZeroToThree() {
  std::vector<MbCurve3D*> s;
  for (int k = 0; k < 4; ++k) s.push_back(TurnedNurbs(MbVector3D(0, 0, 1.5 * k), 0.1 * k));
  return LoftAt(s, {0, 1, 2, 3}, false);
}

// From a point end at the origin over three circles of the x-y plane.
inline MbLoftedSurface* PointStart() {
  std::vector<MbCurve3D*> s = {swept::PointEnd()};
  for (int k = 1; k <= 3; ++k) {
    MbPlacement3D place;
    place.origin = MbCartPoint3D(0, 0, 1.5 * k);
    s.push_back(new MbCircle3D(place, 1.0 + 0.5 * k));
  }
  return Loft(s, false);
}

} // namespace lofted
