/*
 * Carries the hero through taking, driving and leaving a car as a small state machine. Trigger
 * callbacks note the car in reach, update() turns the button into enter() or exit(), and these
 * only choose the next stage; the movement, door swings and timed changes of stage happen in
 * advance(), once per physics step. The car reference, the stage and its clock are shared by all
 * of it: the reference must outlast every stage, since the door point, the seat and the animator
 * parameters are read through it. lateUpdate() then corrects only the drawn pose.
 */
#include "platform/kits/vehicle/vehicle_entry.h"

#include "platform/animation.h"
#include "platform/input.h"
#include "platform/kits/character/third_person_camera.h"
#include "platform/kits/character/third_person_controller.h"
#include "platform/kits/vehicle/vehicle_camera.h"
#include "platform/physics.h"
#include "platform/render_components.h"

#include <algorithm>

namespace sky {

void VehicleEntry::reflect(Reflector<VehicleEntry>& r) {
  r.field("takeOnContact", &VehicleEntry::takeOnContact);
  r.field("enterButton", &VehicleEntry::enterButton);
  r.field("enterPrompt", &VehicleEntry::enterPrompt);
  r.field("onFootControls", &VehicleEntry::onFootControls);
  r.field("drivingControls", &VehicleEntry::drivingControls);
  r.field("mainCamera", &VehicleEntry::mainCamera);
  r.field("walkSpeed", &VehicleEntry::walkSpeed);
  r.field("openDoorTime", &VehicleEntry::openDoorTime);
  r.field("getInTime", &VehicleEntry::getInTime);
  r.field("rollDoorTime", &VehicleEntry::rollDoorTime);
  r.field("getOutTime", &VehicleEntry::getOutTime);
  r.field("closeDoorTime", &VehicleEntry::closeDoorTime);
  r.field("doorAngle", &VehicleEntry::doorAngle);
  r.enumField("status", &VehicleEntry::status,
              {{"Idle", Stage::Idle},
               {"OpenDoor", Stage::OpenDoor},
               {"inCar", Stage::inCar},
               {"RollDoor", Stage::RollDoor},
               {"Sit", Stage::Sit},
               {"OutCar", Stage::OutCar},
               {"CloseDoor", Stage::CloseDoor}});
  r.bind("exit", &VehicleEntry::exitOp);
  r.bind("enterNearest", &VehicleEntry::enterNearestOp);
}
SKY_REGISTER(VehicleEntry)

namespace {

VehicleController* carOf(const GameObject& o) {
  // Starts at the object itself and climbs, so a handle may sit at any depth below its controller.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (auto* v = t->gameObject().getComponent<VehicleController>()) return v;
  return nullptr;
}

// Where the driver sits: the seat's pose, or the car's own a little above its floor.
void seatPose(const VehicleController& car, Vec3& p, Quat& q) {
  if (GameObject* s = car.seat.get()) {
    p = s->transform().position();
    q = s->transform().rotation();
  } else {
    p = car.transform().transformPoint(Vec3(-0.4f, 0.4f, 0.2f));
    q = car.transform().rotation();
  }
}

}  // namespace

void VehicleEntry::start() {
  // Without a camera given, the one that draws.
  if (!mainCamera)
    if (Camera* c = Camera::main(gameObject().world())) mainCamera = &c->gameObject();
  showPrompt(false);
  if (GameObject* d = drivingControls.get()) d->setActive(false);
}

// Touches the prompt only on a change, because onTriggerStay asks for it again for as long as the
// contact lasts.
void VehicleEntry::showPrompt(bool show) {
  if (GameObject* p = enterPrompt.get())
    if (p->activeSelf() != show) p->setActive(show);
}

void VehicleEntry::onTriggerEnter(Collider& other) { onTriggerStay(other); }

// Reach is set on staying as well as on entering, so a hero who returns to Idle while still inside
// the trigger has the car in reach again.
void VehicleEntry::onTriggerStay(Collider& other) {
  if (!other.gameObject().compareTag("HandleTrigger")) return;
  VehicleController* v = carOf(other.gameObject());
  if (!v || status != Stage::Idle) return;
  reach_ = v;
  if (takeOnContact) {
    enter(*v);
    return;
  }
  showPrompt(true);
}

void VehicleEntry::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("HandleTrigger")) return;
  // Leaving one car's handle must not clear the reach of another whose trigger he has meanwhile
  // entered.
  if (carOf(other.gameObject()) != reach_.get()) return;
  reach_ = nullptr;
  showPrompt(false);
}

void VehicleEntry::onDisable() { showPrompt(false); }

