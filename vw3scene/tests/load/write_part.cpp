// Writes the part document the load test reads: the box fixture as a stored part.
#include <cstdio>

#include "testkit/brep/brep_fixtures.h"
#include "testkit/brep/intersection_edges.h"
#include "testkit/scene/part_document.h"
#include "vw3topo/topology/solid.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  MbSolid* box = testkit::WithIntersectionEdges(
      testkit::MakeBox(MbCartPoint3D(0, 0, 0), 100, 60, 40, testkit::BrepForm::Bare));
  const bool ok = testkit::WriteCatalogFile(testkit::MakePartImage(testkit::PartContent(*box)), argv[1]);
  box->Release();
  if (!ok) std::printf("could not write %s\n", argv[1]);
  return ok ? 0 : 1;
}
