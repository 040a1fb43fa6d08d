/*
 * Pins down what Variant promises its users: which conversions succeed and with what value, what a
 * failure leaves behind, and how references to interfaces are counted. A table drives ChangeType
 * over the pairs of types, and round trips check that text and values convert back unchanged. The
 * reference tests watch use counts and live objects while Variants are copied, moved and
 * destroyed. The last test sets the strict getters against TextOf, LongOf and their like, which
 * convert first.
 */
#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include "platform/automation/auto_class.h"
#include "platform/automation/tests/automation_check.h"

using automation_check::Plain;
using automation_check::Sink;

namespace {

// Used for failure messages only; a type outside the list shows as "?".
const char16_t* TypeName(VARTYPE type) {
  switch (type) {
  case VT_EMPTY:
    return u"empty";
  case VT_I2:
    return u"short";
  case VT_I4:
    return u"long";
  case VT_BSTR:
    return u"text";
  case VT_DISPATCH:
    return u"IDispatch";
  case VT_BOOL:
    return u"BOOL";
  case VT_UNKNOWN:
    return u"IUnknown";
  }
  return u"?";
}

std::string Name(VARTYPE type) {
  const std::u16string n = TypeName(type);
  // Narrows one character at a time, which loses nothing because the names above are plain ASCII.
  return std::string(n.begin(), n.end());
}

} // namespace

