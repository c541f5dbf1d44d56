#include "MissionWorld.h"

#include "enemies/RobotController.h"
#include "missions/ObjectiveGuide.h"

namespace sky::testing {
namespace {

class ObjectiveGuideTest : public MissionTest {
 protected:
  RobotController* robot(GameObject* level, const char* name, const Vec3& at) {
    GameObject* o = world.createObject(name, &level->transform());
    o->setTag("robot");
    o->transform().setPosition(at);
    return o->addComponent<RobotController>();
  }
  MyLookAt& arrow() { return *gpm().arrow->getComponent<MyLookAt>(); }
};

TEST_F(ObjectiveGuideTest, TheArrowFollowsTheNearestEnemyStandingAndComesBackAfterHiding) {
  GameObject* level = world.createObject("Level");
  level->addComponent<ObjectiveGuide>();
  RobotController* far = robot(level, "Far", {0, 0, 80});
  GameObject* group = world.createObject("Group", &level->transform());
  RobotController* nearer = robot(group, "Near", {0, 0, 40});
  world.step(2);
  EXPECT_EQ(arrow().target.get(), &nearer->gameObject());  // enemies below groups count too
  EXPECT_TRUE(shown("MainCamera/Arrow"));

  nearer->isDead = true;
  world.advance(0.3f);
  EXPECT_EQ(arrow().target.get(), &far->gameObject());

  // The arrow hides itself near its target; walking away from it, the guide shows it again.
  far->transform().setPosition(gpm().arrow->transform().position() + Vec3(0, 0, 5));
  world.advance(0.3f);
  EXPECT_FALSE(shown("MainCamera/Arrow"));
  far->transform().setPosition({0, 0, 60});
  world.advance(0.3f);
  EXPECT_TRUE(shown("MainCamera/Arrow"));
  EXPECT_EQ(arrow().distTxt->text, "Targets: 58 M");
  far->isDead = true;
  world.advance(0.3f);
  EXPECT_EQ(arrow().target.get(), &far->gameObject());  // nobody left: it leaves the arrow alone
}

}  // namespace
}  // namespace sky::testing
