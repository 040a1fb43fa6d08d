#include "vrtattr/model/detail/stored_password.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"

using detail::IsPasswordHash;
using detail::StoredPassword;

namespace {

// The stored field of `p` as a stream holds it (tests look at stored bytes; the class gives none).
std::string FieldOf(const StoredPassword& p) {
  writer out;
  p.Write(out);
  const std::vector<uint8_t>& bytes = out.Bytes();
  reader in(bytes.data(), bytes.size());
  std::string field;
  in >> field;
  return field;
}

StoredPassword FromField(const std::string& field) {
  writer out;
  out << field;
  reader in(out.Bytes().data(), out.Bytes().size());
  StoredPassword p;
  p.Read(in);
  return p;
}

// A hash string made by libsodium itself, with the given algorithm (and pass count).
std::string SodiumHash(const std::string& text, int alg, unsigned long long ops = 0) {
  EXPECT_GE(sodium_init(), 0);
  char out[crypto_pwhash_STRBYTES];
  if (ops == 0)
    ops = alg == crypto_pwhash_ALG_ARGON2I13 ? crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE
                                             : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  EXPECT_EQ(
      crypto_pwhash_str_alg(out, text.data(), text.size(), ops, crypto_pwhash_MEMLIMIT_INTERACTIVE, alg), 0);
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

} // namespace

TEST(StoredPassword, HashStringsAreToldFromLegacyFields) {
  const std::string good = SodiumHash("pw", crypto_pwhash_ALG_ARGON2ID13);
  std::string broken = good;
  broken[broken.find("$m=") + 3] = 'x';
  struct Case {
    std::string text;
    bool hash;
  };
  for (const Case& c : {Case{good, true}, Case{SodiumHash("pw", crypto_pwhash_ALG_ARGON2I13), false},
                        Case{"", false}, Case{"secret", false}, Case{"$argon2id$", false},
                        Case{"$argon2id$v=19$m=65536,t=2,p=1$garbage", false}, Case{broken, false},
                        Case{good + std::string(1, '\0'), false}, Case{good + std::string(200, 'A'), false},
                        Case{"$ARGON2ID$" + good.substr(10), false}}) {
    EXPECT_EQ(IsPasswordHash(c.text), c.hash) << c.text;
  }
}

TEST(StoredPassword, TypedPasswordIsStoredAsAHash) {
  StoredPassword p;
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_TRUE(p.Matches("anything"));
  ASSERT_TRUE(p.SetTyped("пароль"));
  EXPECT_TRUE(p.IsHashed());
  const std::string field = FieldOf(p);
  EXPECT_EQ(field.compare(0, 10, "$argon2id$"), 0);
  // libsodium itself agrees that the field is the typed text's hash.
  EXPECT_EQ(crypto_pwhash_str_verify(field.c_str(), "пароль", std::string("пароль").size()), 0);
  EXPECT_TRUE(p.Matches("пароль"));
  EXPECT_FALSE(p.Matches("Пароль"));
  EXPECT_FALSE(p.Matches(""));
  ASSERT_TRUE(p.SetTyped(""));
  EXPECT_TRUE(p.IsEmpty());
}

TEST(StoredPassword, HashMadeElsewhereIsVerified) {
  StoredPassword p = FromField(SodiumHash("внешний", crypto_pwhash_ALG_ARGON2ID13));
  EXPECT_TRUE(p.IsHashed());
  EXPECT_TRUE(p.Matches("внешний"));
  EXPECT_FALSE(p.Matches("внешни"));
}

TEST(StoredPassword, HashOfOtherLimitsIsVerifiedWithinBounds) {
  // Other limits than ours, within libsodium's moderate ones: verified.
  StoredPassword harder =
      FromField(SodiumHash("x", crypto_pwhash_ALG_ARGON2ID13, crypto_pwhash_OPSLIMIT_MODERATE));
  EXPECT_TRUE(harder.IsHashed());
  EXPECT_TRUE(harder.Matches("x"));
  // Limits that would stall the check: a hash all the same (kept and written as it is), never
  // verified.
  const std::string good = SodiumHash("x", crypto_pwhash_ALG_ARGON2ID13);
  for (const std::string& costly :
       {Replaced(good, ",t=2,", ",t=4000000000,"), Replaced(good, "$m=65536,", "$m=4194304000,")}) {
    StoredPassword p = FromField(costly);
    EXPECT_TRUE(p.IsHashed()) << costly;
    EXPECT_FALSE(p.Matches("x")) << costly;
    EXPECT_EQ(FieldOf(p), costly);
  }
}

TEST(StoredPassword, LegacyFieldComparedAsTypedAndHashedOnWriting) {
  struct Case {
    std::string typed;
    bool matches;
  };
  StoredPassword p = FromField("old pass");
  EXPECT_FALSE(p.IsHashed());
  EXPECT_FALSE(p.IsEmpty());
  for (const Case& c : {Case{"old pass", true}, Case{"old pas", false}, Case{"old pass ", false},
                        Case{"OLD PASS", false}, Case{"", false}, Case{std::string("old pass\0", 9), false}})
    EXPECT_EQ(p.Matches(c.typed), c.matches) << c.typed;
  const std::string field = FieldOf(p);
  EXPECT_TRUE(IsPasswordHash(field));
  EXPECT_TRUE(p.IsHashed());
  EXPECT_EQ(FieldOf(p), field); // kept, not hashed again
  EXPECT_TRUE(p.Matches("old pass"));
  EXPECT_TRUE(FromField(field).Matches("old pass"));
  // A field that only looks like a hash is a legacy password like any other.
  StoredPassword fake = FromField("$argon2id$not a hash");
  EXPECT_FALSE(fake.IsHashed());
  EXPECT_TRUE(fake.Matches("$argon2id$not a hash"));
}

TEST(StoredPassword, CopiesShareTheStoredForm) {
  StoredPassword a;
  ASSERT_TRUE(a.SetTyped("x1"));
  StoredPassword b(a);
  StoredPassword c;
  c = a;
  EXPECT_TRUE(b.SameStoredForm(a));
  EXPECT_TRUE(c.SameStoredForm(a));
  EXPECT_TRUE(c.Matches("x1"));
  c = c;
  EXPECT_TRUE(c.SameStoredForm(a));
  StoredPassword d;
  ASSERT_TRUE(d.SetStoredOrTyped(FieldOf(a))); // a stored form handed on stays as it is
  EXPECT_TRUE(d.SameStoredForm(a));
  StoredPassword e;
  ASSERT_TRUE(e.SetStoredOrTyped("x1")); // a typed one is hashed
  EXPECT_TRUE(e.IsHashed());
  EXPECT_TRUE(e.Matches("x1"));
}

TEST(StoredPassword, EveryStoredTextGetsASaltOfItsOwnTheMemoOnlyVerifies) {
  StoredPassword::ForgetMemo();
  StoredPassword a;
  ASSERT_TRUE(a.SetTyped("один"));
  StoredPassword again;
  ASSERT_TRUE(again.SetTyped("один"));
  EXPECT_FALSE(again.SameStoredForm(a)); // the memo holds the text's last hash, yet a new field gets its own
  EXPECT_NE(FieldOf(again), FieldOf(a));
  ASSERT_TRUE(a.SetTyped("один"));
  EXPECT_FALSE(a.SameStoredForm(again)); // storing it again over itself too
  StoredPassword b;
  ASSERT_TRUE(b.SetTyped("два"));
  EXPECT_FALSE(b.SameStoredForm(a));
  // The memo never lets a text pass for another field, nor another text for its field.
  EXPECT_FALSE(b.Matches("один"));
  EXPECT_FALSE(a.Matches("два"));
  for (const StoredPassword* p : {&a, &again}) {
    EXPECT_TRUE(p->Matches("один"));
    EXPECT_TRUE(p->Matches("один"));
    EXPECT_FALSE(p->Matches("одиН"));
  }
  StoredPassword::ForgetMemo();
  EXPECT_TRUE(again.Matches("один")); // the slow way
  EXPECT_TRUE(a.Matches("один"));
  EXPECT_FALSE(again.Matches("два"));
  // A stream round trip keeps the field, as copies do.
  EXPECT_TRUE(FromField(FieldOf(a)).SameStoredForm(a));
}

// A locked field (a password whose hash could not be made) is matched by no text, the empty one
// included, and is written and read back locked.
TEST(StoredPassword, LockedFieldMatchesNothing) {
  StoredPassword p;
  p.SetLocked();
  EXPECT_TRUE(p.IsHashed());
  for (const char* typed : {"", "locked", "$argon2id$locked", "один"})
    EXPECT_FALSE(p.Matches(typed)) << typed;
  StoredPassword copy;
  copy = p;
  EXPECT_TRUE(copy.SameStoredForm(p));
  EXPECT_FALSE(copy.Matches(""));
}
