// Writes the seed corpus of body_fuzz into the folder given: the face shell of every body fixture
// (box, cylinder, holed box, sheet, two boxes, inside-out box, sphere) in both forms, a shell cut
// short, and the hostile records of the topology stream (testkit/brep/hostile_records.h). Run by
// hand when the classes change; the streams are kept in corpus/body_fuzz/ beside the damaged
// documents found so far.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/vw3doc/tape.h"
#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/hostile_records.h"
#include "vw3topo/topology/face_shell.h"
#include "vw3topo/topology/solid.h"

namespace {

bool Save(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ShellBytes(MbSolid* solid) {
  writer out;
  out.writeObjectPointer(solid->GetShell());
  std::vector<uint8_t> bytes = out.Bytes();
  solid->Release();
  return bytes;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: body_fuzz_seeds folder\n");
    return 2;
  }
  const std::string folder = argv[1];
  using testkit::BrepForm;
  bool ok = true;
  for (BrepForm form : {BrepForm::Bare, BrepForm::Bounded}) {
    const std::string f = form == BrepForm::Bare ? "-bare" : "-bounded";
    ok = ok && Save(folder, "box" + f, ShellBytes(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 2, 3, form)));
    ok = ok &&
         Save(folder, "cylinder" + f, ShellBytes(testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 1, 2, form)));
    ok = ok && Save(folder, "holed-box" + f, ShellBytes(testkit::MakeHoledBox(form)));
    ok = ok &&
         Save(folder, "sheet" + f, ShellBytes(testkit::MakeSquareSheet(MbCartPoint3D(0, 0, 0), 1, form)));
    ok = ok &&
         Save(folder, "two-boxes" + f, ShellBytes(testkit::MakeTwoBoxes(MbCartPoint3D(0, 0, 0), 1, form)));
    ok = ok && Save(folder, "inside-out-box" + f,
                    ShellBytes(testkit::MakeInsideOutBox(MbCartPoint3D(0, 0, 0), 1, form)));
    ok = ok && Save(folder, "sphere" + f, ShellBytes(testkit::MakeSphere(MbCartPoint3D(0, 0, 0), 1, form)));
  }
  std::vector<uint8_t> cut = ShellBytes(testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, BrepForm::Bare));
  cut.resize(cut.size() / 2);
  ok = ok && Save(folder, "box-cut-short", cut);
  for (const testkit::HostileRecord& record : testkit::HostileTopologyRecords())
    ok = ok && Save(folder, record.name, record.bytes);
  return ok ? 0 : 1;
}
