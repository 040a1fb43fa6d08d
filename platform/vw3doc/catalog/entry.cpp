/*
 * Checks names, guards edits to entries, and walks one directory. Edits and look-ups go through
 * the owning catalog, and a successful edit marks it changed so that Close has something to write.
 * The iterator's ++ calls Step until the skip count is used up; Step resumes from position_ and
 * lastSeq_, the last match taken, which lets the directory change between calls.
 */
#include "platform/vw3doc/catalog/entry.h"

#include "platform/vw3doc/catalog/catalog.h"

bool EntryName::IsValid() const {
  // Both limits fit the 16-bit name fields of the table: 65535 passes, 65536 does not. The form
  // none fails here, although a catalog itself may lack a name.
  if (form_ == number) return number_ >= 0 && number_ < 0x10000;
  return form_ == text && !text_.empty() && text_.size() <= 0xFFFF;
}

// ---------------------------------------------------------------------------------------------

bool Entry::SetAttribute(unsigned char attribute) {
  if (!alive_ || IsRoot() || !catalog_->Writable()) return false;
  attribute_ = attribute;
  // The catalog counts as changed even when the new value equals the old.
  catalog_->Changed();
  return true;
}

bool Entry::SetVersion(int32_t version) {
  if (!alive_ || IsRoot() || !catalog_->Writable()) return false;
  version_ = version;
  catalog_->Changed();
  return true;
}

DirEntry* Entry::root() const { return catalog_->Root(); }

FileEntry* Entry::AsFile() { return type_ == file ? static_cast<FileEntry*>(this) : nullptr; }

DirEntry* Entry::AsDir() { return type_ == directory ? static_cast<DirEntry*>(this) : nullptr; }

// ---------------------------------------------------------------------------------------------

FileEntry* DirEntry::FindFile(const EntryName& name) const {
  Entry* e = alive_ ? catalog_->Find(this, file, name) : nullptr;
  return e ? e->AsFile() : nullptr;
}

DirEntry* DirEntry::FindDir(const EntryName& name) const {
  Entry* e = alive_ ? catalog_->Find(this, directory, name) : nullptr;
  return e ? e->AsDir() : nullptr;
}

// ---------------------------------------------------------------------------------------------

EntryIterator::EntryIterator(DirEntry* dir, int kind, const EntryName& name, unsigned char mask, int32_t skip)
    : dir_(dir), kind_(kind & 3), name_(name), mask_(mask), skip_(skip > 0 ? skip : 0), current_(nullptr),
      position_(nullptr), lastSeq_(0), started_(false), ended_(false) {}

// Type values double as kind bits. With mask 0x03, attribute 0x13 passes and 0x01 does not.
bool EntryIterator::Passes(const Entry* e) const {
  return e->alive_ && (kind_ & e->type_) != 0 && ((mask_ & 0x80) != 0 || (e->attribute_ & mask_) == mask_) &&
         (name_.IsNone() || e->name_ == name_);
}

Entry* EntryIterator::Step() {
  if (ended_ || !dir_ || !dir_->alive_ || kind_ == 0) return nullptr;
  if (!name_.IsNone()) {
    // At most one file and one directory bear the name: the earlier after the last one given.
    Entry* best = nullptr;
    for (Entry::Type type : {Entry::file, Entry::directory}) {
      if ((kind_ & type) == 0) continue;
      Entry* e = dir_->catalog_->Find(dir_, type, name_);
      // With a directory of seq 2 and a file of seq 5 under one name, successive calls give the
      // directory, the file, then null.
      if (e && e->seq_ > lastSeq_ && Passes(e) && (!best || e->seq_ < best->seq_)) best = e;
    }
    return best;
  }
  Entry* e = nullptr;
  if (!started_) {
    e = dir_->first_;
  } else {
    // A dead entry kept the successor it had when it died; those successors lead on in order.
    e = position_->next_;
    while (e && !e->alive_) e = e->next_;
    // If the entry of seq 4 was last when it died and seq 5 was added later, its next_ is still
    // null, and only a rescan finds 5. The seq test avoids that scan when nothing newer exists.
    if (!e && !position_->alive_ && dir_->last_ && dir_->last_->seq_ > lastSeq_) {
      // Entries added after the chain was cut off: find the first after the last one given.
      e = dir_->first_;
      while (e && e->seq_ <= lastSeq_) e = e->next_;
    }
  }
  while (e && !Passes(e)) e = e->next_;
  return e;
}

Entry* EntryIterator::operator++(int) {
  for (;;) {
    Entry* e = Step();
    started_ = true;
    if (!e) {
      // The end is final: entries added later are not met by this iterator.
      ended_ = true;
      current_ = nullptr;
      return nullptr;
    }
    // Skipped matches move the position too, so with skip 2 and matches 1, 2, 3 the first call
    // returns 3.
    position_ = e;
    lastSeq_ = e->seq_;
    if (skip_ > 0) {
      --skip_;
      continue;
    }
    current_ = e;
    return e;
  }
}
