#pragma once
// A construction step of the tests' own (the system defines none), registered by test_creator.cpp
// under "TopologyTestCreator" (a program that makes one links that registration with it): it keeps
// a number, builds a shell of a box's six faces, and makes as its items a step holding such a
// shell, one more step with a shell, and a plane.

#include <cstdint>

#include "testkit/brep/box.h"
#include "vw3topo/topology/creator.h"

namespace testkit {

// A step that keeps a number and builds a shell of the box's six faces.
class TestCreator : public MbCreator {
public:
  int32_t value = 0;
  mutable int shellsMade = 0;
  bool makesItems = false; // CreateItems gives nothing unless set

  TestCreator(const MbSNameMaker* maker, MbFaceShell* s) : MbCreator(maker, s) {}
  TestCreator(const TestCreator& other, bool copyShell)
      : MbCreator(other, copyShell), value(other.value), makesItems(other.makesItems) {}
  explicit TestCreator(TapeInit init) : MbCreator(init) {}

  int IsA() const override { return gt_CreatorMin + 5; }
  TestCreator* Duplicate() const override { return new TestCreator(*this, true); }
  bool SetEqual(const GeometricItem& other) override {
    auto* o = dynamic_cast<const TestCreator*>(&other);
    if (o == nullptr) return false;
    value = o->value;
    return true;
  }
  MbCreator* DuplicateCreator() const override { return new TestCreator(*this, false); }
  // A new shell of a box's six faces; counts the call.
  MbFaceShell* CreateShell(bool) override;
  bool CreateItems(MbCreator*& result, PArray<GeometricItem>& items) override {
    if (!makesItems) {
      result = nullptr;
      return false;
    }
    result = new TestCreator(nullptr, CreateShell(true));
    items.Add(new TestCreator(nullptr, CreateShell(true)));
    items.Add(new MbPlane());
    return true;
  }

  static void Read(reader& in, TestCreator* obj) {
    MbCreator::Read(in, obj);
    in >> obj->value;
  }
  static void Write(writer& out, const TestCreator* obj) {
    MbCreator::Write(out, obj);
    out << obj->value;
  }
};

} // namespace testkit
