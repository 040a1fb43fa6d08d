// Preview documents: the picture of entry 2, the preview reader and its messages.
#include "vw3scene/model/doc_strub.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/vw3doc/draw/dib.h"
#include "platform/vw3doc/draw/gdc.h"
#include "platform/vw3doc/system/messages.h"
#include "platform/vw3doc/system/vars.h"
#include "platform/winui/window/message_box.h"
#include "testkit/scene/assembly_document.h"
#include "testkit/scene/part_document.h"
#include "vw3scene/model/document.h"

namespace {

// Colours are laid out as 0x00BBGGRR, with red in the lowest byte, as GetPixel returns them.
constexpr uint32_t kRed = 0x000000FFu;
constexpr uint32_t kBlue = 0x00FF0000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// A picture of width x height red pixels.
ItDib RedPicture(int32_t width, int32_t height) {
  ItDib dib(width, height, 24, true);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Rows are stepped by GetRowBytes and not by 3 * width, since rows of a 24-bit bitmap may be
      // padded: 4 pixels fill 12 bytes, but 3 pixels fill 9 and need padding to a multiple of
      // four.
      uint8_t* p = dib.GetBits() + y * dib.GetRowBytes() + 3 * x;
      // The bytes of a pixel run blue, green, red, so 255 in the third one makes the pixel read
      // back as kRed.
      p[0] = 0, p[1] = 0, p[2] = 255;
    }
  return dib;
}

// A null picture leaves the preview entry out of the image altogether. The background is kBlue
// whenever there is a picture, and the name is what the reader takes the document type from.
testkit::CatalogImage PartWithPreview(const ItDib* picture, EntryName name = EntryName(4)) {
  testkit::PartDocumentContent content;
  content.catalogName = name;
  content.withSolid = false;
  testkit::CatalogImage image = testkit::MakePartImage(content);
  if (picture != nullptr) testkit::AddPreview(image, kBlue, *picture);
  return image;
}

// Reads the image through the same factory a host uses, with false for the preview reader. The
// catalog and the reader are destroyed on return, so the document given back must stand on its
// own. A failed read comes back as an empty pointer, since static_cast keeps null as null.
std::unique_ptr<D3DocStrub> Preview(const testkit::CatalogImage& image) {
  std::unique_ptr<Catalog> catalog = testkit::MakeCatalog(image);
  std::unique_ptr<VertalDocReader> reader(CREATEREADER3D(false, *catalog));
  EXPECT_NE(dynamic_cast<D3DocStrubReader*>(reader.get()), nullptr);
  return std::unique_ptr<D3DocStrub>(static_cast<D3DocStrub*>(reader->ReadDocument()));
}

// The settings and the recorded message boxes are shared by the whole process, so both are reset
// before and after each test. A test may then change the device units or leave boxes behind
// without affecting the next one.
class PreviewDocument : public testing::Test {
protected:
  void SetUp() override {
    SyVars::SetDefaults();
    TheMessageBoxRecorder().Clear();
  }
  void TearDown() override {
    SyVars::SetDefaults();
    TheMessageBoxRecorder().Clear();
  }
};

TEST_F(PreviewDocument, SizeTakesEachDirectionsDeviceUnit) {
  // The two units differ so that mixing up the directions would show: 4 x 3 pixels give 2.0 by
  // 0.75, whereas swapped units would give 1.0 by 1.5.
  ASSERT_TRUE(SyVars::SetDiskrete(0.5, 0.25));
  const ItDib picture = RedPicture(4, 3);
  std::unique_ptr<D3DocStrub> doc = Preview(PartWithPreview(&picture));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetDocType(), docTypePart);
  EXPECT_EQ(doc->GetDocumentType2(), 0);
  EXPECT_EQ(doc->GetAddInfo().GetBackColor(), kBlue);
  // Starting from -1 proves that all four outputs are written, including the two that are expected
  // to be 0.
  double left = -1, top = -1, right = -1, bottom = -1;
  doc->GabRect(0, left, top, right, bottom, nullptr);
  EXPECT_DOUBLE_EQ(left, 0.0);
  // The height comes back in top and 0 in bottom, so the y axis of this rectangle points upwards,
  // unlike the rows of the page.
  EXPECT_DOUBLE_EQ(top, 3 * 0.25);
  EXPECT_DOUBLE_EQ(right, 4 * 0.5);
  EXPECT_DOUBLE_EQ(bottom, 0.0);
}

