/*
 * Checks the process-wide registry that counts the users of each document and deletes a document
 * when its last user goes. Constructing a part lists it with count 0, RegisterDoc and
 * UnRegisterDoc move the count, and the destructor removes whatever entry is left. The tests watch
 * deletions through a log written by the parts' destructors, and compare entry counts with the
 * number found at the start, since the registry outlives a single test.
 */
#include "vw3scene/model/document_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vw3scene/model/part.h"

namespace {

// A part that notes its deletion, and that may unregister other documents as it goes (as an
// assembly gives back its components).
class WatchedPart : public D3Part {
public:
  // The log is kept by reference and written during destruction, so it must outlive the part.
  WatchedPart(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~WatchedPart() override {
    log_.push_back(name_);
    // This runs before the D3Part destructor, so these documents lose a user while the deletion of
    // this part is still under way.
    for (D3Document* d : uses) UnRegisterDoc(*d);
  }
  std::vector<D3Document*> uses;

private:
  std::vector<std::string>& log_;
  std::string name_;
};

unsigned Entries() { return DocumentRegistration::Instance().entries.Count(); }

} // namespace

TEST(DocumentRegistration, OneUserRegisteredAndGoneDeletesTheDocument) {
  const unsigned before = Entries();
  std::vector<std::string> log;
  auto* part = new WatchedPart(log, "part");
  EXPECT_TRUE(IsRegisterDoc(*part));
  EXPECT_EQ(GetReferenceCount(*part), 0u);
  EXPECT_EQ(Entries(), before + 1);
  RegisterDoc(*part);
  EXPECT_EQ(GetReferenceCount(*part), 1u);
  RegisterDoc(*part);
  EXPECT_EQ(GetReferenceCount(*part), 2u);
  UnRegisterDoc(*part);
  EXPECT_TRUE(log.empty());
  // The count falls from 1 to 0 and the registry deletes the part, so the pointer may not be used
  // after this line.
  UnRegisterDoc(*part);
  EXPECT_EQ(log, std::vector<std::string>{"part"});
  EXPECT_EQ(Entries(), before);
}

TEST(DocumentRegistration, UnusedDocumentsStayListedUntilTheirOwnerDeletesThem) {
  const unsigned before = Entries();
  std::vector<std::string> log;
  auto* part = new WatchedPart(log, "part");
  part->ChangeFileName("/models/unused.m3d");
  // Being listed and being in use are separate: with count 0 the first query answers true and
  // DocumetInWork false.
  EXPECT_TRUE(IsRegisterDoc("/models/unused.m3d"));
  EXPECT_FALSE(DocumetInWork("/models/unused.m3d"));
  EXPECT_EQ(FindRegisterDoc("/models/unused.m3d"), part);
  EXPECT_EQ(FindRegisterDoc("/models/other.m3d"), nullptr);
  delete part;
  EXPECT_EQ(Entries(), before);
  EXPECT_FALSE(IsRegisterDoc("/models/unused.m3d"));
}

TEST(DocumentRegistration, UnknownDocumentsChangeNothing) {
  std::vector<std::string> log;
  auto* part = new WatchedPart(log, "part");
  // Unregistering at count 0 removes the entry without deleting the document. Deletion belongs to
  // the step from 1 to 0, so the part is still valid and the test has to delete it.
  UnRegisterDoc(*part); // its count-0 entry goes, as from its destructor
  const unsigned before = Entries();
  EXPECT_FALSE(IsRegisterDoc(*part));
  EXPECT_EQ(GetReferenceCount(*part), 0u);
  UnRegisterDoc(*part);
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(log.empty());
  delete part;
  EXPECT_EQ(Entries(), before);
}

// A document whose owner deletes it while it still has users leaves the registry at once, and
// nothing deletes it a second time.
TEST(DocumentRegistration, ADocumentDeletedWhileRegisteredLeavesIt) {
  const unsigned before = Entries();
  std::vector<std::string> log;
  auto* part = new WatchedPart(log, "part");
  RegisterDoc(*part);
  RegisterDoc(*part);
  delete part;
  EXPECT_EQ(log, std::vector<std::string>{"part"});
  EXPECT_EQ(Entries(), before);
}

TEST(DocumentRegistration, FindsByNameAndTellsWhetherInUse) {
  std::vector<std::string> log;
  auto* part = new WatchedPart(log, "part");
  part->ChangeFileName("/models/used.m3d");
  const MdFileOrLibFragmentName name("/models/used.m3d");
  // The flag is set to the opposite of the expected answer, which proves that the lookup writes
  // it.
  bool inUse = true;
  EXPECT_EQ(FindRegisterDoc(name, &inUse), part);
  EXPECT_FALSE(inUse);
  RegisterDoc(*part);
  EXPECT_EQ(FindRegisterDoc(name, &inUse), part);
  EXPECT_TRUE(inUse);
  EXPECT_TRUE(DocumetInWork("/models/used.m3d"));
  inUse = false;
  EXPECT_EQ(FindRegisterDoc(MdFileOrLibFragmentName("/models/none.m3d"), &inUse), nullptr);
  EXPECT_FALSE(inUse); // left as it was
  EXPECT_EQ(FindRegisterDoc(name, nullptr), part);
  UnRegisterDoc(*part);
  EXPECT_EQ(log.size(), 1u);
}

// Components whose last user goes while their assembly is deleted wait, and go afterwards, the
// last one first.
TEST(DocumentRegistration, DeletionsDuringADeletionRunAfterItLastFirst) {
  const unsigned before = Entries();
  std::vector<std::string> log;
  auto* first = new WatchedPart(log, "first");
  auto* second = new WatchedPart(log, "second");
  auto* assembly = new WatchedPart(log, "assembly");
  RegisterDoc(*first);
  RegisterDoc(*second);
  assembly->uses = {first, second};
  RegisterDoc(*assembly);
  // The assembly goes from 1 to 0 and its deletion starts. Its destructor logs "assembly" and
  // brings first and then second to 0; both are put in pending instead of being deleted inside the
  // running destructor. Once that has finished they are taken from the end, which gives second
  // before first.
  UnRegisterDoc(*assembly);
  EXPECT_EQ(log, (std::vector<std::string>{"assembly", "second", "first"}));
  EXPECT_EQ(Entries(), before);
  // With the outermost deletion done the registry must be idle again, otherwise later deletions
  // would be queued and not carried out.
  EXPECT_EQ(DocumentRegistration::Instance().deleting, nullptr);
  EXPECT_EQ(DocumentRegistration::Instance().pending.Count(), 0u);
}

TEST(DocumentRegistration, CapacityGrowsForComponentsAndIsTrimmedAfter) {
  ReserveRegisterDoc(100);
  PArray<InfoDocument>& entries = DocumentRegistration::Instance().entries;
  // The 100 places are reserved on top of the entries already there, not as a total.
  EXPECT_GE(entries.Capacity(), entries.Count() + 100);
  AdjustRegisterDoc();
  EXPECT_EQ(entries.Capacity(), entries.Count());
}
