// The message queue of a thread. Posted window messages and posted tasks wait in one queue, in the
// order they were posted; the thread takes them in that order. A message is dispatched through
// the window's PreProcessMsg first (see classlib/window.h), which may consume it; a message for a
// window destroyed meanwhile is dropped. When the queue is idle, windows with something to repaint
// get WM_PAINT. Each thread has its own queue; only the thread itself posts to it.
//
// The keyboard's modifiers are those of the key being dispatched: scripted user actions set them
// for the messages they send (classlib/user_script.h), and GetKeyState answers them.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/winui/window/messages.h"

// Appends a message for `window` to the calling thread's queue; false, nothing posted, when it is
// not a window.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Appends `task` (null is nothing) to the calling thread's queue.
void PostThreadTask(std::function<void()> task);
// Asks the calling thread's loop to end with `exitCode` when its queue has run empty. A later
// request replaces the code.
void PostQuitMessage(int32_t exitCode);
// True, with its code in `*exitCode` when not null, while a quit message waits to be taken.
bool IsQuitPosted(int32_t* exitCode = nullptr);
// Takes the quit message: true with its code when one was posted, false otherwise.
bool TakeQuitMessage(int32_t* exitCode = nullptr);

// The number of posted messages and tasks waiting.
size_t PostedCount();
// Takes the first posted message or task and runs or dispatches it (a stale window's message is
// dropped); false when the queue is empty.
bool DispatchNextMessage();
// Dispatches what is posted and paints what is invalid until both are idle, handling at most
// `limit` items (a window that keeps posting to itself is cut off there); gives the count handled.
int32_t PumpMessages(int32_t limit = 100000);

// Modifier keys, and the space bar, which some windows read as one while it is held.
enum KeyModifier : uint32_t { modNone = 0, modShift = 1, modCtrl = 2, modAlt = 4, modSpace = 8 };
// For VK_SHIFT, VK_CONTROL, VK_MENU and VK_SPACE: negative (the high bit set) while the key is
// down. 0 for every other key.
int16_t GetKeyState(int32_t virtualKey);
// The modifiers down now.
uint32_t GetKeyModifiers();
// Sets the modifiers down and gives those before; used while a scripted key is dispatched.
uint32_t SetKeyModifiers(uint32_t modifiers);

// Timers. No clock runs here: a timer fires only when ElapseTimers is called, so that what a timer
// does happens at a point a host or a test chooses.
// Sets (or, for the same window and id, resets) timer `id` of `window` with `elapse` milliseconds;
// gives `id`, or 0 when `window` is not a window or `id` is 0.
uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t elapse);
// Removes the timer; false when there is none of that window and id.
bool KillTimer(HWND window, uintptr_t id);
// Sends WM_TIMER (wParam the id) once for every timer set now, in the order set; timers of windows
// that are gone are removed first, and a timer set or killed meanwhile counts from the next call.
// Gives the number of messages sent.
int32_t ElapseTimers();
