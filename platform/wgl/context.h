// OpenGL rendering contexts over off-screen Mesa.
//
// A context is made for a device context with a pixel format and renders, while it is current,
// into the DIB section selected into that memory context: the picture goes into the section when the
// context stops being current (wglMakeCurrent of another or of none, wglDeleteContext) and on
// SwapBuffers. The colour buffer's content is undefined until it is cleared (clear it first: the
// section's earlier pixels are not read); made current again on a section of the same size, a
// context keeps what it last drew. One context is current per thread.
#pragma once

#include <cstdint>

#include "platform/gdi/device_context.h"

struct HGLRC__;
using HGLRC = HGLRC__*;

// A context for dc's pixel format, with 32 depth bits where Mesa offers them and 24 otherwise; null
// without a format, without a suitable DIB section selected, or when Mesa refuses.
HGLRC wglCreateContext(HDC dc);
// Deletes a context (the current one is released first, its picture kept); false for a bad handle.
bool wglDeleteContext(HGLRC context);
// Makes context current with dc; context null releases the current one. False, and the current
// context released, when dc's pixel format is not the context's or dc holds no suitable section.
bool wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// Lets second share the display lists of first: true when second has never been current (it is
// made again to share), false otherwise or for bad handles.
bool wglShareLists(HGLRC first, HGLRC second);
// Brings what the current context drew on dc into dc's bitmap; false when dc has no pixel format.
bool SwapBuffers(HDC dc);

// The depth bits of a context (32 or 24), 0 for a bad handle.
int32_t wglGetContextDepthBits(HGLRC context);
