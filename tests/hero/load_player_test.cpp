// The hero's looks: the material swap by hero, the body-part variants by hero, and the five heroes of
// the game's hero template, each with its own costume and headgear.
#include "hero/LoadPlayer.h"
#include "platform/animation.h"
#include "platform/render_components.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include <gtest/gtest.h>

#include <set>

namespace sky::test {
namespace {

// Checks how LoadPlayer dresses a hero according to GameConstants::activeCharacter: by replacing
// one material, by showing one of four child objects, or by recolouring the parts of a figure rig.
// The number is set before the step that starts the component, because the look is chosen there;
// calling loadMaterial again applies the current number anew. The last test runs the same path on
// the game's Hero template and compares the finished looks. The hero number and the log are
// global, so SetUp resets both.
class LooksWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    GameConstants::resetToAppStart();
  }
  void TearDown() override {
    w.clear();
    GameConstants::resetToAppStart();
  }
  // Gives each of the five skins its own colour, so a result shows which one was picked. The slot
  // is a zero-based index into the material list.
  LoadPlayer* skins(GameObject* o, int slot) {
    auto* l = o->addComponent<LoadPlayer>();
    l->firstSkin = "#110000";
    l->secondSkin = "#220000";
    l->thirdSkin = "#330000";
    l->fourthSkin = "#440000";
    l->fifthSkin = "#550000";
    l->MaterialLayerNumber = slot;
    return l;
  }
  World w;
};

TEST_F(LooksWorld, MaterialSwapPutsTheHerosSkinIntoItsSlot) {
  const char* expected[] = {"#110000", "#220000", "#330000", "#440000", "#550000"};
  for (int hero = 1; hero <= 5; ++hero) {
    GameConstants::activeCharacter = hero;
    GameObject* o = w.createObject("body");
    auto* mesh = o->addComponent<SkinnedMeshRenderer>();
    mesh->materials = {"clothes", "skin", "trousers"};
    skins(o, 1);
    w.step(1);  // start: isMaterial loads the material
    // Only index 1 may change: hero 3 gives clothes, #330000, trousers.
    EXPECT_EQ(mesh->materials, (std::vector<std::string>{"clothes", expected[hero - 1], "trousers"})) << hero;
    w.destroy(o);
    w.step(1);
  }
}

TEST_F(LooksWorld, MaterialSwapTwiceIsOnceAndAnUnknownHeroChangesNothing) {
  GameConstants::activeCharacter = 4;
  GameObject* o = w.createObject("body");
  auto* mesh = o->addComponent<SkinnedMeshRenderer>();
  LoadPlayer* l = skins(o, 3);  // beyond the list: the list grows to hold it
  w.step(1);
  std::vector<std::string> once = mesh->materials;
  // Slot 3 is the fourth entry, so a list that has to hold it needs a size of 4.
  EXPECT_EQ(once.size(), 4u);
  EXPECT_EQ(once[3], "#440000");
  l->loadMaterial();
  EXPECT_EQ(mesh->materials, once);
  // Heroes run from 1 to 5, so 6 matches no skin: the list must stay as it was and the log must
  // get the fallback line.
  GameConstants::activeCharacter = 6;
  l->loadMaterial();
  EXPECT_EQ(mesh->materials, once);
  EXPECT_TRUE(Log::contains("def mat"));
}

TEST_F(LooksWorld, VariantSwitchByHero) {
  struct Case {
    int hero;
    bool shown[4];
    // True for heroes 5 and 0, which have no variant of their own: the first one stays shown and
    // "def obj" is logged.
    bool logged;
  };
  // The scene's own arrangement: the first variant shown.
  const Case cases[] = {{1, {true, false, false, false}, false}, {2, {false, true, false, false}, false},
                        {3, {false, false, true, false}, false}, {4, {false, false, false, true}, false},
                        {5, {true, false, false, false}, true},  {0, {true, false, false, false}, true}};
  for (const Case& c : cases) {
    GameConstants::activeCharacter = c.hero;
    // Cleared for each case, or the line logged for hero 5 would also satisfy the check for hero
    // 0.
    Log::clear();
    GameObject* o = w.createObject("head");
    GameObject* v[4];
    for (int i = 0; i < 4; ++i) {
      v[i] = w.createObject("variant" + std::to_string(i), &o->transform());
      // Starts with only variant 0 shown, so hero 3 passes only if variant 0 is hidden and variant
      // 2 is shown.
      v[i]->setActive(i == 0);
    }
    auto* l = o->addComponent<LoadPlayer>();
    // Turns the material swap off, so that start switches the objects instead.
    l->isMaterial = false;
    l->firstObj = v[0];
    l->secondObj = v[1];
    l->thirdSObj = v[2];
    l->fourthObj = v[3];
    w.step(1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i]->activeSelf(), c.shown[i]) << c.hero << " " << i;
    EXPECT_EQ(Log::contains("def obj"), c.logged) << c.hero;
    w.destroy(o);
    w.step(1);
  }
}

