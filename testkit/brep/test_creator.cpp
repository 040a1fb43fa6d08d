#include "testkit/brep/test_creator.h"

namespace testkit {

// Defined here, out of line, so that the class's virtual table and with it this file's
// registration come into every program that makes a step.
MbFaceShell* TestCreator::CreateShell(bool) {
  ++shellsMade;
  Box box;
  auto* made = new MbFaceShell();
  for (MbFace* f : box.faces) made->AddFace(*f);
  return made;
}

} // namespace testkit

TAPE_REGISTER_NAMED(testkit::TestCreator, "TopologyTestCreator", TopologyTestCreator);
