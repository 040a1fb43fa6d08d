// The elementary surface base: placement and limits, the placement transformations, the even
// spacing of parameter lines and the base record.
#include "vw3surf/elementary/elementary_surface.h"

#include <cmath>
#include <utility>

#include "core/containers/sarray.h"
#include "platform/vw3doc/tape.h"
#include "vw3curve/base/axis3d.h"
#include "vw3curve/base/matrix3d.h"
#include "vw3curve/curve/detail/placement_checks3d.h"

// Holds what analytic surfaces share: a placement, four parameter limits and the inherited cached
// box. The constructors set up the placement and leave the limits at 0 for the derived class to
// fill. Each transformation changes the placement and then keeps the box in step: a shift or a
// scaling carries it along, while a general matrix or a rotation empties it, because the result
// need not be a box along the axes. Read and Write handle the surface part and then the placement,
// so a derived class adds its limits after them.
MbElementarySurface::MbElementarySurface()
    : MbSurface(), position(), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {}

MbElementarySurface::MbElementarySurface(const MbElementarySurface& other)
    : MbSurface(other), position(other.position), umin(other.umin), vmin(other.vmin), umax(other.umax),
      vmax(other.vmax) {}

MbElementarySurface::MbElementarySurface(const MbCartPoint3D& origin, const MbVector3D& a,
                                         const MbVector3D& b)
    : MbSurface(), position(origin, a, b, false), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {}

MbElementarySurface::MbElementarySurface(const MbCartPoint3D& p0, const MbCartPoint3D& p1,
                                         const MbCartPoint3D& p2)
    : MbSurface(), position(p0, p1, p2, false), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {}

MbElementarySurface::MbElementarySurface(const MbPlacement3D& placement)
    : MbSurface(), position(placement), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {}

MbElementarySurface::MbElementarySurface(TapeInit tag)
    : MbSurface(tag), position(), umin(0.0), vmin(0.0), umax(0.0), vmax(0.0) {}

MbElementarySurface::~MbElementarySurface() {}

void MbElementarySurface::Transform(const MbMatrix3D& matrix) {
  position.Transform(matrix);
  gabarit.SetEmpty();
}

void MbElementarySurface::Move(const MbVector3D& shift) {
  position.Move(shift);
  detail::MoveGabarit(gabarit, shift);
}

void MbElementarySurface::Rotate(const MbAxis3D& axis, double angle) {
  position.Rotate(axis, angle);
  gabarit.SetEmpty();
}

// The limits and both factors stay as they are because the scaling goes into the axis lengths:
// with X twice as long, the same u lands twice as far from the origin.
bool MbElementarySurface::Scale(double sx, double sy, double sz, double&, double&) {
  position.Scale(sx, sy, sz);
  if (!gabarit.IsEmpty()) gabarit.Scale(sx, sy, sz);
  return false;
}

// Values are appended, so entries already in the list stay. With step 0.3, a = 1 and b = 0 the
// ends are swapped, count is 3.83, n is 3, and four values a third apart are added.
void MbElementarySurface::AddTesselation(double step, double a, double b, SArray<double>& list) const {
  if (b < a) std::swap(a, b);
  const double span = b - a;
  int n = 1;
  if (step > 0.0 && std::isfinite(step) && std::isfinite(span)) {
    // Compared as a double first: the conversion of a larger number to int is undefined.
    const double count = span / step + 0.5;
    // The cap also catches a quotient that overflowed to infinity because the step is tiny. A
    // count below 1, as for equal ends, leaves n at 1.
    if (count >= kMaxTesselationIntervals)
      n = kMaxTesselationIntervals;
    else if (count >= 1.0)
      n = static_cast<int>(count);
  }
  const double delta = span / n;
  list.Reserve(static_cast<unsigned>(n) + 1);
  double t = a;
  list.Add(t);
  for (int i = 0; i < n; ++i) {
    t += delta;
    list.Add(t);
  }
}

// The box may be copied because the placement and limits it depends on come with it. A derived
// class has to copy its own shape letter.
void MbElementarySurface::Init_(const MbElementarySurface& other) {
  position = other.position;
  umin = other.umin;
  vmin = other.vmin;
  umax = other.umax;
  vmax = other.vmax;
  gabarit = other.gabarit;
}

void MbElementarySurface::Read(reader& in, MbElementarySurface* obj) {
  MbSurface::Read(in, obj);
  in >> obj->position;
  // A bad placement is replaced as a whole, so no coordinate that is not finite reaches later
  // arithmetic, and the error tells the caller of the replacement.
  if (!detail::IsFinite(obj->position)) {
    obj->position = MbPlacement3D();
    in.SetError(tapeBadObject);
  }
}

void MbElementarySurface::Write(writer& out, const MbElementarySurface* obj) {
  MbSurface::Write(out, obj);
  out << obj->position;
}
