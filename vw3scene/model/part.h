// The part document: D3Part, its document object DetailVariantsHolder, its one body Detail3D, and
// the holder of the body's solid PartSolid.
//
// Catalog entries of a part (numbers; the file entries are streams):
//   140      file  the view projection (both layouts)
//   190      file  the change stamp (new layout)
//   170      file  draw precision (double), then the part colour (AdvancedColor) (new layout)
//   160      dir   the part data (both layouts), holding:
//     120    file  below stream version 0x0590000E the part colour and a material (dropped); between
//                  0x0580001B and 0x05900006 (both excluded) then the draw precision
//     100    file  the count of registered objects (uint32), for catalogs up to 0x05900007
//     110    file  from stream version 0x05900008 the count of registered objects (uint32); then
//                  the face shell as one object
//   130      dir   the old layout (catalogs below 0x05900000): holds 140 and 160
// The solid's stream refers to objects by their indexes in a table that also counts the objects of
// the document that the viewer does not read: null entries stand in for them. A count larger than
// the bytes of the catalog's entries is damage (tapeBadCount), since every object takes a byte.
// A non-finite precision is damage (tapeBadObject); so is an object other than a face shell.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vw3scene/component/outer_something.h"
#include "vw3scene/model/advanced_color.h"
#include "vw3scene/model/component_base.h"
#include "vw3scene/model/document.h"

class D3Part;
class Detail3D;
class DetailVariantsHolder;
class MbSolid;

enum : int32_t {
  partVariantsColorEnd = 0x0590000E,       // entry 120 holds colour and material below this
  partVariantsPrecisionAfter = 0x0580001B, // entry 120 holds the precision above this ...
  partVariantsPrecisionEnd = 0x05900006,   // ... and below this
  partCountEntryLast = 0x05900007,         // catalogs up to this keep the count in entry 100
  partCountInSolidFirst = 0x05900008,      // streams from this on begin entry 110 with the count
  partPrecisionKeptFirst = 0x05900018,     // older precisions are converted at the end of reading
};

enum : int {
  partEntryVariants = 120,
  partEntryCount = 100,
  partEntrySolid = 110,
  partDirOldLayout = 130,
  partDirData = 160,
  partEntryData = 170,
};

// Holds one solid, counted.
class PartSolid {
public:
  PartSolid() : solid_(nullptr) {}
  // Holds the other's solid too (one more reference).
  PartSolid(const PartSolid& other);
  PartSolid& operator=(const PartSolid&) = delete;
  // Gives the solid back.
  virtual ~PartSolid();
  virtual MbSolid* GetSolid() const { return solid_; }
  // A solid is held.
  virtual bool IsValid() const { return solid_ != nullptr; }

  // Holds `solid` (null: none), giving back the one held before; nothing for the solid held.
  void SetSolid(MbSolid* solid);
  // Aligns the stream's object table (ReadAndPerformRegisteredCountForViewer from 0x05900008 on),
  // then reads one face shell and holds a new solid of it without a construction step. An object
  // of another class is damage (tapeBadObject). Whether the stream is without error.
  bool ReadSolidAndVEF(Catalog& catalog, reader& in, unsigned count);

private:
  MbSolid* solid_;
};

// From stream version `version` on, the count is read from the stream (uint32) in place of
// `count`; then null entries are appended to the stream's object table until it holds that many
// (nothing when it holds as many already). A count above the bytes of the catalog's entries
// appends nothing: tapeBadCount.
void ReadAndPerformRegisteredCountForViewer(Catalog& catalog, reader& in, unsigned count, int32_t version);
// The objects of another entry of the catalog at their indexes in its object table, in
// increasing order of index.
using KnownTapeObjects = std::vector<std::pair<uint32_t, TapeBase*>>;
// As above, but the table's entries below the count that `known` names are those objects
// (reader::AddKnownEntry): the entry's back references to them reach across entries.
void ReadAndPerformRegisteredCountForViewer(Catalog& catalog, reader& in, unsigned count, int32_t version,
                                            const KnownTapeObjects& known);
// Writes the writer's count of registered objects (uint32).
void WriteRegisteredCount(writer& out);