void VehicleEntry::update() {
  // An empty button name turns the input off; enter() and exit() still work when called directly.
  if (enterButton.empty() || !Input::getButtonDown(enterButton)) return;
  if (status == Stage::Idle) {
    if (VehicleController* v = reach_.get()) enter(*v);
  } else if (status == Stage::Sit) {
    exit();
  }
}

bool VehicleEntry::enter(VehicleController& v) {
  // The test of car_ matters beside the stage: carTaken below runs while the status is still Idle,
  // and a hook that called enter() there would otherwise take a second car.
  if (status != Stage::Idle || car_) return false;
  if (!v.rigidbody() || !v.isActiveAndEnabled()) return false;
  car_ = &v;
  reach_ = nullptr;
  showPrompt(false);
  if (auto* c = gameObject().getComponent<ThirdPersonController>()) {
    c->setMoveInput(Vec3(0));
    c->lockMovement(true);
  }
  // His body goes out of the simulation for the ride: he is placed by hand, and may not push the car.
  if (auto* rb = gameObject().getComponent<Rigidbody>()) {
    rb->setVelocity(Vec3(0));
    rb->setEnabled(false);
  }
  for (Collider* c : gameObject().getComponents<Collider>()) c->setEnabled(false);
  carTaken(v);
  // A bike has no door to walk to and open, so it starts at the climb.
  setStage(v.isBike() ? Stage::inCar : Stage::OpenDoor);
  entryStarted(v);
  return true;
}

bool VehicleEntry::enterNearest(float reach) {
  VehicleController* best = nullptr;
  // Starting from the reach makes one variable both the limit and the best so far. A car exactly
  // at the limit counts, and of two equally near the later one wins.
  float bestD = reach;
  const Vec3 p = transform().position();
  for (VehicleController* v : gameObject().world().findObjectsOfType<VehicleController>()) {
    Vec3 at = v->doorHandle ? v->doorHandle->transform().position() : v->transform().position();
    // The handle is put at the hero's own height, so only the distance along the ground counts.
    float d = math::distance(Vec3(at.x, p.y, at.z), p);
    if (d <= bestD) bestD = d, best = v;
  }
  // Only the nearest car is tried; if it refuses, the answer is false even with another one in
  // reach.
  return best && enter(*best);
}

bool VehicleEntry::exit() {
  VehicleController* v = car_.get();
  if (status != Stage::Sit || !v) return false;
  // Control is taken away before stop(), since a controllable car reads the player's controls
  // every physics step and would replace the braking intent.
  v->controllable = false;
  v->stop();
  setStage(Stage::OutCar);
  return true;
}

// Each stage starts its clock at zero; time left over from the last one is dropped.
void VehicleEntry::setStage(Stage s) {
  status = s;
  stageTime_ = 0;
  animate();
}

void VehicleEntry::animate() {
  Animator* a = gameObject().getComponent<Animator>();
  if (!a) return;
  VehicleController* v = car_.get();
  const bool bike = v && v->isBike();
  const bool in = status == Stage::inCar || status == Stage::RollDoor || status == Stage::Sit ||
                  status == Stage::OutCar || status == Stage::CloseDoor;
  // The enum's order is the animator's contract: Sit gives 4, for example. Reordering the stages
  // would change what the animator receives.
  const float stage = static_cast<float>(static_cast<int>(status));
  if (!v) {
    // No car to ask: everything back to on foot.
    a->setFloat("CarStatus", 0);
    a->setBool("DriveCar", false);
    a->setBool("hover", false);
    a->setFloat("BikeStatus", 0);
    a->setBool("DriveBike", false);
    return;
  }
  if (bike) {
    a->setFloat("BikeStatus", stage);
    a->setBool("DriveBike", in);
  } else {
    a->setFloat("CarStatus", stage);
    a->setBool("DriveCar", in);
    a->setBool("hover", in && v && v->isHover());
  }
}

Vec3 VehicleEntry::doorPoint() const {
  VehicleController* v = car_.get();
  if (!v) return transform().position();
  if (GameObject* e = v->exitPoint.get()) return e->transform().position();
  if (GameObject* h = v->doorHandle.get()) return h->transform().position();
  return v->transform().transformPoint(Vec3(-1.6f, 0, 0.2f));
}

void VehicleEntry::swingDoor(float open) {
  VehicleController* v = car_.get();
  if (!v || !v->door) return;
  // The callers pass raw time ratios that can leave 0 to 1, hence the clamp. With the default 65
  // degrees, an opening of 0.5 gives -32.5 about Y. This replaces the door's whole local rotation,
  // so shut means no local rotation.
  v->door->transform().setLocalRotation(math::euler(0, -doorAngle * math::clamp01(open), 0));
}

