/*
 * Holds one column of attribute cells, typed by the kind bits in kind_, and edits, copies and
 * streams it. Numeric kinds go through WithValueStore, which hands the matching store to a lambda;
 * when it returns false, the method handles strings, raw blocks or records itself. A record keeps
 * no cells and passes row edits on to its sub-columns, recursively. Since kind_ selects the store,
 * it has to be settled before cells are built, read or copied, as Init, Read and operator= do. Raw
 * blocks own a heap copy of their bytes, replaced in one place, Assign.
 */
#include "vrtattr/model/column.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "vrtattr/model/detail/stream_forms.h"

namespace {

// A row argument as an index into `count` cells: clamped for insertions, checked for the others.
bool InRange(int row, int count) { return row >= 0 && row < count; }
// Clamps so that an insertion cannot miss: with 5 cells, row -3 gives 0, row 2 gives 2 and row 9
// gives 5, which appends.
unsigned InsertIndex(int row, int count) {
  if (row < 0) return 0;
  return static_cast<unsigned>(row > count ? count : row);
}
// The index of the cell inserted directly after `row`.
unsigned AfterIndex(int row, int count) {
  if (row < 0) return 0;
  // With 5 cells, row 2 gives 3, while row 4 and row 9 both give 5, the append position. Comparing
  // with count - 1 first also keeps row + 1 from overflowing for the largest int.
  return static_cast<unsigned>(row >= count - 1 ? count : row + 1);
}

template <class T>
T CellOf(const void* value) {
  // The cell starts as zero, so a null value yields 0. Otherwise sizeof(T) bytes are read, and the
  // caller's value must be at least that long; memcpy sets no alignment demand on it.
  T cell{};
  if (value != nullptr) std::memcpy(&cell, value, sizeof(T));
  return cell;
}

// strtoll, saturating at the ends of its range; 0 for a text that is no number.
long long WholeNumber(const char* text) {
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  // strtoll leaves end at the start of the text when it converts nothing. Trailing characters are
  // accepted, so "12px" gives 12.
  if (end == text) return 0;
  return n; // strtoll saturates at LLONG_MIN and LLONG_MAX on overflow
}

double RealNumber(const char* text) {
  char* end = nullptr;
  const double x = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan" and returns an infinity on overflow; the finite test turns
  // these into 0.0, just like text without a number.
  return end != text && std::isfinite(x) ? x : 0.0;
}

// Reads `count` cells after their count, refusing reals that are not finite.
template <class T>
void ReadCells(reader& in, SArray<T>& cells) {
  detail::ReadValueArray(in, cells);
  // Integer cells have no invalid bit patterns, so the scan is compiled only for float and double.
  if constexpr (std::is_floating_point<T>::value) {
    for (unsigned i = 0; i < cells.Count(); ++i) {
      if (!std::isfinite(static_cast<double>(cells[i]))) {
        // Cutting at i keeps the good cells before the bad one: if cell 3 is a NaN, cells 0 to 2
        // remain. The error is set on the reader, so the caller learns that the column is short.
        cells.SetCount(i);
        in.SetError(tapeBadObject);
        break;
      }
    }
  }
}

// Takes the pointer by reference so that it is null afterwards. Later null checks and
// FreshSubColumns rely on that, and a second call does nothing.
void DeleteSubColumns(PArray<Column>*& sub) {
  delete sub;
  sub = nullptr;
}

} // namespace

// usertype -------------------------------------------------------------------------------------

usertype::usertype() : data_(nullptr), length_(0) {}

// data_ must be null before Assign runs, because Assign deletes the old block.
usertype::usertype(const void* data, int32_t length) : data_(nullptr), length_(0) { Assign(data, length); }

usertype::usertype(TapeInit) : usertype() {}

usertype::usertype(const usertype& other) : TapeBase(), data_(nullptr), length_(0) {
  Assign(other.data_, other.length_);
}

usertype::~usertype() { delete[] data_; }

usertype& usertype::operator=(const usertype& other) {
  if (this != &other) Assign(other.data_, other.length_);
  return *this;
}

