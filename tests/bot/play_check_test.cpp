// The play's fingerprints: actors that move are listed, figure parts that only follow them are not,
// the gone are marked, repeated paths are told apart, and static content is folded per root.
#include "bot/PlayCheck.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

namespace sky {

class CheckActor : public Behaviour {
  SKY_TYPE(CheckActor, Behaviour)
};
void CheckActor::reflect(Reflector<CheckActor>&) {}
SKY_REGISTER(CheckActor)

namespace {

std::vector<std::string> changed(const bot::PlayCheck& c, const std::vector<bot::CheckChange>& list) {
  std::vector<std::string> out;
  for (auto& ch : list) out.push_back(c.names()[ch.name] + (ch.hash == 0 ? " gone" : ""));
  return out;
}

TEST(PlayCheck, ListsWhatChangedSinceTheFrameBefore) {
  World w;
  GameObject* hero = w.createObject("Hero");
  GameObject* arm = w.createObject("Arm", &hero->transform());  // a figure part: no behaviour
  GameObject* hand = w.createObject("Hand", &arm->transform());
  hand->addComponent<CheckActor>();
  GameObject* wall = w.createObject("City");
  GameObject* brick = w.createObject("Brick", &wall->transform());
  wall->setStatic(true);
  brick->setStatic(true);
  GameObject* twin1 = w.createObject("Twin");
  GameObject* twin2 = w.createObject("Twin");

  bot::PlayCheck check;
  auto first = changed(check, check.take(w));
  EXPECT_EQ(first, (std::vector<std::string>{"Hero", "Hero/Arm", "Hero/Arm/Hand", "Twin", "Twin#2",
                                             "City (static content)"}));
  EXPECT_TRUE(check.take(w).empty()) << "nothing moved";

  arm->transform().setLocalEulerAngles(Vec3(0, 30, 0));  // a figure part turns, the hand with it
  EXPECT_TRUE(check.take(w).empty()) << "poses are kept in the parent, and parts have none";
  hand->transform().setLocalPosition(Vec3(0, 0.1f, 0));  // the hand moves on its own
  hero->transform().setPosition(Vec3(0, 0, 2));           // the hero walks: he alone changes
  EXPECT_EQ(changed(check, check.take(w)), (std::vector<std::string>{"Hero", "Hero/Arm/Hand"}));
  arm->setActive(false);
  EXPECT_EQ(changed(check, check.take(w)), (std::vector<std::string>{"Hero/Arm"}));
  brick->transform().setPosition(Vec3(5, 0, 0));  // static content counts at the first frame only
  twin2->transform().setPosition(Vec3(1, 0, 0));
  EXPECT_EQ(changed(check, check.take(w)), (std::vector<std::string>{"Twin#2"}));
  w.destroy(twin1);
  w.step();
  EXPECT_EQ(changed(check, check.take(w)), (std::vector<std::string>{"Twin gone"}));
}

TEST(PlayCheck, TheSameWorldGivesTheSameHashesAndAMovedActorAnother) {
  auto build = [](World& w, float x) {
    GameObject* o = w.createObject("Monster");
    o->transform().setPosition(Vec3(x, 0, 0));
    return o;
  };
  World a, b, c;
  build(a, 1), build(b, 1), build(c, 1.001f);
  bot::PlayCheck ca, cb, cc;
  auto la = ca.take(a), lb = cb.take(b), lc = cc.take(c);
  ASSERT_EQ(la.size(), 1u);
  EXPECT_EQ(la, lb);
  EXPECT_NE(la[0].hash, lc[0].hash);
}

}  // namespace
}  // namespace sky
