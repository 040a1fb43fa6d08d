// The stored form of the passwords that protect attribute types and values.
//
// A typed password is stored as a salted one-way hash: a libsodium Argon2id hash string
// (crypto_pwhash_str at the interactive limits). A field that starts with "$argon2id$" and parses as
// such a hash string is a hash; any other non-empty field is the legacy form of older files, the
// password as typed, which is compared in constant time and replaced by its hash the next time the
// field is written. An empty field means "not protected" and matches any typed text.
//
// Nothing returns, logs or shows a stored field: it leaves the object only into a stream.
//
// Every hash made gets a fresh random salt: storing the same text twice (in two types, two values,
// or one after the other) gives two different hash strings, so that a file does not tell which
// fields share a password. Copies of one field (copy, assignment, a stream round trip) share its
// hash string.
//
// Argon2id at these limits costs tens of milliseconds a call by design, and a value's password is
// checked for every cell it changes. So one memo for the whole process keeps the last hash string
// known to belong to a typed text (made from it, or verified against it) together with a keyed
// BLAKE2b hash of that text under a random key drawn once per process (never the text itself):
// checking the same text against the same field again takes no second slow hash. The memo only
// verifies; it never hands out a hash string for a new field.
#pragma once

#include <string>

class reader;
class writer;

namespace detail {

class StoredPassword {
public:
  // Empty: not protected.
  StoredPassword() = default;
  // The same stored field (a hash stays the same hash string).
  StoredPassword(const StoredPassword& other) = default;
  StoredPassword& operator=(const StoredPassword& other);
  // Overwrites the field's bytes before their storage is given back.
  ~StoredPassword();

  // True when the field is empty: not protected.
  bool IsEmpty() const { return field_.empty(); }
  // True when the field is a hash string (false for an empty field and for the legacy form).
  bool IsHashed() const;
  // True when both hold the same stored field.
  bool SameStoredForm(const StoredPassword& other) const;

  // Stores a typed password: an empty text removes the protection, any other is hashed. False, and
  // the field unchanged, when the hash cannot be made (libsodium unusable or out of memory).
  bool SetTyped(const std::string& typed);
  // As SetTyped, except that a text that already is a hash string (a stored form handed on) is kept
  // as it stands.
  bool SetStoredOrTyped(const std::string& text);
  // Makes the field one that no typed text matches: a value that was given a password whose hash
  // could not be made stays protected (locked) rather than open to everyone.
  void SetLocked();
  // Removes the protection.
  void Clear();

  // True when the field is empty or the typed text is the password it stores. A hash is verified
  // (crypto_pwhash_str_verify); a legacy field is compared in constant time. False when a hash
  // cannot be checked, and for a hash whose limits exceed libsodium's moderate ones (memory and
  // passes), which this system never makes and which would stall the check.
  bool Matches(const std::string& typed) const;

  // Reads the field as stored (a string: a hash, the legacy form or empty).
  void Read(reader& in);
  // Writes the field as a string. A legacy field is hashed first and the object keeps the hash;
  // should the hash fail, the legacy field is written as it was read (the protection is kept).
  void Write(writer& out) const;

  // Forgets the memo (tests and benchmarks measure the slow path with it).
  static void ForgetMemo();

private:
  // Replaces the field, overwriting the bytes of a legacy field first.
  void Replace(const std::string& field) const;
  // The hash string of `text` into `field`; false when it cannot be made.
  static bool MakeHash(const std::string& text, std::string& field);

  mutable std::string field_; // mutable: writing replaces a legacy field by its hash
};

// True when `text` is a hash string of the stored form (the marker "$argon2id$" and a well-formed
// encoding), false for everything else, legacy passwords included.
bool IsPasswordHash(const std::string& text);

} // namespace detail
