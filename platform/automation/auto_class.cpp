/*
 * Gives served objects their base, argument stack, default commands and member list. A class
 * description is filled through Method and Property, and a ServedObject from CreateAutoObject then
 * reads it to turn a dispatch id into a builder call. Object and ServedObject know each other by
 * plain pointers, so whichever dies first has to tell the other.
 */
#include "platform/automation/auto_class.h"

#include "platform/automation/detail/served_object.h"
#include "platform/automation/message_loop.h"
#include "platform/codepage/codepage.h"

TAutoBase::TAutoBase() = default;

TAutoBase::~TAutoBase() {
  // Detach only clears the pointer in the served object and leaves this list alone, so the loop
  // stays valid. A detached object later skips unlinking itself from the list, which is gone by
  // then.
  for (detail::ServedObject* served : served_) served->Detach();
}

// A negative index gives the same shared empty Variant as one past the end, so the getters built
// on this need no check of their own.
const Variant& TAutoStack::operator[](int32_t index) const {
  static const Variant empty;
  return index >= 0 && index < Count() ? args_[static_cast<size_t>(index)] : empty;
}

int16_t TAutoStack::GetShort(int32_t index) const { return ShortOf((*this)[index]); }

int32_t TAutoStack::GetLong(int32_t index) const { return LongOf((*this)[index]); }

bool TAutoStack::GetBool(int32_t index) const { return BoolOf((*this)[index]); }

std::u16string TAutoStack::GetString(int32_t index) const { return TextOf((*this)[index]); }

std::string TAutoStack::GetText(int32_t index) const { return Utf16ToCp1251(GetString(index)); }

IDispatch* TAutoStack::GetDispatch(int32_t index) const { return (*this)[index].GetDispatch(); }

IUnknown* TAutoStack::GetUnknown(int32_t index) const { return (*this)[index].GetUnknown(); }

TAutoCommand::~TAutoCommand() = default;

HRESULT TAutoCommand::Execute() { return S_OK; }

void TAutoCommand::Return(Variant&) {}

TAutoDestructor::TAutoDestructor(TAutoBase& object, uint32_t attributes, TAutoStack&)
    : TAutoCommand(attributes), object_(object) {}

HRESULT TAutoDestructor::Execute() {
  // With autoQuit the object stays alive for its owner. Otherwise object_ dangles after the
  // delete, and nothing below may use it.
  if (GetAttributes() & autoQuit)
    PostQuitMessage(0);
  else
    delete &object_;
  return S_OK;
}

// A null destructor is replaced at once, so GetDestructor is not null and ServedObject::Destroy
// can call it unchecked.
TAutoClass::TAutoClass(std::u16string name, std::u16string documentation, TAutoBuilder destructor)
    : name_(std::move(name)), documentation_(std::move(documentation)),
      destructor_(destructor ? destructor : &TAutoBuild<TAutoDestructor, TAutoBase>) {}

TAutoClass& TAutoClass::Method(std::u16string name, VARTYPE result, std::vector<TAutoArg> args,
                               TAutoBuilder build) {
  // Appending may move the list, while a running Invoke holds a reference into it: add members
  // before the class is served.
  members_.push_back(TAutoMember{std::move(name), autoMethod, result, std::move(args), build});
  return *this;
}

TAutoClass& TAutoClass::Property(std::u16string name, VARTYPE type, TAutoBuilder build, bool writable) {
  // A property gets no arguments of its own, so a get expects none and a put just the new value.
  members_.push_back(
      TAutoMember{std::move(name), writable ? autoProperty : autoPropertyGet, type, {}, build});
  return *this;
}

// Of two members with the same name the first is found; the later one is reachable by its id only.
int32_t TAutoClass::Find(std::u16string_view name) const {
  for (size_t i = 0; i < members_.size(); ++i)
    if (detail::SameMemberName(members_[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

int32_t TAutoClass::FindArgument(int32_t index, std::u16string_view name) const {
  if (index < 0 || index >= GetCount()) return -1;
  const std::vector<TAutoArg>& args = members_[static_cast<size_t>(index)].args;
  for (size_t i = 0; i < args.size(); ++i)
    if (detail::SameMemberName(args[i].name, name)) return static_cast<int32_t>(i);
  return -1;
}

// Asking TakeRunObject uses up the run's single claim, so a second object made in the same run
// gets 0 and its destructor request deletes as usual.
IDispatch* CreateAutoObject(TAutoBase* object, const TAutoClass& autoClass) {
  return new detail::ServedObject(object, autoClass,
                                  detail::TakeRunObject() ? uint32_t{autoQuit} : uint32_t{0});
}
