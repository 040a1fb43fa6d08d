// The message loop of a thread: tasks posted to the thread run in order inside the loop, until a
// quit message ends it. Each thread has its own queue; only the thread itself posts to it (the
// system makes no threads of its own).
#pragma once

#include <cstdint>
#include <functional>

// Appends `task` to the calling thread's queue.
void PostThreadTask(std::function<void()> task);
// Asks the calling thread's loop to end with `exitCode` when its queue has run empty. A later
// request replaces the code.
void PostQuitMessage(int32_t exitCode);
// True, with its code in `*exitCode` when not null, while a quit message waits to be taken.
bool IsQuitPosted(int32_t* exitCode = nullptr);
// Runs the calling thread's tasks in order (tasks may post more) until the queue is empty; then
// takes the quit message and answers true with its code, or answers false when none was posted:
// nothing could post one any more.
bool RunMessageLoop(int32_t* exitCode = nullptr);
