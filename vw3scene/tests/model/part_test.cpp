/*
 * Builds part documents as in-memory catalog images, reads them back through the host's reader
 * factory and checks what the resulting part holds. A test takes a default content, changes a few
 * of its fields and hands it to ReadPart, or turns it into an image first when raw entry bytes
 * have to be edited. ReadPart answers null for a refused document, so the damage tests look for
 * null and, where the cause matters, for a bit in the catalog's stream error word. Further tests
 * cover the reference counting of the solid's holder, the part's body object and the registered
 * object count on their own.
 */
#include "vw3scene/model/part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/vw3doc/system/vars.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/brep_stream.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/interfaces.h"
#include "vw3topo/topology/solid.h"

namespace {

using testkit::PartLayout;

// The box every document of these tests holds, made once.
MbSolid& Box() {
  // Built on the first call and never released, so contents may point at it for as long as the
  // test program runs. It spans (1, 2, 3) to (11, 22, 33).
  static MbSolid* box = testkit::MakeBox(MbCartPoint3D(1, 2, 3), 10, 20, 30, testkit::BrepForm::Bare);
  return *box;
}

// The part read from the image through the host's factory, or null.
std::unique_ptr<D3Part> ReadPart(const testkit::CatalogImage& image, uint32_t* streamError = nullptr) {
  // Declared before the reader and so destroyed after it, because the reader is made on this
  // catalog.
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(image);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(true, *catalog));
  VertalDocument* document = reader->ReadDocument();
  // Taken before the null check, so that a refused document still reports why it was refused.
  if (streamError) *streamError = catalog->StreamError();
  if (document == nullptr) return nullptr;
  // A document of another class fails the expectation below and reaches the caller as null, just
  // like a refused one.
  auto* part = dynamic_cast<D3Part*>(document);
  EXPECT_NE(part, nullptr);
  return std::unique_ptr<D3Part>(part);
}

std::unique_ptr<D3Part> ReadPart(const testkit::PartDocumentContent& content,
                                 uint32_t* streamError = nullptr) {
  return ReadPart(testkit::MakePartImage(content), streamError);
}

// Gathers the lumps through the part's top component. GetTopComponent hands out a reference, which
// is given back here once the lumps are collected.
SArray<MbLump> Lumps(D3Part& part) {
  SArray<MbLump> lumps;
  IfComponent* top = part.GetTopComponent();
  top->GetLumps(lumps, true);
  top->Release();
  return lumps;
}

// The draw precision expected from documents whose stored value is converted on reading: a stored
// 0.3 becomes the root of DRAW_SAG * 0.06. It holds for values from zero up; a negative one is not
// converted and has its own test.
double Converted(double precision) { return std::sqrt(SyVars::DRAW_SAG * precision * 0.2); }

} // namespace

