// The damage record every hit carries: how much, what kind, who sent it and where it landed.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <string>

namespace sky {

struct Damage {
  int amount = 0;                 // health points taken
  std::string damageType;         // "" for an ordinary hit; "big" for kicks and other heavy blows
  Ref<GameObject> sender;         // who dealt it (may be gone by the time it is read)
  Vec3 hitPosition{0};            // world point of the contact; the receiver's position when unknown
  bool hitReaction = true;        // the receiver flinches (false for damage over time)

  Damage() = default;
  Damage(int amount_, std::string type = {}, GameObject* from = nullptr)
      : amount(amount_), damageType(std::move(type)), sender(from) {}
};

// Scene data for a damage record: a component's fields `<prefix>.amount`, `<prefix>.damageType` and
// `<prefix>.hitReaction`, so that a designer can set the record of a hit volume in a data file.
template <class T>
void reflectDamage(Reflector<T>& r, const char* prefix, Damage T::*member);

}  // namespace sky

#include "platform/kits/character/damage_reflect.h"
