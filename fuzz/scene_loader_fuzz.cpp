// Fuzzes the scene and template reader: any text is parsed and checked; what passes is built into a
// world, run for a frame and torn down. Nothing may crash, hang or leak whatever the input.
#include "platform/scene.h"
#include "platform/scene/data/scene_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sky {
namespace {

// Gives the Ref and UIAction fields of a fuzzed scene a registered component to name, with bound
// methods taking an int, nothing and a string.
class FuzzTarget : public Behaviour {
  SKY_TYPE(FuzzTarget, Behaviour)
  int hits = 0;
  void Hit(int n) { hits += n; }
  void Ping() {}
  void Call(std::string) {}
};
void FuzzTarget::reflect(Reflector<FuzzTarget>& r) {
  r.field("hits", &FuzzTarget::hits);
  r.bind("Hit", &FuzzTarget::Hit);
  r.bind("Ping", &FuzzTarget::Ping);
  r.bind("Call", &FuzzTarget::Call);
}
SKY_REGISTER(FuzzTarget)

// One field of every kind.
class FuzzProbe : public Behaviour {
  SKY_TYPE(FuzzProbe, Behaviour)
  enum class Mode { Slow, Fast };
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 size{0};
  Vec3 offset{0};
  Vec4 bounds{0};
  Color tint;
  Quat turn{1, 0, 0, 0};
  Mode mode = Mode::Slow;
  Ref<GameObject> other;
  Ref<FuzzTarget> target;
  TemplateRef spawn;
  UIAction action;
  std::vector<int> numbers;
  std::vector<Ref<GameObject>> objects;
  std::vector<UIAction> actions;
  // A list of lists, so the field reader has to go through a vector inside a vector.
  std::vector<std::vector<float>> grid;
  void update() override {
    // Runs an action that came from the input, so its method and argument are exercised in the one
    // frame each world gets; without a target it is skipped.
    if (action.target) action.run();
  }
};
void FuzzProbe::reflect(Reflector<FuzzProbe>& r) {
  r.field("flag", &FuzzProbe::flag);
  r.field("count", &FuzzProbe::count);
  r.field("speed", &FuzzProbe::speed);
  r.field("label", &FuzzProbe::label);
  r.field("size", &FuzzProbe::size);
  r.field("offset", &FuzzProbe::offset);
  r.field("bounds", &FuzzProbe::bounds);
  r.field("tint", &FuzzProbe::tint);
  r.field("turn", &FuzzProbe::turn);
  r.enumField("mode", &FuzzProbe::mode, {{"Slow", Mode::Slow}, {"Fast", Mode::Fast}});
  r.field("other", &FuzzProbe::other);
  r.field("target", &FuzzProbe::target);
  r.field("spawn", &FuzzProbe::spawn);
  r.field("action", &FuzzProbe::action);
  r.field("numbers", &FuzzProbe::numbers);
  r.field("objects", &FuzzProbe::objects);
  r.field("actions", &FuzzProbe::actions);
  r.field("grid", &FuzzProbe::grid);
}
SKY_REGISTER(FuzzProbe)

}  // namespace
}  // namespace sky

using namespace sky;

// libFuzzer calls this once before the first input, so the providers and the Ring builder
// registered here serve every later input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Log::setEcho(false);
  Application::setDataRoot(SKY_FUZZ_DATA_DIR);
  scenedata::installProviders();
  scenedata::SceneBuilder ring;
  ring.check = [](const scenedata::Json& p, const scenedata::DataErrors& errors) {
    auto c = p.find("count");
    // The order matters: a missing key stops before the dereference, and a non-integer such as 2.5
    // stops before get. 50 passes, 51 is reported.
    if (c == p.end() || !c->is_number_integer() || c->get<int64_t>() < 0 || c->get<int64_t>() > 50)
      errors.add("/count", "expected a count from 0 to 50");
  };
  // Reads count with no test of its own and relies on check for its presence, type and range.
  ring.build = [](World& w, const scenedata::Json& p, const scenedata::DataErrors&) {
    GameObject* r = w.createObject("Ring");
    for (int i = 0; i < p.at("count").get<int>(); ++i) w.createObject("Post", &r->transform());
  };
  scenedata::SceneBuilders::add("Ring", ring);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input has no terminating zero and may hold zero bytes, so the string is built from the
  // explicit size.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string root = SKY_FUZZ_DATA_DIR;
  Log::clear();
  {
    std::vector<scenedata::DataError> errors;
    // The same text is tried as a scene here and as a template below, each with its own errors and
    // world.
    if (auto scene = scenedata::parseScene(root, "fuzz.json", text, errors)) {
      World world;
      scenedata::buildScene(world, *scene);
      world.runFrame(1.0f / 30);
      // Clears a live world first; the destructor then runs on the emptied one. The template pass
      // leaves teardown to the destructor alone.
      world.clear();
    }
    // The text is thrown away; the call is there to run the formatting of errors raised by the
    // input.
    for (auto& e : errors) (void)e.text();
  }
  {
    std::vector<scenedata::DataError> errors;
    if (auto t = scenedata::parseTemplate(root, "Fuzz", "Fuzz.json", text, errors)) {
      World world;
      scenedata::buildTemplate(world, *t);
      world.runFrame(1.0f / 30);
    }
  }
  return 0;
}
