/*
 * Drives a shop carousel for subclasses that supply the items, the counter and the texts. step()
 * moves the counter, shows one display object and matches the lock, buttons and price to the
 * settings store; unlockCurrent() pays for the entry on show and updates the same widgets itself.
 * Buying does not choose: that is left to choose(), which loadLevelSelection() calls before
 * leaving. Widgets may be unassigned, since each use tests its reference.
 */
#include "menus/ShopPanel.h"

#include "gameplay/GamePlayManager.h"
#include "platform/audio.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/GameConstants.h"

namespace sky {

void ShopPanel::reflect(Reflector<ShopPanel>& r) {
  r.field("btnSound", &ShopPanel::btnSound);
  r.field("characters", &ShopPanel::characters);
  r.field("lockImg", &ShopPanel::lockImg);
  r.field("dialog", &ShopPanel::dialog);
  r.field("dialogTxt", &ShopPanel::dialogTxt);
  r.field("selectBtn", &ShopPanel::selectBtn);
  r.field("unlockBtn", &ShopPanel::unlockBtn);
  r.field("price", &ShopPanel::price);
  r.field("mmPanel", &ShopPanel::mmPanel);
  r.bind("closeDialog", &ShopPanel::closeDialog);
}
SKY_REGISTER(ShopPanel)

bool ShopPanel::isUnlocked(int number) const {
  const auto& list = items();
  // Numbers outside the list count as locked, including a counter still at 0.
  if (number < 1 || number > static_cast<int>(list.size())) return false;
  const char* key = list[static_cast<size_t>(number - 1)].unlockKey;
  return !key || SettingsStore::getInt(key, 0) == 1;
}

void ShopPanel::click() {
  if (btnSound) btnSound->play();
}

void ShopPanel::showPanel(const Ref<GameObject>& panel, bool shown) {
  if (panel) panel->setActive(shown);
}

void ShopPanel::applyLockState(int number) {
  const auto& list = items();
  if (number < 1 || number > static_cast<int>(list.size())) return;
  const bool unlocked = isUnlocked(number);
  showPanel(lockImg, !unlocked);
  showPanel(selectBtn, unlocked);
  showPanel(unlockBtn, !unlocked);
  if (price) price->setText(unlocked ? "" : list[static_cast<size_t>(number - 1)].priceLabel);
}

void ShopPanel::step(int by) {
  click();
  // Taken by reference, so the step changes the subclass's own counter.
  int& n = current();
  const int count = static_cast<int>(characters.size());
  if (count == 0) return;
  n += by;
  // With five display objects, 5 + 1 wraps to 1 and 1 - 1 wraps to 5.
  if (n > count) n = 1;
  if (n < 1) n = count;
  for (auto& c : characters) showPanel(c, false);
  showPanel(characters[static_cast<size_t>(n - 1)], true);
  if (n <= static_cast<int>(items().size())) {
    applyLockState(n);
    if (Text* label = nameLabel()) label->setText(items()[static_cast<size_t>(n - 1)].name);
  } else {
    // A display object past the end of the items has no unlock key to check, so it is offered as
    // selectable.
    showPanel(lockImg, false);
    showPanel(selectBtn, true);
    showPanel(unlockBtn, false);
  }
}

void ShopPanel::unlockCurrent() {
  const int n = current();
  // Entry 1 is free, and 0 means that nothing is on show yet.
  if (n < 2 || n > static_cast<int>(items().size())) return;
  const ShopItem& item = items()[static_cast<size_t>(n - 1)];
  const int coins = SettingsStore::getInt(GameConstants::currency, 0);
  // Holding exactly the price is enough: 5000 coins buy a 5000 item and leave 0.
  if (coins < item.price) {
    if (dialogTxt) dialogTxt->setText(notEnoughCoinsText());
    showPanel(dialog, true);
    if (hideLockWhenRefused()) showPanel(lockImg, false);
    return;
  }
  if (dialogTxt) dialogTxt->setText(item.unlockedMessage);
  showPanel(dialog, true);
  // The charge and the unlock go into the same save.
  SettingsStore::setInt(GameConstants::currency, coins - item.price);
  SettingsStore::setInt(item.unlockKey, 1);
  SettingsStore::save();
  showPanel(lockImg, false);
  showPanel(selectBtn, true);
  showPanel(unlockBtn, false);
  if (price) price->setText("");
}

void ShopPanel::closeDialog() { showPanel(dialog, false); }

void ShopPanel::returnToPanel() {
  showPanel(mmPanel, true);
  gameObject().setActive(false);
}

void ShopPanel::closeStore() {
  // When the current world has no manager, nothing happens.
  if (auto* gpm = World::current().findObjectOfType<GamePlayManager>()) gpm->hideStoreCanvas();
}

void ShopPanel::loadLevelSelection() {
  choose();
  click();
  SceneManager::load("LevelSelection");
}

}  // namespace sky