TEST_F(PreviewDocument, DrawsThePictureStretchedOnItsBackground) {
  const ItDib picture = RedPicture(4, 3);
  std::unique_ptr<D3DocStrub> doc = Preview(PartWithPreview(&picture));
  ASSERT_NE(doc, nullptr);
  HDC page = CreateImageDC(60, 60);
  // The clip is smaller than the 60 x 60 page, so a right edge of 50 after OutPage shows that the
  // caller's clip region was put back.
  HRGN clip = CreateRectRgn(0, 0, 50, 50);
  SelectClipRgn(page, clip);
  DeleteObject(clip);
  TPoint origin(0, 0);
  {
    GDC gdc(page);
    // At scale 2 the 4 x 3 picture covers 8 x 6 pixels, columns 0 to 7 and rows 0 to 5. The
    // background reaches 20 pixels further, up to column 27 and row 25, and the pixels checked
    // below lie on both sides of these edges.
    EXPECT_TRUE(doc->OutPage(0, &gdc, 2.0, 0, origin, nullptr));
  }
  RECT box{};
  GetClipBox(page, &box);
  EXPECT_EQ(box.right, 50); // the state came back
  EXPECT_EQ(GetPixel(page, 0, 0), kRed);
  EXPECT_EQ(GetPixel(page, 7, 5), kRed);
  EXPECT_EQ(GetPixel(page, 8, 2), kBlue);   // the background beside the picture
  EXPECT_EQ(GetPixel(page, 27, 25), kBlue); // ... to 20 beyond it
  EXPECT_EQ(GetPixel(page, 28, 2), kWhite);
  EXPECT_EQ(GetPixel(page, 2, 26), kWhite);
  DeleteDC(page);
}

TEST_F(PreviewDocument, HugeScalesSaturate) {
  const ItDib picture = RedPicture(2, 2);
  std::unique_ptr<D3DocStrub> doc = Preview(PartWithPreview(&picture));
  ASSERT_NE(doc, nullptr);
  HDC page = CreateImageDC(8, 8);
  GDC gdc(page);
  // A width of 2 times these scales fits no integer, and converting such a double, or a NaN, is
  // undefined in C++, so the scale has to be limited before conversion. There is nothing to
  // compare here: the test passes if the calls return.
  for (double scale : {1e300, std::numeric_limits<double>::infinity(), std::nan("")})
    doc->GetAddInfo().DrawImage(&gdc, scale);
  DeleteDC(page);
}

TEST_F(PreviewDocument, WithoutEntryTwoIsEmptyAndDrawsNothing) {
  std::unique_ptr<D3DocStrub> doc = Preview(PartWithPreview(nullptr));
  ASSERT_NE(doc, nullptr);
  // A missing preview entry still gives a document, just one without a picture. That sets it apart
  // from a damaged entry, which makes the whole read fail.
  EXPECT_EQ(doc->GetAddInfo().GetImage(), nullptr);
  double left = -1, top = -1, right = -1, bottom = -1;
  doc->GabRect(0, left, top, right, bottom, nullptr);
  EXPECT_EQ(left, 0.0);
  EXPECT_EQ(top, 0.0);
  EXPECT_EQ(right, 0.0);
  EXPECT_EQ(bottom, 0.0);
  HDC page = CreateImageDC(4, 4);
  TPoint origin;
  GDC gdc(page);
  EXPECT_FALSE(doc->OutPage(0, &gdc, 1.0, 0, origin, nullptr));
  // A new image page is white, so any pixel of another colour would mean that something was drawn
  // despite the false result.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(page, x, y), kWhite);
  DeleteDC(page);
}

TEST_F(PreviewDocument, TypeComesFromTheCatalogName) {
  const ItDib picture = RedPicture(1, 1);
  struct Case {
    EntryName name;
    SysDocumentType type; // 0: no preview
  } cases[] = {{EntryName(4), docTypePart},
               {EntryName(6), docTypeAssembly},
               {EntryName("Fragments library"), docTypeAssembly},
               {EntryName(5), docTypeAny},
               {EntryName("Other library"), docTypeAny}};
  for (const Case& c : cases) {
    // The preview entry is the same in all cases and just the catalog name changes, so the name
    // alone decides between part, assembly and no document. A name may be a number or a string.
    std::unique_ptr<D3DocStrub> doc = Preview(PartWithPreview(&picture, c.name));
    if (c.type == docTypeAny) {
      EXPECT_EQ(doc, nullptr);
      continue;
    }
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocType(), c.type);
    EXPECT_EQ(doc->IsPart(), c.type == docTypePart);
    ASSERT_NE(doc->GetAddInfo().GetImage(), nullptr);
  }
  EXPECT_TRUE(TheMessageBoxRecorder().Boxes().empty()); // the host's preview reader is quiet
}

