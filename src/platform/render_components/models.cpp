// Built-in shapes and the composite models made of them: people, vehicles, street props, buildings.
#include "platform/render_components.h"

#include <algorithm>
#include <map>

namespace sky {
namespace {

// Holds a table of composite models, each a list of scaled primitive shapes with default
// materials, and answers questions about them by name. Bounds and slot count are worked out once
// when a model is defined and stored here beside its parts. Primitive shapes have no entry of
// their own in the built-in table, so the queries for bounds and slots test for them first. A
// second table links a model to its simpler version for the distance. Defining a model or changing
// such a link raises a version number that callers can compare.
struct ModelDef {
  std::vector<ModelPart> parts;
  std::vector<std::string> defaults;
  Bounds bounds;
  int slots = 1;
};

// A new shape goes here, and also into shapeBounds unless it fits in a unit cube.
const char* const kShapes[] = {"box", "sphere", "capsule", "cylinder", "cone", "plane", "quad"};

// Extents are half sizes. Capsules and cylinders are 2 high and 1 wide, so a cylinder's y scale is
// half its height: the tree trunk's 1.2 makes 2.4 m, where the box in tree_far needs 2.4. Box,
// sphere, cone and unknown names share the unit cube.
Bounds shapeBounds(const std::string& s) {
  if (s == "capsule" || s == "cylinder") return {Vec3(0), Vec3(0.5f, 1, 0.5f)};
  if (s == "plane") return {Vec3(0), Vec3(5, 0, 5)};
  if (s == "quad") return {Vec3(0), Vec3(0.5f, 0.5f, 0)};
  return {Vec3(0), Vec3(0.5f)};
}

// The slot is an index into the model's material list and the angles are in degrees. A segment
// count is given just for the crowns of tree_distant; elsewhere it stays 0.
ModelPart part(const char* shape, Vec3 pos, Vec3 scale, int slot, Vec3 euler = Vec3(0), int segments = 0) {
  ModelPart p;
  p.segments = segments;
  p.shape = shape;
  p.position = pos;
  p.scale = scale;
  p.slot = slot;
  p.eulerAngles = euler;
  return p;
}

Bounds computeBounds(const std::vector<ModelPart>& parts) {
  if (parts.empty()) return {};
  // Starts inside out, so the first corner replaces both limits.
  Vec3 lo(1e30f), hi(-1e30f);
  for (const ModelPart& p : parts) {
    Bounds b = shapeBounds(p.shape);
    Mat4 m = math::trs(p.position, math::euler(p.eulerAngles), p.scale);
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the sign on x, y and z, which visits the eight corners once
      // each: i = 5 gives (+, -, +).
      Vec3 corner = b.center + b.extents * Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      Vec3 w = Vec3(m * Vec4(corner, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
  }
  // Back from limits to centre and half size. The building's box spans y from 0 to 1, so its
  // centre is at 0.5 with a half height of 0.5. For turned round shapes the result can be looser
  // than the shape, since the corners of its box are used.
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// A road vehicle: body, cabin, four wheels, lights. Slots: 0 body, 1 glass, 2 tyres, 3 lights, 4 extra.
// `blockWheels`: the wheels are square blocks of the same size (the version for the distance, where a
// wheel is a few pixels across).
std::vector<ModelPart> carParts(float length, float width, float bodyH, float cabinH, float cabinLen,
                                float cabinZ, bool blockWheels = false) {
  // Doubles as the height of the body's underside, so the wheels stand on y = 0. A car with a 0.55
  // body spans 0.36 to 0.91, and its cabin goes on to 1.41.
  float wheelR = 0.36f;
  std::vector<ModelPart> v;
  v.push_back(part("box", {0, wheelR + bodyH * 0.5f, 0}, {width, bodyH, length}, 0));
  v.push_back(part("box", {0, wheelR + bodyH + cabinH * 0.5f, cabinZ}, {width * 0.9f, cabinH, cabinLen}, 1));
  for (int sx : {-1, 1})
    for (int sz : {-1, 1}) {
      // For the 1.8 by 4.2 m car this is x = 0.82 and z = 1.35. Wheels are 0.28 thick, so they
      // reach 0.96 and stand 6 cm proud of the body's side.
      const Vec3 at(sx * (width * 0.5f - 0.08f), wheelR, sz * (length * 0.5f - 0.75f));
      // The cylinder's axis is Y, so 90 degrees about Z lays it along the axle. Its 0.14 is half
      // the thickness, while the box takes the full 0.28, which keeps the two versions the same
      // size.
      v.push_back(blockWheels ? part("box", at, {0.28f, wheelR * 2, wheelR * 2}, 2)
                              : part("cylinder", at, {wheelR * 2, 0.14f, wheelR * 2}, 2, {0, 0, 90}));
    }
  for (int sx : {-1, 1}) {
    // Centred on the body's front face, so half of the 4 cm depth shows. The front is +Z; the rear
    // pair goes in slot 4 to take its own material.
    v.push_back(part("box", {sx * width * 0.33f, wheelR + bodyH * 0.6f, length * 0.5f}, {0.3f, 0.14f, 0.04f}, 3));
    v.push_back(part("box", {sx * width * 0.33f, wheelR + bodyH * 0.6f, -length * 0.5f}, {0.3f, 0.12f, 0.04f}, 4));
  }
  return v;
}

std::map<std::string, ModelDef>& models() {
  // Built by the first caller. The names in it are found through the same map as those added later
  // by Models::define.
  static std::map<std::string, ModelDef> all = [] {
    std::map<std::string, ModelDef> m;
    // Does the work of Models::define without calling it: that would enter models() again while
    // its static is still being built. It leaves the version alone, as the table is new to every
    // caller.
    auto def = [&](const char* name, std::vector<ModelPart> parts, std::vector<std::string> defaults) {
      ModelDef d;
      d.parts = std::move(parts);
      d.defaults = std::move(defaults);
      d.bounds = computeBounds(d.parts);
      // The count comes from the highest slot used by a part, not from the number of default
      // materials. The figure uses slots 0 to 3, so it has 4.
      for (auto& p : d.parts) d.slots = std::max(d.slots, p.slot + 1);
      m[name] = std::move(d);
    };

    // A person 1.8 m tall, feet at the origin, facing +Z. Slots: clothes, skin, trousers, hair.
    def("figure",
        {part("box", {-0.11f, 0.43f, 0}, {0.16f, 0.86f, 0.18f}, 2),
         part("box", {0.11f, 0.43f, 0}, {0.16f, 0.86f, 0.18f}, 2),
         part("box", {-0.11f, 0.05f, 0.04f}, {0.17f, 0.1f, 0.27f}, 3),
         part("box", {0.11f, 0.05f, 0.04f}, {0.17f, 0.1f, 0.27f}, 3),
         part("box", {0, 0.92f, 0}, {0.4f, 0.16f, 0.22f}, 2),
         part("box", {0, 1.22f, 0}, {0.46f, 0.48f, 0.25f}, 0),
         part("box", {-0.3f, 1.14f, 0}, {0.13f, 0.6f, 0.14f}, 0, {0, 0, -6}),
         part("box", {0.3f, 1.14f, 0}, {0.13f, 0.6f, 0.14f}, 0, {0, 0, 6}),
         part("box", {-0.33f, 0.79f, 0}, {0.11f, 0.13f, 0.12f}, 1),
         part("box", {0.33f, 0.79f, 0}, {0.11f, 0.13f, 0.12f}, 1),
         part("box", {0, 1.5f, 0}, {0.1f, 0.1f, 0.1f}, 1),
         part("sphere", {0, 1.64f, 0}, {0.25f, 0.29f, 0.27f}, 1),
         part("sphere", {0, 1.7f, -0.035f}, {0.27f, 0.22f, 0.26f}, 3)},
        {"cloth_blue", "skin", "cloth_dark", "hair"});

    // The same person from five boxes, for the distance.
    def("figure_far",
        {part("box", {0, 0.5f, 0.01f}, {0.38f, 1.0f, 0.2f}, 2), part("box", {0, 1.22f, 0}, {0.46f, 0.48f, 0.25f}, 0),
         part("box", {-0.3f, 1.1f, 0}, {0.13f, 0.68f, 0.14f}, 0), part("box", {0.3f, 1.1f, 0}, {0.13f, 0.68f, 0.14f}, 0),
         part("box", {0, 1.64f, 0}, {0.24f, 0.3f, 0.26f}, 1)},
        {"cloth_blue", "skin", "cloth_dark", "hair"});

    // Road vehicles, each with a version for the distance (the same with block wheels: about half the
    // triangles).
    for (bool far : {false, true}) {
      // Returns a temporary string, which lives until the def call that takes its c_str() has
      // finished; the map keeps its own copy as the key.
      auto name = [far](const char* n) { return std::string(n) + (far ? "_far" : ""); };
      def(name("car").c_str(), carParts(4.2f, 1.8f, 0.55f, 0.5f, 2.1f, -0.25f, far),
          {"car_red", "window_glass", "tyre", "headlight", "siren_red"});
      auto taxi = carParts(4.3f, 1.8f, 0.55f, 0.5f, 2.1f, -0.25f, far);
      // The sign rests on the roof: 0.36 + 0.55 + 0.5 = 1.41, plus half its own 0.2 height. These
      // figures repeat the wheel radius in carParts and the heights passed to it, so they must
      // change together.
      taxi.push_back(part("box", {0, 0.36f + 0.55f + 0.5f + 0.1f, -0.25f}, {0.6f, 0.2f, 0.3f}, 3));
      def(name("taxi").c_str(), taxi, {"taxi_yellow", "window_glass", "tyre", "headlight", "siren_red"});
      auto police = carParts(4.4f, 1.85f, 0.55f, 0.5f, 2.1f, -0.25f, far);
      float top = 0.36f + 0.55f + 0.5f + 0.08f;
      // The left bar shares slot 4 with the rear lights, so changing that material recolours both.
      // The right bar has slot 5, which gives this model six slots where the other road vehicles
      // have five.
      police.push_back(part("box", {-0.3f, top, -0.25f}, {0.5f, 0.16f, 0.3f}, 4));
      police.push_back(part("box", {0.3f, top, -0.25f}, {0.5f, 0.16f, 0.3f}, 5));
      def(name("policecar").c_str(), police,
          {"police_blue", "window_glass", "tyre", "headlight", "siren_red", "siren_blue"});
      // A short cabin set forward: 1.2 long and centred at 1.7, it covers z from 1.1 to 2.3 on a
      // body that ends at 2.6.
      def(name("van").c_str(), carParts(5.2f, 2.0f, 1.3f, 0.6f, 1.2f, 1.7f, far),
          {"ambulance_white", "window_glass", "tyre", "headlight", "siren_red"});
      // The glass cabin runs nearly the whole length, 10.3 of 10.5 m, as a band of windows above
      // the body.
      def(name("bus").c_str(), carParts(10.5f, 2.5f, 2.1f, 0.7f, 10.3f, 0, far),
          {"bus_orange", "window_glass", "tyre", "headlight", "siren_red"});
    }

    // A motorbike 2.1 m long, wheels 1.4 m apart. Slots: 0 paint, 1 frame and engine, 2 tyres, 3 headlight,
    // 4 seat.
    def("motorbike",
        {part("cylinder", {0, 0.32f, 0.7f}, {0.64f, 0.13f, 0.64f}, 2, {0, 0, 90}),
         part("cylinder", {0, 0.32f, -0.7f}, {0.64f, 0.15f, 0.64f}, 2, {0, 0, 90}),
         part("box", {0, 0.46f, 0.02f}, {0.32f, 0.3f, 0.6f}, 1),
         part("box", {0, 0.78f, 0.24f}, {0.36f, 0.22f, 0.52f}, 0),
         part("box", {0, 0.8f, -0.3f}, {0.3f, 0.1f, 0.62f}, 4),
         part("box", {0, 0.7f, -0.74f}, {0.2f, 0.08f, 0.52f}, 0, {-8, 0, 0}),
         part("box", {0, 0.66f, 0.6f}, {0.07f, 0.72f, 0.07f}, 1, {-20, 0, 0}),
         part("box", {0, 1.0f, 0.5f}, {0.72f, 0.05f, 0.05f}, 1),
         part("box", {0, 0.9f, 0.66f}, {0.18f, 0.14f, 0.08f}, 3),
         part("cylinder", {0.19f, 0.36f, -0.38f}, {0.09f, 0.34f, 0.09f}, 1, {90, 0, 0})},
        {"car_red", "metal", "tyre", "headlight", "car_black"});

    // A bicycle 1.7 m long on thin wheels. Slots: 0 frame, 1 tyres, 2 saddle and grips.
    def("bicycle",
        {part("cylinder", {0, 0.34f, 0.53f}, {0.68f, 0.05f, 0.68f}, 1, {0, 0, 90}),
         part("cylinder", {0, 0.34f, -0.53f}, {0.68f, 0.05f, 0.68f}, 1, {0, 0, 90}),
         part("box", {0, 0.72f, 0.06f}, {0.05f, 0.05f, 0.66f}, 0),
         part("box", {0, 0.52f, 0.2f}, {0.05f, 0.05f, 0.62f}, 0, {-38, 0, 0}),
         part("box", {0, 0.55f, -0.16f}, {0.05f, 0.5f, 0.05f}, 0, {14, 0, 0}),
         part("box", {0, 0.34f, -0.34f}, {0.05f, 0.05f, 0.4f}, 0),
         part("box", {0, 0.55f, 0.47f}, {0.05f, 0.5f, 0.05f}, 0, {-18, 0, 0}),
         part("box", {0, 0.86f, 0.4f}, {0.56f, 0.04f, 0.04f}, 0),
         part("box", {0, 0.84f, -0.22f}, {0.14f, 0.06f, 0.26f}, 2),
         part("cylinder", {0, 0.34f, 0}, {0.16f, 0.08f, 0.16f}, 0, {0, 0, 90})},
        {"car_blue", "tyre", "car_black"});

    // A tank: tracks, hull, turret, barrel. Slots: 0 hull, 1 tracks, 2 barrel.
    def("tank",
        {part("box", {-1.45f, 0.5f, 0}, {0.7f, 1.0f, 6.6f}, 1), part("box", {1.45f, 0.5f, 0}, {0.7f, 1.0f, 6.6f}, 1),
         part("box", {0, 1.05f, 0}, {2.4f, 0.9f, 6.2f}, 0), part("box", {0, 1.85f, -0.4f}, {2.0f, 0.7f, 2.6f}, 0),
         part("cylinder", {0, 1.9f, 2.4f}, {0.28f, 1.6f, 0.28f}, 2, {90, 0, 0})},
        {"army_green", "tyre", "metal"});

    // A helicopter: cabin, tail boom, rotors, skids. Slots: 0 body, 1 glass, 2 rotor, 3 skids.
    def("helicopter",
        {part("sphere", {0, 1.6f, 0.3f}, {2.2f, 2.0f, 3.6f}, 0), part("sphere", {0, 1.85f, 1.4f}, {1.7f, 1.3f, 1.6f}, 1),
         part("cylinder", {0, 1.9f, -3.2f}, {0.45f, 1.8f, 0.45f}, 0, {90, 0, 0}),
         part("box", {0, 2.5f, -5.0f}, {0.15f, 1.2f, 0.8f}, 0), part("cylinder", {0, 2.75f, 0.3f}, {0.3f, 0.15f, 0.3f}, 2),
         part("box", {0, 2.9f, 0.3f}, {0.25f, 0.05f, 10.5f}, 2),
         part("box", {0, 2.9f, 0.3f}, {10.5f, 0.05f, 0.25f}, 2),
         part("box", {-0.9f, 0.25f, 0.3f}, {0.12f, 0.1f, 3.6f}, 3), part("box", {0.9f, 0.25f, 0.3f}, {0.12f, 0.1f, 3.6f}, 3),
         part("box", {-0.75f, 0.6f, 0.3f}, {0.08f, 0.7f, 0.08f}, 3), part("box", {0.75f, 0.6f, 0.3f}, {0.08f, 0.7f, 0.08f}, 3)},
        {"police_blue", "window_glass", "metal", "metal"});

    // The trunk reaches 2.4 and the lower cone starts at 1.8, so they overlap without a gap; the
    // upper cone ends at 5.8. The three tree versions keep the same slots, crown 0 and trunk 1, so
    // one material list fits them all.
    def("tree",
        {part("cylinder", {0, 1.2f, 0}, {0.35f, 1.2f, 0.35f}, 1), part("cone", {0, 3.4f, 0}, {2.6f, 3.2f, 2.6f}, 0),
         part("cone", {0, 4.6f, 0}, {1.9f, 2.4f, 1.9f}, 0)},
        {"tree_leaves", "tree_trunk"});
    // From the distance, round trunks and poles a few pixels wide look the same as square ones.
    def("tree_far",
        {part("box", {0, 1.2f, 0}, {0.3f, 2.4f, 0.3f}, 1), part("cone", {0, 3.4f, 0}, {2.6f, 3.2f, 2.6f}, 0),
         part("cone", {0, 4.6f, 0}, {1.9f, 2.4f, 1.9f}, 0)},
        {"tree_leaves", "tree_trunk"});
    // Farther still, crowns of six sides: a tree there is a few dozen pixels tall.
    def("tree_distant",
        {part("box", {0, 1.2f, 0}, {0.3f, 2.4f, 0.3f}, 1), part("cone", {0, 3.4f, 0}, {2.6f, 3.2f, 2.6f}, 0, {}, 6),
         part("cone", {0, 4.6f, 0}, {1.9f, 2.4f, 1.9f}, 0, {}, 6)},
        {"tree_leaves", "tree_trunk"});

    // The pole's y scale of 3 makes it 6 m tall, centred at 3 so that it stands on the ground. The
    // arm and lamp reach out along +Z.
    def("streetlight",
        {part("cylinder", {0, 3, 0}, {0.16f, 3, 0.16f}, 0), part("box", {0, 5.9f, 0.6f}, {0.12f, 0.12f, 1.3f}, 0),
         part("box", {0, 5.8f, 1.2f}, {0.35f, 0.12f, 0.5f}, 1)},
        {"metal", "lamp"});
    // A box is one unit high, so the same 6 m pole needs a y scale of 6 here.
    def("streetlight_far",
        {part("box", {0, 3, 0}, {0.14f, 6, 0.14f}, 0), part("box", {0, 5.9f, 0.6f}, {0.12f, 0.12f, 1.3f}, 0),
         part("box", {0, 5.8f, 1.2f}, {0.35f, 0.12f, 0.5f}, 1)},
        {"metal", "lamp"});
    // Farther still the 12 cm arm is under a pixel wide: the pole and the lamp.
    def("streetlight_distant",
        {part("box", {0, 3, 0}, {0.14f, 6, 0.14f}, 0), part("box", {0, 5.8f, 1.2f}, {0.35f, 0.12f, 0.5f}, 1)},
        {"metal", "lamp"});

    // A building of any size: scale it to its width, height and depth; its base sits at the origin.
    def("building", {part("box", {0, 0.5f, 0}, {1, 1, 1}, 0)}, {"concrete"});
    return m;
  }();
  return all;
}

std::map<std::string, Models::Lod>& lods() {
  // Each entry names a single next step, so longer chains are followed by looking up the far model
  // in turn: tree, then tree_far with distance 50, then tree_distant with 110. Models without an
  // entry, such as the tank, have no simpler version.
  static std::map<std::string, Models::Lod> l = {
      {"figure", {"figure_far", 25}},         {"tree", {"tree_far", 50}},
      {"tree_far", {"tree_distant", 110}},   {"streetlight", {"streetlight_far", 40}},
      {"streetlight_far", {"streetlight_distant", 90}}, {"car", {"car_far", 60}},
      {"taxi", {"taxi_far", 60}},             {"policecar", {"policecar_far", 60}},
      {"van", {"van_far", 60}},               {"bus", {"bus_far", 60}}};
  return l;
}

uint64_t& versionCounter() {
  // Starts at 1, so a caller that begins with a remembered 0 sees a change at its first
  // comparison.
  static uint64_t v = 1;
  return v;
}

}  // namespace

bool Models::isShape(const std::string& name) {
  // Compares the exact text, so "Box" is not a shape.
  for (const char* s : kShapes)
    if (name == s) return true;
  return false;
}

void Models::define(const std::string& name, std::vector<ModelPart> parts, std::vector<std::string> defaults) {
  ModelDef d;
  // Bounds and slots are read from parts before the move below empties it.
  d.bounds = computeBounds(parts);
  for (auto& p : parts) d.slots = std::max(d.slots, p.slot + 1);
  d.parts = std::move(parts);
  d.defaults = std::move(defaults);
  // Replaces a model of the same name whole. References to its parts or default materials obtained
  // earlier then show the new lists, and pointers to single parts no longer hold.
  models()[name] = std::move(d);
  // Raised after the table is updated, so whoever sees the new number also finds the new model.
  ++versionCounter();
}

const std::vector<ModelPart>* Models::find(const std::string& name) {
  auto& m = models();
  auto it = m.find(name);
  // Null for a plain shape that has not been defined as a model, as well as for an unknown name.
  return it == m.end() ? nullptr : &it->second.parts;
}

const std::vector<std::string>& Models::defaultMaterials(const std::string& name) {
  static const std::vector<std::string> none;
  auto& m = models();
  auto it = m.find(name);
  // The shared blank list stands for "no defaults", so callers can loop over the result without a
  // test.
  return it == m.end() ? none : it->second.defaults;
}

Bounds Models::bounds(const std::string& name) {
  // Shapes are asked first, so defining a model under a shape's name does not change the bounds or
  // slot count reported for it.
  if (isShape(name)) return shapeBounds(name);
  auto& m = models();
  auto it = m.find(name);
  // An unknown name gets a unit cube, so a renderer with a missing model still has a box of some
  // size.
  return it == m.end() ? Bounds{Vec3(0), Vec3(0.5f)} : it->second.bounds;
}

int Models::slotCount(const std::string& name) {
  if (isShape(name)) return 1;
  auto& m = models();
  auto it = m.find(name);
  // At least 1 in every case, so there is a slot to put a material in even for an unknown name.
  return it == m.end() ? 1 : it->second.slots;
}

uint64_t Models::version() { return versionCounter(); }

void Models::setLod(const std::string& model, const std::string& farModel, float distance) {
  // A blank far model removes the link; removing one that is not there does no harm, though the
  // version still goes up.
  if (farModel.empty()) lods().erase(model);
  else lods()[model] = Lod{farModel, distance};
  ++versionCounter();
}

const Models::Lod* Models::lod(const std::string& model) {
  auto& l = lods();
  auto it = l.find(model);
  // Null ends the chain. The pointer refers into the table, so it must not be kept across a setLod
  // that removes this model's link.
  return it == l.end() ? nullptr : &it->second;
}

}  // namespace sky
