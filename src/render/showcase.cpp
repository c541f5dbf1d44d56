// What the scene "CityDemo" (data/scenes/CityDemo.json) is made of besides its own objects: the builder
// "ShowcaseCity" that lays out a few city blocks, and the behaviour ShowcaseController that walks the
// hero with the move stick, keeps the camera behind him and answers the demo's buttons.
#include "platform/input.h"
#include "platform/render_components.h"
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"
#include "platform/ui.h"

#include <cmath>

namespace sky {

// Walks its object with "Horizontal" / "Vertical", turns the camera behind it, counts button presses.
class ShowcaseController : public Behaviour {
  SKY_TYPE(ShowcaseController, Behaviour)
  float speed = 6;             // metres per second
  Ref<GameObject> cameraRig;   // placed behind and above the hero every frame
  Vec3 cameraOffset{0, 3.2f, -7.5f};
  Ref<Text> clickText;
  Ref<GameObject> panel;
  int presses = 0;
  float distance = 1;

  void Pressed() {
    ++presses;
    if (Text* t = clickText.get()) t->text = fmt::format("Shop pressed {} time{}", presses, presses == 1 ? "" : "s");
  }
  // Moves the camera nearer or farther (the demo's slider): 1 is the offset as set.
  void SetCameraDistance(float f) { distance = math::clamp(f, 0.3f, 3.0f); }
  void TogglePanel() {
    if (GameObject* p = panel.get()) p->setActive(!p->activeSelf());
  }

