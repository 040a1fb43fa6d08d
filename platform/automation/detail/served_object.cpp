/*
 * Serves one TAutoBase object to late-bound callers. GetIDsOfNames turns names into ids, and
 * Invoke checks and converts the arguments, then builds, runs and deletes one command. Destroy
 * runs the class's destructor command before the served object deletes itself. object_ turns null
 * when the served object dies first, and each use of it checks for that.
 */
#include "platform/automation/detail/served_object.h"

#include <algorithm>

namespace detail {

namespace {

// Folds only the Latin letters A to Z, so u'A' (0x41) becomes u'a' (0x61) and other characters
// stay as they are.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c; }

} // namespace

bool SameMemberName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

ServedObject::ServedObject(TAutoBase* object, const TAutoClass& autoClass, uint32_t destroyAttributes)
    : object_(object), class_(autoClass), destroyAttributes_(destroyAttributes) {
  if (object_) object_->served_.push_back(this);
}

// Member ids count from 1 and argument ids from 0: for the third member and its first argument the
// answer is 3 and 0. The loop goes on after an unknown name so that each entry of ids is filled.
HRESULT ServedObject::GetIDsOfNames(const char16_t* const* names, uint32_t count, uint32_t, int32_t* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  const int32_t member = names[0] ? class_.Find(names[0]) : -1;
  bool known = member >= 0;
  ids[0] = known ? member + 1 : DISPID_UNKNOWN;
  for (uint32_t i = 1; i < count; ++i) {
    ids[i] = member >= 0 && names[i] ? class_.FindArgument(member, names[i]) : DISPID_UNKNOWN;
    if (ids[i] < 0) {
      ids[i] = DISPID_UNKNOWN;
      known = false;
    }
  }
  return known ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT ServedObject::Invoke(int32_t id, uint32_t, uint16_t flags, const DispParams& params, Variant* result,
                             ExcepInfo* exception, uint32_t* argError) {
  if (result) *result = Variant();
  if (!object_) return CO_E_OBJNOTCONNECTED;
  if (id < 1 || id > class_.GetCount()) return DISP_E_MEMBERNOTFOUND;
  const TAutoMember& member = class_.GetMember(id - 1);

  // A put flag wins over the others: 0x6, get and put together, is handled as a put, and a method
  // refuses it.
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  uint32_t attributes = 0;
  if (member.kind == autoMethod) {
    if (put || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    attributes = DISPATCH_METHOD;
  } else if (put) {
    if (member.kind != autoProperty) return DISP_E_MEMBERNOTFOUND;
    attributes = DISPATCH_PROPERTYPUT;
  } else {
    // A property may be read with DISPATCH_METHOD as well; its builder still sees
    // DISPATCH_PROPERTYGET.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    attributes = DISPATCH_PROPERTYGET;
  }

  const size_t expected = member.args.size() + (put ? 1 : 0);
  if (params.args.size() != expected) return DISP_E_BADPARAMCOUNT;
  std::vector<Variant> converted(expected);
  for (size_t i = 0; i < expected; ++i) {
    // An index past the declared arguments is the put's new value, which takes the property's own
    // type. For a property without arguments that is index 0.
    const VARTYPE type = i < member.args.size() ? member.args[i].type : member.type;
    const HRESULT changed = params.args[i].ChangeType(type, converted[i]);
    if (FAILED(changed)) {
      if (argError) *argError = static_cast<uint32_t>(i);
      // Overflow keeps its own code; other conversion failures are reported as a type mismatch.
      return changed == DISP_E_OVERFLOW ? changed : DISP_E_TYPEMISMATCH;
    }
  }
  TAutoStack stack(std::move(converted));

  // The call may drop the caller's last reference: this object lives until it returns.
  AddRef();
  HRESULT answer = S_OK;
  {
    // Objects made by the command count for the server this object was made for, and mode 0 keeps
    // them from claiming a run.
    ServerScope scope(tag_.Server(), 0);
    TAutoCommand* command = member.build ? member.build(*object_, attributes, stack) : nullptr;
    if (!command) {
      answer = E_FAIL;
    } else {
      const HRESULT executed = command->Execute();
      if (FAILED(executed)) {
        if (exception) *exception = ExcepInfo{executed, class_.GetName(), member.name};
        answer = DISP_E_EXCEPTION;
      } else if (result && !put) {
        // Return is called only when a result is wanted and the call is no put. A result that has
        // the declared type, or that cannot be converted to it, is handed over as it was made.
        Variant made;
        command->Return(made);
        if (member.type == VT_EMPTY || made.GetType() == member.type ||
            FAILED(made.ChangeType(member.type, *result)))
          *result = std::move(made);
      }
      delete command;
    }
  }
  // This may be the last reference and delete the object, so only the local answer is used
  // afterwards.
  Release();
  return answer;
}

ServedObject::~ServedObject() {
  // Unlinks from a living object, which would otherwise call Detach on freed memory when it dies.
  if (object_) {
    auto& served = object_->served_;
    served.erase(std::remove(served.begin(), served.end(), this), served.end());
  }
}

// If the command deletes the object, that object's destructor calls Detach on this one, so object_
// is null by the time of delete this. If it survives, as with autoQuit, the destructor below
// unlinks from it.
void ServedObject::Destroy() {
  if (object_) {
    ServerScope scope(tag_.Server(), 0);
    TAutoStack none;
    const TAutoBuilder destructor = class_.GetDestructor();
    TAutoCommand* command = destructor(*object_, destroyAttributes_, none);
    if (command) {
      command->Execute();
      delete command;
    }
  }
  delete this;
}

} // namespace detail
