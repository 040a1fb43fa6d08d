/*
 * Exercises reference counting and interface lookup on scene objects, from a bare counted object
 * up to the body and document object of a part. QueryInterface hands out a counted reference when
 * it answers and null with no count change when it doesn't, so each test balances the references
 * it takes with Release, a holder or Detach. The later tests also cover the values a body gives
 * when it stands in no assembly, and how its main name follows from its ids.
 */
#include "vw3scene/model/component_base.h"

#include <gtest/gtest.h>

#include "vw3scene/component/if_env.h"
#include "vw3scene/component/if_ptr.h"
#include "vw3scene/model/part.h"

namespace {

class Watched : public OuterSomethingImp {
public:
  // The flag is held by reference and written again by the destructor, so it has to outlive the
  // object. The tests declare it before they create the object.
  explicit Watched(bool& alive) : alive_(alive) { alive_ = true; }
  ~Watched() override { alive_ = false; }

private:
  bool& alive_;
};

class Placed : public Something3D {};

} // namespace

TEST(OuterSomethingImp, ReleaseAtCountZeroOrOneDestroys) {
  // A new object has count 0, so Release without AddRef must destroy it instead of wrapping the
  // unsigned count.
  bool alive = false;
  (new Watched(alive))->Release(); // never referenced
  EXPECT_FALSE(alive);
  auto* w = new Watched(alive);
  EXPECT_EQ(w->AddRef(), 1u);
  EXPECT_EQ(w->AddRef(), 2u);
  EXPECT_EQ(w->Release(), 1u);
  EXPECT_TRUE(alive);
  EXPECT_EQ(w->Release(), 0u);
  EXPECT_FALSE(alive);
}

TEST(OuterSomethingImp, AnswersOnlyItsIdentity) {
  bool alive = false;
  auto* w = new Watched(alive);
  // The count goes from 0 to 1 here, so identity owns the one reference and its Release below
  // destroys w.
  IfSomething* identity = w->QueryInterface(IID_IfIdentity);
  EXPECT_EQ(identity, static_cast<IfSomething*>(w));
  EXPECT_EQ(w->GetUseCount(), 1u);
  EXPECT_EQ(w->QueryInterface(IID_IfComponent), nullptr);
  EXPECT_EQ(w->GetUseCount(), 1u);
  identity->Release();
  EXPECT_FALSE(alive);
}

TEST(IfEnv, GivesBackTheReferenceItWasHanded) {
  bool alive = false;
  auto* w = new Watched(alive);
  w->AddRef();
  {
    IfEnv<IfSomething> held(w->QueryInterface(IID_IfIdentity));
    EXPECT_EQ(w->GetUseCount(), 2u);
  }
  EXPECT_EQ(w->GetUseCount(), 1u);
  {
    // This holder adopts w's last reference without adding one. Detach takes it back out, so the
    // end of the scope releases nothing; otherwise the count would drop from 1 to 0 and w would be
    // gone before the check below.
    IfEnv<IfSomething> held(w);
    IfSomething* p = held.Detach();
    EXPECT_EQ(p, static_cast<IfSomething*>(w));
  }
  EXPECT_TRUE(alive);
  w->Release();
  EXPECT_FALSE(alive);
}

TEST(Something3D, CopiesTakeTheFlagsAndStartUncounted) {
  Placed a;
  EXPECT_EQ(a.GetFlags(), 0);
  a.InitFlags(0x05);
  a.AddRef();
  Placed b(a);
  EXPECT_EQ(b.GetFlags(), 0x05);
  EXPECT_EQ(b.GetUseCount(), 0u);
}

// The body of a part answers three interfaces that share one count and one identity.
TEST(ComponentBase, InterfacesOfOneBodyShareItsCountAndIdentity) {
  D3Part part;
  Detail3D& body = part.GetDetail();
  // Later checks are relative to this value, because the part already keeps a reference to its
  // body.
  const uint32_t count = body.GetUseCount(); // the holder's reference
  IfPtr<IfComponent, IID_IfComponent> component(static_cast<IfFeature*>(&body));
  IfPtr<IfFeature, IID_IfFeature> feature(static_cast<IfComponent*>(component));
  IfPtr<IfRefObject, IID_IfRefObject> ref(static_cast<IfFeature*>(feature));
  ASSERT_TRUE(component);
  ASSERT_TRUE(feature);
  ASSERT_TRUE(ref);
  EXPECT_EQ(body.GetUseCount(), count + 3);
  EXPECT_TRUE(component == feature);
  EXPECT_TRUE(ref == component);
  // Both queries add a reference even though they return the same pointer, hence the two Release
  // calls before the count is compared with count + 3 again.
  IfSomething* a = component->QueryInterface(IID_IfIdentity);
  IfSomething* b = feature->QueryInterface(IID_IfIdentity);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  EXPECT_TRUE(feature->IsThisComponent(component));
  EXPECT_FALSE(feature->IsThisComponent(nullptr));
  // Numbers the body does not answer give null holders, and no reference.
  IfPtr<IfD3Assembly, IID_IfD3Assembly> assembly(static_cast<IfComponent*>(component));
  IfPtr<IfDocObject, IID_IfDocObject> docObject(static_cast<IfComponent*>(component));
  EXPECT_TRUE(!assembly);
  EXPECT_TRUE(!docObject);
  EXPECT_EQ(body.GetUseCount(), count + 3);
  EXPECT_EQ(component->GetOwnerComponent(true), nullptr);
  MbMatrix3D m;
  EXPECT_FALSE(component->GetGlobalMatrix(m, true));
  EXPECT_FALSE(component->GetInverseGlobalMatrix(m));
  EXPECT_FALSE(feature->IsModified(true));
}

TEST(ComponentBase, DocumentObjectAnswersItsOwnNumber) {
  D3Part part;
  IfDocObject* docObject = part.GetDocObject();
  IfPtr<IfDocObject, IID_IfDocObject> held(docObject);
  ASSERT_TRUE(held);
  IfPtr<IfComponent, IID_IfComponent> none(docObject);
  EXPECT_TRUE(!none);
  IfComponent* top = held->GetTopComponent();
  EXPECT_TRUE(part.GetDetail().IsThisComponent(top));
  // GetTopComponent returned a counted reference, which the caller has to give back.
  top->Release();
}

TEST(ComponentBase, NameWithoutAMainNameGetsZero) {
  struct Case {
    std::vector<unsigned> ids;
    bool alternative; // alternative ids made from the ids as they stand, then ids[0] set to 7
    unsigned main;
  };
  // The last two cases both end with ids[0] at 7 but differ in the result: 0 where the first id
  // was 0 when Names(2) ran, 7 where it was 5.
  const Case cases[] = {
      {{}, false, 0}, {{0, 4}, false, 0}, {{5, 4}, false, 5}, {{0}, true, 0}, {{5}, true, 7},
  };
  for (const Case& k : cases) {
    D3Part part;
    MbName& name = part.GetDetail().GetName(); // already given main name 0: start again
    name.Ids().Flush();
    for (unsigned id : k.ids) name.Ids().Add(id);
    if (k.alternative) {
      name.Names(2); // alternative ids of another name version
      name.Ids()[0] = 7;
    }
    EXPECT_EQ(part.GetDetail().GetName().GetMainName(), k.main);
  }
}