// Every layout and version gate through the kit's writer: the view projection, change stamp,
// precision, colour and the solid come back as written.
TEST(D3Part, RoundTripsThroughEveryLayoutAndVersion) {
  // The test never assigns these, so they must equal the colours PartContent puts into the data
  // and variants entries. As the two differ, the colour read back tells which entry it was taken
  // from.
  const uint32_t dataColor = 0x00336699u, variantsColor = 0x00CC8844u;
  // The rows stand on both sides of each gate. Precisions are converted up to 0x05900017, and the
  // variants colour wins up to 0x0590000D. The precision is the data entry's 0.3 from 0x05900006,
  // the variants entry's 0.7 from 0x0580001C to 0x05900005, and the default 0.2 below that.
  const struct Case {
    PartLayout layout;
    int32_t version;
    double precision; // before conversion
    uint32_t color;
    bool converted;
  } cases[] = {
      {PartLayout::New, 0x0590005C, 0.3, dataColor, false},
      {PartLayout::New, 0x05900018, 0.3, dataColor, false},
      {PartLayout::New, 0x05900017, 0.3, dataColor, true},
      {PartLayout::New, 0x0590000E, 0.3, dataColor, true},
      {PartLayout::New, 0x0590000D, 0.3, variantsColor, true},
      {PartLayout::New, 0x05900011, 0.3, dataColor, true},
      {PartLayout::New, 0x05900010, 0.3, dataColor, true},
      {PartLayout::New, 0x05900008, 0.3, variantsColor, true},
      {PartLayout::New, 0x05900007, 0.3, variantsColor, true},
      {PartLayout::New, 0x05900006, 0.3, variantsColor, true},
      {PartLayout::New, 0x05900005, 0.7, variantsColor, true},
      {PartLayout::New, 0x05900000, 0.7, variantsColor, true},
      {PartLayout::Old, 0x058FFFFF, 0.7, variantsColor, true},
      {PartLayout::Old, 0x0580001C, 0.7, variantsColor, true},
      {PartLayout::Old, 0x0580001B, 0.2, variantsColor, true},
      {PartLayout::Old, 0x0580000B, 0.2, variantsColor, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    testkit::PartDocumentContent content = testkit::PartContent(Box(), k.layout, k.version);
    // The view values differ from a new ViewProjection (orientation 1, zoom 1, mode 0), so the
    // checks below cannot pass on a projection that was never read.
    content.view.orientation = -1;
    content.view.zoom = 2.5;
    content.view.mode = 3;
    content.view.placement.origin = MbCartPoint3D(4, 5, 6);
    std::unique_ptr<D3Part> part = ReadPart(content);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetDocType(), docTypePart);
    EXPECT_EQ(part->GetDocVersion(), static_cast<uint32_t>(k.version));
    const ViewProjection& vp = part->GetViewProjection();
    EXPECT_EQ(vp.orientation, -1);
    EXPECT_EQ(vp.zoom, 2.5);
    EXPECT_EQ(vp.mode, 3u);
    EXPECT_EQ(vp.placement.origin.z, 6.0);
    // The old layout gives no change stamp, so the part keeps zero.
    EXPECT_EQ(part->GetChangeStamp(), k.layout == PartLayout::New ? content.changeStamp : 0u);
    EXPECT_EQ(part->GetPartColor().GetColor(), k.color);
    EXPECT_DOUBLE_EQ(part->GetDrawPrecision(), k.converted ? Converted(k.precision) : k.precision);

    SArray<MbLump> lumps = Lumps(*part);
    ASSERT_EQ(lumps.Count(), 1u);
    const MbLump& lump = lumps[0];
    // The lump must point at the part's own solid, hence the comparison of pointers rather than of
    // shapes.
    MbSolid* solid = part->GetDetail().ReturnOpResult()->GetSolid();
    EXPECT_EQ(lump.solid, solid);
    EXPECT_EQ(lump.precision, part->GetDrawPrecision());
    EXPECT_TRUE(part->GetDetail().IsThisComponent(lump.component));
    // The index walks the 4 by 4 matrix row by row and expects the identity: i = 5 is row 1,
    // column 1 and must be 1, i = 6 is row 1, column 2 and must be 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lump.placement.El(i / 4, i % 4), i / 4 == i % 4 ? 1.0 : 0.0);
    // Starts as an empty cube and is grown by the source box, which gives the extents that the
    // lump must repeat exactly.
    MbCube expected;
    Box().AddYourGabaritTo(expected);
    EXPECT_EQ(lump.box.pmin.x, expected.pmin.x);
    EXPECT_EQ(lump.box.pmax.z, expected.pmax.z);
    ASSERT_NE(solid->GetShell(), nullptr);
    // CompareWalks returns the differences between the two shells, so an empty result means that
    // they agree.
    EXPECT_TRUE(testkit::CompareWalks(*Box().GetShell(), *solid->GetShell()).empty());
  }
}

TEST(D3Part, OldLayoutBelowTheFirstVersionIsRefused) {
  // 0x0580000B is the oldest version accepted, and one less is refused. In the last row an
  // unsigned comparison would take 0x95900000 for a newer version and let it through, while as a
  // signed number it is negative.
  const struct {
    int32_t version;
    bool read;
  } cases[] = {{0x0580000A, false},
               {0x0580000B, true},
               {0x05000000, false},
               // Versions compare signed: one with the top bit set is older than any.
               {static_cast<int32_t>(0x95900000u), false}};
  for (const auto& k : cases) {
    std::unique_ptr<D3Part> part = ReadPart(testkit::PartContent(Box(), PartLayout::Old, k.version));
    EXPECT_EQ(part != nullptr, k.read) << std::hex << k.version;
  }
}

