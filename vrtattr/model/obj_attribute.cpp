/*
 * Builds, edits, reads and writes a table of attribute cells held column by column. A value is
 * built from an attribute type, one Column for each header, and row edits go through the columns
 * together so that their cell counts stay level. Read takes the fields in the order Write puts
 * them, passes a local type on to docAttrTypeContainer and renumbers old types at the end. That
 * container has to be set before a document's values are read or written, while CurrentTypeLibrary
 * serves lookups for values whose library file name is empty.
 */
#include "vrtattr/model/obj_attribute.h"

#include <memory>

#include "platform/vrtsys/system/data_bank.h"
#include "platform/vrtsys/system/message.h"
#include "platform/vw3doc/document/smart_file_name.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/model/detail/stream_forms.h"
#include "vrtattr/model/local_attr_types.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/old_type_number.h"
#include "vrtattr/model/open_lib_type_attr.h"

MdLocalAttrTypesContainer* AtObjAttribute::docAttrTypeContainer = nullptr;
TPointer<LibTypeAttr> CurrentTypeLibrary;

namespace {

// The text form of kObjAttrRowHeight, needed because SetDef takes text; the two must be changed
// together.
const char* const kRowHeightText = "25";

// The index at which a cell goes in directly after `row` of `count` cells (Column::AddAfter's rule).
int AfterIndex(int row, int count) {
  // With 3 cells, row 0 gives 1, rows 2 and 7 give 3 (the end) and row -1 gives 0. NewCell relies
  // on this matching where BuildAfter really puts the cell, or the text would land in another row.
  if (row < 0 || count == 0) return 0;
  return row >= count - 1 ? count : row + 1;
}

const StHeader* HeaderAt(const PArray<StHeader>* headers, unsigned i) {
  return headers != nullptr && i < headers->Count() ? (*headers)[i] : nullptr;
}

// One default cell after `row` (or at the end) in `column`, holding `text` when given.
void NewCell(Column& column, int row, bool append, const char* text) {
  // Worked out before the cell is built, while Count() is still the old count: appending to 3
  // cells gives 3, the index of the new last cell.
  const int at = append ? column.Count() : AfterIndex(row, column.Count());
  if (append)
    column.Build(1);
  else
    column.BuildAfter(1, row);
  if (text != nullptr) column.SetDef(at, text);
}

} // namespace

AtObjAttribute::AtObjAttribute(const StHeaderAttr& keysAndPassword, const AtAttributeType& type,
                               const std::string& libraryFile, const std::string& section)
    : AtObjAttribute(false) {
  libName_ = MdFileOrLibFragmentName(libraryFile, section);
  // A password that can be neither kept as a stored form nor hashed locks the value, so that it
  // does not end up as one without a password.
  if (!password_.SetStoredOrTyped(keysAndPassword.password)) password_.SetLocked();
  for (int i = 0; i < 4; ++i) keys_[i] = keysAndPassword.keys[i];
  structure_ = static_cast<unsigned char>(type.GetStructure());
  typeName_ = type.GetName();
  typeNumber_ = type.GetNumber();
  const PArray<StHeader>& headers = type.GetHeaders();
  for (unsigned i = 0; i < headers.Count(); ++i) {
    Column* column = new Column();
    column->Init(headers[i]);
    // Column 0 and a record's sub-column 0 hold row heights, so the height replaces the default
    // text their header would give.
    if (i == 0) {
      column->SetDef(0, kRowHeightText);
    } else if (column->GetKind() == colRecord && column->GetSubColumns() != nullptr &&
               column->GetSubColumns()->Count() > 0 && (*column->GetSubColumns())[0] != nullptr) {
      (*column->GetSubColumns())[0]->SetDef(0, kRowHeightText);
    }
    columns_.Add(column);
  }
  // Starts at 1 because the columns already have their first row: a row count of 4 adds three
  // rows, a count of 1 or less adds none. The number was taken from the same type above, so
  // AddRow's number check passes.
  if (GetStructure() == structFixedTable)
    for (int32_t r = 1; r < type.GetRowCount(); ++r) AddRow(type);
}

// The argument is not read and only selects this overload. The other constructors delegate here,
// so that every field has a value before they go on.
AtObjAttribute::AtObjAttribute(bool)
    : structure_(0), keys_{0, 0, 0, 0}, columns_(0, 1, true), typeNumber_(0.0) {}

AtObjAttribute::AtObjAttribute(TapeInit) : AtObjAttribute(false) {}

