// What the hero shop and the power shop share: a carousel of entries (entry 1 free, entries 2 to 5
// bought once with coins and kept under an unlock key), the lock image, the select and unlock buttons,
// the price label and the message box. CharacterSelection and PowerSelection are the two shops.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class AudioSource;
class Text;

// One entry of a shop.
struct ShopItem {
  const char* unlockKey;  // nullptr: always unlocked
  int price;              // coins
  const char* priceLabel;
  const char* name;       // the carousel's name label
  const char* unlockedMessage;
};

class ShopPanel : public Behaviour {
  SKY_TYPE(ShopPanel, Behaviour)

  Ref<AudioSource> btnSound;
  std::vector<Ref<GameObject>> characters;  // one display object per entry, entry i = item i + 1
  Ref<GameObject> lockImg;
  Ref<GameObject> dialog;
  Ref<Text> dialogTxt;
  Ref<GameObject> selectBtn;
  Ref<GameObject> unlockBtn;
  Ref<Text> price;
  Ref<GameObject> mmPanel;  // the panel to return to

  // True when entry `number` (1..5) is unlocked in the settings store.
  bool isUnlocked(int number) const;

  // Closes the message box (its own button).
  void closeDialog();

  // The five entries of this shop, entry 1 first.
  virtual const std::vector<ShopItem>& items() const = 0;

 protected:
  virtual int& current() = 0;
  virtual Text* nameLabel() const = 0;
  virtual const char* notEnoughCoinsText() const = 0;
  virtual bool hideLockWhenRefused() const = 0;
  virtual void choose() = 0;  // writes the entry on show into the player's choice

  void click();
  // Shows entry `number`'s lock image, buttons and price.
  void applyLockState(int number);
  // The carousel: one step with wrap-around over `characters`.
  void step(int by);
  // Buys the entry on show (2..5).
  void unlockCurrent();
  void showPanel(const Ref<GameObject>& panel, bool shown);
  void returnToPanel();
  void closeStore();
  void loadLevelSelection();
};

}  // namespace sky