void VehicleEntry::seatHero(bool seated) {
  VehicleController* v = car_.get();
  if (seated && v) {
    Vec3 p;
    Quat q;
    seatPose(*v, p, q);
    transform().setPositionAndRotation(p, q);
    return;
  }
  // On his feet again beside the door, upright, facing the way the car faces.
  Vec3 at = doorPoint();
  Vec3 fwd = v ? v->transform().forward() : transform().forward();
  // Flattened so that a tilted car does not leave him tilted. If it points straight up or down
  // nothing is left to normalize, and world +Z is used.
  fwd.y = 0;
  transform().setPositionAndRotation(at, math::lookRotation(math::length(fwd) > 1e-3f ? math::normalize(fwd)
                                                                                       : Vec3(0, 0, 1)));
  // The colliders and the body come back only after he has been moved out, so they do not wake up
  // inside the car.
  for (Collider* c : gameObject().getComponents<Collider>()) c->setEnabled(true);
  if (auto* rb = gameObject().getComponent<Rigidbody>()) {
    rb->setEnabled(true);
    rb->setVelocity(Vec3(0));
  }
  if (auto* c = gameObject().getComponent<ThirdPersonController>()) c->lockMovement(false);
}

void VehicleEntry::switchControls(bool drivingNow) {
  if (GameObject* f = onFootControls.get()) f->setActive(!drivingNow);
  if (GameObject* d = drivingControls.get()) d->setActive(drivingNow);
  GameObject* cam = mainCamera.get();
  if (!cam) return;
  auto* follow = cam->getComponent<ThirdPersonCamera>();
  auto* vc = cam->getComponent<VehicleCamera>();
  // Without a VehicleCamera on the camera object, the on-foot camera is left running.
  if (drivingNow && vc && car_) {
    vc->target = &car_->gameObject();
    vc->setEnabled(true);
    vc->snap();
    if (follow) follow->setEnabled(false);
  } else if (!drivingNow) {
    if (vc) vc->setEnabled(false);
    if (follow) {
      follow->setEnabled(true);
      follow->snap();
    }
  }
}

void VehicleEntry::advance(float dt) {
  VehicleController* v = car_.get();
  stageTime_ += dt;
  switch (status) {
    case Stage::Idle:
    case Stage::Sit:
      break;
    case Stage::OpenDoor: {
      // Walks to the door, then opens it.
      Vec3 to = doorPoint();
      Vec3 p = transform().position();
      // Height is left out of the distance, and the step below puts him at the door point's height
      // at once.
      Vec3 flat(to.x - p.x, 0, to.z - p.z);
      float d = math::length(flat);
      if (d > 0.05f && stageTime_ < 4.0f) {
        Vec3 step = flat / d * std::min(d, walkSpeed * dt);
        transform().setPositionAndRotation(Vec3(p.x + step.x, to.y, p.z + step.z), math::lookRotation(flat / d));
        stageTime_ = std::min(stageTime_, 4.0f - 1e-3f);
        // The clock is held at zero until the last stride, so the door starts to open only on
        // arrival. At 3 m/s and a step of 0.02 s a stride is 0.06 m: from 0.10 m away he walks to
        // 0.04 m, and the next step, being within 0.05 m, goes straight to the door.
        if (d > walkSpeed * dt) {
          stageTime_ = 0;
          break;
        }
      }
      swingDoor(stageTime_ / std::max(openDoorTime, 1e-3f));
      if (stageTime_ >= openDoorTime) setStage(Stage::inCar);
      break;
    }
    case Stage::inCar: {
      // Climbs from the door to the seat.
      Vec3 from = doorPoint(), sp;
      Quat sq;
      seatPose(*v, sp, sq);
      float t = math::clamp01(stageTime_ / std::max(getInTime, 1e-3f));
      // The position runs between two ends read afresh each step, so it follows a moving car. The
      // rotation blends from the current one, so it closes in faster than t alone suggests and is
      // exact at t = 1.
      transform().setPositionAndRotation(math::lerp(from, sp, t), math::slerp(transform().rotation(), sq, t));
      if (t >= 1) {
        seatHero(true);
        if (v->isBike()) {
          setStage(Stage::Sit);
          v->controllable = true;
          switchControls(true);
        } else {
          setStage(Stage::RollDoor);
        }
      }
      break;
    }
    case Stage::RollDoor:
      seatHero(true);
      // The opening runs backwards from 1: 0.1 s into the default 0.4 s it is 0.75, or 48.75
      // degrees.
      swingDoor(1 - stageTime_ / std::max(rollDoorTime, 1e-3f));
      if (stageTime_ >= rollDoorTime) {
        swingDoor(0);
        setStage(Stage::Sit);
        v->controllable = true;
        switchControls(true);
        // Called last, so the hook finds the stage, the controls and the camera already switched
        // to driving.
        satDown(*v);
      }
      break;
    case Stage::OutCar: {
      // A bike passes through OutCar in a single step, and its time limit of zero in CloseDoor
      // ends that stage on the next.
      if (v->isBike()) {
        setStage(Stage::CloseDoor);
        switchControls(false);
        break;
      }
      // The door is fully open after 40 percent of the stage, 0.32 s of the default 0.8, while he
      // moves out over the whole of it.
      swingDoor(stageTime_ / std::max(getOutTime * 0.4f, 1e-3f));
      Vec3 sp;
      Quat sq;
      seatPose(*v, sp, sq);
      float t = math::clamp01(stageTime_ / std::max(getOutTime, 1e-3f));
      transform().setPosition(math::lerp(sp, doorPoint(), t));
      if (t >= 1) {
        setStage(Stage::CloseDoor);
        switchControls(false);
        gotOut(*v);
      }
      break;
    }
    case Stage::CloseDoor:
      swingDoor(1 - stageTime_ / std::max(closeDoorTime, 1e-3f));
      if (stageTime_ >= (v->isBike() ? 0.0f : closeDoorTime)) {
        swingDoor(0);
        // Must run while car_ is still set, because the exit point and the facing come from the
        // car. The same holds for animate() below, which picks the bike's or the car's parameters
        // by it.
        seatHero(false);
        status = Stage::Idle;
        stageTime_ = 0;
        animate();
        // Cleared before the hook, so that exitComplete may already take another car with enter().
        car_ = nullptr;
        exitComplete(*v);
      }
      break;
  }
}

