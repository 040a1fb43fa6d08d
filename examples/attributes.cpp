// The example host's attribute step: a type library with two attribute types, a document whose own
// attributes are values of them (made through the flat value interface from packed row blocks) kept
// in entry 99 of the document's catalog; both files read back and every cell printed through the
// flat interface, converted from the code page to UTF-8.
#include "examples/attributes.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/vw3doc/catalog/catalog.h"
#include "platform/vw3doc/document/document.h"
#include "vrtattr/model/doc_attr_container.h"
#include "vrtattr/model/lib_type_attr.h"
#include "vrtattr/model/lt_attribute.h"

namespace {

class HostDocument : public VertalDocument {
public:
  SysDocumentType GetDocType() const override { return docTypeDrawing; }
};

// Names and cell texts are held in code page 1251 while the literals here are UTF-8, so text must
// pass through here on its way in and through Cp1251ToUtf8 on its way to the console.
std::string Cp(const char* utf8) { return Utf8ToCp1251(utf8); }

StHeader* NewHeader(unsigned char kind, const char* name, const char* def) {
  auto* h = new StHeader();
  h->SetKind(kind);
  h->SetName(Cp(name));
  h->SetDefault(Cp(def));
  return h;
}

// "Деталь": a table of parts (designation, count, mass); "Материал": one text.
void BuildTypes(AtAttributeType& part, AtAttributeType& material) {
  // The number is the key by which Create later finds the type, so it must match the one passed in
  // RunAttributeStep.
  part.SetNumber(100001.0);
  part.SetName(Cp("Деталь"));
  part.SetStructure(structVariableTable);
  // Emptying the list first makes the headers added below stand at indices 0 to 3, whatever it
  // held before.
  part.GetHeaders().Flush(defDelete);
  // Column 0 is unnamed and has no cell in the packed row blocks; Print skips it, which is why it
  // adds 1 to its column index.
  part.GetHeaders().Add(NewHeader(colUnsignedInt, "", "0"));
  // The order and kinds of the named columns fix the layout of a row block: text slot, 4-byte
  // integer, 8-byte double.
  part.GetHeaders().Add(NewHeader(colString, "Обозначение", "—"));
  part.GetHeaders().Add(NewHeader(colInt, "Количество", "1"));
  part.GetHeaders().Add(NewHeader(colDouble, "Масса, кг", "0"));
  material.SetNumber(100002.0);
  material.SetName(Cp("Материал"));
  // A single value still gets column 0 in front, so its one text is column 1, as in a table.
  material.SetStructure(structString);
  material.GetHeaders().Flush(defDelete);
  material.GetHeaders().Add(NewHeader(colUnsignedInt, "", "0"));
  material.GetHeaders().Add(NewHeader(colString, "Марка", "Сталь 3"));
}

void AppendText(std::vector<uint8_t>& block, const char* utf8) {
  std::vector<uint8_t> slot(kLtFixedStringSlot, 0);
  const std::string text = Cp(utf8);
  // Longer text is cut to the fixed length. The code page uses one byte per character, so the cut
  // cannot split one; the rest of the slot stays zero.
  std::memcpy(slot.data(), text.data(), std::min<size_t>(text.size(), kLtFixedStringChars));
  block.insert(block.end(), slot.begin(), slot.end());
}

// Appends the raw bytes with no padding, so the argument's type sets the cell width: int32_t gives
// 4 bytes and double 8.
template <class T>
void AppendValue(std::vector<uint8_t>& block, T value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  block.insert(block.end(), bytes, bytes + sizeof(T));
}

// A value of the type `number` of the library, its cells from `block`; null when it is refused.
AtObjAttribute* Create(const std::string& library, const char* section, double number,
                       std::vector<uint8_t>& block) {
  LtAttribute d{};
  d.data = block.data();
  // The size field has 16 bits, so a block must stay below 65536 bytes.
  d.dataSize = static_cast<uint16_t>(block.size());
  // The names are copied into writable, zero-terminated buffers, which live until the call
  // returns.
  std::vector<char> lib(library.begin(), library.end());
  lib.push_back('\0');
  std::string sec = Cp(section);
  std::vector<char> secBytes(sec.begin(), sec.end());
  secBytes.push_back('\0');
  // The result is either an error code or a pointer in the same integer, so the codes must be
  // ruled out before the cast.
  const intptr_t got = LtCreateAttr(&d, number, lib.data(), secBytes.data(), nullptr, nullptr);
  if (got == ltTypeNotFound || got == ltBufferTooSmall) return nullptr;
  return reinterpret_cast<AtObjAttribute*>(got);
}

// One cell of a row block as UTF-8 text.
std::string CellText(unsigned kind, const uint8_t* cell) {
  char text[64];
  switch (kind) {
  case colInt: {
    int32_t v;
    // Cells are packed and may be unaligned, so numbers are copied out rather than read through a
    // cast pointer.
    std::memcpy(&v, cell, 4);
    std::snprintf(text, sizeof text, "%d", v);
    return text;
  }
  case colDouble: {
    double v;
    std::memcpy(&v, cell, 8);
    std::snprintf(text, sizeof text, "%g", v);
    return text;
  }
  case colString:
    return Cp1251ToUtf8(reinterpret_cast<const char*>(cell));
  default:
    return "?";
  }
}

// Prints a value's cells through the flat interface: each row as one block, split by cell sizes.
bool Print(AtObjAttribute& value) {
  const std::string& library = value.GetLibName().GetFileName();
  // The type is looked up again by the value's own number, library and section, so the library
  // file must still be in place; the pointer frees the type on every return.
  std::unique_ptr<AtAttributeType> type(LtFindAtributeType(
      value.GetTypeNumber(), library.c_str(), value.GetLibName().GetFragment().c_str(), nullptr, true));
  if (type == nullptr) return false;
  std::printf("  %s (%s):\n", Cp1251ToUtf8(type->GetName()).c_str(),
              Cp1251ToUtf8(value.GetLibName().GetFragment()).c_str());
  // Leaves out column 0. The arithmetic is unsigned, so the value must have at least one column.
  const unsigned visible = value.GetColumns().Count() - 1;
  std::vector<uint8_t> row(4096);
  for (unsigned r = 0; r < static_cast<unsigned>(value.RowCount()); ++r) {
    if (LtGetAttrRowValue(value, r, nullptr, nullptr, row.data(), static_cast<unsigned>(row.size())) != ltOk)
      return false;
    std::printf("    ");
    size_t offset = 0;
    for (unsigned c = 0; c < visible; ++c) {
      // The size call counts columns without column 0, while the headers and GetTypeCol count it,
      // hence c here and c + 1 below.
      const int size = LtGetSizeColumn(value, r, c);
      if (size < 0) return false;
      std::printf("%s%s = %s", c > 0 ? "; " : "", Cp1251ToUtf8(type->GetHeaders()[c + 1]->GetName()).c_str(),
                  CellText(value.GetTypeCol(static_cast<int>(c) + 1), row.data() + offset).c_str());
      // Cells have no separators, so the offset must advance by the reported size even for a kind
      // that CellText shows as "?".
      offset += static_cast<size_t>(size);
    }
    std::printf("\n");
  }
  return true;
}

} // namespace

