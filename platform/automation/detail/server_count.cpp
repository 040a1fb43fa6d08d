/*
 * Tracks, per thread, which server's call is running, and counts live objects for it. ServerScope
 * sets the current server and mode and restores the former ones, so scopes must close in reverse
 * order of opening. A ServerTag picks up the current server when made and keeps its count alive.
 */
#include "platform/automation/detail/server_count.h"

#include "platform/automation/registrar.h"

namespace detail {

namespace {

struct ThreadServer {
  ServerCount* server = nullptr;
  uint32_t mode = 0;
  bool runObjectMade = false;
};

thread_local ThreadServer current;

} // namespace

ServerCount* ServerCount::Create() { return new ServerCount(); }

void ServerCount::Release() {
  if (--refs_ == 0) delete this;
}

ServerCount* CurrentServer() { return current.server; }

uint32_t CurrentMode() { return current.mode; }

bool TakeRunObject() {
  // Needs the run mode and an unused claim; a nested scope in mode 0 therefore answers false.
  if (!(current.mode & amRun) || current.runObjectMade) return false;
  current.runObjectMade = true;
  return true;
}

ServerScope::ServerScope(ServerCount* server, uint32_t mode)
    : server_(current.server), mode_(current.mode), runObjectMade_(current.runObjectMade) {
  current.server = server;
  current.mode = mode;
  // Each scope starts with a fresh claim, and closing it brings back the outer scope's, used or
  // not.
  current.runObjectMade = false;
}

ServerScope::~ServerScope() {
  current.server = server_;
  current.mode = mode_;
  current.runObjectMade = runObjectMade_;
}

ServerTag::ServerTag() : ServerTag(current.server) {}

ServerTag::ServerTag(ServerCount* server) : server_(server) {
  if (server_) {
    server_->AddRef();
    server_->ObjectMade();
  }
}

ServerTag::~ServerTag() {
  if (server_) {
    // The object is uncounted first, since Release may delete the count.
    server_->ObjectGone();
    server_->Release();
  }
}

} // namespace detail