AtObjAttribute::AtObjAttribute(const AtObjAttribute& other) : AtObjAttribute(false) {
  libName_ = other.libName_;
  *this = other;
}

AtObjAttribute::~AtObjAttribute() { columns_.Flush(defDelete); }

AtObjAttribute& AtObjAttribute::operator=(const AtObjAttribute& other) {
  // Without this test, assigning a value to itself would delete the source columns in the Flush
  // below before they are copied.
  if (this == &other) return *this;
  structure_ = other.structure_;
  typeNumber_ = other.typeNumber_;
  libName_ = other.libName_;
  typeName_ = other.typeName_;
  for (int i = 0; i < 4; ++i) keys_[i] = other.keys_[i];
  columns_.Flush(defDelete);
  columns_.Reserve(other.columns_.Count());
  for (const Column* c : other.columns_) {
    // A null column is copied as null, so that the columns after it keep their indices.
    Column* copy = nullptr;
    if (c != nullptr) {
      copy = new Column();
      *copy = *c;
    }
    columns_.Add(copy);
  }
  password_ = other.password_;
  return *this;
}

bool AtObjAttribute::AddRow(const AtAttributeType& type) {
  if (type.GetNumber() != typeNumber_) return false;
  // The row is not looked at when appending; -1 is only a filler.
  FillNewRow(type, -1, true);
  return true;
}

bool AtObjAttribute::AddAfterRow(int row, const AtAttributeType& type) {
  if (type.GetNumber() != typeNumber_) return false;
  FillNewRow(type, row, false);
  return true;
}

void AtObjAttribute::DeleteRow(int row) {
  for (Column* c : columns_)
    if (c != nullptr) c->Remove(row);
}

void AtObjAttribute::CopyRow(int from, int to) {
  for (Column* c : columns_)
    if (c != nullptr) c->Copy(from, to);
}

void AtObjAttribute::MoveRow(int from, int to) {
  for (Column* c : columns_)
    if (c != nullptr) c->Move(from, to);
}

// Column 0 stands for the whole value. This holds only while each row edit reaches all columns.
int AtObjAttribute::RowCount() const {
  const Column* c = GetColumn(0);
  return c != nullptr ? c->Count() : 0;
}

void* AtObjAttribute::GetVal(int column, int row) const {
  const Column* c = GetColumn(column);
  return c != nullptr ? (*c)[row] : nullptr;
}

void AtObjAttribute::SetVal(void* value, int column, int row) {
  if (Column* c = GetColumn(column)) c->SetVal(row, value);
}

void AtObjAttribute::SetDef(const char* text, int column, int row) {
  if (Column* c = GetColumn(column)) c->SetDef(row, text);
}

unsigned AtObjAttribute::GetTypeCol(int column) const {
  const Column* c = GetColumn(column);
  return c != nullptr ? c->GetKind() : 0;
}

unsigned char AtObjAttribute::GetKeyColumn(int column) const {
  const Column* c = GetColumn(column);
  return c != nullptr ? c->GetFieldKey() : 0;
}

void AtObjAttribute::SetKeyColumn(int column, unsigned char key) {
  if (Column* c = GetColumn(column)) c->SetFieldKey(key);
}

void AtObjAttribute::SetWidthCol(int width, int column) {
  if (Column* c = GetColumn(column)) c->SetWidth(width);
}

bool AtObjAttribute::CmpPassword(const std::string typed) const { return password_.Matches(typed); }

bool AtObjAttribute::CompareArr(const PArray<StHeader>& headers, const PArray<Column>& columns) {
  if (headers.Count() != columns.Count()) return false;
  for (unsigned i = 0; i < headers.Count(); ++i) {
    const StHeader* h = headers[i];
    const Column* c = columns[i];
    if (h == nullptr || c == nullptr || h->GetKind() != c->GetKind()) return false;
    if (h->IsRecord()) {
      const PArray<StHeader>* fields = h->GetFieldHeaders();
      const PArray<Column>* sub = c->GetSubColumns();
      // A missing list counts as an empty one, so a record header without fields fits a record
      // column without sub-columns.
      const unsigned nFields = fields != nullptr ? fields->Count() : 0;
      const unsigned nSub = sub != nullptr ? sub->Count() : 0;
      if (nFields != nSub) return false;
      // The counts are equal here, so a positive nFields also proves that both pointers are
      // non-null before they are dereferenced.
      if (nFields > 0 && !CompareArr(*fields, *sub)) return false;
    }
  }
  return true;
}