// Entry 120's gates, both sides of each, on a current document.
TEST(D3Part, VariantsEntryHoldsWhatItsVersionHolds) {
  // Only the variants entry is given an old version here. Its colour counts up to 0x0590000D and
  // its precision from 0x0580001C to 0x05900005; outside those ranges the value of the data entry
  // must stand.
  const struct {
    int32_t version;
    bool color;
    bool precision;
  } cases[] = {
      {0x0580001B, true, false}, {0x0580001C, true, true},  {0x05900005, true, true},
      {0x05900006, true, false}, {0x0590000D, true, false}, {0x0590000E, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version);
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.variantsVersion = k.version;
    std::unique_ptr<D3Part> part = ReadPart(content);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetPartColor(), k.color ? content.variantsColor : content.color);
    // Compared without Converted: an old variants entry alone does not bring about the conversion
    // of precisions.
    EXPECT_EQ(part->GetDrawPrecision(), k.precision ? content.variantsPrecision : content.precision);
  }
}

// Entry 140 carries one more double from 0x05900006 up to 0x05900011: read at the wrong gate, the
// change stamp and the rest would not line up, and a cut entry fails.
TEST(D3Part, ViewProjectionEntryCarriesTheExtraDoubleOfItsVersions) {
  // The first and last version of the range, each with its neighbour outside it.
  for (int32_t version : {0x05900005, 0x05900006, 0x05900010, 0x05900011}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.viewVersion = version;
    content.view.mode = 2;
    testkit::CatalogImage image = testkit::MakePartImage(content);
    // The empty path looks in the root of the image; entries inside a directory are found with
    // that directory's number in the path.
    const size_t bytes = image.Find({}, d3EntryViewProjection)->bytes.size();
    // Streams the view alone at the same version to learn the record's length. The tape header
    // that begins a writer's bytes is not part of the entry and is subtracted below.
    writer alone(version);
    alone << content.view;
    const size_t record = alone.Bytes().size() - tapeHeaderSize;
    const bool extra = version >= 0x05900006 && version < 0x05900011;
    EXPECT_EQ(bytes, record + (extra ? sizeof(double) : 0));
    std::unique_ptr<D3Part> part = ReadPart(image);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetViewProjection().mode, 2u);
    // The document's version is the one its view projection entry was written with.
    EXPECT_EQ(part->GetDocVersion(), static_cast<uint32_t>(version));
    // Without its double the entry is cut short.
    if (extra) {
      // Cuts exactly the eight bytes of the extra double. The whole view record is still there,
      // yet the document must be refused.
      image.Find({}, d3EntryViewProjection)->bytes.resize(record);
      EXPECT_EQ(ReadPart(image), nullptr);
    }
  }
}