// The block is emptied first and filled only once all bytes have arrived, so any failure leaves it
// with no data and length 0.
void usertype::Read(reader& in, usertype* block) {
  block->Assign(nullptr, 0);
  uint16_t length = 0;
  in >> length;
  // The length is checked against the stream before memory is allocated for it. A length of 0 ends
  // here too, leaving data_ null.
  if (!in.Good() || length == 0 || !in.CheckCount(length, 1)) return;
  unsigned char* data = new unsigned char[length];
  if (!in.getln(data, length)) {
    delete[] data;
    return;
  }
  block->data_ = data;
  block->length_ = length;
}

// Writes the 16-bit length and then the bytes, the order Read expects. An empty block consists of
// the length alone.
void usertype::Write(writer& out, const usertype* block) {
  if (block->length_ > kMaxRawBlock) {
    // The 16-bit length cannot hold it: an empty block, and the stream says it failed.
    out << uint16_t(0);
    out.SetError(tapeBadObject);
    return;
  }
  out << static_cast<uint16_t>(block->length_);
  if (block->length_ > 0) out.putln(block->data_, static_cast<size_t>(block->length_));
}

// Replaces the bytes with a copy and keeps the rule that data_ is null exactly when length_ is 0.
// A null pointer or a length below 1 empties the block.
void usertype::Assign(const void* data, int32_t length) {
  unsigned char* fresh = nullptr;
  if (data != nullptr && length > 0) {
    fresh = new unsigned char[static_cast<size_t>(length)];
    std::memcpy(fresh, data, static_cast<size_t>(length));
  } else {
    length = 0;
  }
  // The old bytes go only after the copy is made, so data may point into this very block, and a
  // failed allocation leaves the block unchanged.
  delete[] data_;
  data_ = fresh;
  length_ = length;
}

// Column ---------------------------------------------------------------------------------------

Column::Column()
    : sub_(nullptr), kind_(colInt | columnListFlag), width_(0), chars_(0, 1), uchars_(0, 1), ints_(0, 1),
      uints_(0, 1), longs_(0, 1), floats_(0, 1), doubles_(0, 1), strings_(0, 1, true), blocks_(0, 1, true),
      fieldKey_(0) {}

Column::Column(TapeInit) : Column() {}

// Frees what the column owns through pointers; the value stores clean up as members.
Column::~Column() {
  DeleteSubColumns(sub_);
  blocks_.Flush(defDelete);
  strings_.Flush(defDelete);
}

// Calls f with the store of a numeric kind and returns true, or returns false without calling it.
// f is instantiated for all seven cell types, so its body must compile for each; callers derive
// the cell type from store[0].
template <class F>
bool Column::WithValueStore(F&& f) {
  switch (GetKind()) {
  case colChar:
    f(chars_);
    return true;
  case colUnsignedChar:
    f(uchars_);
    return true;
  case colInt:
    f(ints_);
    return true;
  case colUnsignedInt:
    f(uints_);
    return true;
  case colLong:
    f(longs_);
    return true;
  case colFloat:
    f(floats_);
    return true;
  case colDouble:
    f(doubles_);
    return true;
  default:
    return false;
  }
}

template <class F>
bool Column::WithValueStore(F&& f) const {
  // The cast lets the const methods share the one switch. Their lambdas must leave the store
  // unchanged, as those in Count, operator[] and Find do.
  return const_cast<Column*>(this)->WithValueStore(std::forward<F>(f));
}

int Column::Count() const {
  int count = 0;
  if (WithValueStore([&](auto& store) { count = static_cast<int>(store.Count()); })) return count;
  switch (GetKind()) {
  case colString:
    return static_cast<int>(strings_.Count());
  case colRawBlock:
    return static_cast<int>(blocks_.Count());
  case colRecord:
    // The first sub-column speaks for the whole record. If that entry is null the count is 0, even
    // when later sub-columns hold cells.
    if (sub_ != nullptr && sub_->Count() > 0 && (*sub_)[0] != nullptr) return (*sub_)[0]->Count();
    return 0;
  default:
    return 0;
  }
}

