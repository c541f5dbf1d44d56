// Virtual input state: per-source button holds and axis values, merged once per frame into the state
// the game reads, plus raw keys and the global key bindings.
#include "platform/input.h"

#include "platform/scene.h"
#include "platform/ui.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace sky {
namespace {

constexpr int kSources = static_cast<int>(Input::Source::Count);

struct ButtonState {
  std::array<bool, kSources> held{};
  std::array<bool, kSources> pulse{};  // a press to count this frame even if already let go
  bool now = false;                    // held this frame
  bool pulsing = false;                // held this frame only because of a pulse
  bool down = false;
  bool up = false;
  // Steps of the fixed clock completed when the button last went down (see getButtonDownFixed).
  long long downStep = -2;
  bool downFixedPending = false;  // world-less fallback
};

struct AxisState {
  std::array<float, kSources> value{};
  bool read = false;  // the game asked for it since the frame began
};

struct KeyState {
  bool held = false;
  bool latched = false;  // went down since the last frame
  bool now = false;
  bool down = false;
  bool up = false;
};

struct State {
  std::map<std::string, ButtonState, std::less<>> buttons;
  std::map<std::string, AxisState, std::less<>> axes;
  std::map<std::string, KeyState, std::less<>> keys;
  std::map<std::string, float, std::less<>> rawAxes;
  std::vector<Input::Binding> bindings;
  std::vector<Input::Feeder> feeders;
  std::vector<std::string> boundHeld;  // buttons the bindings held last frame
  long long fixedStepsNoWorld = 0;
  Input::Observer observer;
  bool inFrame = false;
  uint64_t outsideInputs = 0;  // see Input::outsideInputCount
};

std::vector<Input::Binding> defaultBindings() {
  // Menus move their focus with the arrows and the controller's pad, press with Enter or A, and go back
  // with Escape, Android's back key or B.
  return {{"Escape", "Back"},      {"AC Back", "Back"},       {"Pad back", "Back"},       {"Pad b", "Back"},
          {"Up", "UI Up"},         {"Down", "UI Down"},       {"Left", "UI Left"},        {"Right", "UI Right"},
          {"Pad dpup", "UI Up"},   {"Pad dpdown", "UI Down"}, {"Pad dpleft", "UI Left"},  {"Pad dpright", "UI Right"},
          {"Return", "Submit"},    {"Keypad Enter", "Submit"}, {"Pad a", "Submit"}};
}

State& st() {
  static State s = [] {
    State x;
    x.bindings = defaultBindings();
    return x;
  }();
  return s;
}

int idx(Input::Source s) { return std::clamp(static_cast<int>(s), 0, kSources - 1); }

// Whether an event from outside a frame is someone touching a control (see Input::outsideInputCount).
bool touchesAControl(const Input::Event& e) {
  using K = Input::Event::Kind;
  switch (e.kind) {
    case K::ScreenSize:
    case K::ReleaseKeys:
    case K::ReleaseSource:
    case K::CancelPointers: return false;
    case K::Axis:
    case K::RawAxis: return std::fabs(e.x) >= 0.2f;
    default: return true;
  }
}

void countOutside(Input::Event::Kind kind, float x) {
  if (st().inFrame) return;
  Input::Event e;
  e.kind = kind;
  e.x = x;
  if (touchesAControl(e)) ++st().outsideInputs;
}

void observe(Input::Event::Kind kind, Input::Source source, const std::string& name, float x) {
  countOutside(kind, x);
  if (!st().observer || st().inFrame) return;
  Input::Event e;
  e.kind = kind;
  e.source = source;
  e.name = name;
  e.x = x;
  st().observer(e);
}

// Fixed steps completed so far on the current world's clock.
long long completedFixedSteps() {
  World* w = World::currentOrNull();
  if (!w) return st().fixedStepsNoWorld;
  const TimeState& t = w->time();
  if (t.fixedDeltaTime <= 0) return 0;
  long long n = std::llround(t.fixedTime / t.fixedDeltaTime);
  return t.inFixedStep ? n - 1 : n;  // inside a step, that step has not completed yet
}

const std::vector<std::string>& gameButtons() {
  static const std::vector<std::string> v{"grab",       "A",          "Fire1",   "Fire2",     "Jump",
                                          "Back",       "Pointer",    "UI Up",   "UI Down",   "UI Left",
                                          "UI Right",   "Submit",     "EnterVehicle", "Accelerate", "Brake",
                                          "Handbrake"};
  return v;
}
const std::vector<std::string>& gameAxes() {
  static const std::vector<std::string> v{"Horizontal", "Vertical", "Mouse X", "Mouse Y",
                                          "Mouse X1",   "Mouse Y1", "Camera X", "Camera Y",
                                          "Steer",      "Throttle", "Collective", "Yaw"};
  return v;
}

}  // namespace