// The part's body: answers IfFeature, IfRefObject and IfComponent, and hands out one lump.
class Detail3D : public OuterSomethingImp, public ComponentBase {
public:
  explicit Detail3D(DetailVariantsHolder& holder);

  IfSomething* QueryInterface(unsigned id) override;
  unsigned AddRef() override { return OuterSomethingImp::AddRef(); }
  unsigned Release() override { return OuterSomethingImp::Release(); }

  ~Detail3D() override;
  // Its own IfComponent, referenced, whatever the path.
  IfComponent* FindSubComponent(const ComponentPath& path, unsigned index) override;
  PartSolid* ReturnOpResult() override { return &partSolid_; }
  // False.
  bool GetTransformMatrix(const IfComponent& other, MbMatrix3D& matrix, bool current) const override;
  // The part colour of the document; true.
  bool GetComponentColor(AdvancedColor& color) const override;
  // With a solid, one lump appended: this component, the solid, the identity, the part's draw
  // precision and the solid's box; nothing without one.
  void GetLumps(SArray<MbLump>& lumps, bool current) override;
  D3Document* GetDocOwner() const override;

  // Entry 100 (catalogs up to 0x05900007) and entry 110 of the current directory; false when one
  // of them is missing or damaged.
  bool DetailReadCatalog(Catalog& catalog);

  uint8_t GetFlags() const { return flags_; }
  double GetValue() const { return value_; }

private:
  DetailVariantsHolder& holder_;
  PartSolid partSolid_;
  uint8_t flags_; // kept for the class's users: bits 1 and 2 set
  double value_;  // kept for the class's users: 1
};

// The part's document object: reads the part data and holds the body.
class DetailVariantsHolder : public OuterSomethingImp, public IfDocObject {
public:
  explicit DetailVariantsHolder(D3Part& part);

  // 3001 gives the IfDocObject; any other number as OuterSomethingImp.
  IfSomething* QueryInterface(unsigned id) override;
  unsigned AddRef() override { return OuterSomethingImp::AddRef(); }
  unsigned Release() override { return OuterSomethingImp::Release(); }
  ~DetailVariantsHolder() override;

  // The body's IfComponent, referenced.
  IfComponent* GetTopComponent() override;
  // Entry 120 when it exists, then the body's entries.
  bool ReadCatalog(Catalog& catalog) override;
  // Nothing.
  void DocumentReadingEnd(MdDocumentOwnerNames& owners, bool reportErrors, bool forceReread) override;

  D3Part& GetPart() const { return part_; }
  Detail3D& GetDetail() const { return *detail_; }

private:
  D3Part& part_;
  Detail3D* detail_; // one reference held
};

class D3Part : public D3Document {
public:
  // An empty part: draw precision 0.2, colour 0 with every property 255.
  D3Part();
  ~D3Part() override;

  SysDocumentType GetDocType() const override { return docTypePart; }
  // From 0x05900000 on D3Document::Read. Older catalogs keep the part under directory 130: without
  // it the part stays empty (true); in it entry 140 must give the view projection, and directory
  // 160, when it exists, the part data.
  bool Read(Catalog& catalog) override;
  // False.
  bool IsExistExternalFile(const MdDocumentOwnerNames& owners) const override;
  // Then the holder's DocumentReadingEnd; a precision of a document below 0x05900018 is converted
  // to sqrt(SyVars::DRAW_SAG * precision * 0.2) (a negative product keeps the precision).
  void D3ReadingEnd(const char* fileName, MdDocumentOwnerNames& owners, bool reportErrors,
                    bool forceReread) override;
  // Entry 170 when it exists, then directory 160 when it exists.
  bool JustReadDocument(Catalog& catalog) override;

  Detail3D& GetDetail() const { return holder_->GetDetail(); }
  DetailVariantsHolder& GetHolder() const { return *holder_; }
  double GetDrawPrecision() const { return drawPrecision_; }
  void SetDrawPrecision(double precision) { drawPrecision_ = precision; }
  const AdvancedColor& GetPartColor() const { return partColor_; }
  void SetPartColor(const AdvancedColor& color) { partColor_ = color; }

private:
  DetailVariantsHolder* holder_; // one reference held
  double drawPrecision_;
  AdvancedColor partColor_;
};

// A new empty part to read into.
D3Part* CreateD3Part();
