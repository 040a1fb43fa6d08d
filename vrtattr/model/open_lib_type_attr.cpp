/*
 * Opens type library files, checks what they are and rewrites old ones in the current layout.
 * OpenLibraryTypeAtrr calls IsLibraryTypeAtrr first, which may convert the file, and only then
 * opens the path, so the caller gets the converted library. Conversion loads the types, makes a
 * compared backup, writes a temporary file and renames it over the library, so a failure before
 * the rename leaves the library in place. OpenForLookup converts in memory only.
 */
#include "vrtattr/model/open_lib_type_attr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/codepage/text_format.h"
#include "platform/vrtsys/files/file_names.h"
#include "platform/vrtsys/system/message.h"
#include "platform/winui/window/message_box.h"
#include "vrtattr/model/module.h"
#include "vrtattr/model/old_type_number.h"

OpenLibTypeAttr LibTypeAttr::openLib;

namespace {

bool ReadAll(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Copies `from` to `to` and reads the copy back to compare.
bool CopyVerified(const std::string& from, const std::string& to) {
  std::vector<char> bytes;
  if (!ReadAll(from, bytes)) return false;
  {
    // The block ends the stream's life before the copy is read back, so the file is closed by
    // then.
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out so that a failed write shows in the stream's state tested next.
    out.flush();
    if (!out) return false;
  }
  std::vector<char> back;
  return ReadAll(to, back) && back == bytes;
}

// The backup name of string 16224 with "/" as the separator; a name taken already gets a number
// before the extension, so that an earlier backup is never overwritten. Empty when none is free.
std::string BackupName(const std::string& dir, const std::string& bare) {
  std::string pattern = Cp1251ToUtf8(GetAtrModule()->LoadString(idsOldLibraryCopyName));
  for (char& c : pattern) {
    if (c == '\\') c = '/';
  }
  const std::string name = FormatText(pattern, {dir, bare});
  if (!IsFileExist(name.c_str())) return name;
  const size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // For a bare name "types" the first backup is "typesСтарая версия.qla", the next "typesСтарая
  // версия2.qla", up to 9999.
  for (int n = 2; n < 10000; ++n) {
    const std::string numbered = stem + std::to_string(n) + ext;
    if (!IsFileExist(numbered.c_str())) return numbered;
  }
  return std::string();
}

// Gives `file` the permission bits `mode`; false when it cannot.
bool GiveMode(const std::string& file, mode_t mode) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The mask drops the file type bits of st_mode: 0100640 becomes 0640.
  const bool given = ::fchmod(fd, mode & 07777) == 0;
  // close comes first in the expression, so the descriptor is released even when fchmod failed.
  return ::close(fd) == 0 && given;
}

void ShowLocked(const std::string& path) {
  TModule* module = GetAtrModule();
  // The module's strings are in code page 1251 and paths in UTF-8, so the path is converted before
  // it is put into the text.
  const std::string text = FormatText(module->LoadString(idsOldLibraryLocked), {Utf8ToCp1251(path)});
  SysMessageBox(text.c_str(), module->LoadString(idsOpenLibrary).c_str(), MB_ICONEXCLAMATION);
}

} // namespace

bool OpenLibTypeAttr::IsLibraryTypeAtrr(const std::string& path, bool mayCreate, bool& missing) {
  missing = false;
  if (path.empty()) return false;
  if (!IsFileExist(path.c_str())) {
    // A file that does not exist is accepted only when the caller may create it; missing then
    // tells this case from a library that was found.
    missing = mayCreate;
    return mayCreate;
  }
  LibTypeAttr* lib = new LibTypeAttr(path, catalogRead);
  bool result = false;
  if (!lib->IsError() && (lib->Version() < kTypeLibraryNamedVersion ||
                          lib->Name() == EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY))) {
    // The call takes lib by reference and may delete it and set it to null, which makes the delete
    // below harmless.
    result = CheckAndMakeConvertOldVersion(lib, path);
  }
  delete lib;
  return result;
}