  void update() override {
    Vec3 move(Input::getAxis("Horizontal"), 0, Input::getAxis("Vertical"));
    if (math::sqrLength(move) > 1e-4f) {
      Transform& t = transform();
      Vec3 world = t.rotation() * move;
      t.setPosition(t.position() + world * (speed * Time::deltaTime()));
      // Turn slowly toward the sideways part of the stick.
      t.rotate(Vec3(0, 1, 0), move.x * 90 * Time::deltaTime(), Space::World);
    }
  }
  void lateUpdate() override {
    GameObject* rig = cameraRig.get();
    if (!rig) return;
    Transform& t = transform();
    Vec3 eye = t.transformPoint(cameraOffset * distance / t.lossyScale());
    rig->transform().setPosition(eye);
    rig->transform().lookAt(t.position() + Vec3(0, 1.6f, 0) + t.forward() * 6.0f);
  }
};

void ShowcaseController::reflect(Reflector<ShowcaseController>& r) {
  r.field("speed", &ShowcaseController::speed);
  r.field("cameraRig", &ShowcaseController::cameraRig);
  r.field("cameraOffset", &ShowcaseController::cameraOffset);
  r.field("clickText", &ShowcaseController::clickText);
  r.field("panel", &ShowcaseController::panel);
  r.bind("Pressed", &ShowcaseController::Pressed);
  r.bind("TogglePanel", &ShowcaseController::TogglePanel);
  r.bind("SetCameraDistance", &ShowcaseController::SetCameraDistance);
}
SKY_REGISTER(ShowcaseController)

namespace {

// A small deterministic generator of its own, so the layout does not depend on the game's seed.
struct Lcg {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }
};

GameObject* place(World& w, Transform* parent, const char* name, const char* mesh, Vec3 pos, Vec3 scale,
                  std::vector<std::string> materials = {}, float yaw = 0) {
  GameObject* o = w.createObject(name, parent);
  o->transform().setLocalPosition(pos);
  o->transform().setLocalScale(scale);
  if (yaw != 0) o->transform().setLocalEulerAngles({0, yaw, 0});
  auto* r = o->addComponent<MeshRenderer>();
  r->mesh = mesh;
  r->materials = std::move(materials);
  return o;
}

// Blocks of `block` metres with roads of `road` metres between them, centred on the origin.
void buildCity(World& w, int blocks, uint32_t seed) {
  const float block = 40, road = 14, pitch = block + road;
  const float half = (blocks - 1) * 0.5f;
  Lcg rnd{seed};
  GameObject* root = w.createObject("City");
  Transform* rt = &root->transform();
  float extent = blocks * pitch + 400;
  place(w, rt, "Ground", "plane", {0, 0, 0}, {extent / 10, 1, extent / 10}, {"road"})->getComponent<MeshRenderer>()->castShadows =
      false;
  const char* walls[] = {"concrete", "brick", "glass_tower", "sandstone"};
  for (int i = 0; i < blocks; ++i)
    for (int j = 0; j < blocks; ++j) {
      Vec3 c((i - half) * pitch, 0, (j - half) * pitch);
      GameObject* b = w.createObject(fmt::format("Block {} {}", i, j), rt);
      Transform* bt = &b->transform();
      place(w, bt, "Sidewalk", "box", c + Vec3(0, 0.1f, 0), {block, 0.2f, block}, {"sidewalk"});
      bool park = (i * 7 + j * 3 + static_cast<int>(seed)) % 5 == 0;
      if (park) {
        place(w, bt, "Lawn", "box", c + Vec3(0, 0.22f, 0), {block - 4, 0.05f, block - 4}, {"grass"});
        for (int k = 0; k < 7; ++k)
          place(w, bt, "Tree", "tree", c + Vec3(rnd.range(-15, 15), 0.2f, rnd.range(-15, 15)), Vec3(rnd.range(0.8f, 1.3f)));
        continue;
      }
      for (int q = 0; q < 4; ++q) {
        float sx = q % 2 ? 1.0f : -1.0f, sz = q / 2 ? 1.0f : -1.0f;
        float wdt = rnd.range(12, 17.5f), dep = rnd.range(12, 17.5f);
        float h = rnd.next() < 0.25f ? rnd.range(45, 80) : rnd.range(12, 36);
        Vec3 p = c + Vec3(sx * 10, 0.2f, sz * 10);
        place(w, bt, "Building", "building", p, {wdt, h, dep}, {walls[static_cast<int>(rnd.next() * 4) % 4]});
      }
      for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
          place(w, bt, "Streetlight", "streetlight", c + Vec3(sx * (block * 0.5f - 1), 0.2f, sz * (block * 0.5f - 1)),
                Vec3(1), {}, sx * sz > 0 ? 45.0f : 135.0f);
    }
  // Lane markings down the middle of every road.
  for (int i = 0; i + 1 < blocks; ++i) {
    float x = (i - half + 0.5f) * pitch;
    for (float z = -(half + 0.5f) * pitch; z < (half + 0.5f) * pitch; z += 6) {
      place(w, rt, "Marking", "box", {x, 0.02f, z}, {0.25f, 0.02f, 2.5f}, {"road_marking"})
          ->getComponent<MeshRenderer>()->castShadows = false;
      place(w, rt, "Marking", "box", {z, 0.02f, x}, {2.5f, 0.02f, 0.25f}, {"road_marking"})
          ->getComponent<MeshRenderer>()->castShadows = false;
    }
  }
  // A little traffic.
  const char* cars[] = {"car", "taxi", "policecar", "van", "bus", "car"};
  const char* paints[] = {"car_blue", "taxi_yellow", "police_blue", "ambulance_white", "bus_orange", "car_white"};
  for (int k = 0; k < 6 && blocks > 1; ++k) {
    float lane = (k % 2 ? 3.5f : -3.5f);
    float x = (static_cast<int>(rnd.next() * (blocks - 1)) - half + 0.5f) * pitch + lane;
    float z = rnd.range(-half * pitch, half * pitch);
    place(w, rt, "Car", cars[k], {x, 0, z}, Vec3(1), {paints[k]}, k % 2 ? 0.0f : 180.0f);
  }
}

struct RegisterShowcase {
  RegisterShowcase() {
    scenedata::SceneBuilder b;
    b.check = [](const scenedata::Json& params, const scenedata::DataErrors& errors) {
      if (!params.is_object()) return errors.add("", "expected an object");
      if (params.contains("blocks") && (!params["blocks"].is_number_integer() || params["blocks"].get<int>() < 1 ||
                                        params["blocks"].get<int>() > 12))
        errors.add("/blocks", "expected a whole number from 1 to 12");
      if (params.contains("seed") && !params["seed"].is_number_integer()) errors.add("/seed", "expected a whole number");
    };
    b.build = [](World& w, const scenedata::Json& params, const scenedata::DataErrors&) {
      int blocks = params.is_object() ? params.value("blocks", 3) : 3;
      uint32_t seed = static_cast<uint32_t>(params.is_object() ? params.value("seed", 7) : 7);
      buildCity(w, blocks, seed);
    };
    scenedata::SceneBuilders::add("ShowcaseCity", std::move(b));
  }
};
const RegisterShowcase registerShowcase;

}  // namespace
}  // namespace sky