void* Column::operator[](int row) const {
  void* cell = nullptr;
  if (WithValueStore([&](auto& store) {
        // The address lies inside the store, so writing through it changes the column. An outside
        // row leaves cell null, yet WithValueStore still returns true and the null is returned.
        if (InRange(row, static_cast<int>(store.Count()))) cell = &store[static_cast<size_t>(row)];
      }))
    return cell;
  switch (GetKind()) {
  case colString:
    return InRange(row, static_cast<int>(strings_.Count())) ? strings_[row] : nullptr;
  case colRawBlock:
    return InRange(row, static_cast<int>(blocks_.Count())) ? blocks_[row] : nullptr;
  case colRecord:
    return sub_ != nullptr && InRange(row, static_cast<int>(sub_->Count())) ? (*sub_)[row] : nullptr;
  default:
    return nullptr;
  }
}

// Passing Count() as the row makes AddAt append.
void Column::Add(void* value) { AddAt(value, Count()); }

// Numeric values are copied, whereas for strings and blocks the pointer itself is stored and
// ownership passes to the column. The caller must therefore not delete them or add the same object
// twice.
void Column::AddAt(void* value, int row) {
  const int count = Count();
  const unsigned at = InsertIndex(row, count);
  if (WithValueStore([&](auto& store) {
        using T = std::remove_reference_t<decltype(store[0])>;
        store.InsertInd(at, CellOf<T>(value));
      }))
    return;
  if (GetKind() == colString)
    strings_.InsertInd(at, value != nullptr ? static_cast<std::string*>(value) : new std::string());
  else if (GetKind() == colRawBlock)
    blocks_.InsertInd(at, static_cast<usertype*>(value));
}

void Column::AddAfter(void* value, int row) {
  const int count = Count();
  // AfterIndex already yields a position from 0 to count, so the clamp in AddAt leaves it
  // unchanged.
  AddAt(value, static_cast<int>(AfterIndex(row, count)));
}

void Column::Build(int n) {
  if (GetKind() != colRecord) {
    // In an empty column the row is -1, which BuildAfter turns into position 0; otherwise it names
    // the last cell, and the new cells are appended.
    BuildAfter(n, Count() - 1);
    return;
  }
  // Each sub-column at its own end, should a damaged stream have left them of unequal length.
  if (sub_ != nullptr)
    for (Column* c : *sub_)
      if (c != nullptr) c->Build(n);
}

// A record passes the row on unchanged, and each sub-column resolves it against its own count.
void Column::BuildAfter(int n, int row) {
  if (n <= 0) return;
  if (GetKind() == colRecord) {
    if (sub_ == nullptr) return;
    for (Column* c : *sub_)
      if (c != nullptr) c->BuildAfter(n, row);
    return;
  }
  const int count = Count();
  // An empty column appends whatever the row.
  const unsigned at = count == 0 ? 0 : AfterIndex(row, count);
  // The position can stay fixed: the new cells are alike, so it does not matter that each one
  // pushes the previous one back. With cells A B, n = 2 and row 0, the result is A, two defaults,
  // B.
  for (int i = 0; i < n; ++i) {
    if (WithValueStore([&](auto& store) {
          using T = std::remove_reference_t<decltype(store[0])>;
          store.InsertInd(at, T{});
        }))
      continue;
    if (GetKind() == colString)
      strings_.InsertInd(at, new std::string());
    else if (GetKind() == colRawBlock)
      blocks_.InsertInd(at, nullptr);
    else
      return;
  }
}

// Numbers are compared by bytes and the lowest matching row wins. Strings and blocks are looked up
// by pointer, so an equal text in another object is not found.
int Column::Find(void* value) const {
  if (value == nullptr) return -1;
  int found = -1;
  if (WithValueStore([&](auto& store) {
        using T = std::remove_reference_t<decltype(store[0])>;
        for (unsigned i = 0; i < store.Count(); ++i) {
          if (std::memcmp(&store[i], value, sizeof(T)) == 0) {
            found = static_cast<int>(i);
            return;
          }
        }
      }))
    return found;
  if (GetKind() == colString) return strings_.Find(static_cast<const std::string*>(value));
  if (GetKind() == colRawBlock) return blocks_.Find(static_cast<const usertype*>(value));
  return -1;
}

