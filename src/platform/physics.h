// 3D physics on Bullet: rigid bodies, colliders, triggers, contacts, ray casts, overlaps and layers.
//
// A Rigidbody makes its object a simulated body; the colliders on that object and on its children (down to
// the next Rigidbody) belong to it. A collider with no Rigidbody on its object or its parents is static.
// Each world has one PhysicsSystem (world.system<PhysicsSystem>(), made on first use). At every fixed step
// (0.02 s, one Bullet step), after every fixedUpdate, it:
//   1. reads poses: kinematic bodies and static colliders follow their transforms; a dynamic body whose
//      transform was set is moved there (its velocity kept); field edits (size, isTrigger, mass, ...) and
//      layer changes are picked up. What does not move costs nothing: colliders of static content
//      (GameObject::isStatic, the city) are read only when their object moves or changes layer, so edit
//      their fields only before the first step; a sleeping body and its colliders are read again when
//      something wakes it (a contact, a force or velocity, wakeUp, a move of its transform);
//   2. sweeps whatever moved since the last step, so a fast mover cannot skip a thin trigger or collider;
//   3. steps the simulation and writes every dynamic body's pose back to its transform;
//   4. delivers the step's trigger enter / stay / exit and collision enter callbacks, gathered first, to the
//      components of each collider's object and of its rigid body's object; handlers may destroy objects.
// A pair reports only when at least one side has a rigid body (kinematic counts) and their layers collide.
// Trigger exit also fires, at once, when either side is disabled, deactivated or destroyed.
// Queries (Physics::raycast, ...) see the poses of the last step plus colliders enabled since.
// Units: metres, seconds, kilograms, newtons; angular velocity in radians per second.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace sky {

class Collider;
class Rigidbody;
class PhysicsSystem;
class WheeledVehicle;
class CharacterJoint;

namespace physics_detail {
struct ColliderRec;
struct BodyRec;
struct JointRec;
struct Impl;
}  // namespace physics_detail

// How addForce changes a body's motion.
enum class ForceMode {
  Force,           // newtons, spread over the next step: dv = F / m * dt
  Acceleration,    // metres per second squared over the next step, mass ignored: dv = a * dt
  Impulse,         // newton-seconds, at once: dv = J / m
  VelocityChange,  // metres per second, at once, mass ignored: dv = v
};

// How the renderer places a body between two physics steps (a drawing hint only).
enum class RigidbodyInterpolation { None, Interpolate, Extrapolate };

// Whether a query sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

// The long axis of a capsule, in the collider object's local frame.
enum class CapsuleAxis { X, Y, Z };

// One point where two colliders touch.
struct ContactPoint {
  Vec3 point{0};         // world position
  Vec3 normal{0};        // unit, pointing from the other collider toward this one
  float separation = 0;  // negative while they overlap
};

// What a collision enter tells a component, seen from its own side.
struct Collision {
  Ref<Collider> collider;      // the other collider
  Ref<Rigidbody> rigidbody;    // the other collider's rigid body (null when static)
  Ref<GameObject> gameObject;  // the other collider's object
  Ref<Collider> thisCollider;  // our own collider in the pair
  Vec3 relativeVelocity{0};    // the other's velocity minus ours, just before the step
  std::vector<ContactPoint> contacts;
  Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

// A ray-cast hit. The handles read null once the hit object is destroyed.
struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};      // unit surface normal at the hit
  float distance = 0;  // from the ray's origin
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;    // the collider's rigid body, null when static
  Ref<GameObject> gameObject;  // the collider's object
  Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

// World-space axis-aligned box.
struct BoundingBox {
  Vec3 min{0}, max{0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  bool contains(const Vec3& p) const {
    return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
  }
};

// Base of every collider. Sizes are in the object's local frame and scale with its transform.
class Collider : public Component {
  SKY_TYPE(Collider, Component)
 public:
  bool isTrigger = false;  // reports overlaps instead of blocking
  Vec3 center{0};          // offset of the shape from the object's origin, local frame

  // The rigid body this collider belongs to: the nearest enabled one on its object or its parents.
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box of the shape (as of the last step for moving bodies).
  BoundingBox bounds() const;
  // True when the world point lies strictly inside the shape (a mesh has no inside).
  bool containsPoint(const Vec3& worldPoint) const;

  void onEnable() override;
  void onDisable() override;

