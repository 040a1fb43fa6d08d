#include "platform/automation/message_loop.h"

#include <deque>
#include <utility>

namespace {

struct Queue {
  std::deque<std::function<void()>> tasks;
  bool quit = false;
  int32_t exitCode = 0;
};

thread_local Queue queue;

} // namespace

void PostThreadTask(std::function<void()> task) {
  if (task) queue.tasks.push_back(std::move(task));
}

void PostQuitMessage(int32_t exitCode) {
  queue.quit = true;
  queue.exitCode = exitCode;
}

bool IsQuitPosted(int32_t* exitCode) {
  if (queue.quit && exitCode) *exitCode = queue.exitCode;
  return queue.quit;
}

bool RunMessageLoop(int32_t* exitCode) {
  while (!queue.tasks.empty()) {
    std::function<void()> task = std::move(queue.tasks.front());
    queue.tasks.pop_front();
    task();
  }
  if (!queue.quit) return false;
  queue.quit = false;
  if (exitCode) *exitCode = queue.exitCode;
  return true;
}
