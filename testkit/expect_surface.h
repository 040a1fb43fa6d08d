#pragma once
// The surface harness, shared by the tests of every surface class:
// * ExpectExtendingDerivatives, ExpectCorrectingDerivatives: the nine derivatives (extending or
//   correcting forms) against central differences of the form one order below, both ways for
//   the mixed ones;
// * ExpectNormalDerivatives: NormalU, NormalV (and the extending twins, and _NormalD) against
//   central differences of the normal;
// * ExpectFormsAgree: inside the rectangle the extending forms give what the correcting forms give,
//   and the correcting forms leave the parameters in place;
// * ExpectStreamRoundTrip, ExpectOldBaseRoundTrip: written and read back, at the current version and
//   with the base record of the streams that still carried two int32 after the box.
// The central differences straddle nothing: callers pick points at least h away from the border
// lines of an open direction, where the continuation changes form.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/expect3d.h"
#include "vw3curve/base/math3d.h"
#include "vw3surf/surface/surface.h"

namespace testkit {

// The point of the extending form at (u, v).
inline MbCartPoint3D At(const MbSurface& s, double u, double v) {
  MbCartPoint3D p;
  s._PointOn(u, v, p);
  return p;
}

// Which relations the extending forms must keep beyond an open border. Border: the continuation
// of MbSurface, whose third derivatives are those of the border point, so that d/du of _DeriveUU
// is _DeriveUUU only where v does not extend (and d/dv of _DeriveVV is _DeriveVVV only where u
// does not extend). Analytic: a class that evaluates its formula anywhere keeps them all.
enum class Continuation { Border, Analytic };

namespace detail {

// Index of a derivative: 0 the point (as a vector), then Pu, Pv, Puu, Pvv, Puv, Puuu, Puuv, Puvv,
// Pvvv.
enum SurfaceDerivative : int { sdPoint, sdU, sdV, sdUU, sdVV, sdUV, sdUUU, sdUUV, sdUVV, sdVVV, sdCount };

inline const char* SurfaceDerivativeName(int k) {
  static const char* const names[sdCount] = {"P",   "Pu",   "Pv",   "Puu",  "Pvv",
                                             "Puv", "Puuu", "Puuv", "Puvv", "Pvvv"};
  return names[k];
}

inline MbVector3D SurfaceDerivativeOf(const MbSurface& s, int k, double u, double v, bool extending) {
  double a = u, b = v;
  MbCartPoint3D p;
  MbVector3D d;
  switch (k) {
  case sdPoint:
    extending ? s._PointOn(u, v, p) : s.PointOn(a, b, p);
    return MbVector3D(p);
  case sdU:
    extending ? s._DeriveU(u, v, d) : s.DeriveU(a, b, d);
    break;
  case sdV:
    extending ? s._DeriveV(u, v, d) : s.DeriveV(a, b, d);
    break;
  case sdUU:
    extending ? s._DeriveUU(u, v, d) : s.DeriveUU(a, b, d);
    break;
  case sdVV:
    extending ? s._DeriveVV(u, v, d) : s.DeriveVV(a, b, d);
    break;
  case sdUV:
    extending ? s._DeriveUV(u, v, d) : s.DeriveUV(a, b, d);
    break;
  case sdUUU:
    extending ? s._DeriveUUU(u, v, d) : s.DeriveUUU(a, b, d);
    break;
  case sdUUV:
    extending ? s._DeriveUUV(u, v, d) : s.DeriveUUV(a, b, d);
    break;
  case sdUVV:
    extending ? s._DeriveUVV(u, v, d) : s.DeriveUVV(a, b, d);
    break;
  default:
    extending ? s._DeriveVVV(u, v, d) : s.DeriveVVV(a, b, d);
    break;
  }
  return d;
}

// Derivative k is the central difference of derivative `of` along u (byU) or along v.
struct SurfaceRelation {
  int k, of;
  bool byU;
};

constexpr SurfaceRelation kSurfaceRelations[] = {
    {sdU, sdPoint, true}, {sdV, sdPoint, false}, {sdUU, sdU, true},    {sdVV, sdV, false},
    {sdUV, sdV, true},    {sdUV, sdU, false},    {sdUUU, sdUU, true},  {sdUUV, sdUU, false},
    {sdUUV, sdUV, true},  {sdUVV, sdVV, true},   {sdUVV, sdUV, false}, {sdVVV, sdVV, false},
};

// A parameter beyond the range of a direction that is not closed.
inline bool Extends(double t, double tmin, double tmax, bool closed) {
  return !closed && !(t >= tmin && t <= tmax);
}

// Coordinates within tol times max(1, |exact|).
inline void ExpectNearVector(const MbVector3D& exact, const MbVector3D& other, double tol,
                             const std::string& what) {
  const double bound = tol * std::max(1.0, exact.Length());
  EXPECT_NEAR(exact.x, other.x, bound) << what;
  EXPECT_NEAR(exact.y, other.y, bound) << what;
  EXPECT_NEAR(exact.z, other.z, bound) << what;
}

inline std::string Where(const char* form, double u, double v) {
  return std::string(form) + " at (" + std::to_string(u) + ", " + std::to_string(v) + ")";
}

inline void ExpectSurfaceDerivativesOf(const MbSurface& s, double u, double v, double tol, double h,
                                       bool extending, Continuation continuation) {
  const bool uExt = Extends(u, s.GetUMin(), s.GetUMax(), s.IsUClosed());
  const bool vExt = Extends(v, s.GetVMin(), s.GetVMax(), s.IsVClosed());
  for (const SurfaceRelation& r : kSurfaceRelations) {
    if (extending && continuation == Continuation::Border) {
      if (r.k == sdUUU && vExt) continue;
      if (r.k == sdVVV && uExt) continue;
    }
    const MbVector3D exact = SurfaceDerivativeOf(s, r.k, u, v, extending);
    const double du = r.byU ? h : 0.0, dv = r.byU ? 0.0 : h;
    const MbVector3D fd = (SurfaceDerivativeOf(s, r.of, u + du, v + dv, extending) -
                           SurfaceDerivativeOf(s, r.of, u - du, v - dv, extending)) /
                          (2.0 * h);
    ExpectNearVector(exact, fd, tol,
                     Where(extending ? "extending" : "correcting", u, v) + ": " + SurfaceDerivativeName(r.k) +
                         " against d/d" + (r.byU ? "u " : "v ") + SurfaceDerivativeName(r.of));
  }
}

} // namespace detail

// The nine extending derivatives at (u, v) against central differences (step h) of the extending
// form one order below, the mixed ones both ways. tol is relative to max(1, size of the
// derivative).
inline void ExpectExtendingDerivatives(const MbSurface& s, double u, double v,
                                       double tol = Math3D::approxEpsilon,
                                       double h = Math3D::constParamRegion,
                                       Continuation continuation = Continuation::Border) {
  detail::ExpectSurfaceDerivativesOf(s, u, v, tol, h, true, continuation);
}

// The same by the correcting forms; (u, v) must lie at least h inside the rectangle in an open
// direction.
inline void ExpectCorrectingDerivatives(const MbSurface& s, double u, double v,
                                        double tol = Math3D::approxEpsilon,
                                        double h = Math3D::constParamRegion) {
  detail::ExpectSurfaceDerivativesOf(s, u, v, tol, h, false, Continuation::Analytic);
}

// NormalU and NormalV against central differences of Normal (where no direction extends: the
// correcting forms clamp beyond an open border), _NormalU and _NormalV against those of _Normal,
// and _NormalD along (du, dv) against du _NormalU + dv _NormalV. For regular points.
inline void ExpectNormalDerivatives(const MbSurface& s, double u, double v,
                                    double tol = Math3D::approxEpsilon, double h = Math3D::constParamRegion) {
  auto normal = [&s](double a, double b, bool extending) {
    MbVector3D n;
    if (extending)
      s._Normal(a, b, n);
    else
      s.Normal(a, b, n);
    return n;
  };
  const bool inside = !detail::Extends(u, s.GetUMin(), s.GetUMax(), s.IsUClosed()) &&
                      !detail::Extends(v, s.GetVMin(), s.GetVMax(), s.IsVClosed());
  for (bool extending : {false, true}) {
    if (!extending && !inside) continue;
    const MbVector3D fdU = (normal(u + h, v, extending) - normal(u - h, v, extending)) / (2.0 * h);
    const MbVector3D fdV = (normal(u, v + h, extending) - normal(u, v - h, extending)) / (2.0 * h);
    MbVector3D nu, nv;
    if (extending) {
      s._NormalU(u, v, nu);
      s._NormalV(u, v, nv);
    } else {
      double a = u, b = v;
      s.NormalU(a, b, nu);
      a = u, b = v;
      s.NormalV(a, b, nv);
    }
    const char* form = extending ? "extending" : "correcting";
    detail::ExpectNearVector(nu, fdU, tol, detail::Where(form, u, v) + ": Nu against d/du N");
    detail::ExpectNearVector(nv, fdV, tol, detail::Where(form, u, v) + ": Nv against d/dv N");
    if (extending) {
      const double du = 0.3, dv = -0.7;
      MbVector3D nd;
      s._NormalD(u, v, du, dv, nd);
      detail::ExpectNearVector(nu * du + nv * dv, nd, tol, detail::Where(form, u, v) + ": _NormalD");
    }
  }
}

// On an (n + 1) x (n + 1) grid of the rectangle, borders included: the extending point, the nine
// derivatives, the tangents, the normal and its derivatives equal the correcting ones, and the
// correcting forms leave the parameters in place (but for the far border of a closed direction,
// which wraps). The normals are not compared where Pu and Pv both vanish: there the two forms
// replace Pv at different parameters by design.
inline void ExpectFormsAgree(const MbSurface& s, int n = 4) {
  const double tol = Math3D::lengthEpsilon;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double u = s.GetUMin() + (s.GetUMax() - s.GetUMin()) * i / n;
      const double v = s.GetVMin() + (s.GetVMax() - s.GetVMin()) * j / n;
      const std::string at = detail::Where("inside", u, v);
      for (int k = detail::sdPoint; k < detail::sdCount; ++k)
        detail::ExpectNearVector(detail::SurfaceDerivativeOf(s, k, u, v, false),
                                 detail::SurfaceDerivativeOf(s, k, u, v, true), tol,
                                 at + ": " + detail::SurfaceDerivativeName(k));
      double a = u, b = v;
      MbVector3D c, e;
      s.TangentU(a, b, c);
      s._TangentU(u, v, e);
      detail::ExpectNearVector(c, e, tol, at + ": TangentU");
      s.TangentV(a, b, c);
      s._TangentV(u, v, e);
      detail::ExpectNearVector(c, e, tol, at + ": TangentV");
      const bool uWraps = s.IsUClosed() && i == n, vWraps = s.IsVClosed() && j == n;
      if (!uWraps) {
        EXPECT_EQ(a, u) << at << ": u corrected";
      }
      if (!vWraps) {
        EXPECT_EQ(b, v) << at << ": v corrected";
      }
      a = u, b = v;
      const bool degenerate =
          s.DeriveU(a, b).Length() < Math3D::lengthRegion && s.DeriveV(a, b).Length() < Math3D::lengthRegion;
      if (degenerate) continue;
      a = u, b = v;
      s.Normal(a, b, c);
      s._Normal(u, v, e);
      detail::ExpectNearVector(c, e, tol, at + ": Normal");
      s.NormalU(a, b, c);
      s._NormalU(u, v, e);
      detail::ExpectNearVector(c, e, tol, at + ": NormalU");
      s.NormalV(a, b, c);
      s._NormalV(u, v, e);
      detail::ExpectNearVector(c, e, tol, at + ": NormalV");
    }
  }
}

