#pragma once
// AnBasePrj: the projector interface, which maps a space point lying on a surface (or on the
// surface moved along its unit normal by a fixed distance) to the surface's parameters (u, v), and
// the factory that makes one for any surface. The projectors themselves live in vw3surf/project/
// (chief header vw3surf/project/base_prj.h); the curves and solvers below that folder make theirs
// through CreateSurfacePrj declared here.
//
// A projector is made once for a surface and asked for many points in a row, usually the
// consecutive points of one curve: it keeps the previous answer for a local search, and the caller
// moves each answer by whole periods next to the previous one with CorrectPeriod. The caller owns a
// projector and deletes it through the virtual destructor. A projector holds its surface by plain
// pointer or copies what it needs: the surface must outlive it.
//
// A parameter that is undefined at a pole or on an axis holds Math3D::determinantMax in an answer,
// which is then false; the other parameter is valid.

class MbCartPoint;
class MbCartPoint3D;
class MbVector3D;
class MbSurface;

class AnBasePrj {
public:
  virtual ~AnBasePrj();
  // true with uv the parameters of the point's projection. false: uv holds a pole or axis answer
  // (the undefined parameter at Math3D::determinantMax) or what the caller passed in.
  virtual bool Project(const MbCartPoint3D& point, MbCartPoint& uv) = 0;
  // The unit normal of the surface at the point's projection; here false, normal untouched.
  virtual bool Normal(const MbCartPoint3D& point, MbVector3D& normal);
  // Moves uv by whole periods next to previous (nothing in a direction that is not periodic).
  virtual void CorrectPeriod(const MbCartPoint& previous, MbCartPoint& uv) = 0;
  // The start of the next local search; here nothing.
  virtual void SetPrevious(const MbCartPoint& uv);
  // The answers met the exact tolerance; here true.
  virtual bool IsExact() const;
  // Whether parameters found beyond the range count as in range; here nothing.
  virtual void SetUClosed(bool closed);
  virtual void SetVClosed(bool closed);
  // true: the next Project searches the whole domain; here nothing.
  virtual void SetSearchAll(bool searchAll);
  // The offset distance the projector works with; here 0.
  virtual double GetDistance() const;
  // The surface's u and v directions are everywhere orthogonal; here false.
  virtual bool IsOrthogonal() const;

protected:
  AnBasePrj() = default;
  AnBasePrj(const AnBasePrj&) = default;
  AnBasePrj& operator=(const AnBasePrj&) = default;
};

// A new projector for the surface (the caller's, deleted through the virtual destructor), chosen
// by the surface's type: the closed forms of the plane, and of the cone, cylinder, sphere and torus
// whose CheckType is 'N'; for an offset surface the projector of its basis at the offset's distance
// plus distance; for a blended edge with a spine the blend projector (not exact, at |r1| plus
// distance from the spine); otherwise the numeric projector with empty node lists, whose whole-domain search
// finds nothing (only its local search from the previous answer can succeed). distance is the
// numeric projector's offset; the closed forms do not use it. Null for a null surface or when
// the allocation fails.
AnBasePrj* CreateSurfacePrj(const MbSurface* surface, double distance);