// A record returns before the row check, because its sub-columns may differ in length and each
// checks the row itself.
void Column::Remove(int row) {
  if (GetKind() == colRecord) {
    if (sub_ == nullptr) return;
    for (Column* c : *sub_)
      if (c != nullptr) c->Remove(row);
    return;
  }
  if (!InRange(row, Count())) return;
  const unsigned at = static_cast<unsigned>(row);
  if (WithValueStore([&](auto& store) { store.RemoveInd(at); })) return;
  if (GetKind() == colString)
    strings_.RemoveInd(at, defDelete);
  else if (GetKind() == colRawBlock)
    blocks_.RemoveInd(at, defDelete);
}

void Column::SetVal(int row, void* value) {
  if (value == nullptr || !InRange(row, Count())) return;
  const size_t at = static_cast<size_t>(row);
  if (WithValueStore([&](auto& store) {
        using T = std::remove_reference_t<decltype(store[0])>;
        // The caller's value must have the cell type of this column's kind, since sizeof(T) bytes
        // are read from it.
        store[at] = CellOf<T>(value);
      }))
    return;
  if (GetKind() == colString) {
    std::string* cell = strings_[at];
    const std::string& text = *static_cast<const std::string*>(value);
    // A string cell can be null, and then gets a new string. A caller may also pass the column's
    // own cell, as obtained from operator[]; it already holds the text and is left alone.
    if (cell == nullptr)
      strings_[at] = new std::string(text);
    else if (cell != &text)
      *cell = text;
  } else if (GetKind() == colRawBlock) {
    // No self check is needed here, since usertype::operator= makes its own.
    const usertype& block = *static_cast<const usertype*>(value);
    if (blocks_[at] == nullptr)
      blocks_[at] = new usertype(block);
    else
      *blocks_[at] = block;
  }
}

void Column::SetDef(int row, const char* text) {
  if (!InRange(row, Count())) return;
  if (text == nullptr) text = "";
  const size_t at = static_cast<size_t>(row);
  switch (GetKind()) {
  case colChar:
  case colUnsignedChar:
  case colInt:
  case colUnsignedInt:
  case colLong: {
    // The low bytes of the number, as a cell of that width holds them.
    const unsigned long long bits = static_cast<unsigned long long>(WholeNumber(text));
    WithValueStore([&](auto& store) {
      using T = std::remove_reference_t<decltype(store[0])>;
      // The lambda is compiled for the float and double stores as well, where make_unsigned_t
      // would not compile; this test removes the body for them.
      if constexpr (std::is_integral<T>::value) {
        // Conversion to an unsigned type keeps the low bits by definition. For "300" in a one-byte
        // cell, 300 is 0x12C, so 0x2C, or 44, is stored; "-1" in a colUnsignedInt cell gives
        // 4294967295.
        const std::make_unsigned_t<T> low = static_cast<std::make_unsigned_t<T>>(bits);
        std::memcpy(&store[at], &low, sizeof(T));
      }
    });
    break;
  }
  case colFloat:
    floats_[at] = static_cast<float>(RealNumber(text));
    break;
  case colDouble:
    doubles_[at] = RealNumber(text);
    break;
  case colString:
    if (strings_[at] == nullptr)
      strings_[at] = new std::string(text);
    else
      *strings_[at] = text;
    break;
  default:
    break;
  }
}

void Column::Flush() {
  if (WithValueStore([](auto& store) { store.Flush(); })) return;
  switch (GetKind()) {
  case colString:
    strings_.Flush(defDelete);
    break;
  case colRawBlock:
    blocks_.Flush(defDelete);
    break;
  case colRecord:
    if (sub_ != nullptr)
      for (Column* c : *sub_)
        if (c != nullptr) c->Flush();
    break;
  default:
    break;
  }
}

// The copy goes in before the cell now at `to`: with A B C, Copy(0, 2) gives A B A C. As `to` must
// name an existing cell, Copy cannot append.
void Column::Copy(int from, int to) {
  const int count = Count();
  if (from == to || !InRange(from, count) || !InRange(to, count)) return;
  if (GetKind() == colRecord) {
    for (Column* c : *sub_)
      if (c != nullptr) c->Copy(from, to);
    return;
  }
  InsertCopy(from, to);
}

