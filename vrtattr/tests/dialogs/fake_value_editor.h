// A recording stand-in for the value dialog that the attribute tree runs: each call is recorded
// (the value's type name, the caption, the flags and the navigation bytes it was given) and answered
// from a queue (result, ">>" or "<<" pressed, and a key written into the value to mark a change).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "vrtattr/dialogs/attr_tree.h"
#include "vrtattr/model/obj_attribute.h"

namespace attr_test {

class FakeValueEditor {
public:
  struct Call {
    std::string typeName;
    std::string caption;
    bool readOnly = false;
    bool passwordEnabled = false;
    int nextIn = 0;
    int previousIn = 0;
  };
  struct Reply {
    bool result = false;
    char next = 0;
    char previous = 0;
    uint32_t key = 0; // nonzero: written as key 0 of the value given
  };

  void Install() {
    saved_ = detail::AttrTreeValueEditor();
    Active() = this;
    detail::AttrTreeValueEditor() = &Run;
  }
  void Uninstall() {
    detail::AttrTreeValueEditor() = saved_;
    Active() = nullptr;
  }
  FakeValueEditor& Answer(bool result, char next = 0, char previous = 0, uint32_t key = 0) {
    replies.push_back(Reply{result, next, previous, key});
    return *this;
  }

  std::vector<Call> calls;
  std::deque<Reply> replies;

private:
  static FakeValueEditor*& Active() {
    static FakeValueEditor* active = nullptr;
    return active;
  }
  static bool Run(TWindow*, char* next, char* previous, AtObjAttribute* value, bool readOnly,
                  bool passwordEnabled, std::string caption) {
    FakeValueEditor* self = Active();
    self->calls.push_back(Call{value->GetTypeName(), caption, readOnly, passwordEnabled, *next, *previous});
    Reply reply;
    if (!self->replies.empty()) {
      reply = self->replies.front();
      self->replies.pop_front();
    }
    *next = reply.next;
    *previous = reply.previous;
    if (reply.key != 0) value->SetKey(0, reply.key);
    return reply.result && !readOnly;
  }

  detail::AttrValueEditor saved_ = nullptr;
};

} // namespace attr_test
