#pragma once
// The cosine and the sine of an angle together, for the evaluation of surfaces and curves that turn
// about an axis: the angle reduced by the nearest multiple of pi/2 (pi/2 split into three parts, the
// rounding of the reduction kept as a second term), then the Taylor series of both on [-pi/4, pi/4]
// to the order where the next term lies below a hundredth of a rounding unit, in Estrin's form.
// Within a rounding unit of the library's cos and sin, which cost a call each and, together, most of
// an evaluation of such a surface; exact at zero and with the library's signs and zeros at the
// quarter turns. Two angles are taken in one pass, side by side in the two lanes of a vector; one
// angle runs through the same lanes, so an angle gives the same bits whichever form computed it.
// Angles beyond kSinCosReduceLimit in magnitude, infinities and NaN are left to the library.

#include <cmath>
#include <cstring>

// Forced inline and kept out of a library's symbol table, so that it runs inside the evaluation.
#define CORE_SINCOS_INLINE __attribute__((visibility("hidden"), always_inline)) inline

namespace detail {

// The reduction is exact while the quotient by pi/2 fits in 16 bits: each of the first two parts of
// pi/2 has 33 significant bits, so its product with the quotient has at most 49.
constexpr double kSinCosReduceLimit = 65536.0;

namespace sincos {

// Two doubles in one register (GCC and clang vector extension): arithmetic works lane by lane.
typedef double Pair __attribute__((vector_size(16)));
typedef long long Bits __attribute__((vector_size(16)));

// The same 16 bytes as the other type (compiled to nothing).
template <class To, class From>
CORE_SINCOS_INLINE To Recast(const From& x) {
  static_assert(sizeof(To) == sizeof(From), "the same size");
  To y;
  std::memcpy(&y, &x, sizeof y);
  return y;
}

// Lane by lane: c and s the cosine and the sine of t, |t| <= kSinCosReduceLimit.
CORE_SINCOS_INLINE void Kernel(Pair t, Pair& c, Pair& s) {
  constexpr double kTwoOverPi = 0.6366197723675814;
  constexpr double kPio2Hi = 1.5707963267341256;     // the first 33 bits of pi/2
  constexpr double kPio2Mid = 6.077100506303966e-11; // the next 33
  constexpr double kPio2Lo = 2.0222662487959506e-21; // the rest, rounded
  constexpr double kRound = 6755399441055744.0;      // 1.5 2^52: adding it rounds to an integer
  // k, the multiple of pi/2 nearest to t, also as the low bits of the shifted value
  const Pair shifted = t * kTwoOverPi + kRound;
  const Pair k = shifted - kRound;
  const Bits quadrant = Recast<Bits>(shifted) & 3;
  // r + rLow = t - k pi/2: the first product and difference are exact, the rounding of the second
  // difference is kept in rLow with the last part
  const Pair r1 = t - k * kPio2Hi, w = k * kPio2Mid;
  const Pair r = r1 - w, rLow = ((r1 - r) - w) - k * kPio2Lo;
  const Pair z = r * r, z2 = z * z, z4 = z2 * z2;
  // sin r = r + r z (S1 + S2 z + ... + S8 z^7), Sn = (-1)^n / (2n + 1)!
  constexpr double S1 = -1.0 / 6.0, S2 = 1.0 / 120.0, S3 = -1.0 / 5040.0, S4 = 1.0 / 362880.0;
  constexpr double S5 = -1.0 / 39916800.0, S6 = 1.0 / 6227020800.0, S7 = -1.0 / 1307674368000.0;
  constexpr double S8 = 1.0 / 355687428096000.0;
  // cos r = 1 - z / 2 + z^2 (C2 + C3 z + ... + C9 z^7), Cn = (-1)^n / (2n)!
  constexpr double C2 = 1.0 / 24.0, C3 = -1.0 / 720.0, C4 = 1.0 / 40320.0, C5 = -1.0 / 3628800.0;
  constexpr double C6 = 1.0 / 479001600.0, C7 = -1.0 / 87178291200.0, C8 = 1.0 / 20922789888000.0;
  constexpr double C9 = -1.0 / 6402373705728000.0;
  const Pair sp = ((S1 + S2 * z) + (S3 + S4 * z) * z2) + ((S5 + S6 * z) + (S7 + S8 * z) * z2) * z4;
  const Pair cp = ((C2 + C3 * z) + (C4 + C5 * z) * z2) + ((C6 + C7 * z) + (C8 + C9 * z) * z2) * z4;
  // sin(r + rLow) = sin r + rLow cos r and cos(r + rLow) = cos r - rLow sin r to far below a
  // rounding unit; the rounding of 1 - z/2 is recovered exactly and added with the small terms
  const Pair half = 0.5 * z, head = 1.0 - half;
  const Pair sr = r + ((r * z) * sp + rLow * (1.0 - half));
  const Pair cr = head + (((1.0 - head) - half) + (z2 * cp - r * rLow));
  // t = r + k pi/2: an odd k swaps the two, k = 2, 3 (mod 4) turns the sine's sign and k = 1, 2
  // the cosine's, by bits, so that no branch depends on the angle
  const Bits odd = -(quadrant & 1);
  const Bits sb = Recast<Bits>(sr), cb = Recast<Bits>(cr);
  const Bits sv = ((sb & ~odd) | (cb & odd)) ^ ((quadrant & 2) << 62);
  const Bits cv = ((cb & ~odd) | (sb & odd)) ^ (((quadrant + 1) & 2) << 62);
  s = Recast<Pair>(sv);
  c = Recast<Pair>(cv);
}

} // namespace sincos

// cos t into c and sin t into s.
CORE_SINCOS_INLINE void SinCos(double t, double& c, double& s) {
  if (!(std::fabs(t) <= kSinCosReduceLimit)) {
    c = std::cos(t);
    s = std::sin(t);
    return;
  }
  sincos::Pair cv, sv;
  sincos::Kernel(sincos::Pair{t, t}, cv, sv);
  c = cv[0];
  s = (t == 0.0) ? t : sv[0]; // the sign of a zero angle
}

// cos a, sin a, cos b and sin b in one pass: the same values as two calls of SinCos.
CORE_SINCOS_INLINE void SinCos2(double a, double b, double& ca, double& sa, double& cb, double& sb) {
  if (!(std::fabs(a) <= kSinCosReduceLimit && std::fabs(b) <= kSinCosReduceLimit)) {
    SinCos(a, ca, sa);
    SinCos(b, cb, sb);
    return;
  }
  sincos::Pair cv, sv;
  sincos::Kernel(sincos::Pair{a, b}, cv, sv);
  ca = cv[0];
  sa = (a == 0.0) ? a : sv[0]; // the sign of a zero angle
  cb = cv[1];
  sb = (b == 0.0) ? b : sv[1];
}

} // namespace detail