// The cached boxes hold the same corners, bit for bit.
inline void ExpectSameGabarit(const MbSurface& a, const MbSurface& b) {
  EXPECT_EQ(a.gabarit.pmin.x, b.gabarit.pmin.x);
  EXPECT_EQ(a.gabarit.pmin.y, b.gabarit.pmin.y);
  EXPECT_EQ(a.gabarit.pmin.z, b.gabarit.pmin.z);
  EXPECT_EQ(a.gabarit.pmax.x, b.gabarit.pmax.x);
  EXPECT_EQ(a.gabarit.pmax.y, b.gabarit.pmax.y);
  EXPECT_EQ(a.gabarit.pmax.z, b.gabarit.pmax.z);
}

// A surface written and read back alone: the copy has the same IsA, is IsSame both ways and holds
// the same cached box (empty or not).
inline void ExpectStreamRoundTrip(const MbSurface& s) {
  MbSurface* back = RoundTrip(s);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->IsA(), s.IsA());
  EXPECT_TRUE(back->IsSame(s));
  EXPECT_TRUE(s.IsSame(*back));
  ExpectSameGabarit(*back, s);
  EXPECT_EQ(back->GetUseCount(), 0);
  delete back;
}

// The stream of s (one object pointer) as a stream of `version` would hold it, for a version from
// 0x05700000 below 0x0580000A: the writer's newest record with the two int32 (first, second) of
// those streams put in after the box. Valid for classes whose own fields have no version gate at
// or below that version.
inline std::vector<uint8_t> OldBaseStream(const MbSurface& s, int32_t version, int32_t first = 0x01020304,
                                          int32_t second = -1) {
  writer w(version);
  w.writeObjectPointer(&s);
  std::vector<uint8_t> b = w.Bytes();
  // The framing of tape.h: header, tag 2 (new object by name), uint16 name length, the name,
  // uint32 record length, the record, which starts with the surface's box.
  const size_t tag = tapeHeaderSize;
  EXPECT_EQ(b.at(tag), 2) << "a new object by class name";
  const size_t nameLength = b.at(tag + 1) | (static_cast<size_t>(b.at(tag + 2)) << 8);
  const size_t lengthAt = tag + 3 + nameLength;
  uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(b.at(lengthAt + i)) << (8 * i);
  const size_t boxEnd = lengthAt + 4 + 6 * sizeof(double);
  std::vector<uint8_t> counts;
  for (int32_t value : {first, second})
    for (int i = 0; i < 4; ++i)
      counts.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(boxEnd), counts.begin(), counts.end());
  length += static_cast<uint32_t>(counts.size());
  for (int i = 0; i < 4; ++i) b[lengthAt + i] = static_cast<uint8_t>(length >> (8 * i));
  return b;
}

// OldBaseStream read back: the copy is the surface, with its box; the two int32 are consumed.
inline void ExpectOldBaseRoundTrip(const MbSurface& s, int32_t version = 0x05800009) {
  const std::vector<uint8_t> bytes = OldBaseStream(s, version);
  reader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.Version(), version);
  TapeBase* got = r.readObjectPointer();
  MbSurface* back = dynamic_cast<MbSurface*>(got);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(r.Good()) << "error word " << r.ErrorWord();
  EXPECT_EQ(r.ErrorWord() & tapeSkipped, 0u) << "the record was read to its end";
  EXPECT_TRUE(back->IsSame(s));
  ExpectSameGabarit(*back, s);
  delete back;
}

} // namespace testkit