TEST(Variant, ConvertsByTheTable) {
  // For rows that fail, `result` is not looked at and stands empty. The rows sit close to the
  // limits: -32768 still fits a short and -32769 does not; "2147483647" is a long and "2147483648"
  // overflows. True becomes -1 as a number, and digits far too long for a long are still true as a
  // BOOL.
  const struct {
    Variant from;
    VARTYPE to;
    HRESULT answer;
    Variant result;
  } cases[] = {
      {Variant(), VT_BSTR, S_OK, Variant(u"")},
      {Variant(), VT_I4, S_OK, Variant(0)},
      {Variant(), VT_I2, S_OK, Variant(int16_t{0})},
      {Variant(), VT_BOOL, S_OK, Variant(false)},
      {Variant(), VT_DISPATCH, S_OK, Variant(static_cast<IDispatch*>(nullptr))},
      {Variant(int16_t{-7}), VT_I4, S_OK, Variant(-7)},
      {Variant(70000), VT_I2, DISP_E_OVERFLOW, Variant()},
      {Variant(-32768), VT_I2, S_OK, Variant(int16_t{-32768})},
      {Variant(-32769), VT_I2, DISP_E_OVERFLOW, Variant()},
      {Variant(2), VT_BOOL, S_OK, Variant(true)},
      {Variant(0), VT_BOOL, S_OK, Variant(false)},
      {Variant(-2147483647 - 1), VT_BSTR, S_OK, Variant(u"-2147483648")},
      {Variant(true), VT_I4, S_OK, Variant(-1)},
      {Variant(true), VT_I2, S_OK, Variant(int16_t{-1})},
      {Variant(false), VT_I4, S_OK, Variant(0)},
      {Variant(true), VT_BSTR, S_OK, Variant(u"True")},
      {Variant(false), VT_BSTR, S_OK, Variant(u"False")},
      {Variant(u" -42 "), VT_I4, S_OK, Variant(-42)},
      {Variant(u"+42"), VT_I2, S_OK, Variant(int16_t{42})},
      {Variant(u"2147483647"), VT_I4, S_OK, Variant(2147483647)},
      {Variant(u"2147483648"), VT_I4, DISP_E_OVERFLOW, Variant()},
      {Variant(u"99999999999999999999999"), VT_I4, DISP_E_OVERFLOW, Variant()},
      {Variant(u"4 2"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"-"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"0x10"), VT_I4, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"TRUE"), VT_BOOL, S_OK, Variant(true)},
      {Variant(u"false"), VT_BOOL, S_OK, Variant(false)},
      {Variant(u"0"), VT_BOOL, S_OK, Variant(false)},
      {Variant(u"-3"), VT_BOOL, S_OK, Variant(true)},
      {Variant(u"99999999999999999999999"), VT_BOOL, S_OK, Variant(true)},
      {Variant(u"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"text"), VT_DISPATCH, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(5), VT_UNKNOWN, DISP_E_TYPEMISMATCH, Variant()},
      {Variant(u"anything"), VT_EMPTY, S_OK, Variant()},
      {Variant(5), static_cast<VARTYPE>(5), DISP_E_BADVARTYPE, Variant()},
  };
  for (const auto& c : cases) {
    // Starts with a known text, so that a failing row can show that ChangeType left its output
    // alone.
    Variant out(u"unchanged");
    EXPECT_EQ(c.from.ChangeType(c.to, out), c.answer) << Name(c.from.GetType()) << " to " << Name(c.to);
    EXPECT_EQ(out, SUCCEEDED(c.answer) ? c.result : Variant(u"unchanged"))
        << Name(c.from.GetType()) << " to " << Name(c.to);
  }
}

TEST(Variant, ConvertsTextAndNumbersBothWays) {
  // Inverse twice: a number through its text comes back the same.
  for (int32_t n : {0, 1, -1, 32767, -32768, 123456789, 2147483647, -2147483647 - 1}) {
    Variant text, back;
    ASSERT_EQ(Variant(n).ChangeType(VT_BSTR, text), S_OK);
    ASSERT_EQ(text.ChangeType(VT_I4, back), S_OK);
    EXPECT_EQ(back.GetLong(), n);
  }
  for (bool b : {true, false}) {
    Variant text, back;
    ASSERT_EQ(Variant(b).ChangeType(VT_BSTR, text), S_OK);
    ASSERT_EQ(text.ChangeType(VT_BOOL, back), S_OK);
    EXPECT_EQ(back.GetBool(), b);
  }
}

TEST(Variant, HoldsOneReferenceToItsInterface) {
  Plain* object = new Plain;
  // The test's own reference, count 1. It outlasts the block, so the count can still be read after
  // the Variants have gone.
  object->AddRef();
  {
    Variant held(static_cast<IUnknown*>(object));
    EXPECT_EQ(object->Count(), 2u);
    // A copy adds a reference, from 2 to 3, while the move below hands one over and leaves the
    // count at 3.
    Variant copy = held;
    EXPECT_EQ(object->Count(), 3u);
    Variant moved = std::move(copy);
    EXPECT_EQ(object->Count(), 3u);
    // Reading a moved-from Variant is fine here, since the move sets it to empty.
    EXPECT_TRUE(copy.IsEmpty());
    // Assigning a number gives up the interface held until then, from 3 back to 2.
    moved = Variant(5);
    EXPECT_EQ(object->Count(), 2u);
    held = held; // self-assignment keeps it
    EXPECT_EQ(object->Count(), 2u);
    EXPECT_EQ(held.GetUnknown(), object);
    // The getter goes by the stored type and does not query the object.
    EXPECT_EQ(held.GetDispatch(), nullptr);
    // IUnknown to IDispatch: the object has none.
    Variant dispatch;
    EXPECT_EQ(held.ChangeType(VT_DISPATCH, dispatch), DISP_E_TYPEMISMATCH);
  }
  EXPECT_EQ(object->Count(), 1u);
  object->Release();
  EXPECT_EQ(Plain::Live(), 0);
}

TEST(Variant, ConvertsBetweenTheTwoInterfaces) {
  Sink* sink = new Sink;
  IDispatch* dispatch = CreateAutoObject(sink, Sink::Class());
  {
    // The test takes no reference itself, so the Variants in this block are the only holders and
    // the sink dies with the last of them.
    Variant asDispatch(dispatch);
    Variant asUnknown;
    ASSERT_EQ(asDispatch.ChangeType(VT_UNKNOWN, asUnknown), S_OK);
    EXPECT_EQ(asUnknown.GetType(), VT_UNKNOWN);
    Variant back;
    ASSERT_EQ(asUnknown.ChangeType(VT_DISPATCH, back), S_OK);
    EXPECT_EQ(back.GetDispatch(), dispatch);
    // A null interface converts to a null of the other kind and is not a mismatch.
    Variant nothing(static_cast<IUnknown*>(nullptr)), none;
    ASSERT_EQ(nothing.ChangeType(VT_DISPATCH, none), S_OK);
    EXPECT_EQ(none.GetDispatch(), nullptr);
  }
  EXPECT_EQ(Sink::Live(), 0); // the last reference went with the Variants
}

TEST(Variant, GettersGiveZeroForOtherTypes) {
  // Holds text that would convert to 12, yet the getters give zero because they never convert.
  const Variant text(u"12");
  EXPECT_EQ(text.GetLong(), 0);
  EXPECT_EQ(text.GetShort(), 0);
  EXPECT_FALSE(text.GetBool());
  EXPECT_EQ(Variant(12).GetText(), u"");
  EXPECT_EQ(TextOf(Variant(12)), u"12");
  EXPECT_EQ(LongOf(Variant(u"12")), 12);
  EXPECT_EQ(LongOf(Variant(u"twelve")), 0);
  // 70000 is too big for a short; the overflow is hidden and 0 comes back, the same as for a true
  // zero.
  EXPECT_EQ(ShortOf(Variant(70000)), 0);
  EXPECT_FALSE(BoolOf(Variant(u"maybe")));
  // An interface has no text form, so even a null one ends as empty text through the failed
  // conversion.
  EXPECT_EQ(TextOf(Variant(static_cast<IUnknown*>(nullptr))), u"");
}
