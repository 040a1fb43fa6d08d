// The stand-in of the outside drawing and parts list editors: every operation of their
// classes and functions (operations.h) forwards its name, its object and its arguments to one
// installable implementation, which gives the answer. Without an implementation every operation
// answers zero, false, null or an empty string and does nothing.
//
// Tests install an `EdRecorder`: it keeps each call as a line of text (objects by the names the
// test gave them) and answers from a table of answers per operation.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

// The root of the editors' objects: the handlers that receive them as raw pointers test their
// class by dynamic type from here. Every class derives from it alone, so that a pointer to an
// object and to its root are the same address.
class EdObject {
public:
  virtual ~EdObject();
};

// One argument or answer of an operation. A pointer to a bool or an int also keeps the value it
// pointed to at the call.
struct EdValue {
  enum Kind : uint8_t { none, boolean, integer, real, pointer, text };

  EdValue() = default;
  EdValue(bool value) : kind(boolean), i(value) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
  EdValue(T value) : kind(integer), i(static_cast<int64_t>(value)) {}
  EdValue(double value) : kind(real), d(value) {}
  EdValue(const char* value) : kind(value ? text : pointer), s(value ? value : "") {}
  EdValue(const std::string& value) : kind(text), s(value) {}
  EdValue(bool* value) : kind(pointer), p(value), pointee(value != nullptr), i(value ? *value : 0) {}
  EdValue(int32_t* value) : kind(pointer), p(value), pointee(value != nullptr), i(value ? *value : 0) {}
  template <class T>
  EdValue(T* value) : kind(pointer), p(static_cast<const void*>(value)) {}
  EdValue(std::nullptr_t) : kind(pointer) {}

  Kind kind = none;
  const void* p = nullptr;
  bool pointee = false; // `i` holds the value `p` pointed to
  int64_t i = 0;
  double d = 0.0;
  std::string s;
};

// A call: the operation's name ("Class::Name", a free function's bare name), the object of a
// member operation (null for the others) and the arguments in order.
struct EdCall {
  std::string name;
  const void* self = nullptr;
  std::vector<EdValue> args;

  // The argument `n` as a pointer of type T (null when there is none).
  template <class T>
  T* Arg(size_t n) const {
    return n < args.size() ? static_cast<T*>(const_cast<void*>(args[n].p)) : nullptr;
  }
};

class EdImplementation {
public:
  virtual ~EdImplementation();
  // Does what the operation does and gives its answer (EdValue() for a void one).
  virtual EdValue Call(const EdCall& call) = 0;
};

// Installs `implementation` (null: none) for every operation and gives the one before. The
// implementation stays the caller's.
EdImplementation* EdInstall(EdImplementation* implementation);
EdImplementation* EdInstalled();

// The recording implementation: keeps every call, answers from its table.
class EdRecorder : public EdImplementation {
public:
  using AnswerFn = std::function<EdValue(const EdCall&)>;

  // Installs itself; the destructor restores the implementation before it.
  EdRecorder();
  ~EdRecorder() override;
  EdRecorder(const EdRecorder&) = delete;
  EdRecorder& operator=(const EdRecorder&) = delete;

  // Shows `object` as `name` in the calls recorded from now on.
  void Name(const void* object, const std::string& name);
  // Operation `op` ("Class::Name") answers `value`, or what `fn` gives (fn may also write through
  // the call's pointer arguments, as the outside operation would). A later answer replaces one
  // given before; operations without answer give EdValue().
  void Answer(const std::string& op, const EdValue& value);
  void Answer(const std::string& op, AnswerFn fn);

  EdValue Call(const EdCall& call) override;

  // The calls so far, one line each: "Class::Name(args)" for a static or free operation,
  // "object->Name(args)" for a member, "delete object" for an object's end. Arguments: a named
  // object by its name, another pointer as "ptr", null as "null", a pointer to a bool or an int
  // as "&value", texts quoted, bools as true and false.
  const std::vector<std::string>& Calls() const { return lines_; }
  const std::vector<EdCall>& Records() const { return records_; }
  void Clear();
  // The line of `call`.
  std::string Format(const EdCall& call) const;

private:
  std::string FormatValue(const EdValue& value) const;

  EdImplementation* previous_;
  std::map<const void*, std::string> names_;
  std::map<std::string, AnswerFn> answers_;
  std::vector<EdCall> records_;
  std::vector<std::string> lines_;
};

namespace detail {

// Converts an answer to the operation's result type.
template <class R>
R EdAs(const EdValue& v) {
  if constexpr (std::is_same_v<R, bool>) {
    return v.kind == EdValue::real ? v.d != 0.0 : v.i != 0;
  } else if constexpr (std::is_integral_v<R>) {
    return v.kind == EdValue::real ? static_cast<R>(v.d) : static_cast<R>(v.i);
  } else if constexpr (std::is_floating_point_v<R>) {
    return v.kind == EdValue::real ? static_cast<R>(v.d) : static_cast<R>(v.i);
  } else if constexpr (std::is_pointer_v<R>) {
    return static_cast<R>(const_cast<void*>(v.p));
  } else {
    static_assert(std::is_same_v<R, std::string>, "an operation answers a number, a pointer or a text");
    return v.s;
  }
}

// Hands one call to the installed implementation.
EdValue EdDispatch(const char* name, const void* self, std::initializer_list<EdValue> args);

template <class R>
R EdForward(const char* name, const void* self, std::initializer_list<EdValue> args) {
  const EdValue answer = EdDispatch(name, self, args);
  if constexpr (!std::is_void_v<R>) return EdAs<R>(answer);
}

} // namespace detail
