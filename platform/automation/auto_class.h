// Automation classes: C++ objects served to late-bound callers through a class description.
//
// A class description (`TAutoClass`) names the class, documents it and lists its members in
// order. Each member has a name, a kind (method, read-only or read-write property), a result or
// property type, named and typed arguments, and a builder. A call reaches a member by its name's
// dispatch id, which is the member's place in the list counted from 1 (ids are not fixed: callers
// look names up). The framework checks the number of arguments, converts each to its declared
// type (variant.h), and calls the builder with the object, the call's attributes and the argument
// stack. The builder reads the arguments and makes a command; the framework runs its Execute, has
// its Return make the result (converted to the member's type) and deletes it.
//
// The object derives from `TAutoBase`. Its automation object (CreateAutoObject) answers IDispatch
// and IUnknown; when the last reference to it goes, the framework runs the class's destructor
// command, which deletes the object. When the object dies first (deleted by its owner), its
// automation object is cut off: every call then answers CO_E_OBJNOTCONNECTED.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/detail/server_count.h"
#include "platform/automation/dispatch.h"

namespace detail {
class ServedObject;
}

// Attribute of a destructor request: the object is served by a message loop (the run mode of
// registrar.h), which its owner ends instead of deleting it.
enum : uint32_t { autoQuit = 2 };

// The automatable base of every served class.
class TAutoBase {
public:
  TAutoBase();
  // Announces the object's death: its automation objects are cut off from it.
  virtual ~TAutoBase();
  TAutoBase(const TAutoBase&) = delete;
  TAutoBase& operator=(const TAutoBase&) = delete;

private:
  friend class detail::ServedObject;
  std::vector<detail::ServedObject*> served_;
  detail::ServerTag tag_;
};

// The arguments of one call, each of the type its member declares; a property put has the new
// value last. Past the end, every getter gives empty, 0, false or null.
class TAutoStack {
public:
  TAutoStack() = default;
  explicit TAutoStack(std::vector<Variant> args) : args_(std::move(args)) {}

  int32_t Count() const { return static_cast<int32_t>(args_.size()); }
  const Variant& operator[](int32_t index) const;

  int16_t GetShort(int32_t index) const;
  int32_t GetLong(int32_t index) const;
  bool GetBool(int32_t index) const;
  std::u16string GetString(int32_t index) const;
  // The text as code-page (CP1251) text; a character the code page cannot hold becomes "?".
  std::string GetText(int32_t index) const;
  // Borrowed for the call: a command that keeps one adds its own reference.
  IDispatch* GetDispatch(int32_t index) const;
  IUnknown* GetUnknown(int32_t index) const;

private:
  std::vector<Variant> args_;
};

// One call of a member, made by its builder and deleted by the framework after it ran.
class TAutoCommand {
public:
  // `attributes` are the call's: DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT for
  // a member, 0 or autoQuit for a destructor request.
  explicit TAutoCommand(uint32_t attributes) : attributes_(attributes) {}
  virtual ~TAutoCommand();
  TAutoCommand(const TAutoCommand&) = delete;
  TAutoCommand& operator=(const TAutoCommand&) = delete;

  // Runs the operation, keeping its result in the command. A failure is the error the member
  // raises: the caller gets DISP_E_EXCEPTION with it.
  virtual HRESULT Execute();
  // Makes the result from what Execute kept; by default leaves it empty.
  virtual void Return(Variant& result);

  uint32_t GetAttributes() const { return attributes_; }
  bool IsPropertyPut() const { return (attributes_ & DISPATCH_PROPERTYPUT) != 0; }

private:
  uint32_t attributes_;
  detail::ServerTag tag_;
};

// Makes the command of one call of a member (or, with an empty stack, of a destructor request)
// for `object`; null refuses the call (E_FAIL).
using TAutoBuilder = TAutoCommand* (*)(TAutoBase& object, uint32_t attributes, TAutoStack& args);

// The builder of a `Command` made as Command(Object&, attributes, args).
template <class Command, class Object>
TAutoCommand* TAutoBuild(TAutoBase& object, uint32_t attributes, TAutoStack& args) {
  return new Command(static_cast<Object&>(object), attributes, args);
}

// The destructor command a class gets when it names none: deletes the object, or, for a request
// carrying autoQuit, posts a quit message to the thread instead (message_loop.h).
class TAutoDestructor : public TAutoCommand {
public:
  TAutoDestructor(TAutoBase& object, uint32_t attributes, TAutoStack& args);
  HRESULT Execute() override;

private:
  TAutoBase& object_;
};

struct TAutoArg {
  std::u16string name;
  VARTYPE type;
};

enum TAutoKind : uint8_t {
  autoMethod,      // called with DISPATCH_METHOD (or DISPATCH_PROPERTYGET)
  autoPropertyGet, // read only
  autoProperty,    // read with DISPATCH_PROPERTYGET, written with DISPATCH_PROPERTYPUT
};

struct TAutoMember {
  std::u16string name;
  TAutoKind kind;
  VARTYPE type; // a method's result (VT_EMPTY: none) or a property's value
  std::vector<TAutoArg> args;
  TAutoBuilder build;
};

class TAutoClass {
public:
  // `destructor` null: TAutoDestructor.
  TAutoClass(std::u16string name, std::u16string documentation, TAutoBuilder destructor = nullptr);
  TAutoClass(const TAutoClass&) = delete;
  TAutoClass& operator=(const TAutoClass&) = delete;

  // Appends a member; gives the class, so that members can be listed in one expression.
  TAutoClass& Method(std::u16string name, VARTYPE result, std::vector<TAutoArg> args, TAutoBuilder build);
  TAutoClass& Property(std::u16string name, VARTYPE type, TAutoBuilder build, bool writable = true);

  const std::u16string& GetName() const { return name_; }
  const std::u16string& GetDocumentation() const { return documentation_; }
  TAutoBuilder GetDestructor() const { return destructor_; }
  int32_t GetCount() const { return static_cast<int32_t>(members_.size()); }
  // The member at `index` (from 0; its dispatch id is index + 1), which must exist.
  const TAutoMember& GetMember(int32_t index) const { return members_[static_cast<size_t>(index)]; }
  // The index of the member named `name`, letters compared without case; -1 when none is.
  int32_t Find(std::u16string_view name) const;
  // The index of argument `name` of member `index`; -1 when it has none of that name.
  int32_t FindArgument(int32_t index, std::u16string_view name) const;

private:
  std::u16string name_;
  std::u16string documentation_;
  TAutoBuilder destructor_;
  std::vector<TAutoMember> members_;
};

// The automation object that serves `object` through `autoClass`, at use count 0. The class must
// outlive it. Made inside the registrar's run (registrar.h) as the first object of the run, its
// destructor request carries autoQuit.
IDispatch* CreateAutoObject(TAutoBase* object, const TAutoClass& autoClass);