 protected:
  Collider() = default;
  friend class PhysicsSystem;
  friend struct physics_detail::Impl;
  physics_detail::ColliderRec* rec_ = nullptr;  // owned by the physics system while enabled
  PhysicsSystem* system_ = nullptr;
};

class BoxCollider : public Collider {
  SKY_TYPE(BoxCollider, Collider)
 public:
  Vec3 size{1};  // full edge lengths
};

class SphereCollider : public Collider {
  SKY_TYPE(SphereCollider, Collider)
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale
};

class CapsuleCollider : public Collider {
  SKY_TYPE(CapsuleCollider, Collider)
 public:
  float radius = 0.5f;
  float height = 2.0f;                // end to end, caps included; never less than 2 * radius
  CapsuleAxis axis = CapsuleAxis::Y;  // may change at run time
};

// A static triangle mesh (level geometry). Under a kinematic body it moves with it; under a dynamic body
// it follows the body but does not push it. Rays hit both faces of its triangles.
class MeshCollider : public Collider {
  SKY_TYPE(MeshCollider, Collider)
 public:
  std::vector<Vec3> vertices;  // local frame
  std::vector<int> triangles;  // three vertex indices per triangle
  // Replaces the mesh; the next step rebuilds the shape. (Editing the vectors in place needs this too.)
  void setMesh(std::vector<Vec3> v, std::vector<int> t);
  uint32_t meshRevision() const { return meshRevision_; }

 private:
  uint32_t meshRevision_ = 0;
};

// A simulated body. Its fields are read at the next step (and by every method here), so setting
// `isKinematic` and then calling addForce behaves as expected.
class Rigidbody : public Component {
  SKY_TYPE(Rigidbody, Component)
 public:
  float mass = 1;             // kilograms (at least 1e-4)
  float drag = 0;             // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second
  bool useGravity = true;
  bool isKinematic = false;  // follows its transform; forces and gravity do not move it
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

  void setFreezeRotation(bool f) { freezeRotationX = freezeRotationY = freezeRotationZ = f; }
  bool freezeRotation() const { return freezeRotationX && freezeRotationY && freezeRotationZ; }

  Vec3 velocity() const;            // metres per second (a kinematic body: from its last step's motion)
  void setVelocity(const Vec3& v);  // ignored while kinematic
  Vec3 angularVelocity() const;     // radians per second, world axes
  void setAngularVelocity(const Vec3& w);

  // Pushes the body at its centre of mass (ignored while kinematic).
  void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void addRelativeForce(const Vec3& localF, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  // Pushes at a world point, which also turns the body.
  void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // A push away from `position`: `force` at the body's centre of mass, falling off linearly to zero at
  // `radius` and none beyond it. `upwardsModifier` lowers the apparent centre of the explosion, which lifts
  // the body. A body at the very centre is pushed straight up.
  void addExplosionForce(float force, const Vec3& position, float radius, float upwardsModifier = 0,
                         ForceMode mode = ForceMode::Force);

  // Moves the body at the next step: a kinematic body travels there (and pushes what it meets), a dynamic
  // one is placed there. The transform follows after the step.
  void movePosition(const Vec3& p);
  void moveRotation(const Quat& q);

  Vec3 position() const;  // world position of the body's object (or a pending movePosition target)
  Quat rotation() const;
  Vec3 worldCenterOfMass() const;
  // Pose of the last two steps, for drawing between them.
  Vec3 previousPosition() const;
  Quat previousRotation() const;
  // Where to draw the object, `alpha` (0..1) of a fixed step after the last one, by `interpolation`.
  void drawPose(float alpha, Vec3& position, Quat& rotation) const;

  bool isSleeping() const;
  void wakeUp();
  void sleep();

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  friend class WheeledVehicle;
  friend struct physics_detail::Impl;
  physics_detail::BodyRec* rec_ = nullptr;
  PhysicsSystem* system_ = nullptr;
  // Motion kept while the body is not in the simulation (disabled, or before its first step).
  Vec3 velocity_{0}, angularVelocity_{0};
  Vec3 prevPosition_{0};
  Quat prevRotation_{1, 0, 0, 0};
  bool hasMove_ = false, hasTurn_ = false;
  Vec3 movePosition_{0};
  Quat moveRotation_{1, 0, 0, 0};
};

// A joint holding this object's rigid body to `connectedBody` (a ragdoll's limb to the part it hangs from):
// a ball socket at `anchor` (this object's local frame) whose swing away from the twist axis `axis` (local)
// stays within `swingLimit` degrees and whose twist about it within `twistLimit` degrees. The limits count
// from the two bodies' relative pose at the moment the joint takes hold: the first step in which both
// bodies are simulated and at least one of them is dynamic. It lets go while both are kinematic or either
// is disabled or gone, and takes hold again (from the pose of then) when they are back. Bodies joined
// never collide with each other. The limits are soft: a hard blow may carry a limb about a quarter past its
// limit for a moment before it is pulled back.
class CharacterJoint : public Component {
  SKY_TYPE(CharacterJoint, Component)
 public:
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0};
  Vec3 axis{0, 1, 0};
  float swingLimit = 45;  // degrees
  float twistLimit = 20;  // degrees

