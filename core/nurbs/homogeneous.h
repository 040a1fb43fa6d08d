#pragma once
// Point access and homogeneous points for the NURBS templates. A template over the point type of the
// caller (MbCartPoint, MbCartPoint3D, or any struct with public double members x, y and optionally z);
// a control point of weight w is handled as (w*x, w*y[, w*z], w).

#include <type_traits>
#include <utility>

// The hot templates of evaluation and span search are instantiated inside each library that uses them
// and kept out of its symbol table, so that calls among them go straight to them and may be inlined.
// The steps of one evaluation are also forced inline into it, so that it runs as one function.
#if defined(__GNUC__)
#define NURBS_ALG_LOCAL __attribute__((visibility("hidden")))
#define NURBS_ALG_INLINE __attribute__((visibility("hidden"), always_inline)) inline
#else
#define NURBS_ALG_LOCAL
#define NURBS_ALG_INLINE inline
#endif

namespace nurbs_alg {

template <class P, class = void>
struct PointDim {
  static constexpr int value = 2;
};
template <class P>
struct PointDim<P, std::void_t<decltype(std::declval<P&>().z)>> {
  static constexpr int value = 3;
};

template <class P>
inline double Coord(const P& p, int i) {
  if constexpr (PointDim<P>::value == 3) {
    return i == 0 ? p.x : (i == 1 ? p.y : p.z);
  } else {
    return i == 0 ? p.x : p.y;
  }
}
template <class P>
inline void SetCoord(P& p, int i, double v) {
  if constexpr (PointDim<P>::value == 3) {
    (i == 0 ? p.x : (i == 1 ? p.y : p.z)) = v;
  } else {
    (i == 0 ? p.x : p.y) = v;
  }
}

// Homogeneous point: c[0..D-1] = w * coordinates, c[D] = w.
template <int D>
struct Hom {
  double c[D + 1] = {};
  double W() const { return c[D]; }
  Hom& operator+=(const Hom& o) {
    for (int i = 0; i <= D; ++i) c[i] += o.c[i];
    return *this;
  }
  Hom& operator-=(const Hom& o) {
    for (int i = 0; i <= D; ++i) c[i] -= o.c[i];
    return *this;
  }
  Hom& operator*=(double s) {
    for (int i = 0; i <= D; ++i) c[i] *= s;
    return *this;
  }
  friend Hom operator+(Hom a, const Hom& b) { return a += b; }
  friend Hom operator-(Hom a, const Hom& b) { return a -= b; }
  friend Hom operator*(Hom a, double s) { return a *= s; }
  friend Hom operator*(double s, Hom a) { return a *= s; }
};

// A homogeneous point is itself a point of D + 1 coordinates for the solvers (its weight solved with
// the rest).
template <int D>
struct PointDim<Hom<D>, void> {
  static constexpr int value = D + 1;
};
template <int D>
inline double Coord(const Hom<D>& h, int i) {
  return h.c[i];
}
template <int D>
inline void SetCoord(Hom<D>& h, int i, double v) {
  h.c[i] = v;
}

template <class P>
inline Hom<PointDim<P>::value> ToHom(const P& p, double w) {
  Hom<PointDim<P>::value> h;
  for (int i = 0; i < PointDim<P>::value; ++i) h.c[i] = Coord(p, i) * w;
  h.c[PointDim<P>::value] = w;
  return h;
}

// The point of a homogeneous value; a zero weight gives the raw coordinates (never a division by 0).
template <class P, int D>
inline P PointOf(const Hom<D>& h) {
  P p{};
  double w = h.c[D];
  double s = (w != 0.0) ? 1.0 / w : 1.0;
  for (int i = 0; i < D; ++i) SetCoord(p, i, h.c[i] * s);
  return p;
}

} // namespace nurbs_alg