TEST_F(PreviewDocument, ADamagedPictureFailsTheRead) {
  testkit::CatalogImage image = PartWithPreview(nullptr);
  // One dimension is 0 here, which no picture may have, although the entry is otherwise complete.
  image.entries.push_back({{}, d3EntryPreview, image.version, testkit::Body(image.version, [](writer& out) {
                             out << kBlue << int32_t(0) << int32_t(3) << uint16_t(24) << uint32_t(0)
                                 << uint32_t(0) << uint32_t(0);
                           })});
  EXPECT_EQ(Preview(image), nullptr);
  // Bits beyond the bytes left.
  testkit::CatalogImage cut = PartWithPreview(nullptr);
  // The entry announces 100 * 100 * 3 = 30000 bytes of bits but holds four after that number. The
  // size must be checked against what is left before the bits are read.
  cut.entries.push_back({{}, d3EntryPreview, cut.version, testkit::Body(cut.version, [](writer& out) {
                           out << kBlue << int32_t(100) << int32_t(100) << uint16_t(24) << uint32_t(0)
                               << uint32_t(0) << uint32_t(30000) << uint32_t(0);
                         })});
  EXPECT_EQ(Preview(cut), nullptr);
}

TEST_F(PreviewDocument, CopiesKeepTheirOwnPicture) {
  D3AddInfo info;
  info.SetImage(new ItDib(RedPicture(2, 2)));
  info.SetBackColor(kBlue);
  D3AddInfo copy(info);
  // Dropping the first picture before looking at the copy shows that the copy constructor
  // duplicated the pixels and did not share the pointer.
  info.SetImage(nullptr);
  ASSERT_NE(copy.GetImage(), nullptr);
  EXPECT_EQ(copy.GetImage()->GetPixel(1, 1), kRed);
  EXPECT_EQ(copy.GetBackColor(), kBlue);
  info = copy;
  ASSERT_NE(info.GetImage(), nullptr);
  // Assignment must duplicate as well: two owners of one ItDib would both delete it.
  EXPECT_NE(info.GetImage(), copy.GetImage());
}

TEST_F(PreviewDocument, OpenSpcDocumentReadsFilesAndNoneForNull) {
  EXPECT_EQ(OpenSpcDocument(nullptr), nullptr);
  const std::string path = ::testing::TempDir() + "preview-part.m3d";
  const ItDib picture = RedPicture(3, 2);
  ASSERT_TRUE(testkit::WriteCatalogFile(PartWithPreview(&picture), path));
  std::unique_ptr<D3DocStrub> doc(OpenSpcDocument(path.c_str()));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetFileName(), path);
  EXPECT_EQ(doc->GetAddInfo().GetImage()->GetWidth(), 3);
  std::remove(path.c_str());
  // Opening for reading must not create the file, so the path is tried again with fopen after the
  // failed call.
  const std::string missing = ::testing::TempDir() + "preview-missing.m3d";
  EXPECT_EQ(OpenSpcDocument(missing.c_str()), nullptr);
  std::FILE* f = std::fopen(missing.c_str(), "rb");
  EXPECT_EQ(f, nullptr); // not made either
  if (f != nullptr) std::fclose(f);
  EXPECT_TRUE(TheMessageBoxRecorder().Boxes().empty());
}

TEST_F(PreviewDocument, FailuresShowTheirFileErrors) {
  const std::string foreign = ::testing::TempDir() + "preview-foreign.m3d";
  {
    std::FILE* f = std::fopen(foreign.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string junk(100, 'Z');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
  }
  const std::string other = ::testing::TempDir() + "preview-other.m3d";
  const ItDib picture = RedPicture(1, 1);
  ASSERT_TRUE(testkit::WriteCatalogFile(PartWithPreview(&picture, EntryName(5)), other));
  const std::string missing = ::testing::TempDir() + "preview-absent.m3d";
  struct Case {
    std::string path;
    int32_t message;
  } cases[] = {{foreign, fileErrorFormat}, {other, fileErrorRead}, {missing, fileErrorRead}};
  // The first file is no catalog at all and gives the format error. The second is a sound catalog
  // whose name has no preview type, and the third doesn't exist; both give the read error.
  for (const Case& c : cases) {
    TheMessageBoxRecorder().Clear();
    // The expected text is produced by the message function itself and recorded, so the test
    // doesn't depend on the wording. The recorder is cleared again afterwards, otherwise this box
    // would be counted with the reader's own.
    FileErrorStrMessage(c.message, c.path.c_str());
    const std::string expected = TheMessageBoxRecorder().Boxes().at(0).text;
    TheMessageBoxRecorder().Clear();
    // Constructed directly with true, the reader reports its failure in exactly one box, while the
    // one from CREATEREADER3D stays quiet even when it refuses a catalog.
    D3DocStrubReader reader(c.path.c_str(), true);
    EXPECT_EQ(reader.ReadDocument(), nullptr);
    ASSERT_EQ(TheMessageBoxRecorder().Boxes().size(), 1u) << c.path;
    EXPECT_EQ(TheMessageBoxRecorder().Boxes()[0].text, expected) << c.path;
  }
  std::remove(foreign.c_str());
  std::remove(other.c_str());
}

} // namespace
