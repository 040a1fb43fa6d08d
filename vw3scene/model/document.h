// 3D documents and their readers.
//
// A 3D document is a catalog (platform/vw3doc/catalog/catalog.h) named by its type, 4 for a part
// and 6 for an assembly, whose numbered entries hold the view projection (140), the change stamp
// (190) and the content of the type. D3Document reads what every 3D document has; the part and the
// assembly read the rest (JustReadDocument). D3DocumentReader makes the document of the catalog's
// type, L3DocumentReader the document of a type it is given, from a fragment of a library of 3D
// documents. CREATEREADER3D is the factory through which hosts get a reader.
//
// Versions are compared as signed 32-bit numbers. Reading stops at the first catalog or stream
// error (Catalog::IsError) with false; a document whose reading fails is deleted by its reader.
// A non-finite number that a document reads is damage: tapeBadObject in the stream's error word.
#pragma once

#include <cstdint>

#include "platform/vw3doc/document/doc_reader.h"
#include "platform/vw3doc/document/document.h"
#include "platform/vw3doc/document/document_owner_names.h"
#include "platform/vw3doc/document/file_or_lib_fragment_name.h"
#include "vw3curve/base/cube.h"
#include "vw3scene/model/view_projection.h"

class IfComponent;
class IfDocObject;

// Versions of the stored layouts.
enum : int32_t {
  d3FirstReadVersion = 0x0580000B, // older documents are refused
  d3ExtraDoubleFirst = 0x05900006, // entry 140 carries one more double from here ...
  d3ExtraDoubleEnd = 0x05900011,   // ... up to (not including) here
  d3NewLayoutVersion = 0x05900000, // from here on a part's entries lie at the root
};

// The catalog entries of 3D documents.
enum : int {
  d3EntryViewProjection = 140,
  d3EntryChangeStamp = 190,
};

// Read-control flags of callers.
struct GrReadControlData {
  enum : uint8_t {
    reportFileErrors = 0x01, // show file-error messages
  };
  uint8_t flags = 0;
};

class D3Document : public VertalDocument {
public:
  // No document object, no source name, version 0, the default view projection; entered in the
  // registry (RegisterDoc).
  D3Document();
  // Leaves the registry, whatever its count of users (detail::ForgetRegisterDoc), and deletes the
  // source name. The subclass has released
  // its document object by then.
  ~D3Document() override;

  // 4 for a part, 6 for an assembly.
  SysDocumentType GetDocType() const override = 0;
  // The document version := the catalog's; below d3FirstReadVersion false. Then the base's Read,
  // the view projection of entry 140 (false without it), the change stamp of entry 190 when the
  // entry exists, and JustReadDocument.
  bool Read(Catalog& catalog) override;
  // True when the document refers to a document named in the owner chain.
  virtual bool IsExistExternalFile(const MdDocumentOwnerNames& owners) const = 0;
  // Page output. The extents of the document box (GetDocumentGabarit; an empty box counts as the
  // cube of edge 50 about the origin) seen through the placement of `vp` (a ViewProjection; null:
  // the document's own): left and right the least and greatest x, bottom and top the least and
  // greatest y of the box's corners. The page is not used.
  void GabRect(int32_t page, double& left, double& top, double& right, double& bottom, void* vp) override;
  // 2 when vp (a ViewProjection) is given and its mode is shaded, else 0; the arrays are not used.
  int32_t IsExistRasterObjects(void* vp, SArray<uint32_t>* first, SArray<uint32_t>* second) override;
  // Do nothing.
  void SetScreenPenMode() override;
  void SetPaperPenMode(float width, bool colour, bool thin) override;
  void Out() override;
  // Draws the document onto the page of dc at (-origin.x, -origin.y) in the size of its picture
  // (GabRect through vp, in device units rounded half away from zero, times scale): shaded through
  // the off-screen renderer and the list builder, the other modes as lines. False, nothing drawn,
  // without a device or when the picture needs more tiles than the renderer makes (the view's page
  // output, vw3scene/view/page_output.cpp).
  bool OutPage(int32_t page, GDC* dc, double scale, int32_t flags, TPoint& origin, void* vp) override;
  // 6.
  int32_t GetDocumentType2() const override;

  // Takes the file name (ChangeFileName); the subclasses then finish their content.
  virtual void D3ReadingEnd(const char* fileName, MdDocumentOwnerNames& owners, bool reportErrors,
                            bool forceReread);
  // Reads the content of the document's type from the catalog's current directory.
  virtual bool JustReadDocument(Catalog& catalog) = 0;

