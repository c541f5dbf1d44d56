// A look at the world between two frames (the player bot's overlaps and rays, made inside a Physics::Look)
// changes nothing of the play that follows: a recorded play replays without the bot that looked.
#include <cstring>
#include <functional>
#include <memory>

#include "physics_world.h"

namespace sky::test {
namespace {

// Sizes its box in its first frame, the way a behaviour sets up the object it was made with.
class GrowOnStart : public Behaviour {
  SKY_TYPE(GrowOnStart, Behaviour)
 public:
  void start() override {
    if (auto* b = gameObject().getComponent<BoxCollider>()) b->size = Vec3(0.8f);
  }
};

// Drops a box onto the pile every few frames, made in its update and in its late update in turn.
class BoxDropper : public Behaviour {
  SKY_TYPE(BoxDropper, Behaviour)
 public:
  int made = 0;
  void update() override {
    if (Time::frameCount() % 6 == 0) drop();
  }
  void lateUpdate() override {
    if (Time::frameCount() % 6 == 3) drop();
  }

 private:
  void drop() {
    if (made >= 14) return;
    ++made;
    GameObject* b = gameObject().world().createObject("drop " + std::to_string(made));
    b->transform().setPosition(
        {0.13f * static_cast<float>(made % 3) - 0.1f, 2.5f, 0.11f * static_cast<float>(made % 4)});
    b->transform().setRotation(math::euler(0, 17.0f * static_cast<float>(made), 0));
    b->addComponent<BoxCollider>()->size = Vec3(0.5f);
    b->addComponent<Rigidbody>()->mass = 1;
    b->addComponent<GrowOnStart>();
  }
};

void GrowOnStart::reflect(Reflector<GrowOnStart>&) {}
SKY_REGISTER(GrowOnStart)
void BoxDropper::reflect(Reflector<BoxDropper>&) {}
SKY_REGISTER(BoxDropper)

// A look between frames; each is a query the bot or a tool makes.
struct Look {
  const char* name;
  std::function<void(PhysicsSystem&)> query;
};

// The poses of every object after a play in a world of its own, as raw bytes: a replay must match exactly.
// `lookBetweenFrames` runs before every frame, the first included.
std::vector<float> playPile(const std::function<void(PhysicsSystem&)>& lookBetweenFrames, bool insideALook = true) {
  auto w = std::make_unique<World>();
  GameObject* ground = w->createObject("ground");
  ground->transform().setPosition({0, -0.5f, 0});
  ground->addComponent<BoxCollider>()->size = {40, 1, 40};
  for (int i = 0; i < 4; ++i) {
    GameObject* b = w->createObject("pile " + std::to_string(i));
    b->transform().setPosition({0.2f * static_cast<float>(i % 2), 0.5f + 1.0f * static_cast<float>(i), 0});
    b->addComponent<BoxCollider>()->size = Vec3(1);
    b->addComponent<Rigidbody>()->mass = 2;
  }
  w->createObject("dropper")->addComponent<BoxDropper>();
  PhysicsSystem& physics = w->system<PhysicsSystem>();
  for (int f = 0; f < 150; ++f) {
    if (lookBetweenFrames && insideALook) {
      Physics::Look look;
      lookBetweenFrames(physics);
    } else if (lookBetweenFrames) {
      lookBetweenFrames(physics);
    }
    w->step(1, 0.02f);
  }
  std::vector<float> out;
  for (GameObject* o : w->objects()) {
    const Vec3 p = o->transform().position();
    const Quat q = o->transform().rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

bool samePlay(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

const std::vector<Look>& looks() {
  static const std::vector<Look> all = {
      {"overlapSphere",
       [](PhysicsSystem& p) {
         p.overlapSphere({0, 1, 0}, 3, Layers::kAll, QueryTriggers::Collide);
       }},
      {"far overlapSphere",
       [](PhysicsSystem& p) {
         p.overlapSphere({0, -500, 0}, 0.1f, Layers::kAll, QueryTriggers::Ignore);
       }},
      {"raycast",
       [](PhysicsSystem& p) {
         RaycastHit hit;
         p.raycast({0, 10, 0}, {0, -1, 0}, &hit, 20, Physics::kDefaultRaycastLayers, QueryTriggers::Collide);
       }},
      {"raycastAll",
       [](PhysicsSystem& p) {
         p.raycastAll({-5, 1, 0}, {1, 0, 0}, 10, Physics::kDefaultRaycastLayers, QueryTriggers::Ignore);
       }},
      {"sphereCast",
       [](PhysicsSystem& p) {
         RaycastHit hit;
         p.sphereCast({0, 8, 0}, 0.3f, {0, -1, 0}, &hit, 20, Physics::kDefaultRaycastLayers, QueryTriggers::Collide);
       }},
  };
  return all;
}

TEST(QueryBetweenFrames, ALookChangesNothingOfThePlayThatFollows) {
  const std::vector<float> alone = playPile(nullptr);
  for (const Look& look : looks())
    EXPECT_TRUE(samePlay(playPile(look.query), alone)) << look.name << " between frames changed the play";
}

TEST(QueryBetweenFrames, ThePileIsAPlayWorthComparing) {
  // The boxes are made, fall and end up in a heap below where they were made.
  const std::vector<float> poses = playPile(nullptr);
  ASSERT_EQ(poses.size(), 7u * (1 + 4 + 1 + 14));
  int fallen = 0;
  for (size_t i = 6; i < 20; ++i)
    if (poses[i * 7 + 1] < 2.0f) ++fallen;
  EXPECT_EQ(fallen, 14);
  // And the heap depends on when the new boxes joined the Bullet world: a query made outside a look adds
  // them as it asks, and the play comes out otherwise, so the test above would see a look that did.
  EXPECT_FALSE(samePlay(playPile(looks()[1].query, false), poses));
}

TEST(QueryBetweenFrames, ALookSeesWhatTheLastFrameLeft) {
  World w;
  GameObject* post = w.createObject("post");
  post->addComponent<BoxCollider>()->size = Vec3(1);
  PhysicsSystem& physics = w.system<PhysicsSystem>();
  w.step(1, 0.02f);
  GameObject* late = w.createObject("late");
  late->transform().setPosition({0, 0, 3});
  late->addComponent<BoxCollider>()->size = Vec3(1);
  {
    Physics::Look look;
    const auto found = physics.overlapSphere({0, 0, 1.5f}, 3, Layers::kAll, QueryTriggers::Collide);
    ASSERT_EQ(found.size(), 1u) << "the post, not the box made after the frame";
    EXPECT_EQ(&found[0]->gameObject(), post);
  }
  // Outside a look the new box is seen at once, as game code expects of what it has just made.
  EXPECT_EQ(physics.overlapSphere({0, 0, 1.5f}, 3, Layers::kAll, QueryTriggers::Collide).size(), 2u);
}

}  // namespace
}  // namespace sky::test
