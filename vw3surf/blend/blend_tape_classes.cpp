// The stored classes of the blend folder, registered in the order of this one array when the
// library is loaded, so that the order never rests on the order of static initialisers. A class
// joins with one entry at its place: "MbBlendedEdge" and "MbBlendBound" first, then
// "MbChartIntersection", then "MbIntersection".
#include <typeinfo>

#include "platform/vw3doc/tape.h"
#include "vw3surf/blend/chart_intersection.h"

namespace {

template <class X>
TapeBase* Create() {
  return new X(TapeInit());
}
template <class X>
void* Cast(const TapeBase* b) {
  return const_cast<X*>(dynamic_cast<const X*>(b));
}
template <class X>
void Read(reader& r, void* p) {
  X::Read(r, static_cast<X*>(p));
}
template <class X>
void Write(writer& w, void* p) {
  X::Write(w, static_cast<const X*>(p));
}

#define BLEND_TAPE_CLASS(X)                                                                                  \
  {                                                                                                          \
#X, &Create < X>, &Cast < X>, &Read < X>, &Write < X>, &typeid(X), &tape_detail::Maker < X> ::Make,      \
        &tape_detail::Putter < X> ::Put                                                                      \
  }

TapeClass blendClasses[] = {
    BLEND_TAPE_CLASS(MbChartIntersection),
};

#undef BLEND_TAPE_CLASS

} // namespace
