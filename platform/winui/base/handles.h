// Handles of the window system. Each is an opaque pointer type of its own, so that one kind of
// handle is never taken for another; null is "none". Window, menu and cursor handles are numbers
// that are never given twice: a handle of an object already destroyed finds nothing, and every
// operation refuses it as it refuses null.
#pragma once

struct HINSTANCE__;
// A module: the address at which a library or the host program is mapped.
using HINSTANCE = HINSTANCE__*;

struct HWND__;
using HWND = HWND__*;

struct HMENU__;
using HMENU = HMENU__*;

struct HCURSOR__;
using HCURSOR = HCURSOR__*;
