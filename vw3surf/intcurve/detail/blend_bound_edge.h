#pragma once
// What the intersection curve asks of a blend bound (type code 89) without naming its class: the
// blended edge surface it stands for. Defined with the blend bound (vw3surf/blend/blend_bound.cpp).

class MbSurface;

namespace detail {

// The blended edge surface that s holds when s is a blend bound; s itself otherwise.
MbSurface* BlendBoundEdge(MbSurface& s);

} // namespace detail
