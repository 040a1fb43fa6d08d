#include "vrtattr/model/detail/stored_password.h"

#include <sodium.h>

#include <cstring>

#include "platform/vw3doc/tape.h"

namespace detail {

namespace {

const char kHashMarker[] = "$argon2id$";
constexpr size_t kMacBytes = crypto_generichash_BYTES; // 32

// libsodium, set up on first use, and the process key of the memo's text hashes.
struct Sodium {
  bool ok = false;
  unsigned char key[crypto_generichash_KEYBYTES];

  Sodium() {
    ok = sodium_init() >= 0;
    if (ok) randombytes_buf(key, sizeof key);
  }
};

const Sodium& GetSodium() {
  static const Sodium sodium;
  return sodium;
}

struct Mac {
  unsigned char bytes[kMacBytes];
};

// The keyed hash of a text under the process key; false when libsodium is unusable.
bool MacOf(const std::string& text, Mac& mac) {
  const Sodium& s = GetSodium();
  if (!s.ok) return false;
  return crypto_generichash(mac.bytes, sizeof mac.bytes, reinterpret_cast<const unsigned char*>(text.data()),
                            text.size(), s.key, sizeof s.key) == 0;
}

bool SameMac(const Mac& a, const Mac& b) { return sodium_memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0; }

// The last hash string known to belong to a typed text, and that text's keyed hash.
struct Memo {
  bool valid = false;
  std::string field;
  Mac mac{};

  ~Memo() { sodium_memzero(mac.bytes, sizeof mac.bytes); }
  void Set(const std::string& hash, const Mac& textMac) {
    field = hash;
    mac = textMac;
    valid = true;
  }
  void Forget() {
    valid = false;
    field.clear();
    sodium_memzero(mac.bytes, sizeof mac.bytes);
  }
};

Memo& GetMemo() {
  static Memo memo;
  return memo;
}

// The number after `key` in a hash string's parameters ("m=65536,t=2,p=1"); false without one.
bool CostOf(const std::string& hash, const char* key, unsigned long long& value) {
  const size_t at = hash.find(key);
  if (at == std::string::npos) return false;
  size_t i = at + std::strlen(key);
  value = 0;
  const size_t first = i;
  for (; i < hash.size() && hash[i] >= '0' && hash[i] <= '9' && i - first < 12; ++i)
    value = value * 10 + static_cast<unsigned long long>(hash[i] - '0');
  return i > first;
}

// Whether verifying the hash string costs no more than libsodium's moderate limits. A stored field
// comes from a file: one naming a huge memory or pass count would stall every check of it.
bool CostBounded(const std::string& hash) {
  unsigned long long kib = 0;
  unsigned long long passes = 0;
  return CostOf(hash, "$m=", kib) && CostOf(hash, ",t=", passes) &&
         kib <= crypto_pwhash_MEMLIMIT_MODERATE / 1024 && passes <= crypto_pwhash_OPSLIMIT_MODERATE;
}

void Wipe(std::string& s) {
  if (!s.empty()) sodium_memzero(&s[0], s.size());
}

} // namespace

StoredPassword& StoredPassword::operator=(const StoredPassword& other) {
  if (this != &other) Replace(other.field_);
  return *this;
}

StoredPassword::~StoredPassword() { Wipe(field_); }

bool StoredPassword::IsHashed() const { return IsPasswordHash(field_); }

bool StoredPassword::SameStoredForm(const StoredPassword& other) const { return field_ == other.field_; }

bool StoredPassword::SetTyped(const std::string& typed) {
  if (typed.empty()) {
    Clear();
    return true;
  }
  std::string hash;
  if (!MakeHash(typed, hash)) return false;
  Replace(hash);
  return true;
}

bool StoredPassword::SetStoredOrTyped(const std::string& text) {
  if (IsPasswordHash(text)) {
    Replace(text);
    return true;
  }
  return SetTyped(text);
}

void StoredPassword::Clear() { Replace(std::string()); }

// A well-formed hash string whose memory cost (4 GiB) CostBounded refuses: nothing verifies
// against it, and it is never compared as a legacy text.
void StoredPassword::SetLocked() {
  Replace("$argon2id$v=19$m=4194304,t=4,p=1$bG9ja2VkbG9ja2VkbG9ja2Vk$"
          "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
}

bool StoredPassword::Matches(const std::string& typed) const {
  if (field_.empty()) return true;
  Mac typedMac;
  if (!MacOf(typed, typedMac)) return false;
  if (!IsHashed()) {
    // Both texts through the keyed hash: the comparison takes the same time whatever they hold.
    Mac fieldMac;
    return MacOf(field_, fieldMac) && SameMac(fieldMac, typedMac);
  }
  Memo& memo = GetMemo();
  if (memo.valid && memo.field == field_ && SameMac(memo.mac, typedMac)) return true;
  if (!CostBounded(field_)) return false;
  if (crypto_pwhash_str_verify(field_.c_str(), typed.data(), typed.size()) != 0) return false;
  memo.Set(field_, typedMac);
  return true;
}

void StoredPassword::Read(reader& in) {
  std::string field;
  in >> field;
  Replace(field);
  Wipe(field);
}

void StoredPassword::Write(writer& out) const {
  if (!field_.empty() && !IsHashed()) {
    std::string hash;
    if (MakeHash(field_, hash)) Replace(hash);
  }
  out << field_;
}

void StoredPassword::ForgetMemo() { GetMemo().Forget(); }

void StoredPassword::Replace(const std::string& field) const {
  if (&field == &field_) return;
  Wipe(field_);
  field_ = field;
}

bool StoredPassword::MakeHash(const std::string& text, std::string& field) {
  Mac textMac;
  if (!MacOf(text, textMac)) return false;
  // Never the memo's hash string: a field of its own salt, so that no two stored fields tell that
  // they hold the same password.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, text.data(), text.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  field = hash;
  sodium_memzero(hash, sizeof hash);
  GetMemo().Set(field, textMac);
  return true;
}

bool IsPasswordHash(const std::string& text) {
  const size_t marker = sizeof kHashMarker - 1;
  if (text.size() <= marker || text.size() >= crypto_pwhash_STRBYTES) return false;
  if (text.compare(0, marker, kHashMarker) != 0 || text.find('\0') != std::string::npos) return false;
  if (!GetSodium().ok) return false;
  // -1: the text does not parse as a hash string (0 and 1 say whether its limits are ours).
  return crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

} // namespace detail