TEST(D3Part, MissingEntriesFailOrLeaveDefaults) {
  {
    // A missing change stamp is not damage: the part is read and its stamp is zero.
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.withChangeStamp = false;
    std::unique_ptr<D3Part> part = ReadPart(content);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetChangeStamp(), 0u);
  }
  {
    // With neither the data nor the variants entry the part is still read, with precision 0.2 and
    // a default colour.
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.withData = false;
    content.withVariants = false;
    std::unique_ptr<D3Part> part = ReadPart(content);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetDrawPrecision(), 0.2);
    EXPECT_EQ(part->GetPartColor(), AdvancedColor());
  }
  // The solid's entry is required in both layouts and at the current version.
  for (int32_t version : {0x0590005C, 0x05900007, 0x05800020}) {
    testkit::PartDocumentContent content =
        testkit::PartContent(Box(), version < 0x05900000 ? PartLayout::Old : PartLayout::New, version);
    content.withSolid = false;
    EXPECT_EQ(ReadPart(content), nullptr) << "no entry 110 " << std::hex << version;
  }
  // The current version is left out on purpose: its registered count stands in entry 110, so only
  // the older versions depend on entry 100.
  for (int32_t version : {0x05900007, 0x05800020}) {
    testkit::PartDocumentContent content =
        testkit::PartContent(Box(), version < 0x05900000 ? PartLayout::Old : PartLayout::New, version);
    content.withCount = false;
    EXPECT_EQ(ReadPart(content), nullptr) << "no entry 100 " << std::hex << version;
  }
  {
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.viewVersion = 0x05900011;
    testkit::CatalogImage image = testkit::MakePartImage(content);
    // Relies on MakePartImage putting entry 140 first. If that order changes, this removes another
    // entry and the test no longer checks what it says.
    image.entries.erase(image.entries.begin()); // entry 140
    EXPECT_EQ(ReadPart(image), nullptr);
  }
}

TEST(D3Part, EmptyPartsGiveNoLump) {
  // An old layout without directory 130, and documents without directory 160.
  testkit::PartDocumentContent old = testkit::PartContent(Box(), PartLayout::Old, 0x05800020);
  old.withOldDirectory = false;
  testkit::PartDocumentContent noData = testkit::PartContent(Box());
  noData.withDataDirectory = false;
  testkit::PartDocumentContent oldNoData = testkit::PartContent(Box(), PartLayout::Old, 0x05800020);
  oldNoData.withDataDirectory = false;
  for (const testkit::PartDocumentContent* content : {&old, &noData, &oldNoData}) {
    std::unique_ptr<D3Part> part = ReadPart(*content);
    ASSERT_NE(part, nullptr);
    // ReturnOpResult gives an object even for an empty part; what is lacking is the solid inside
    // it. The top component exists too, since Lumps uses it without a check.
    EXPECT_FALSE(part->GetDetail().ReturnOpResult()->IsValid());
    EXPECT_EQ(Lumps(*part).Count(), 0u);
  }
}

TEST(D3Part, ObjectsOtherThanAFaceShellAreDamage) {
  testkit::PartDocumentContent content = testkit::PartContent(Box());
  content.shell = &Box(); // a solid, not its shell
  uint32_t error = 0;
  EXPECT_EQ(ReadPart(content, &error), nullptr);
  // Tests the one bit, because the error word may hold others as well.
  EXPECT_NE(error & tapeBadObject, 0u);
}

TEST(D3Part, NonFinitePrecisionIsDamage) {
  for (double bad : {std::nan(""), HUGE_VAL}) {
    testkit::PartDocumentContent content = testkit::PartContent(Box());
    content.precision = bad;
    uint32_t error = 0;
    EXPECT_EQ(ReadPart(content, &error), nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
    // The variants entry is set to 0x05900000 because its precision is read only between
    // 0x0580001C and 0x05900005. At a later version the bad value would go unnoticed and the
    // document would be accepted.
    testkit::PartDocumentContent variants = testkit::PartContent(Box());
    variants.variantsVersion = 0x05900000;
    variants.variantsPrecision = bad;
    // ReadPart overwrites the error word, so a bit left from the first document cannot satisfy the
    // check after this one.
    EXPECT_EQ(ReadPart(variants, &error), nullptr);
    EXPECT_NE(error & tapeBadObject, 0u);
  }
}

// The conversion of old precisions keeps a negative one as it is, rather than a NaN.
TEST(D3Part, OldNegativePrecisionIsKept) {
  // 0x05900017 is the newest version whose precision is converted. From 0x05900018 on, -0.5 would
  // come through without ever meeting the conversion.
  testkit::PartDocumentContent content = testkit::PartContent(Box(), PartLayout::New, 0x05900017);
  content.precision = -0.5;
  std::unique_ptr<D3Part> part = ReadPart(content);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetDrawPrecision(), -0.5);
}

