#pragma once
// The kit's closed solids as a table for the tests of shells, each with its counts, in both forms,
// and a holder that releases a solid at the end of its scope.

#include <functional>
#include <vector>

#include "testkit/brep/brep_fixtures.h"

namespace topotest {

// Releases the solid at the end of the scope.
struct Held {
  MbSolid* solid;
  explicit Held(MbSolid* s) : solid(s) {}
  ~Held() {
    if (solid != nullptr) solid->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  MbFaceShell& shell() const { return *solid->GetShell(); }
};

struct Fixture {
  const char* name;
  std::function<MbSolid*(testkit::BrepForm)> make;
  unsigned vertices, edges, faces, rings;
  int genus;
};

inline const std::vector<Fixture>& Fixtures() {
  using testkit::BrepForm;
  static const std::vector<Fixture> table = {
      {"unit box", [](BrepForm f) { return testkit::MakeBox(MbCartPoint3D(0, 0, 0), 1, 1, 1, f); }, 8, 12, 6,
       0, 0},
      {"placed box", [](BrepForm f) { return testkit::MakeBox(MbCartPoint3D(-3, 2, 7), 100, 0.1, 25, f); }, 8,
       12, 6, 0, 0},
      {"cylinder", [](BrepForm f) { return testkit::MakeCylinder(MbCartPoint3D(1, -2, 3), 4, 10, f); }, 2, 3,
       3, 0, 0},
      {"thin cylinder",
       [](BrepForm f) { return testkit::MakeCylinder(MbCartPoint3D(0, 0, 0), 0.05, 0.1, f); }, 2, 3, 3, 0, 0},
      {"holed box", [](BrepForm f) { return testkit::MakeHoledBox(f); }, 128, 192, 66, 120, 60},
      {"inside-out box", [](BrepForm f) { return testkit::MakeInsideOutBox(MbCartPoint3D(1, 1, 1), 3, f); },
       8, 12, 6, 0, 0},
  };
  return table;
}

constexpr testkit::BrepForm kForms[] = {testkit::BrepForm::Bare, testkit::BrepForm::Bounded};

inline const char* FormName(testkit::BrepForm f) { return f == testkit::BrepForm::Bare ? "bare" : "bounded"; }

} // namespace topotest
