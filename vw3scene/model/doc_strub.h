// Preview documents: the small picture every 3D document keeps in catalog entry 2 of its root, and
// a document that holds that picture alone (D3DocStrub), for hosts that only show it (a file-open
// preview, a library browser). D3DocStrubReader reads one from a file or an open catalog;
// CREATEREADER3D without its full-model flag hands out such a reader, OpenSpcDocument reads one by
// file name.
//
// Entry 2: the background colour (uint32, 0x00BBGGRR), then the picture in the stored form of
// ItDib (platform/vw3doc/draw/dib.h). A damaged picture puts tapeBadObject in the stream's error
// word, and the preview then fails to read.
#pragma once

#include <cstdint>

#include "platform/vw3doc/document/doc_reader.h"
#include "platform/vw3doc/document/document.h"

class Catalog;
class GDC;
class ItDib;

enum : int { d3EntryPreview = 2 };

// The preview picture and its background colour.
class D3AddInfo {
public:
  // No picture; a white background.
  D3AddInfo();
  // A copy of the picture (when there is one) and the colour.
  D3AddInfo(const D3AddInfo& other);
  D3AddInfo& operator=(const D3AddInfo& other);
  ~D3AddInfo();

  // Deletes the picture held and keeps `image` (null: none).
  void SetImage(ItDib* image);
  const ItDib* GetImage() const { return image; }
  uint32_t GetBackColor() const { return backColor; }
  void SetBackColor(uint32_t colour) { backColor = colour; }
  // Clears the picture; then, when the catalog is without error and its current directory has file
  // entry 2, reads the colour and, when the stream is still without error, the picture. Whether the
  // catalog is without error afterwards: a missing entry 2 gives true and no picture, a damaged one
  // false and no picture.
  bool ReadFromCatalog(Catalog& catalog);
  // Nothing without a picture or a device. Otherwise the picture's rectangle (0, 0) to (width x
  // scale, height x scale), truncated (and saturated) to ints, enlarged by 20 on every side, is
  // filled with the background colour, and the picture is stretched into the rectangle (SRCCOPY).
  void DrawImage(GDC* dc, double scale) const;

private:
  ItDib* image; // owned
  uint32_t backColor;
};

// A document that holds the preview picture of a 3D part or assembly alone.
class D3DocStrub : public VertalDocument {
public:
  explicit D3DocStrub(bool part);
  ~D3DocStrub() override;

  // 4 for a part, 6 for an assembly.
  SysDocumentType GetDocType() const override;
  // (0, height x YDiskrete, width x XDiskrete, 0): the picture's size in model units; zeros without
  // a picture.
  void GabRect(int32_t page, double& left, double& top, double& right, double& bottom, void* vp) override;
  // Without a picture false and nothing drawn; otherwise the picture drawn by DrawImage at `scale`,
  // the device's drawing state saved before and restored after: true.
  bool OutPage(int32_t page, GDC* dc, double scale, int32_t flags, TPoint& origin, void* vp) override;
  // 0.
  int32_t GetDocumentType2() const override;
  // The base's Read, then, when it succeeded, the picture (D3AddInfo::ReadFromCatalog).
  bool Read(Catalog& catalog) override;

  bool IsPart() const { return part; }
  const D3AddInfo& GetAddInfo() const { return info; }
  D3AddInfo& GetAddInfo() { return info; }

private:
  D3AddInfo info;
  bool part;
};

class D3DocStrubReader : public VertalDocReader {
public:
  // On a file name, which the reader opens and closes; on the caller's open catalog (from its
  // root). Any document type is asked for. With reportErrors, failures show file-error messages.
  explicit D3DocStrubReader(const char* fileName, bool reportErrors = false);
  explicit D3DocStrubReader(Catalog& catalog, bool reportErrors = false);
  ~D3DocStrubReader() override;

  // When the catalog is without error: a catalog named by a number below 0x10000 is read as a
  // document of that type (when the reader asks for any type or that one); one named "Fragments
  // library" as an assembly; when no document results, message 23404. When the catalog is in
  // error: message 23400 when the stream's error word has tapeBadFormat (0x80000), else 23404, and
  // false. Messages only with reportErrors.
  bool Read() override;
  // Types 4 and 6 only: a new D3DocStrub read with the reader's file name as the main file name
  // (restored afterwards); on success it takes the file name, on failure it is deleted. Whether a
  // document exists.
  bool CreateAndRead(SysDocumentType type) override;
};

// The preview document of the file, or null (also for a null name, without touching any file).
// The caller deletes it. Exported under its plain name, as hosts look it up.
extern "C" D3DocStrub* OpenSpcDocument(const char* fileName);
