// What keeps a server library loaded: the objects it made that still live and the locks of its
// class objects. Objects are counted for the server whose call is running on the thread when they
// are made: a class factory's CreateInstance, a call into one of the server's automation objects,
// or the registrar's run. Calls a server makes out through a proxy count for no server.
#pragma once

#include <cstdint>

namespace detail {

// Shared by a registrar and everything counted for it, so that a count may outlive either.
class ServerCount {
public:
  static ServerCount* Create(); // with one reference
  void AddRef() { ++refs_; }
  void Release();

  void ObjectMade() { ++objects_; }
  void ObjectGone() { --objects_; }
  void Lock(bool lock) {
    if (lock || locks_ > 0) locks_ += lock ? 1 : -1;
  }
  int32_t LiveObjects() const { return objects_; }
  int32_t Locks() const { return locks_; }

private:
  ServerCount() = default;
  int32_t refs_ = 1;
  int32_t objects_ = 0;
  int32_t locks_ = 0;
};

// The server whose call runs on this thread (null: none), and the mode it was called in.
ServerCount* CurrentServer();
uint32_t CurrentMode();
// True once for the first automation object made inside a call in the run mode: the object that
// the run serves.
bool TakeRunObject();

// Makes `server` and `mode` current on this thread for its lifetime.
class ServerScope {
public:
  ServerScope(ServerCount* server, uint32_t mode);
  ~ServerScope();
  ServerScope(const ServerScope&) = delete;
  ServerScope& operator=(const ServerScope&) = delete;

private:
  ServerCount* server_;
  uint32_t mode_;
  bool runObjectMade_;
};

// Counts the object that holds it for the server current when it is made, as long as it lives.
class ServerTag {
public:
  ServerTag();
  // Counts for `server` (null: none) whatever is current.
  explicit ServerTag(ServerCount* server);
  ~ServerTag();
  ServerTag(const ServerTag&) = delete;
  ServerTag& operator=(const ServerTag&) = delete;

  ServerCount* Server() const { return server_; }

private:
  ServerCount* server_;
};

} // namespace detail