// A count of registered objects larger than the catalog's bytes would append billions of null
// entries: it is damage, and nothing is appended.
TEST(D3Part, HugeRegisteredCountsAreDamage) {
  // One version for each place of the count: the current one keeps it in entry 110, the older one
  // in entry 100.
  for (int32_t version : {0x0590005C, 0x05900007}) {
    SCOPED_TRACE(testing::Message() << std::hex << version);
    testkit::PartDocumentContent content = testkit::PartContent(Box(), PartLayout::New, version);
    if (version <= 0x05900007) {
      // Entry 110 of that time holds no count of its own (and so only a null shell).
      content.solidVersion = version;
      content.shell = nullptr;
      // Reads the undamaged document first, so that the refusal further down can only come from
      // the changed count.
      std::unique_ptr<D3Part> part = ReadPart(content);
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->GetDetail().ReturnOpResult()->GetSolid()->GetShell(), nullptr);
    }
    testkit::CatalogImage image = testkit::MakePartImage(content);
    const int number = version <= 0x05900007 ? partEntryCount : partEntrySolid;
    std::vector<uint8_t>& bytes = image.Find({partDirData}, number)->bytes;
    const uint32_t huge = 4000000000u;
    // Overwrites the count in the first four bytes of the entry, low byte first: 4000000000 is
    // 0xEE6B2800, so the bytes become 00 28 6B EE.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(huge >> (8 * i));
    uint32_t error = 0;
    EXPECT_EQ(ReadPart(image, &error), nullptr);
    EXPECT_NE(error & tapeBadCount, 0u);
  }
}

TEST(ReadAndPerformRegisteredCountForViewer, AppendsNullEntriesUpToTheCount) {
  testkit::CatalogImage image = testkit::MakePartImage(testkit::PartContent(Box()));
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(image);
  // A count below what is already registered changes nothing (7 and 5 stay 7), and a higher one is
  // filled up with nulls (7 and 9 add two). The huge one adds none and turns the stream bad.
  const struct {
    uint32_t already, count, after;
    bool good;
  } cases[] = {{7, 5, 7, true}, {7, 9, 9, true}, {0, 0, 0, true}, {2, 4000000000u, 2, false}};
  for (const auto& k : cases) {
    // Opening the entry again gives each case a fresh stream; with registrations carried over, the
    // second case would end above 9.
    ASSERT_TRUE(catalog->Open(catalog->FindFile(EntryName(d3EntryViewProjection)), entryRead));
    reader& in = catalog->In();
    in.AddNullEntries(k.already);
    // The stream's version is below the one that would read the count from it.
    ReadAndPerformRegisteredCountForViewer(*catalog, in, k.count, TAPE_CURRENT_VERSION + 1);
    EXPECT_EQ(in.RegisteredCount(), k.after) << k.count;
    EXPECT_EQ(in.Good(), k.good) << k.count;
  }
}

TEST(PartSolid, HoldsOneReferenceAndSettingTheSameSolidChangesNothing) {
  // A new box carries one reference, the test's own, so a count of 2 below means that the holder
  // has added its one.
  MbSolid* a = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  MbSolid* b = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 2, 2, 2, testkit::BrepForm::Bare);
  {
    PartSolid holder;
    EXPECT_FALSE(holder.IsValid());
    holder.SetSolid(a);
    EXPECT_EQ(a->GetUseCount(), 2);
    // Setting the solid already held must neither add a reference nor drop the one that keeps it.
    holder.SetSolid(a);
    EXPECT_EQ(a->GetUseCount(), 2);
    {
      // A copy takes a reference of its own and gives it back when its scope ends.
      PartSolid copy(holder);
      EXPECT_EQ(a->GetUseCount(), 3);
    }
    EXPECT_EQ(a->GetUseCount(), 2);
    // Replacing the solid releases the former one, which leaves only the test's reference on it.
    holder.SetSolid(b);
    EXPECT_EQ(a->GetUseCount(), 1);
    EXPECT_EQ(b->GetUseCount(), 2);
  }
  EXPECT_EQ(b->GetUseCount(), 1);
  a->Release();
  b->Release();
}

