// The helicopter's fly mode, under the movement manager on the helicopter: the enter button while the
// hero stands by it, the take-off and landing toggle half a second after each request, the lift phase,
// and the flight that follows the camera and the move stick.
#pragma once

#include "platform/kits/helicopter/behaviour_manager.h"
#include "platform/scene.h"

#include <string>

namespace sky {

class AudioSource;
class CapsuleCollider;

class FlyBehaviour : public GenericBehaviour {
  SKY_TYPE(FlyBehaviour, GenericBehaviour)

  // Scene data.
  float flySpeed = 4.0f;
  float sprintFactor = 2.0f;
  float jumpFactor = 0.1f;  // metres added to the height each frame of the lift phase
  Ref<AudioSource> heliSound;
  Ref<GameObject> enterHeliBtn;
  // State.
  Ref<CapsuleCollider> col;    // found on the helicopter at start
  std::string flyBool = "Fly";  // animator flag of the flying pose
  bool fly = false;
  bool initialFlight = false;

  // Take-off or landing half a second from now.
  void flyHeli();
  // Toggles the flight mode.
  void startFlying();
  // Ends the lift phase.
  void flyHeli2();

  void start() override;
  void update() override;
  void localFixedUpdate() override;
  void onTakeOver(int previous) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

}  // namespace sky
