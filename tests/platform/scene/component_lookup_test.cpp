// getComponent and its kin find a component by the engine's type chain for registered classes and by
// dynamic_cast for the rest: each answer must be the one dynamic_cast gives, for registered classes, a
// C++ subclass that registers nothing of its own and an interface that is no component.
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sky;

namespace {

class LookupShape : public Behaviour {
  SKY_TYPE(LookupShape, Behaviour)
};
void LookupShape::reflect(Reflector<LookupShape>&) {}
SKY_REGISTER(LookupShape)

class LookupRound : public LookupShape {
  SKY_TYPE(LookupRound, LookupShape)
};
void LookupRound::reflect(Reflector<LookupRound>&) {}
SKY_REGISTER(LookupRound)

// A subclass with no type of its own: the engine sees a LookupRound.
class LookupPlainRound : public LookupRound {};

struct LookupTagged {
  virtual ~LookupTagged() = default;
  virtual int tag() const = 0;
};

class LookupMarked : public Behaviour, public LookupTagged {
  SKY_TYPE(LookupMarked, Behaviour)
  int tag() const override { return 7; }
};
void LookupMarked::reflect(Reflector<LookupMarked>&) {}
SKY_REGISTER(LookupMarked)

template <class T>
T* byCast(const GameObject& o) {
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}
template <class T>
std::vector<T*> allByCast(const GameObject& o) {
  std::vector<T*> out;
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

TEST(ComponentLookup, FindsWhatDynamicCastFinds) {
  World w;
  GameObject* parent = w.createObject("Parent");
  GameObject* o = w.createObject("Thing");
  o->transform().setParent(&parent->transform());
  auto* marked = o->addComponent<LookupMarked>();
  auto* plain = o->addComponent<LookupPlainRound>();
  auto* shape = o->addComponent<LookupShape>();
  parent->addComponent<LookupRound>();

  // Every lookup against dynamic_cast over the same components, and the expected answer spelt out.
  EXPECT_EQ(o->getComponent<Component>(), byCast<Component>(*o));
  EXPECT_EQ(o->getComponent<Component>(), marked);
  EXPECT_EQ(o->getComponent<Behaviour>(), marked);
  EXPECT_EQ(o->getComponent<LookupShape>(), byCast<LookupShape>(*o));
  EXPECT_EQ(o->getComponent<LookupShape>(), plain);
  EXPECT_EQ(o->getComponent<LookupRound>(), plain);
  EXPECT_EQ(o->getComponent<LookupPlainRound>(), plain);
  EXPECT_EQ(o->getComponent<LookupMarked>(), marked);
  EXPECT_EQ(o->getComponent<LookupTagged>(), byCast<LookupTagged>(*o));
  ASSERT_NE(o->getComponent<LookupTagged>(), nullptr);
  EXPECT_EQ(o->getComponent<LookupTagged>()->tag(), 7);
  EXPECT_EQ(parent->getComponent<LookupMarked>(), nullptr);
  EXPECT_EQ(parent->getComponent<LookupPlainRound>(), nullptr);  // a LookupRound, but not the subclass
  EXPECT_EQ(parent->getComponent<LookupShape>(), byCast<LookupShape>(*parent));

  EXPECT_EQ(o->getComponents<LookupShape>(), allByCast<LookupShape>(*o));
  EXPECT_EQ(o->getComponents<LookupShape>(), (std::vector<LookupShape*>{plain, shape}));
  EXPECT_EQ(o->getComponents<LookupRound>(), (std::vector<LookupRound*>{plain}));
  EXPECT_EQ(o->getComponents<Behaviour>().size(), 3u);

  EXPECT_EQ(parent->getComponentsInChildren<LookupRound>().size(), 2u);  // the parent's and `plain`
  EXPECT_EQ(parent->getComponentInChildren<LookupMarked>(), marked);
  EXPECT_EQ(o->getComponentInParent<LookupRound>(), plain);
  EXPECT_EQ(o->getComponentInParent<LookupMarked>(), marked);
  EXPECT_EQ(o->getComponentInParent<LookupPlainRound>(), plain);
}

}  // namespace
