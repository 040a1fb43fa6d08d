#pragma once
// Whether a surface leads to another through what it stands on: the test that a carrier change
// makes before it holds a replacement, so that no surface comes to stand on itself.

#include <algorithm>
#include <vector>

#include "core/containers/parray.h"
#include "vw3surf/surface/surface.h"

namespace detail {

// The most surfaces the walk of ReachesSurface visits; a web larger than this is taken as
// reaching.
constexpr size_t kMaxCarrierWalk = 1024;

// True when from is target or stands on it: target is reached through GetSurface(),
// GetBasisSurface() or AddCarriers of from, followed through theirs in turn (each surface visited
// once).
inline bool ReachesSurface(MbSurface& from, const MbSurface& target) {
  std::vector<MbSurface*> todo(1, &from);
  std::vector<const MbSurface*> seen;
  while (!todo.empty()) {
    MbSurface* s = todo.back();
    todo.pop_back();
    if (s == &target) return true;
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    if (seen.size() >= kMaxCarrierWalk) return true;
    seen.push_back(s);
    MbSurface* carrier = const_cast<MbSurface*>(&s->GetSurface());
    if (carrier != s) todo.push_back(carrier);
    MbSurface* basis = const_cast<MbSurface*>(&s->GetBasisSurface());
    if (basis != s) todo.push_back(basis);
    PArray<MbSurface> carriers(0, 4, false);
    s->AddCarriers(carriers);
    for (unsigned i = 0; i < carriers.Count(); ++i)
      if (carriers[i] != nullptr) todo.push_back(carriers[i]);
  }
  return false;
}

} // namespace detail