  // The joint acts in the simulation (as of the last step).
  bool holding() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  friend struct physics_detail::Impl;
  physics_detail::JointRec* rec_ = nullptr;
  PhysicsSystem* system_ = nullptr;
};

// Layer names and the collision matrix live in data/layers.json:
//   { "layers": { "0": "Default", "8": "Building", ... },
//     "ignoreCollisions": [ ["RoadNode", "*"], ["Projectile", "Projectile"] ] }
// "*" stands for every layer. Every pair not listed collides.
struct LayerConfig {
  std::string names[32];
  uint32_t collides[32];  // bit j of entry i: layers i and j collide
  LayerConfig();
};

// The physics of the current world (World::current()).
class Physics {
 public:
  // Every layer but "Ignore Raycast" (layer 2).
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

  // A query adds the colliders and bodies made or changed since the last step to the Bullet world
  // first, so that it sees them; when they join shapes the play (the order Bullet keeps them in). While a
  // Look is open, queries see the world as it stands instead and change nothing: a look from outside the
  // game (the player bot before each frame) then leaves the play exactly as it would be without it, and a
  // recorded play replays without the bot that looked.
  class Look {
   public:
    Look();
    ~Look();
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    static bool open();
  };

  // First hit along the ray, within maxDistance, on a collider whose layer is in layerMask. A collider
  // whose inside holds the origin is not hit. Triggers only when asked.
  static bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float maxDistance = math::kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance = math::kInfinity,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit along the ray (one per collider), nearest first.
  static std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance = math::kInfinity,
                                            uint32_t layerMask = kDefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  // First collider a sphere of `radius` meets moving from origin along direction; colliders it already
  // overlaps at the start are skipped.
  static bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance = math::kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore);
  // Every collider touching or inside the sphere (triggers included unless told), in a stable order.
  // The pointers are good until the end of the frame.
  static std::vector<Collider*> overlapSphere(const Vec3& center, float radius,
                                              uint32_t layerMask = Layers::kAll,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  static bool checkSphere(const Vec3& center, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                          QueryTriggers triggers = QueryTriggers::Ignore);

  static Vec3 gravity();
  static void setGravity(const Vec3& g);

  // The collision matrix of the current world (starts as data/layers.json says).
  static void ignoreLayerCollision(int a, int b, bool ignore = true);
  static bool getIgnoreLayerCollision(int a, int b);

  // The layer set-up every new world starts from; loaded from data/layers.json on first use.
  static const LayerConfig& layerConfig();
  // Reads a layers file; false with a reason (and `out` untouched) when it is broken.
  static bool parseLayerConfig(const std::string& path, LayerConfig& out, std::string& error);
  // Makes `config` the set-up of new worlds and names the layers after it.
  static void setLayerConfig(const LayerConfig& config);
};

// The engine system that owns the Bullet world of one World.
class PhysicsSystem : public EngineSystem {
 public:
  explicit PhysicsSystem(World& w);
  ~PhysicsSystem() override;

  void fixedStep(World& w, float dt) override;
  void sceneUnloaded(World& w) override;
  void sceneLoaded(World& w) override;

  bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
               uint32_t layerMask, QueryTriggers triggers);
  std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     uint32_t layerMask, QueryTriggers triggers);
  bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit* hit, float maxDistance,
                  uint32_t layerMask, QueryTriggers triggers);
  std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                       QueryTriggers triggers);

  Vec3 gravity() const;
  void setGravity(const Vec3& g);
  bool layersCollide(int a, int b) const;
  void setLayersCollide(int a, int b, bool collide);

  // Counters for tests and benchmarks.
  uint64_t stepCount() const;
  int bodyCount() const;
  int colliderCount() const;
  int sweepCount() const;  // sweeps run in the last step
  // Colliders and bodies whose state the last step read from their components or wrote back: the
  // colliders of bodies, static colliders that were moved, bodies that are awake or were moved.
  int syncedColliders() const;
  int syncedBodies() const;
  // Colliders (re)attached and bodies rebuilt since the start: structure work, which a body that only
  // moves and turns never causes.
  uint64_t rebuildCount() const;
  // Objects in the Bullet world: bodies, colliders of their own and groups of static colliders (the
  // static content of one patch of ground and one layer is one object, however much of it there is).
  int bulletObjects() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  friend class WheeledVehicle;
  friend class CharacterJoint;
  std::unique_ptr<physics_detail::Impl> impl_;
};

// One wheel of a WheeledVehicle, in the vehicle object's local frame.
struct WheelSetup {
  Vec3 connection{0};       // top of the suspension; the wheel hangs below it along -Y
  float radius = 0.4f;      // metres
  float restLength = 0.3f;  // suspension length at rest, metres
  bool steered = false;     // turns with setSteering
  bool driven = false;      // gets a share of setEngineForce
  bool handbraked = false;  // held by setHandbrake
};

// A wheeled vehicle on the Rigidbody of the same object (Bullet's raycast vehicle): each wheel is a ray-cast
// spring that holds the body up, pushes it along and grips sideways. The body's own solid colliders are its
// chassis. Wheels stand on solid colliders whose layer collides with the chassis's layer (triggers and the
// vehicle's own colliders are not seen). Commands hold until changed and act at every physics step while
// the component is enabled and its body dynamic. Forces in newtons, angles in degrees, speeds in m/s.
class WheeledVehicle : public Component {
  SKY_TYPE(WheeledVehicle, Component)
 public:
  // Springs: each wheel's spring and damper act per kilogram of the body, so four wheels sag by
  // g / (4 * stiffness) under its weight (12 cm here) and bounce at about 1.4 Hz.
  float suspensionStiffness = 20;    // spring rate per kilogram of the body (1/s^2)
  float suspensionCompression = 2.3f;  // damping while the spring shortens, per kilogram (1/s)
  float suspensionDamping = 3.5f;    // damping while it lengthens, per kilogram (1/s)
  float maxSuspensionTravel = 0.25f; // metres the wheel may rise or fall from rest
  float frictionSlip = 2.0f;         // grip: the largest wheel force over the load it carries
  float rollInfluence = 0.1f;        // 0 keeps side forces from rolling the body, 1 is physical

  WheeledVehicle();
  ~WheeledVehicle() override;

  // Wheels, in the order added; the index names a wheel in the queries below.
  int addWheel(const WheelSetup& wheel);
  void clearWheels();
  int wheelCount() const { return static_cast<int>(wheels_.size()); }
  const WheelSetup& wheel(int i) const { return wheels_[static_cast<size_t>(i)]; }

  // Drive force shared by the driven wheels (negative drives backwards).
  void setEngineForce(float newtons);
  // Brake force at every wheel, and the extra force at the handbraked wheels.
  void setBrake(float newtonsPerWheel);
  void setHandbrake(float newtonsPerWheel);
  // Steering angle of the steered wheels; positive turns right (towards +X of the vehicle).
  void setSteering(float degrees);
  float engineForce() const { return engine_; }
  float brake() const { return brake_; }
  float steering() const { return steer_; }

  // Speed along the vehicle's forward axis (negative when reversing), from the body's velocity.
  float forwardSpeed() const;
  // Wheel state as of the last physics step: touching the ground, and the wheel's centre in the world.
  bool wheelGrounded(int i) const;
  int groundedWheels() const;
  Vec3 wheelPosition(int i) const;
  // How far the wheel has turned about its axle, degrees (for drawing).
  float wheelSpin(int i) const;

  void onEnable() override;
  void onDisable() override;
  void fixedUpdate() override;

  struct Impl;

 private:
  Rigidbody* body() const;
  std::vector<WheelSetup> wheels_;
  float engine_ = 0, brake_ = 0, handbrake_ = 0, steer_ = 0;
  std::unique_ptr<Impl> impl_;
  mutable Ref<Rigidbody> body_;  // the object's first rigid body, found again once it is gone
};

}  // namespace sky