void AtObjAttribute::FillType(PArray<StHeader>& headers, const PArray<Column>& columns) {
  headers.Flush(defDelete);
  for (const Column* c : columns) {
    StHeader* h = new StHeader();
    // A null column still yields a default header, which keeps header and column indices in step.
    if (c != nullptr) {
      h->SetKind(c->GetKind());
      if (c->GetKind() == colRecord) {
        // A record header gets a field list even when the column has no sub-columns; the recursion
        // fills it for nested records.
        auto* fields = new PArray<StHeader>(0, 1, true);
        if (c->GetSubColumns() != nullptr) FillType(*fields, *c->GetSubColumns());
        h->SetFieldHeaders(fields);
      }
    }
    headers.Add(h);
  }
}

bool AtObjAttribute::SetTypeFromLib(AtAttributeType& type) {
  std::unique_ptr<AtAttributeType> found;
  const std::string& file = libName_.GetFileName();
  if (!file.empty()) {
    // A stored value names the file: read it as it stands, never convert it (OpenForLookup).
    std::unique_ptr<LibTypeAttr> lib(LibTypeAttr::openLib.OpenForLookup(file));
    // A library that does not open does not end the lookup: found stays null and the headers are
    // rebuilt from the columns below.
    if (lib == nullptr)
      SysMessageBoxStr(file.c_str(), idsCannotOpenFile, GetAtrModule()->GetHandle(), MB_ICONEXCLAMATION);
    else
      found.reset(lib->FindInLib(libName_.GetFragment(), typeNumber_));
  } else if (CurrentTypeLibrary != nullptr) {
    found.reset(CurrentTypeLibrary->FindInLib("", typeNumber_));
  }
  // A matching number is not enough. The headers must also fit the cells, since callers would
  // otherwise read the columns by a type of another shape.
  if (found != nullptr && CompareArr(found->GetHeaders(), columns_)) {
    type = *found;
    typeName_ = found->GetName();
    return true;
  }
  // Only the headers are rebuilt. The other fields of the caller's type and the value's own type
  // name stay as they were.
  FillType(type.GetHeaders(), columns_);
  return false;
}

Column* AtObjAttribute::GetColumn(int column) const {
  return column >= 0 && static_cast<unsigned>(column) < columns_.Count() ? columns_[column] : nullptr;
}

void AtObjAttribute::Read(reader& in, AtObjAttribute* value) {
  in >> value->typeName_;
  value->password_.Read(in);
  detail::ReadFinite(in, value->typeNumber_);
  const int32_t version = in.Version();
  if (version < kObjAttrFileNameVersion) {
    value->libName_ = MdFileOrLibFragmentName(
        OpSmartFileName::GetReadAndCheckedOldStringFileName(in, kObjAttrFileNameSignature, true));
  } else if (version < kObjAttrFragmentVersion) {
    value->libName_ = MdFileOrLibFragmentName(
        OpSmartFileName::GetReadAndCheckedStringFileName(in, kObjAttrFileNameSignature, true));
  } else {
    if (version < kObjAttrNameFormVersion) {
      unsigned char skippedByte = 0;
      uint16_t skippedWord = 0;
      in >> skippedByte >> skippedWord;
    }
    in >> value->libName_;
  }
  uint16_t structure = 0;
  in >> structure;
  // Only the two low bits carry the structure: a stored 7 gives 3.
  value->structure_ = static_cast<unsigned char>(structure & 3);
  if (version >= kObjAttrKeysVersion) {
    for (uint32_t& key : value->keys_) in >> key;
  } else {
    for (uint32_t& key : value->keys_) {
      uint16_t shortKey = 0;
      in >> shortKey;
      key = shortKey;
    }
  }
  detail::ReadObjectArray(in, value->columns_);
  // Apart from the stream check, this is the condition under which Write puts the pointer. The two
  // must stay the same, or the reader would lose its place in the stream.
  if (in.Good() && !DataBank::normalReadWriteMode && value->libName_.GetFileName().empty())
    value->ReadLocalType(in);
  // Comes after the columns are read, because it converts cells and may insert a column.
  value->Renumber();
}

void AtObjAttribute::Write(writer& out, const AtObjAttribute* value) {
  out << value->typeName_;
  value->password_.Write(out);
  out << value->typeNumber_ << value->libName_ << static_cast<uint16_t>(value->structure_ & 3);
  for (uint32_t key : value->keys_) out << key;
  detail::WriteObjectArray(out, value->columns_);
  if (DataBank::normalReadWriteMode || !value->libName_.GetFileName().empty()) return;
  AtAttributeType* local = nullptr;
  if (docAttrTypeContainer != nullptr)
    local = docAttrTypeContainer->GetTypes().FindNumber(value->typeNumber_);
  if (local != nullptr) local->SetFlag(1);
  // Written even when null, because Read expects a pointer here whenever this point is reached.
  out.writeObjectPointer(local);
}