// Inserts a copy first and then removes the original, so a string or block cell ends up as a new
// object and pointers to the old one become invalid.
void Column::Move(int from, int to) {
  const int count = Count();
  if (from == to || !InRange(from, count) || !InRange(to, count)) return;
  if (GetKind() == colRecord) {
    for (Column* c : *sub_)
      if (c != nullptr) c->Move(from, to);
    return;
  }
  // Moving down: with A B C D, Move(1, 3) inserts B at 4, giving A B C D B, and removes row 1.
  // This leaves A C D B, with B at 3. Without the + 1 it would end one row short.
  if (from < to) {
    InsertCopy(from, to + 1);
    Remove(from);
  } else {
    // Moving up: the insertion pushes the original back by one, hence from + 1. With A B C D,
    // Move(3, 1) gives A D B C D, and then row 4 is removed.
    InsertCopy(from, to);
    Remove(from + 1);
  }
}

Column& Column::operator=(const Column& source) {
  if (this == &source) return *this;
  // Has to come before the switch, which reads this column's own kind.
  kind_ = source.kind_;
  width_ = source.width_;
  fieldKey_ = source.fieldKey_;
  switch (GetKind()) {
  case colChar:
    chars_ = source.chars_;
    break;
  case colUnsignedChar:
    uchars_ = source.uchars_;
    break;
  case colInt:
    ints_ = source.ints_;
    break;
  case colUnsignedInt:
    uints_ = source.uints_;
    break;
  case colLong:
    longs_ = source.longs_;
    break;
  case colFloat:
    floats_ = source.floats_;
    break;
  case colDouble:
    doubles_ = source.doubles_;
    break;
  case colString:
    strings_.Flush(defDelete);
    strings_.Reserve(source.strings_.Count());
    for (const std::string* text : source.strings_)
      strings_.Add(new std::string(text != nullptr ? *text : std::string()));
    break;
  case colRecord: {
    PArray<Column>& sub = FreshSubColumns();
    if (source.sub_ != nullptr) {
      for (const Column* c : *source.sub_) {
        // A null sub-column is copied as null, so the others keep their index.
        Column* copy = nullptr;
        if (c != nullptr) {
          copy = new Column();
          *copy = *c;
        }
        sub.Add(copy);
      }
    }
    break;
  }
  case colRawBlock:
    blocks_.Flush(defDelete);
    blocks_.Reserve(source.blocks_.Count());
    for (const usertype* block : source.blocks_)
      blocks_.Add(block != nullptr ? new usertype(*block) : nullptr);
    break;
  default:
    break;
  }
  return *this;
}

// Calls itself for the fields, so nested records produce a tree of columns shaped like the header
// tree.
void Column::Init(const StHeader* header) {
  if (header == nullptr) return;
  // Build and SetDef below choose their store by this kind, so it is set first.
  SetKind(header->GetKind());
  width_ = 0;
  fieldKey_ = header->GetFieldKey();
  if (!header->IsRecord()) {
    // A column that was a record before must not keep sub-columns under a plain kind.
    DeleteSubColumns(sub_);
    Build(1);
    // The default goes to row 0, which is the cell just built when the column started empty, as a
    // new sub-column does.
    SetDef(0, header->GetDefault().c_str());
    return;
  }
  const PArray<StHeader>* fields = header->GetFieldHeaders();
  if (fields == nullptr) return;
  PArray<Column>& sub = FreshSubColumns();
  for (const StHeader* field : *fields) {
    if (field == nullptr) continue;
    Column* c = new Column();
    c->Init(field);
    sub.Add(c);
  }
}

void Column::SetKind(unsigned char kind) {
  // Only the masked bits are replaced; the rest of kind_, including the allowed flag, stays.
  kind_ = static_cast<unsigned char>((kind_ & ~columnKindMask) | (kind & columnKindMask));
}

void Column::SetAllowed(bool on) {
  kind_ = static_cast<unsigned char>(on ? kind_ | columnListFlag : kind_ & ~columnListFlag);
}