TEST(Detail3D, StreamsMakeNoBody) {
  const TapeClass* cls = TapeClass::Find("Detail3D");
  ASSERT_NE(cls, nullptr);
  // The class is registered, but the function it gives for making objects returns null.
  EXPECT_EQ(cls->Create()(), nullptr);
  writer out;
  // A record of this class, written by hand, must therefore read as a null pointer with the
  // unknown class bit set, although the name can be found.
  out.BeginRecord("Detail3D");
  out << 1.0;
  out.EndRecord();
  reader in(out.Bytes().data(), out.Bytes().size());
  EXPECT_EQ(in.readObjectPointer(), nullptr);
  EXPECT_NE(in.ErrorWord() & tapeUnknownClass, 0u);
}

TEST(Detail3D, AnswersAsTheBodyOfItsPart) {
  std::unique_ptr<D3Part> part = ReadPart(testkit::PartContent(Box()));
  ASSERT_NE(part, nullptr);
  Detail3D& detail = part->GetDetail();
  EXPECT_EQ(detail.GetFlags(), 0x06);
  EXPECT_EQ(detail.GetValue(), 1.0);
  EXPECT_EQ(detail.GetDocOwner(), part.get());
  AdvancedColor color;
  EXPECT_TRUE(detail.GetComponentColor(color));
  EXPECT_EQ(color, part->GetPartColor());
  MbMatrix3D m;
  EXPECT_FALSE(detail.GetTransformMatrix(*detail.Component(), m, true));
  // The body shares the part's change stamp by address and keeps no copy that could fall behind.
  EXPECT_EQ(detail.GetChangeStampAddress(), part->GetChangeStampAddress());
  EXPECT_EQ(*detail.GetChangeStampAddress(), part->GetChangeStamp());
  IfComponent* top = part->GetTopComponent();
  // The part's top component is the body itself, not an object made for the call.
  EXPECT_EQ(top, detail.Component());
  EXPECT_NE(top->ReturnOpResult(), nullptr);
  EXPECT_EQ(top->ReturnOpResult()->GetSolid(), detail.ReturnOpResult()->GetSolid());
  top->Release();
  EXPECT_FALSE(part->IsExistExternalFile(MdDocumentOwnerNames()));
}

// Damaged documents are refused or read in part, never a crash: every prefix of every entry, and
// every single byte of every entry changed.
TEST(D3Part, DamagedEntriesNeverCrash) {
  MbSolid* small = testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, testkit::BrepForm::Bare);
  for (int32_t version : {0x0590005C, 0x05900007, 0x05800020}) {
    const testkit::CatalogImage image = testkit::MakePartImage(
        testkit::PartContent(*small, version < 0x05900000 ? PartLayout::Old : PartLayout::New, version));
    for (size_t e = 0; e < image.entries.size(); ++e) {
      const size_t n = image.entries[e].bytes.size();
      // Long entries are cut at a stride, with every cut near both ends.
      const size_t stride = n > 600 ? 7 : 1;
      // With n = 1000 the cuts run singly from 0 to 40, then by sevens to 964, and singly again to
      // 999.
      for (size_t cut = 0; cut < n; cut += (cut < 40 || cut + 40 > n) ? 1 : stride) {
        // A new copy for each cut, so that damages do not add up.
        testkit::CatalogImage damaged = image;
        damaged.entries[e].bytes.resize(cut);
        std::unique_ptr<D3Part> part = ReadPart(damaged);
        // A damaged document may still be read. Walking its lumps then exercises what got through,
        // and there is nothing to expect beyond coming back.
        if (part) Lumps(*part);
      }
      for (size_t at = 0; at < n; at += (at < 40 || at + 40 > n) ? 1 : stride) {
        testkit::CatalogImage damaged = image;
        // An exclusive or with a value other than zero changes whatever byte is there: 0x00
        // becomes 0xA5 and 0xA5 becomes 0x00.
        damaged.entries[e].bytes[at] ^= 0xA5;
        std::unique_ptr<D3Part> part = ReadPart(damaged);
        if (part) Lumps(*part);
      }
    }
  }
  small->Release();
}
