// The message loop of a thread over the window system's queue (platform/winui/window/
// message_queue.h): tasks and messages posted to the thread run in order inside the loop, until a
// quit message ends it. Each thread has its own queue; only the thread itself posts to it (the
// system makes no threads of its own). PostThreadTask, PostQuitMessage and IsQuitPosted are the
// queue's own.
#pragma once

#include <cstdint>

#include "platform/winui/window/message_queue.h"

// Runs the calling thread's queue in order (tasks may post more) until it is idle; then takes the
// quit message and answers true with its code, or answers false when none was posted: nothing
// could post one any more.
bool RunMessageLoop(int32_t* exitCode = nullptr);
