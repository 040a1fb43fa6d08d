#pragma once
// Small array helpers shared by the point-defined kinds (insertion and removal by index, copies
// into and out of std::vector, parameter reversal, reading, comparison). Indices are clamped;
// nothing throws.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/sarray.h"

class reader;

namespace detail {

template <class T>
void ArInsertAt(SArray<T>& a, int index, const T& v) {
  unsigned n = a.Count();
  if (index < 0) index = 0;
  if (unsigned(index) >= n) {
    a.Add(v);
    return;
  }
  a.Add(a[n - 1]);
  for (unsigned i = n - 1; i > unsigned(index); --i) a[i] = a[i - 1];
  a[unsigned(index)] = v;
}
template <class T>
void ArRemoveAt(SArray<T>& a, int index) {
  unsigned n = a.Count();
  if (index < 0 || unsigned(index) >= n) return;
  std::vector<T> tmp(a.begin(), a.end());
  tmp.erase(tmp.begin() + index);
  a.Flush();
  for (const T& x : tmp) a.Add(x);
}
template <class T>
void ArAssign(SArray<T>& a, const T* src, size_t n) {
  a.Flush();
  a.Reserve(unsigned(n));
  for (size_t i = 0; i < n; ++i) a.Add(src[i]);
}
template <class T>
std::vector<T> ArToVector(const SArray<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}
template <class T>
void ArCopy(SArray<T>& dst, const SArray<T>& src) {
  if (&dst == &src) return;
  ArAssign(dst, src.GetAddr(), src.Count());
}
// The parameters of the reversed curve: each value t becomes first + last − t, in reverse order.
inline void ArReverseParams(SArray<double>& params) {
  unsigned n = params.Count();
  if (n == 0) return;
  double s = params[0] + params[n - 1];
  std::vector<double> r(n);
  for (unsigned i = 0; i < n; ++i) r[i] = s - params[n - 1 - i];
  ArAssign(params, r.data(), r.size());
}
// a emptied, then count values read from the stream when the bytes left hold them (otherwise a stays
// empty and the reader has tapeBadCount).
void ArRead(reader& in, SArray<double>& a, int64_t count);
// Same count, and no pair of values further apart than eps.
inline bool ArSameValues(const SArray<double>& a, const SArray<double>& b, double eps) {
  if (a.Count() != b.Count()) return false;
  for (unsigned i = 0; i < a.Count(); ++i)
    if (std::fabs(a[i] - b[i]) > eps) return false;
  return true;
}

} // namespace detail
