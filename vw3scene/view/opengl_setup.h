// Preparing OpenGL for the viewer: the rendering context and palette of a target, the common
// lighting and state, the clear and drawing colours, the gradient background, and the
// floating-point environment under which OpenGL runs.
//
// Colours are 32-bit words with red in byte 0, green in byte 1 and blue in byte 2; a channel c is
// the intensity c / 255. A null colour stands for the work-window colour (GetD3WorkWindowColor).
//
// Every operation here runs OpenGL with all floating-point exceptions masked and rounding to
// nearest, and gives the caller's floating-point environment (its enabled traps above all) back
// unchanged when it returns.
#pragma once

#include <cfenv>
#include <cstdint>

#include "platform/gdi/palette.h"
#include "platform/wgl/context.h"

// A rendering context for dc (a window target when `window`, else a bitmap target) with colorBits
// colour bits and 32 depth bits asked for. palette is set to null, and to a new logical palette
// (which the caller owns) when the chosen format needs one or the target is an 8-bit bitmap: 2^bits
// entries, entry i having each channel ((i >> shift) & (2^bits - 1)) * 255 / (2^bits - 1) (0 for a
// channel without bits): the 3-3-2 ramp for a 3-3-2 format. Null, and palette null, when no format
// fits, the format cannot be set or the context cannot be made.
HGLRC InitializeOpenGL(HDC dc, unsigned char colorBits, bool window, TPalette*& palette);
// Copies the palette's entries into the colour table of the DIB section selected into dc, entry
// (red, green, blue, flags) becoming (blue, green, red, 0); nothing without a palette or entries.
void SetPalette(HDC dc, TPalette* palette);
// Depth test on, normalising off, one-sided lighting, flat shading, GL_LIGHT0 a directional light
// from (-1, 1, 1) and on, lighting on; clip planes 0 to 5, scissor and stencil tests, dithering,
// fog and polygon smoothing off; the clear colour the work-window colour.
void SetOGLSettings();
// The clear colour (alpha 1) and the current colour.
void SetOGLClearColor(const uint32_t* colour);
void Call_glColor3fv(const uint32_t* colour);
// When the host asks for a gradient, fills what the model left empty (depth test on, depth
// cleared to the far value) with a gradient from the second colour at the bottom to the first at
// the top, drawn at depth -0.99. Lighting is on afterwards; matrices and shade model are restored.
void CheckDrawGradientBackground();

// Masks every floating-point exception and selects rounding to nearest for its lifetime; restores
// the environment it found (its traps, rounding and raised flags) on leaving.
class FloatingPointGuard {
public:
  FloatingPointGuard();
  ~FloatingPointGuard();
  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

private:
  std::fenv_t saved;
};

// A context current with dc for the lifetime of the scope, under a FloatingPointGuard; released on
// leaving (its picture then in dc's bitmap). IsCurrent tells whether making it current succeeded.
class CurrentContextScope {
public:
  CurrentContextScope(HDC dc, HGLRC context);
  ~CurrentContextScope();
  CurrentContextScope(const CurrentContextScope&) = delete;
  CurrentContextScope& operator=(const CurrentContextScope&) = delete;
  bool IsCurrent() const { return current; }

private:
  FloatingPointGuard guard;
  bool current;
};