TEST_F(LooksWorld, MaterialSwapOnAFigureRigRecoloursTheSlotAndItsDrawing) {
  GameConstants::activeCharacter = 2;
  GameObject* o = w.createObject("figure");
  FigureRig::build(*o);
  LoadPlayer* l = skins(o, 0);  // slot 0: the suit
  // The loop below looks for parts by the name "suit", so the test stops here if slot 0 means
  // another part.
  ASSERT_EQ(LoadPlayer::kFigureSlots()[0], "suit");
  w.step(1);
  int suits = 0;
  for (FigurePart* p : o->getComponentsInChildren<FigurePart>(true)) {
    if (p->slot == "suit") {
      ++suits;
      EXPECT_EQ(p->color, Materials::resolve("#220000").color);
      // The colour is kept twice, in the part and in the material of its "mesh" child, and both
      // have to follow the swap.
      Transform* m = p->transform().find("mesh");
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->gameObject().getComponent<MeshRenderer>()->material(0), "#220000");
    } else {
      EXPECT_NE(p->color, Materials::resolve("#220000").color);
    }
  }
  // Without this count the loop would also pass on a rig that has no suit parts at all.
  EXPECT_GT(suits, 3);
  std::vector<std::string> once = l->materials();
  l->loadMaterial();
  EXPECT_EQ(l->materials(), once);
}

// The game's hero: every hero 1 to 5 looks different, by costume colours and by headgear.
TEST_F(LooksWorld, FiveHeroesOfTheHeroTemplateLookDistinct) {
  // A set drops equal entries, so five entries at the end mean that no two heroes share a look.
  std::set<std::string> looks;
  std::vector<std::string> headgear;
  for (int hero = 1; hero <= 5; ++hero) {
    GameConstants::activeCharacter = hero;
    std::vector<scenedata::DataError> errors;
    auto t = scenedata::loadTemplate(Application::dataRoot(), "Hero", errors);
    ASSERT_TRUE(t) << scenedata::joinErrors(errors);
    GameObject* h = scenedata::buildTemplate(w, *t);
    w.step(1);
    std::string suit, trim, shown;
    for (FigurePart* p : h->getComponentsInChildren<FigurePart>()) {
      // Each suit part overwrites the string, so the last one visited stands for the whole slot;
      // trim works the same way.
      if (p->slot == "suit") suit = fmt::format("{:.3f},{:.3f},{:.3f}", p->color.r, p->color.g, p->color.b);
      if (p->slot == "trim") trim = fmt::format("{:.3f},{:.3f},{:.3f}", p->color.r, p->color.g, p->color.b);
    }
    // The names of all visible pieces are joined, so a hero wearing two would give "HelmetHood"
    // and fail the list below.
    for (const char* gear : {"Helmet", "Hood", "Crest", "Mask"})
      if (Transform* g = h->transform().find(std::string("hips/spine/head/") + gear))
        if (g->gameObject().activeInHierarchy()) shown += gear;
    looks.insert(suit + "|" + trim + "|" + shown);
    headgear.push_back(shown);
    w.destroy(h);
    w.step(1);
  }
  EXPECT_EQ(looks.size(), 5u);
  // Heroes 1 and 5 both wear the helmet, so only suit or trim colour can tell them apart in the
  // set above.
  EXPECT_EQ(headgear, (std::vector<std::string>{"Helmet", "Hood", "Crest", "Mask", "Helmet"}));
}

}  // namespace
}  // namespace sky::test
