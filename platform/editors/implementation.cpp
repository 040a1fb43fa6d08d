/*
 * Routes editor operations to the one installed implementation and provides a recorder for tests.
 * EdDispatch packs name, object and arguments into an EdCall; EdRecorder::Call stores it as a line
 * of text and a record, then looks up an answer by operation name. The installed pointer is
 * process-wide and not owned, so an implementation must stay alive while installed.
 */
#include "platform/editors/implementation.h"

#include <cstdio>

namespace {

EdImplementation*& Installed() {
  static EdImplementation* implementation = nullptr;
  return implementation;
}

} // namespace

EdObject::~EdObject() = default;

EdImplementation::~EdImplementation() = default;

EdImplementation* EdInstall(EdImplementation* implementation) {
  EdImplementation* previous = Installed();
  Installed() = implementation;
  return previous;
}

EdImplementation* EdInstalled() { return Installed(); }

EdRecorder::EdRecorder() : previous_(EdInstall(this)) {}

EdRecorder::~EdRecorder() {
  // Recorders nest like a stack. One destroyed while a later one is installed leaves the later one
  // in place.
  if (EdInstalled() == this) EdInstall(previous_);
}

void EdRecorder::Name(const void* object, const std::string& name) { names_[object] = name; }

void EdRecorder::Answer(const std::string& op, const EdValue& value) {
  answers_[op] = [value](const EdCall&) { return value; };
}

void EdRecorder::Answer(const std::string& op, AnswerFn fn) { answers_[op] = std::move(fn); }

EdValue EdRecorder::Call(const EdCall& call) {
  // The line is made before the answer, which may change what the arguments point to.
  lines_.push_back(Format(call));
  records_.push_back(call);
  auto it = answers_.find(call.name);
  return it == answers_.end() ? EdValue() : it->second(call);
}

// Names and answers stay, so a test can drop its set-up calls and go on recording.
void EdRecorder::Clear() {
  records_.clear();
  lines_.clear();
}

std::string EdRecorder::Format(const EdCall& call) const {
  if (call.name == "delete") return "delete " + FormatValue(EdValue(call.self));
  std::string line;
  if (call.self) {
    // For a member only the part after the last "::" is kept: "Class::Name" on an object named
    // sheet gives "sheet->Name(".
    const size_t colon = call.name.rfind("::");
    line = FormatValue(EdValue(call.self)) + "->" +
           (colon == std::string::npos ? call.name : call.name.substr(colon + 2));
  } else {
    line = call.name;
  }
  line += "(";
  for (size_t n = 0; n < call.args.size(); ++n) {
    if (n) line += ", ";
    line += FormatValue(call.args[n]);
  }
  return line + ")";
}

std::string EdRecorder::FormatValue(const EdValue& value) const {
  switch (value.kind) {
  case EdValue::none:
    return "none";
  case EdValue::boolean:
    return value.i ? "true" : "false";
  case EdValue::integer:
    return std::to_string(value.i);
  case EdValue::real: {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value.d);
    return buffer;
  }
  case EdValue::text:
    return "\"" + value.s + "\"";
  case EdValue::pointer:
    break;
  }
  if (!value.p) return "null";
  auto it = names_.find(value.p);
  if (it != names_.end()) return it->second;
  // Comes after the name lookup, so a named int shows its name; an unnamed pointer to an int that
  // held 5 at the call shows "&5".
  if (value.pointee) return "&" + std::to_string(value.i);
  return "ptr";
}

namespace detail {

EdValue EdDispatch(const char* name, const void* self, std::initializer_list<EdValue> args) {
  EdImplementation* implementation = Installed();
  if (!implementation) return EdValue();
  EdCall call;
  call.name = name;
  call.self = self;
  call.args.assign(args.begin(), args.end());
  return implementation->Call(call);
}

} // namespace detail
