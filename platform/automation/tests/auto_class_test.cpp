/*
 * Tests how a C++ object is served through IDispatch: name lookup, calls, argument conversion,
 * errors and lifetime. Counter and its command classes are the served side, tied together by the
 * member list in Counter::Class, and the tests reach them through the automation object alone or
 * with a direct look at the counter. Static counts of live counters and commands let the fixture
 * check after each of its tests that nothing leaked. The last two tests cover objects made during
 * a run, whose final release posts a quit instead of deleting the object.
 */
#include "platform/automation/auto_class.h"

#include <gtest/gtest.h>

#include "platform/automation/message_loop.h"
#include "platform/automation/registrar.h"

namespace {

// A served class with a member of every kind, counting its commands and destructor requests.
class Counter : public TAutoBase {
public:
  Counter() { ++live; }
  ~Counter() override { --live; }
  static const TAutoClass& Class();

  int32_t value = 0;
  std::u16string text;
  std::u16string lastSet;

  static int live;
  static int commands;
  static int destructorRequests;
};

// Shared by all tests of the process. `live` and `commands` must be back at 0 after each test,
// while destructorRequests only grows, so tests compare it with a value taken at their start.
int Counter::live = 0;
int Counter::commands = 0;
int Counter::destructorRequests = 0;

// Counts commands that exist, not commands that ran: the count falls again in the destructor, so a
// command the framework failed to delete shows up in TearDown.
class CounterCommand : public TAutoCommand {
public:
  CounterCommand(Counter& counter, uint32_t attributes) : TAutoCommand(attributes), counter_(counter) {
    ++Counter::commands;
  }
  ~CounterCommand() override { --Counter::commands; }

protected:
  Counter& counter_;
};

class Text : public CounterCommand {
public:
  Text(Counter& c, uint32_t attributes, TAutoStack& args) : CounterCommand(c, attributes) {
    // The argument is taken in the constructor, since the stack is not handed to Execute. A read
    // leaves value_ to be filled by Execute.
    if (IsPropertyPut()) value_ = args.GetString(0);
  }
  HRESULT Execute() override {
    if (IsPropertyPut())
      counter_.text = value_;
    else
      value_ = counter_.text;
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(value_); }

private:
  std::u16string value_;
};

// Has no Execute of its own: the value is read when the result is asked for.
class Value : public CounterCommand {
public:
  Value(Counter& c, uint32_t attributes, TAutoStack&) : CounterCommand(c, attributes) {}
  void Return(Variant& result) override { result = Variant(counter_.value); }
};

class Add : public CounterCommand {
public:
  Add(Counter& c, uint32_t attributes, TAutoStack& args)
      : CounterCommand(c, attributes), by_(args.GetLong(0)) {}
  HRESULT Execute() override {
    counter_.value += by_;
    return S_OK;
  }
  void Return(Variant& result) override { result = Variant(counter_.value); }

private:
  int32_t by_;
};

// Set(text: BSTR, flag: BOOL, small: short): nothing.
class Set : public CounterCommand {
public:
  Set(Counter& c, uint32_t attributes, TAutoStack& args) : CounterCommand(c, attributes) {
    // The work is done in the constructor, from arguments in declared order. lastSet therefore
    // also shows whether construction got past reading them: a refused argument must leave it
    // unchanged.
    c.lastSet =
        args.GetString(0) + (args.GetBool(1) ? u" yes " : u" no ") + TextOf(Variant(args.GetShort(2)));
  }
};

// Fails in Execute, after a successful construction, so the error has to travel through the
// framework's exception record.
class Fail : public CounterCommand {
public:
  Fail(Counter& c, uint32_t attributes, TAutoStack&) : CounterCommand(c, attributes) {}
  HRESULT Execute() override { return E_UNEXPECTED; }
};

// Declared as long, returns the text "12": the framework converts it.
class Sloppy : public CounterCommand {
public:
  Sloppy(Counter& c, uint32_t attributes, TAutoStack&) : CounterCommand(c, attributes) {}
  void Return(Variant& result) override { result = Variant(u"12"); }
};

// Stands for a builder that makes no command; the call is expected to answer E_FAIL.
TAutoCommand* Refuse(TAutoBase&, uint32_t, TAutoStack&) { return nullptr; }

// The destructor command, run when the last reference to the automation object goes. With autoQuit
// it posts a quit and leaves the counter to whoever owns the loop; otherwise it deletes the
// counter. The exit code 9 lets a test recognise this command's quit.
class Destroy : public CounterCommand {
public:
  Destroy(Counter& c, uint32_t attributes, TAutoStack&) : CounterCommand(c, attributes) {}
  HRESULT Execute() override {
    ++Counter::destructorRequests;
    if (GetAttributes() & autoQuit)
      PostQuitMessage(9);
    else
      delete &counter_;
    return S_OK;
  }
};

const TAutoClass& Counter::Class() {
  static TAutoClass description(u"Counter", u"A counter", &TAutoBuild<Destroy, Counter>);
  // Initialising this static adds the members once, although Class is called for each object made.
  // Ids follow the order of the list from 1: Text 1, Value 2, Add 3, Set 4, Fail 5, Sloppy 6,
  // Refuse 7. The tests use these numbers, so a new member belongs at the end. The `false` makes
  // Value read-only.
  static const bool listed = [] {
    description.Property(u"Text", VT_BSTR, &TAutoBuild<Text, Counter>)
        .Property(u"Value", VT_I4, &TAutoBuild<Value, Counter>, false)
        .Method(u"Add", VT_I4, {{u"by", VT_I4}}, &TAutoBuild<Add, Counter>)
        .Method(u"Set", VT_EMPTY, {{u"text", VT_BSTR}, {u"flag", VT_BOOL}, {u"small", VT_I2}},
                &TAutoBuild<Set, Counter>)
        .Method(u"Fail", VT_BOOL, {}, &TAutoBuild<Fail, Counter>)
        .Method(u"Sloppy", VT_I4, {}, &TAutoBuild<Sloppy, Counter>)
        .Method(u"Refuse", VT_I4, {}, &Refuse);
    return true;
  }();
  (void)listed;
  return description;
}

// The answer is ignored on purpose: an unknown name gives DISPID_UNKNOWN, and calling that id is
// itself a case under test.
int32_t IdOf(IDispatch* object, const char16_t* name) {
  int32_t id = 0;
  object->GetIDsOfNames(&name, 1, LOCALE_EN_US, &id);
  return id;
}

struct Call {
  HRESULT answer;
  Variant result;
  ExcepInfo exception;
  // No call here has so many arguments, so 99 left in place means that no argument was blamed.
  uint32_t argError = 99;
};

Call Invoke(IDispatch* object, const char16_t* name, uint16_t flags, std::vector<Variant> args) {
  Call call;
  // A value no member returns, so an empty result proves that Invoke cleared it rather than left
  // it alone.
  call.result = Variant(u"untouched");
  call.answer = object->Invoke(IdOf(object, name), LOCALE_EN_US, flags, DispParams{std::move(args)},
                               &call.result, &call.exception, &call.argError);
  return call;
}

// A counter and its automation object with one reference, released at the end.
class Served : public ::testing::Test {
protected:
  void SetUp() override {
    counter_ = new Counter;
    object_ = CreateAutoObject(counter_, Counter::Class());
    // CreateAutoObject gives an object without a counted reference; this one is the fixture's.
    object_->AddRef();
  }
  void TearDown() override {
    // Runs the Destroy command, which deletes the counter. A test that has released the object
    // itself must set object_ to null, or it would be released twice here.
    if (object_) object_->Release();
    EXPECT_EQ(Counter::live, 0);
    EXPECT_EQ(Counter::commands, 0);
  }
  // Not owned by the fixture: it goes with the last reference to object_, or by a test's own
  // delete.
  Counter* counter_ = nullptr;
  IDispatch* object_ = nullptr;
};

} // namespace