void Column::Read(reader& in, Column* column) {
  unsigned char kind = 0;
  int16_t width = 0;
  in >> kind >> width;
  // Bits outside the kind and the flag are dropped, so a kind byte from the stream cannot bring
  // unknown bits into kind_.
  column->kind_ = static_cast<unsigned char>(kind & (columnKindMask | columnListFlag));
  column->width_ = width;
  switch (column->GetKind()) {
  case colChar:
    ReadCells(in, column->chars_);
    break;
  case colUnsignedChar:
    ReadCells(in, column->uchars_);
    break;
  case colInt:
    ReadCells(in, column->ints_);
    break;
  case colUnsignedInt:
    ReadCells(in, column->uints_);
    break;
  case colLong:
    ReadCells(in, column->longs_);
    break;
  case colFloat:
    ReadCells(in, column->floats_);
    break;
  case colDouble:
    ReadCells(in, column->doubles_);
    break;
  case colString:
    detail::ReadStringArray(in, column->strings_);
    break;
  case colRecord:
    detail::ReadObjectArray(in, column->FreshSubColumns());
    break;
  case colRawBlock:
    detail::ReadObjectArray(in, column->blocks_);
    break;
  default:
    break;
  }
  // Leaves sub_ null for all kinds but records, also when the column was a record before reading.
  if (column->GetKind() != colRecord) DeleteSubColumns(column->sub_);
  // The field key follows the cells and exists only in newer streams. Reading it from an older one
  // would consume a byte of whatever comes next.
  if (in.Version() >= kColumnFieldKeyVersion)
    in >> column->fieldKey_;
  else
    column->fieldKey_ = kColumnNoFieldKey;
}

// Must mirror Read step by step: kind, width, store, field key. The key is written without a
// version test.
void Column::Write(writer& out, const Column* column) {
  out << static_cast<unsigned char>(column->kind_ & (columnKindMask | columnListFlag))
      << detail::Int16Form(column->width_);
  switch (column->GetKind()) {
  case colChar:
    detail::WriteValueArray(out, column->chars_);
    break;
  case colUnsignedChar:
    detail::WriteValueArray(out, column->uchars_);
    break;
  case colInt:
    detail::WriteValueArray(out, column->ints_);
    break;
  case colUnsignedInt:
    detail::WriteValueArray(out, column->uints_);
    break;
  case colLong:
    detail::WriteValueArray(out, column->longs_);
    break;
  case colFloat:
    detail::WriteValueArray(out, column->floats_);
    break;
  case colDouble:
    detail::WriteValueArray(out, column->doubles_);
    break;
  case colString:
    detail::WriteStringArray(out, column->strings_);
    break;
  case colRecord:
    detail::WriteObjectArray(out, column->sub_);
    break;
  case colRawBlock:
    detail::WriteObjectArray(out, column->blocks_);
    break;
  default:
    break;
  }
  out << column->fieldKey_;
}

// Deletes the present sub-columns, so pointers to them obtained earlier are no longer valid. The
// array object itself is reused when there is one.
PArray<Column>& Column::FreshSubColumns() {
  if (sub_ == nullptr)
    sub_ = new PArray<Column>(0, 1, true);
  else
    sub_->Flush(defDelete);
  return *sub_;
}

// `to` may equal the count, as when Move shifts a cell to the last row. Strings and blocks are
// duplicated because two cells must not own one object; a null string is copied as an empty one, a
// null block as null.
void Column::InsertCopy(int from, int to) {
  const unsigned at = static_cast<unsigned>(to);
  const size_t src = static_cast<size_t>(from);
  if (WithValueStore([&](auto& store) { store.InsertInd(at, store[src]); })) return;
  if (GetKind() == colString) {
    const std::string* text = strings_[src];
    strings_.InsertInd(at, new std::string(text != nullptr ? *text : std::string()));
  } else if (GetKind() == colRawBlock) {
    const usertype* block = blocks_[src];
    blocks_.InsertInd(at, block != nullptr ? new usertype(*block) : nullptr);
  }
}

TAPE_REGISTER(usertype);
TAPE_REGISTER(Column);
