/*
 * Checks that DialogScript switches its object on with the given text, and that scaleDown first
 * sets the animator's "complete" flag and switches the object off later.
 */
#include "gameplay/MiniGamePlay.h"

namespace sky::testing {
namespace {

TEST(DialogScriptTest, ShowsATextAndClosesAfterItsAnimation) {
  Log::setEcho(false);
  World world;
  GameObject* dialog = world.createObject("Dialog");
  auto* ds = dialog->addComponent<DialogScript>();
  ds->dialogText = world.createObject("Text", &dialog->transform())->addComponent<Text>();
  GameObject* box = world.createObject("Box", &dialog->transform());
  auto* animator = box->addComponent<Animator>();
  animator->addParameter("complete", AnimatorParameterType::Bool);
  // Starts hidden, so showMission itself has to activate the dialog.
  dialog->setActive(false);

  ds->showMission("Defeat Five Orc Monsters Near Old Castle!");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(ds->dialogText->text, "Defeat Five Orc Monsters Near Old Castle!");
  world.step(1);
  ds->scaleDown();
  EXPECT_TRUE(animator->getBool("complete"));
  // The dialog is still open at 1.1 s and closed at 1.3 s, which leaves the animation time to
  // play.
  world.advance(1.1f);
  EXPECT_TRUE(dialog->activeSelf());
  world.advance(0.2f);
  EXPECT_FALSE(dialog->activeSelf());
  // Shown again, it opens fresh.
  ds->showMission("next");
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_FALSE(animator->getBool("complete"));
}

}  // namespace
}  // namespace sky::testing