bool OpenLibTypeAttr::CheckAndMakeConvertOldVersion(LibTypeAttr*& lib, const std::string& path) {
  if (lib == nullptr) return false;
  if (lib->Version() >= kTypeLibraryVersion) return true;
  PArray<AtAttributeType> types;
  // A type that cannot be read whole would be missing from the converted library: the file stays
  // as it is instead.
  const bool whole = lib->PutFromCatalogToArrayOld(types);
  // Closes the old file before it is copied and replaced; from here on the types array is the
  // source.
  delete lib;
  lib = nullptr;

  std::string dir, bare;
  struct stat original;
  if (!whole || ::stat(path.c_str(), &original) != 0 || IOSCheckWritableFile(path, true) != 0 ||
      IOSDirExtract(path, dir) != 0 || IOSPureFileExtract(path, bare) != 0) {
    ShowLocked(path);
    return false;
  }
  const std::string backup = BackupName(dir, bare);
  // Lies in the library's own directory, so that the rename stays within one file system and
  // replaces the library in one step.
  const std::string temp = dir + "/." + bare + ".converting.qla";
  // The copy holds what the library holds: no one may read it who may not read the library.
  bool ok = !backup.empty() && CopyVerified(path, backup) && GiveMode(backup, original.st_mode);
  if (ok) {
    std::unique_ptr<LibTypeAttr> fresh(new LibTypeAttr(temp, catalogNewReadWrite));
    ok = !fresh->IsError();
    for (unsigned i = 0; ok && i < types.Count(); ++i) {
      AtAttributeType* type = types[i];
      // Types not in use are not carried over; the backup, a byte copy, still has them.
      if (type == nullptr || !type->IsInUse()) continue;
      RenumberOldType(*type);
      fresh->SetCatalogPointer("", false);
      ok = fresh->ProcWrireTypeAttr(*type);
    }
    // Close is checked too, because a write error may show only there, and an unfinished file must
    // not replace the library.
    ok = ok && fresh->Close() && !fresh->IsError();
    fresh.reset();
    // The new file was made with the umask's bits: it takes the library's own before it replaces it.
    ok = ok && GiveMode(temp, original.st_mode) && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
  }
  if (!ok) {
    ShowLocked(path);
    return false;
  }
  return true;
}

bool OpenLibTypeAttr::OpenLibraryTypeAtrr(TPointer<LibTypeAttr>& lib, const std::string& path,
                                          bool forWriting, bool showErrors) {
  if (path.empty()) {
    lib = nullptr;
    return false;
  }
  bool missing = false;
  const bool isLibrary = IsLibraryTypeAtrr(path, forWriting, missing);
  if (isLibrary) lib = new LibTypeAttr(path, forWriting ? catalogReadWrite : catalogRead);
  // The order matters: lib is newly assigned only when isLibrary is true, so IsError is not asked
  // of a null or earlier library.
  if (!isLibrary || lib->IsError()) {
    if (showErrors)
      SysMessageBoxStr(path.c_str(), idsCannotOpenFile, GetAtrModule()->GetHandle(), MB_ICONEXCLAMATION);
    lib = nullptr;
    return false;
  }
  return true;
}

LibTypeAttr* OpenLibTypeAttr::OpenForLookup(const std::string& path) {
  if (path.empty() || !IsFileExist(path.c_str())) return nullptr;
  std::unique_ptr<LibTypeAttr> lib(new LibTypeAttr(path, catalogRead));
  if (lib->IsError() || (lib->Version() >= kTypeLibraryNamedVersion &&
                         lib->Name() != EntryName(LibTypeAttr::TYPES_ATTRIBUTES_LIBRARY))) {
    return nullptr;
  }
  // A library in the current layout is handed over as opened from the file; the caller owns the
  // result in either case.
  if (!lib->IsOldLayout()) return lib.release();
  PArray<AtAttributeType> types;
  lib->PutFromCatalogToArrayOld(types);
  lib.reset();
  PArray<AtAttributeType> kept;
  for (unsigned i = 0; i < types.Count(); ++i) {
    AtAttributeType* type = types[i];
    if (type == nullptr || !type->IsInUse()) continue;
    RenumberOldType(*type);
    // Copies are kept, so that the two arrays do not share an object.
    kept.Add(new AtAttributeType(*type));
  }
  return new LibTypeAttr(kept);
}