TEST_F(Served, NamesAreLookedUpWithoutLetterCase) {
  // The first name is the member and gives its id; the names after it are parameters and give
  // their places from 0. So "set", "small", "text" gives 4, 2, 0. A wrong parameter name spoils
  // the answer but not the member's id.
  const struct {
    std::vector<const char16_t*> names;
    HRESULT answer;
    std::vector<int32_t> ids;
  } cases[] = {
      {{u"Text"}, S_OK, {1}},
      {{u"ADD"}, S_OK, {3}},
      {{u"add", u"BY"}, S_OK, {3, 0}},
      {{u"set", u"small", u"text"}, S_OK, {4, 2, 0}},
      {{u"Sum"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{u"Add", u"amount"}, DISP_E_UNKNOWNNAME, {3, DISPID_UNKNOWN}},
      {{u"Ad"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {{nullptr}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
  };
  for (const auto& c : cases) {
    // Filled with 77, which is no expected id, so a slot that the call leaves unwritten fails the
    // comparison.
    std::vector<int32_t> ids(c.names.size(), 77);
    EXPECT_EQ(object_->GetIDsOfNames(c.names.data(), static_cast<uint32_t>(c.names.size()), 0, ids.data()),
              c.answer);
    EXPECT_EQ(ids, c.ids);
  }
  int32_t id = 0;
  // A missing name array and a count of 0 are errors of the call itself, unlike a null name within
  // the array, which is merely unknown.
  EXPECT_EQ(object_->GetIDsOfNames(nullptr, 1, LOCALE_EN_US, &id), E_INVALIDARG);
  const char16_t* name = u"Text";
  EXPECT_EQ(object_->GetIDsOfNames(&name, 0, LOCALE_EN_US, &id), E_INVALIDARG);
}

TEST_F(Served, MembersAnswerAsTheirKindsAllow) {
  // The rows run in order on one counter and build on each other: Add 5 gives 5, Add "2" gives 7,
  // and the later read of Value expects that 7. Refused calls in between must not change it.
  const struct {
    const char16_t* name;
    uint16_t flags;
    std::vector<Variant> args;
    HRESULT answer;
    Variant result;
  } cases[] = {
      {u"Text", DISPATCH_PROPERTYPUT, {Variant(u"hello")}, S_OK, Variant()},
      {u"Text", DISPATCH_PROPERTYGET, {}, S_OK, Variant(u"hello")},
      {u"Text", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, S_OK, Variant(u"hello")},
      {u"Value", DISPATCH_PROPERTYGET, {}, S_OK, Variant(0)},
      {u"Value", DISPATCH_PROPERTYPUT, {Variant(5)}, DISP_E_MEMBERNOTFOUND, Variant()},
      {u"Add", DISPATCH_METHOD, {Variant(5)}, S_OK, Variant(5)},
      {u"Add", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant(u"2")}, S_OK, Variant(7)},
      {u"Add", DISPATCH_PROPERTYPUT, {Variant(1)}, DISP_E_MEMBERNOTFOUND, Variant()},
      {u"Add", DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT, Variant()},
      {u"Add", DISPATCH_METHOD, {Variant(1), Variant(2)}, DISP_E_BADPARAMCOUNT, Variant()},
      {u"Value", DISPATCH_PROPERTYGET, {}, S_OK, Variant(7)},
      {u"Set", DISPATCH_METHOD, {Variant(u"t"), Variant(1), Variant(u"-3")}, S_OK, Variant()},
      {u"Sloppy", DISPATCH_METHOD, {}, S_OK, Variant(12)},
      {u"Refuse", DISPATCH_METHOD, {}, E_FAIL, Variant()},
      {u"Nothing", DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, Variant()},
  };
  for (const auto& c : cases) {
    const Call call = Invoke(object_, c.name, c.flags, c.args);
    // Narrows the name character by character for the failure message, which works because the
    // names are plain ASCII.
    EXPECT_EQ(call.answer, c.answer) << std::string(c.name,
                                                    c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_EQ(call.result, c.result) << std::string(c.name,
                                                    c.name + std::char_traits<char16_t>::length(c.name));
  }
  // From the row for Set: 1 became true and so "yes", and the text "-3" became a short.
  EXPECT_EQ(counter_->lastSet, u"t yes -3");
  // A call without room for a result, and one to an id past the last member.
  EXPECT_EQ(
      object_->Invoke(3, LOCALE_EN_US, DISPATCH_METHOD, DispParams{{Variant(1)}}, nullptr, nullptr, nullptr),
      S_OK);
  // 7 from the table and 1 from the call without a result: the command runs even when nobody takes
  // its answer.
  EXPECT_EQ(counter_->value, 8);
  // Refuse has the last id, 7, so 8 lies just past the list and 0 just before it.
  EXPECT_EQ(object_->Invoke(8, LOCALE_EN_US, DISPATCH_METHOD, DispParams{}, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object_->Invoke(0, LOCALE_EN_US, DISPATCH_METHOD, DispParams{}, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(Served, ArgumentsAreConvertedOrRefusedByPlace) {
  // argError is the place of the refused argument, counted from 0 in declared order. 70000 is a
  // number but exceeds the 32767 a short can hold, hence overflow and not a type mismatch.
  const struct {
    std::vector<Variant> args;
    HRESULT answer;
    uint32_t argError;
  } cases[] = {
      {{Variant(static_cast<IUnknown*>(nullptr)), Variant(true), Variant(1)}, DISP_E_TYPEMISMATCH, 0},
      {{Variant(1), Variant(u"maybe"), Variant(1)}, DISP_E_TYPEMISMATCH, 1},
      {{Variant(1), Variant(true), Variant(70000)}, DISP_E_OVERFLOW, 2},
      {{Variant(1), Variant(true), Variant(static_cast<IUnknown*>(nullptr))}, DISP_E_TYPEMISMATCH, 2},
  };
  for (const auto& c : cases) {
    const Call call = Invoke(object_, u"Set", DISPATCH_METHOD, c.args);
    EXPECT_EQ(call.answer, c.answer);
    EXPECT_EQ(call.argError, c.argError);
    EXPECT_TRUE(call.result.IsEmpty());
  }
  EXPECT_EQ(counter_->lastSet, u""); // no command ran
  // Empty arguments are the empty values of their types.
  EXPECT_EQ(Invoke(object_, u"Set", DISPATCH_METHOD, {Variant(), Variant(), Variant()}).answer, S_OK);
  // An empty text, then " no " for false, then "0".
  EXPECT_EQ(counter_->lastSet, u" no 0");
}

TEST_F(Served, ARaisedErrorComesWithItsDescription) {
  // Invoke answers with the general DISP_E_EXCEPTION, while the command's own error moves to
  // scode. The source is the class name and the description the member's name.
  const Call call = Invoke(object_, u"Fail", DISPATCH_METHOD, {});
  EXPECT_EQ(call.answer, DISP_E_EXCEPTION);
  EXPECT_EQ(call.exception.scode, E_UNEXPECTED);
  EXPECT_EQ(call.exception.source, u"Counter");
  EXPECT_EQ(call.exception.description, u"Fail");
  EXPECT_TRUE(call.result.IsEmpty());
}

TEST_F(Served, AnswersItsTwoInterfacesOnly) {
  void* found = nullptr;
  ASSERT_EQ(object_->QueryInterface(IUnknown::iid, &found), S_OK);
  // Each successful query adds a reference, which must be given back or the counter would outlive
  // the test.
  static_cast<IUnknown*>(found)->Release();
  ASSERT_EQ(object_->QueryInterface(IDispatch::iid, &found), S_OK);
  EXPECT_EQ(found, object_);
  // Gives back the reference of the query above through object_, as both are the same pointer; the
  // fixture's own remains.
  object_->Release();
  EXPECT_EQ(object_->QueryInterface(IClassFactory::iid, &found), E_NOINTERFACE);
  // `found` still held the earlier pointer, so this shows that a failed query clears it.
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(object_->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
}

TEST_F(Served, TheLastReferenceRunsTheDestructorCommand) {
  const int requests = Counter::destructorRequests;
  object_->AddRef();
  // Only gives back the extra reference, so the counter must still live. The next release is the
  // last one.
  object_->Release();
  EXPECT_EQ(Counter::live, 1);
  object_->Release();
  object_ = nullptr;
  EXPECT_EQ(Counter::destructorRequests, requests + 1);
  EXPECT_EQ(Counter::live, 0);
  // Made outside a run, the object's destructor command got no autoQuit and so deleted the counter
  // without posting a quit.
  EXPECT_FALSE(IsQuitPosted());
}

TEST_F(Served, ADeadObjectCutsOffItsAutomationObject) {
  const int requests = Counter::destructorRequests;
  // The object dies before its automation object, which must notice that and refuse calls instead
  // of reaching into freed memory.
  delete counter_;
  EXPECT_EQ(Invoke(object_, u"Add", DISPATCH_METHOD, {Variant(1)}).answer, CO_E_OBJNOTCONNECTED);
  EXPECT_EQ(IdOf(object_, u"Add"), 3); // its class is still known
  object_->Release();
  object_ = nullptr;
  EXPECT_EQ(Counter::destructorRequests, requests); // nothing left to destroy
}

TEST(ServedInARun, TheRunsObjectAsksForAQuitInsteadOfDying) {
  Counter* first = new Counter;
  Counter* second = new Counter;
  IDispatch* runObject = nullptr;
  IDispatch* other = nullptr;
  {
    // Marks creations as part of a run; no count is passed. The mark is taken when an object is
    // made, so it still holds when the references go after the scope has closed.
    detail::ServerScope run(nullptr, amRun);
    runObject = CreateAutoObject(first, Counter::Class());
    other = CreateAutoObject(second, Counter::Class());
  }
  // Taking and dropping one reference is enough to trigger the final release, as the object starts
  // without any.
  runObject->AddRef();
  runObject->Release();
  EXPECT_EQ(Counter::live, 2); // not deleted: the loop's owner deletes it
  int32_t code = 0;
  EXPECT_TRUE(IsQuitPosted(&code));
  EXPECT_EQ(code, 9);
  // Takes the posted quit off the queue; otherwise the check for no quit further down would see
  // this one.
  EXPECT_TRUE(RunMessageLoop(&code));
  other->AddRef();
  other->Release(); // only the first object of a run is the run's
  // `second` was deleted by its own command, which leaves `first`.
  EXPECT_EQ(Counter::live, 1);
  EXPECT_FALSE(IsQuitPosted());
  // The quit left the object alive, so the test deletes it and brings `live` back to 0 for the
  // tests that follow.
  delete first;
}

TEST(ServedInARun, TheDefaultDestructorCommandDoesTheSame) {
  // No builder is given as third argument, so the framework's own destructor command is used.
  static TAutoClass plain(u"Plain", u"No destructor command of its own");
  class Object : public TAutoBase {
  public:
    explicit Object(bool& alive) : alive_(alive) { alive_ = true; }
    ~Object() override { alive_ = false; }

  private:
    // Refers to the test's variable, which outlives the object and so can be read after its
    // deletion.
    bool& alive_;
  };
  bool alive = false;
  Object* object = new Object(alive);
  IDispatch* served = nullptr;
  {
    detail::ServerScope run(nullptr, amRun);
    served = CreateAutoObject(object, plain);
  }
  served->AddRef();
  served->Release();
  EXPECT_TRUE(alive);
  // Ends at once on the quit posted by the release and uses it up.
  EXPECT_TRUE(RunMessageLoop());
  // The object survived, so it can be served again, this time outside a run: the last release now
  // deletes it.
  served = CreateAutoObject(object, plain);
  served->AddRef();
  served->Release();
  EXPECT_FALSE(alive);
}