bool Input::getButton(const std::string& name) {
  auto it = st().buttons.find(name);
  return it != st().buttons.end() && it->second.now;
}

bool Input::getButtonDown(const std::string& name) {
  auto it = st().buttons.find(name);
  return it != st().buttons.end() && it->second.down;
}

bool Input::getButtonUp(const std::string& name) {
  auto it = st().buttons.find(name);
  return it != st().buttons.end() && it->second.up;
}

// A press is seen by the first fixed step that runs after the frame in which it went down (and by
// every reader outside fixed steps until then). Counting the world's fixed clock instead of clearing a
// flag keeps this independent of the order in which engine systems run inside a step.
bool Input::getButtonDownFixed(const std::string& name) {
  auto it = st().buttons.find(name);
  if (it == st().buttons.end()) return false;
  if (!World::currentOrNull()) return it->second.downFixedPending;
  return it->second.downStep == completedFixedSteps();
}

float Input::getAxis(const std::string& name) {
  auto it = st().axes.find(name);
  if (it == st().axes.end()) return 0;
  it->second.read = true;
  float best = 0;
  for (float v : it->second.value)
    if (std::fabs(v) > std::fabs(best)) best = v;
  return std::clamp(best, -1.0f, 1.0f);
}

void Input::resetAxis(const std::string& name) {
  auto it = st().axes.find(name);
  if (it != st().axes.end()) it->second.value.fill(0);
}

bool Input::getKey(const std::string& key) {
  auto it = st().keys.find(key);
  return it != st().keys.end() && it->second.now;
}
bool Input::getKeyDown(const std::string& key) {
  auto it = st().keys.find(key);
  return it != st().keys.end() && it->second.down;
}
bool Input::getKeyUp(const std::string& key) {
  auto it = st().keys.find(key);
  return it != st().keys.end() && it->second.up;
}

void Input::setButton(Source s, const std::string& name, bool held) {
  observe(Event::Kind::Button, s, name, held ? 1.0f : 0.0f);
  ButtonState& b = st().buttons[name];
  if (held && !b.held[idx(s)]) b.pulse[idx(s)] = true;
  b.held[idx(s)] = held;
}

void Input::pressButton(Source s, const std::string& name) {
  observe(Event::Kind::Press, s, name, 0);
  st().buttons[name].pulse[idx(s)] = true;
}