  // The top component of the document object, referenced; null without a document object.
  IfComponent* GetTopComponent() const;
  // The printer's box when one is set; otherwise the one empty box of the process.
  const MbCube& GetDocumentGabarit() const;
  // The box page output gives the document while it prints (null: none); not owned.
  void SetPrinterBox(const MbCube* box) { printerBox_ = box; }
  void SetPrinterGab(MbCube& box) { printerBox_ = &box; }
  const MbCube* GetPrinterBox() const { return printerBox_; }
  // What builds the model's display list in the current rendering context while a shaded page is
  // rendered, called with `data`; its list name, 0 for none. Null: the pages stay blank.
  using PrinterListBuilder = unsigned (*)(void* data);
  void SetPrinterDataA(PrinterListBuilder builder, void* data) {
    printerBuilder_ = builder;
    printerData_ = data;
  }
  PrinterListBuilder GetPrinterBuilder() const { return printerBuilder_; }
  void* GetPrinterData() const { return printerData_; }
  // With a fragment part: whether the source name equals `name`. Without: whether the file name
  // is not empty and `name` names that file.
  bool IsYourName(const MdFileOrLibFragmentName& name) const;
  // A copy of `name` becomes the source name.
  void SetSourceName(const MdFileOrLibFragmentName& name);
  // The name of the library fragment the document was read from, or null.
  const MdFileOrLibFragmentName* GetSourceName() const { return sourceName_; }

  IfDocObject* GetDocObject() const { return docObject_; }
  const ViewProjection& GetViewProjection() const { return viewProjection_; }
  ViewProjection& GetViewProjection() { return viewProjection_; }
  // The version of the stored layout read, 0 before reading.
  uint32_t GetDocVersion() const { return docVersion_; }

protected:
  // Opens file entry `number` of the current directory for reading; null when it is missing or
  // refused. The catalog's reader (Catalog::In) then reads it.
  static reader* OpenEntry(Catalog& catalog, int number);
  // Reads a view projection from the stream, with the double of the versions that have it.
  bool ReadViewProjection(reader& in, int32_t version);

  IfDocObject* docObject_; // made by the subclass constructor, released by its destructor
  uint32_t docVersion_;

private:
  const MbCube* printerBox_;
  PrinterListBuilder printerBuilder_;
  void* printerData_;
  ViewProjection viewProjection_;
  MdFileOrLibFragmentName* sourceName_; // owned
};

class D3DocumentReader : public VertalDocReader {
public:
  // The base's constructors; no owner chain, no fragment name, no reread forced.
  D3DocumentReader(bool fromRoot, Catalog& catalog, SysDocumentType type, bool reportErrors);
  D3DocumentReader(const char* fileName, SysDocumentType type, bool reportErrors);
  ~D3DocumentReader() override;

  // Makes a part (4) or an assembly (6) and reads it, with the reader's file name as the main file name for
  // as long as it reads (restored whatever the result). Any other type makes nothing: false. A document read
  // is finished by D3ReadingEnd with the owner chain (the reader's, or one of its own) that holds the
  // document's own name meanwhile.
  bool CreateAndRead(SysDocumentType type) override;

  // The chain of documents being read (not owned; null: none).
  void SetOwners(MdDocumentOwnerNames* owners) { owners_ = owners; }
  // The library fragment read (not owned; null: none).
  void SetFragment(const MdFileOrLibFragmentName* fragment) { fragment_ = fragment; }
  void SetForceReread(bool on) {
    flags_ = static_cast<uint8_t>(on ? flags_ | forceReread : flags_ & ~forceReread);
  }
  bool IsForceReread() const { return (flags_ & forceReread) != 0; }

private:
  enum : uint8_t { forceReread = 0x01 };
  MdDocumentOwnerNames* owners_;
  uint8_t flags_;
  const MdFileOrLibFragmentName* fragment_;
};

// Reads the document of the type it is given, without asking the catalog.
class L3DocumentReader : public D3DocumentReader {
public:
  using D3DocumentReader::D3DocumentReader;
  bool Read() override;
};

// The reader of the document of an open catalog (the whole catalog, any type). The caller deletes
// it; the document it hands out is the caller's.
D3DocumentReader* CreateD3DocumentReader(Catalog& catalog);

// The registered document of that file name; otherwise the document read from the file, or null.
D3Document* GetOrReadD3Document(const char* fileName, SysDocumentType type, MdDocumentOwnerNames* owners,
                                const GrReadControlData& control);
// The document read from the file anew, registered or not, or null.
D3Document* ForceRereadD3Document(const char* fileName, SysDocumentType type, MdDocumentOwnerNames* owners,
                                  const GrReadControlData& control);
// The document of the open catalog, or null; the registry is not asked.
D3Document* GetOrReadD3Document(Catalog& catalog, SysDocumentType type);
// The document of the library's current directory, read as `type`, or null.
D3Document* ReadD3DocumentFromLibrary(Catalog& library, SysDocumentType type, MdDocumentOwnerNames* owners,
                                      const MdFileOrLibFragmentName* fragment);

// The extents of the box (an empty one counts as the cube of edge 50 about the origin) seen
// through the matrix into the placement: the least and greatest x and y of its eight corners.
void BoxExtents(const MbCube& box, const MbPlacement3D& placement, double& left, double& top, double& right,
                double& bottom);

// The host's factory: with `full` a reader of the whole document on the open catalog, without it a
// reader of its preview (D3DocStrubReader, doc_strub.h); the host deletes the reader after
// ReadDocument, and the document it hands out is the host's.
extern "C" VertalDocReader* CREATEREADER3D(bool full, Catalog& catalog);