void VehicleEntry::fixedUpdate() {
  if (status == Stage::Idle) return;
  VehicleController* v = car_.get();
  if (!v) {
    // The car went away under him (wrecked and removed): he is back on his feet where he was.
    status = Stage::Idle;
    car_ = nullptr;
    switchControls(false);
    // Undoes what enter() switched off without seatHero(false), which would also turn him to a new
    // facing.
    for (Collider* c : gameObject().getComponents<Collider>()) c->setEnabled(true);
    if (auto* rb = gameObject().getComponent<Rigidbody>()) rb->setEnabled(true);
    if (auto* c = gameObject().getComponent<ThirdPersonController>()) c->lockMovement(false);
    // With car_ empty this resets the car and the bike parameters alike, as the kind can no longer
    // be asked.
    animate();
    carLost();
    return;
  }
  advance(Time::fixedDeltaTime());
  // car_ and the stage are read again because advance() may have changed both. Seating him every
  // step keeps him on the moving car.
  if (car_ && status == Stage::Sit) {
    seatHero(true);
    if (car_->isBike()) ridingStep(*car_);
  }
}

}  // namespace sky

namespace sky {

// Seated, the hero is drawn where the car is drawn (between its last two physics poses), so the two never
// part on screen.
void VehicleEntry::lateUpdate() {
  VehicleController* v = car_.get();
  if (!v || (status != Stage::Sit && status != Stage::RollDoor)) return;
  Rigidbody* rb = v->rigidbody();
  // Without interpolation there is no in-between pose to follow, and the seating from the physics
  // step stands.
  if (!rb || rb->interpolation == RigidbodyInterpolation::None) return;
  Vec3 sp;
  Quat sq;
  seatPose(*v, sp, sq);
  const Transform& ct = v->transform();
  // The seat is expressed relative to the car's physics pose, so the same offset can be laid on
  // the drawn pose below.
  Vec3 local = ct.inverseTransformPoint(sp);
  Quat localRot = math::inverse(ct.rotation()) * sq;
  const TimeState& ts = gameObject().world().time();
  // The share of a physics step that has built up since the last one: 0.005 s of a 0.02 s step
  // gives 0.25. A step length of zero would divide by zero, so it takes 1.
  float alpha = ts.fixedDeltaTime > 0 ? static_cast<float>(ts.accumulator / ts.fixedDeltaTime) : 1.0f;
  Vec3 p;
  Quat q;
  rb->drawPose(alpha, p, q);
  // inverseTransformPoint took the car's scale out and the drawn pose holds only position and
  // rotation, so the scale is multiplied back in.
  transform().setPositionAndRotation(p + q * (local * ct.lossyScale()), q * localRot);
}

}  // namespace sky