void Input::setAxis(Source s, const std::string& name, float value) {
  if (!std::isfinite(value)) value = 0;
  observe(Event::Kind::Axis, s, name, value);
  st().axes[name].value[idx(s)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::releaseAll(Source s) {
  observe(Event::Kind::ReleaseSource, s, "", 0);
  for (auto& [n, b] : st().buttons) b.held[idx(s)] = false;
  for (auto& [n, a] : st().axes) a.value[idx(s)] = 0;
}

void Input::setKey(const std::string& key, bool down) {
  observe(Event::Kind::Key, Source::Keyboard, key, down ? 1.0f : 0.0f);
  KeyState& k = st().keys[key];
  if (down && !k.held) k.latched = true;
  k.held = down;
}

void Input::setRawAxis(const std::string& name, float value) {
  if (!std::isfinite(value)) value = 0;
  observe(Event::Kind::RawAxis, Source::Controller, name, value);
  st().rawAxes[name] = std::clamp(value, -1.0f, 1.0f);
}

float Input::rawAxis(const std::string& name) {
  auto it = st().rawAxes.find(name);
  return it == st().rawAxes.end() ? 0.0f : it->second;
}

void Input::releaseAllKeys() {
  observe(Event::Kind::ReleaseKeys, Source::Keyboard, "", 0);
  for (auto& [n, k] : st().keys) k.held = false;
  for (auto& [n, v] : st().rawAxes) v = 0;
}

void Input::bindKey(const std::string& key, const std::string& button) {
  st().bindings.push_back({key, button});
}
void Input::clearBindings() { st().bindings.clear(); }
void Input::restoreDefaultBindings() { st().bindings = defaultBindings(); }
std::vector<Input::Binding> Input::bindings() { return st().bindings; }

void Input::addFeeder(Feeder f) {
  auto& v = st().feeders;
  if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
}

bool Input::axisRead(const std::string& name) {
  auto it = st().axes.find(name);
  return it != st().axes.end() && it->second.read;
}

void Input::beginFrame() {
  State& s = st();
  for (auto& [n, a] : s.axes) a.read = false;
  // Raw keys first: edges of this frame; a key tapped between frames counts as held for one frame.
  for (auto& [n, k] : s.keys) {
    bool now = k.held || k.latched;
    k.down = now && !k.now;
    k.up = !now && k.now;
    if (k.latched && k.now) {  // released and pressed again between two frames
      k.down = true;
      k.up = false;
    }
    k.now = now;
    k.latched = false;
  }
  // Global bindings hold their buttons from the keyboard (and controller buttons named "Pad ...").
  std::map<std::string, bool> bound;
  for (auto& b : s.bindings) {
    auto it = s.keys.find(b.key);
    bool held = it != s.keys.end() && it->second.now;
    bound[b.button] = bound[b.button] || held;
  }
  for (const std::string& b : s.boundHeld)
    if (!bound.count(b)) setButton(Source::Keyboard, b, false);  // its binding was removed
  s.boundHeld.clear();
  for (auto& [button, held] : bound) {
    setButton(Source::Keyboard, button, held);
    s.boundHeld.push_back(button);
  }
  // On-screen controls (and anything else that turns raw state into virtual input).
  for (Feeder f : s.feeders) f();

  const long long steps = completedFixedSteps();
  for (auto& [n, b] : s.buttons) {
    bool held = false, pulsed = false;
    for (int i = 0; i < kSources; ++i) {
      held = held || b.held[i];
      pulsed = pulsed || b.pulse[i];
      b.pulse[i] = false;
    }
    bool wasHeld = b.now;
    bool now = held || pulsed;
    // A pulse while already held (and pulsing last frame) is a fresh press after a one-frame release.
    bool freshPress = pulsed && wasHeld && b.pulsing && !held;
    b.down = (now && !wasHeld) || freshPress;
    b.up = (!now && wasHeld);
    b.now = now;
    b.pulsing = now && !held;
    if (b.down) {
      b.downStep = steps;
      b.downFixedPending = true;
    }
  }
}

void Input::endFixedStep() {
  // Only the world-less fallback needs this; with a world the fixed clock is read directly.
  ++st().fixedStepsNoWorld;
  for (auto& [n, b] : st().buttons) b.downFixedPending = false;
}

void Input::setObserver(Observer observer) { st().observer = std::move(observer); }

void Input::report(const Event& e) {
  if (!st().inFrame && touchesAControl(e)) ++st().outsideInputs;
  if (st().observer && !st().inFrame) st().observer(e);
}

uint64_t Input::outsideInputCount() { return st().outsideInputs; }

void Input::setInFrame(bool inFrame) { st().inFrame = inFrame; }

void Input::replay(const Event& e) {
  using K = Event::Kind;
  switch (e.kind) {
    case K::Button: setButton(e.source, e.name, e.x != 0); break;
    case K::Press: pressButton(e.source, e.name); break;
    case K::Axis: setAxis(e.source, e.name, e.x); break;
    case K::ReleaseSource: releaseAll(e.source); break;
    case K::Key: setKey(e.name, e.x != 0); break;
    case K::RawAxis: setRawAxis(e.name, e.x); break;
    case K::ReleaseKeys: releaseAllKeys(); break;
    case K::PointerDown: UI::pointerDown(e.id, Vec2(e.x, e.y)); break;
    case K::PointerMove: UI::pointerMove(e.id, Vec2(e.x, e.y)); break;
    case K::PointerUp: UI::pointerUp(e.id, Vec2(e.x, e.y)); break;
    case K::CancelPointers: UI::cancelPointers(); break;
    case K::ScreenSize: UI::setScreenSize(static_cast<int>(e.x), static_cast<int>(e.y)); break;
  }
}

void Input::reset() {
  State& s = st();
  s.buttons.clear();
  s.axes.clear();
  s.keys.clear();
  s.rawAxes.clear();
  s.boundHeld.clear();
  s.fixedStepsNoWorld = 0;
}

std::vector<std::string> Input::knownButtons() {
  std::vector<std::string> out = gameButtons();
  for (auto& [n, b] : st().buttons)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

std::vector<std::string> Input::knownAxes() {
  std::vector<std::string> out = gameAxes();
  for (auto& [n, a] : st().axes)
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

}  // namespace sky
