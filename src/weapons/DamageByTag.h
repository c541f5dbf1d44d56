// The one way shots, bolts, fire effects and gun rays hurt what they touch: the object's tag picks the
// damage operation ("Enemy" a brawler, "police" a gunman or officer, "robot" a robot, "Enemy2" and
// "Player" the character kit's health, "Vehicle" the car's DestructibleVehicle). Each weapon keeps its own
// table of which tags it hurts and by how much; these helpers only reach the right receiver.
#pragma once

#include "platform/scene.h"

#include <initializer_list>
#include <string_view>

namespace sky {

class DestructibleVehicle;
class HealthController;

namespace damage_by_tag {

// The object's tag is one of `tags`.
bool tagIn(const GameObject& o, std::initializer_list<std::string_view> tags);

// The kit health on the object or its parents (the hero's controller, a kit AI character).
HealthController* kitHealth(GameObject& o);
// The car behaviour on the object or its parents.
DestructibleVehicle* vehicle(GameObject& o);

// Hurts a kit character by `amount` through its take-damage operation; false when the object has no
// kit health. `from` is the shot or effect that dealt it.
bool hurtKit(GameObject& o, int amount, GameObject* from = nullptr);
// Calls the damage operation of the game's own enemy that the tag names ("Enemy", "police", "robot");
// false when the tag is none of them or the object lacks that behaviour.
bool hurtEnemy(GameObject& o, int amount);
// A particle effect touching an object: its behaviours hear it as a particle collision from `effect` (a
// fire effect tagged "Fire" burns gunmen and brawlers that way).
void particleHit(GameObject& target, GameObject& effect);
// A light (explode) or heavy (explodeMissile) hit on a car; false when the object is no car.
bool hitVehicle(GameObject& o, bool heavy);

}  // namespace damage_by_tag
}  // namespace sky