// Works in three stages that depend on each other: write the type library, create values from it
// and write the document, then read the document back and print it. The first failure ends the
// step with false.
bool RunAttributeStep(const std::string& folder) {
  const std::string libraryPath = folder + "/types.qla";
  const std::string documentPath = folder + "/document.cat";
  const char* section = "Примеры";
  {
    AtAttributeType part, material;
    BuildTypes(part, material);
    LibTypeAttr lib(libraryPath, catalogNewReadWrite);
    if (lib.IsError()) return false;
    lib.AddToLib(part, Cp(section), false);
    lib.AddToLib(material, Cp(section), false);
    // The library is closed before its path is handed to Create, which looks the types up in the
    // finished file.
    if (!lib.Close()) return false;
  }
  {
    std::vector<uint8_t> parts;
    const struct {
      const char* designation;
      int32_t count;
      double mass;
    } rows[] = {{"Корпус АБВГ.301", 1, 12.5}, {"Крышка АБВГ.302", 2, 3.25}, {"Винт М8x20", 16, 0.012}};
    // The rows follow each other in one block and no row count is passed; Create gets only the
    // total size, here 3 * (kLtFixedStringSlot + 12) bytes.
    for (const auto& r : rows) {
      AppendText(parts, r.designation);
      AppendValue(parts, r.count);
      AppendValue(parts, r.mass);
    }
    std::vector<uint8_t> steel;
    AppendText(steel, "Сталь 45 ГОСТ 1050");
    HostDocument doc;
    auto* values = new MdDocAttrContainer();
    doc.SetDocAttrContainer(values);
    for (AtObjAttribute* v :
         {Create(libraryPath, section, 100001.0, parts), Create(libraryPath, section, 100002.0, steel)}) {
      if (v == nullptr) return false;
      values->GetValues().Add(v);
    }
    Catalog catalog(documentPath.c_str(), catalogNewReadWrite, EntryName("document"));
    // Close runs only after a successful write, and its result counts too, since the same file is
    // opened for reading next.
    if (!WriteDocumentAttributes(doc, catalog) || !catalog.Close()) return false;
  }
  Catalog catalog(documentPath.c_str(), catalogRead);
  // A fresh document is filled, so what is printed comes from the file and not from the values
  // made above.
  HostDocument back;
  if (!ReadDocumentAttributes(back, catalog)) return false;
  PArray<AtObjAttribute>* values = GetDocAttrContainerIfNotEmpty(back);
  // Two values were written, so finding none is a failure here, not an empty result.
  if (values == nullptr) return false;
  std::printf("%u document attributes read back from entry 99 of %s, types from %s:\n", values->Count(),
              documentPath.c_str(), libraryPath.c_str());
  for (AtObjAttribute* v : *values)
    if (v == nullptr || !Print(*v)) return false;
  return true;
}