void AtObjAttribute::FillNewRow(const AtAttributeType& type, int row, bool append) {
  const PArray<StHeader>& headers = type.GetHeaders();
  // Goes by the value's columns, not the type's headers: with 4 plain columns and 3 headers the
  // fourth still gets its cell, only without a default text.
  for (unsigned i = 0; i < columns_.Count(); ++i) {
    Column* column = columns_[i];
    if (column == nullptr) continue;
    const StHeader* header = HeaderAt(&headers, i);
    if (i == 0) {
      NewCell(*column, row, append, kRowHeightText);
    } else if (column->GetKind() == colRecord) {
      // A row of a record is one cell in each of its sub-columns; no cell is built in the record
      // column itself.
      PArray<Column>* sub = column->GetSubColumns();
      if (sub == nullptr) continue;
      const PArray<StHeader>* fields = header != nullptr ? header->GetFieldHeaders() : nullptr;
      for (unsigned j = 0; j < sub->Count(); ++j) {
        if ((*sub)[j] == nullptr) continue;
        const StHeader* field = HeaderAt(fields, j);
        const char* text = j == 0 ? kRowHeightText : field != nullptr ? field->GetDefault().c_str() : nullptr;
        NewCell(*(*sub)[j], row, append, text);
      }
    } else {
      NewCell(*column, row, append, header != nullptr ? header->GetDefault().c_str() : nullptr);
    }
  }
}

void AtObjAttribute::ReadLocalType(reader& in) {
  // Taken before the read to tell a new object from a repeated pointer. With 7 objects registered,
  // a type created by this read sits at index 7; a pointer to an earlier object registers nothing,
  // so the count stays 7 and fresh is false.
  const uint32_t next = in.RegisteredCount();
  TapeBase* got = in.readObjectPointer();
  if (got == nullptr) return;
  auto* type = dynamic_cast<AtAttributeType*>(got);
  const bool fresh = in.RegisteredCount() > next && in.RegisteredObject(next) == got;
  MdLocalAttrTypesContainer* container = docAttrTypeContainer;
  if (type == nullptr || container == nullptr) {
    in.Discard(got);
    return;
  }
  // Clears the mark that Write sets on a shared local type.
  type->SetFlag(0);
  if (fresh) {
    container->GetTypes().Add(*type, true);
  } else if (container->GetTypes().Holds(type)) {
    // The local type of an earlier value of this stream: Add refuses it, and it keeps one owner.
    container->GetTypes().Add(*type, true);
  } else {
    // Handed out before to a taker that is not the container: it is not this value's to give.
    in.Discard(got);
  }
}

void AtObjAttribute::Renumber() {
  const int row = FindOldTypeNumberRow(typeNumber_);
  if (row < 0) return;
  typeNumber_ = OldTypeNumberTable[row].newNumber;
  // The cells are converted before the extra column goes in, because the table counts columns in
  // the old layout. Row 5 names column 3; after the insertion that index would hold the former
  // column 2.
  Column* column = GetColumn(OldTypeNumberTable[row].column);
  if (column != nullptr && column->GetKind() == colUnsignedInt) {
    column->SetKind(colFloat);
    SArray<float>& floats = column->FloatCells();
    SArray<uint32_t>& uints = column->UnsignedCells();
    // The float list is filled while the unsigned list still holds the cells; only then is the
    // latter emptied, leaving one list in use.
    floats.Flush();
    floats.Reserve(uints.Count());
    for (uint32_t cell : uints) floats.Add(static_cast<float>(cell));
    uints.Flush();
  }
  if (row == kOldTypeRowWithVariant) {
    Column* variant = new Column();
    variant->SetKind(colUnsignedInt);
    variant->SetAllowed(false);
    // One cell per row, so that every column keeps the value's row count.
    const int rows = GetColumn(0) != nullptr ? RowCount() : 1;
    const uint32_t two = 2;
    for (int r = 0; r < rows; ++r) variant->Add(const_cast<uint32_t*>(&two));
    // Index 2 exists as a place to insert only with two columns or more. In a value of 4 columns
    // the former columns 2 and 3 become 3 and 4.
    if (columns_.Count() >= 2)
      columns_.InsertInd(2, variant);
    else
      columns_.Add(variant);
  }
}

TAPE_REGISTER(AtObjAttribute);
