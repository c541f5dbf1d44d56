// Layout, hit testing and pointer handling of the UI, and the feeder that turns the on-screen controls
// (and the keys and sticks bound to them) into virtual input at the start of every frame.
#include "platform/ui.h"

#include "platform/input.h"
#include "platform/ui/ui_registry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace sky {

// Queues pointer events as they arrive and works through them in feed(), where a press stores a
// capture under its pointer id and later moves and the release look that capture up. The handlers
// write pointer state into the controls through ControlAccess; feed() then joins it with keys and
// pad sticks and passes the result to Input by source. Rectangles are not stored: each query works
// them out again from the canvas down, in layout space with y up, while pointer events come in
// window pixels with y down. What lasts from frame to frame sits in the one UIState behind st()
// and in the world's UIRegistry.
struct ui::ControlAccess {
  // Written to a joystick's pointer id when its touch ends. handleMove() and handleUp() compare
  // ids with that field, so a real pointer must not use this number.
  static constexpr int kNoPointer = -1000;
  static bool& pressed(Button& b) { return b.pressed_; }
  static int& pointer(Joystick& j) { return j.pointer_; }
  static Vec2& pointerValue(Joystick& j) { return j.pointerValue_; }
  static Vec2& value(Joystick& j) { return j.value_; }
  static int& pointers(HoldButton& h) { return h.pointers_; }
  static bool& keyHeld(HoldButton& h) { return h.keyHeld_; }
  static bool& floatingHeld(Joystick& j) { return j.floatingHeld_; }
  static Vec2& floatCenter(Joystick& j) { return j.floatCenter_; }
  static bool& held(Draggable& d) { return d.held_; }
};

namespace {
using CA = ui::ControlAccess;

// How many look units one reference pixel of drag gives ("Mouse X" / "Mouse Y").
constexpr float kLookPerPixel = 0.05f;

enum class EventKind { Down, Move, Up };
// The position stays in window pixels until feed() handles the event, so toLayout() flips it with
// the screen height of that moment, not of the moment it was queued.
struct PointerEvent {
  EventKind kind;
  int id;
  Vec2 windowPx;
};

// What a pointer does until it comes up, chosen once in handleDown(). Blocked is a press on UI
// that starts nothing, such as a plain panel or a button that is not interactable; it is still
// captured so that its moves do not turn the view and pointerOverUI() answers true.
enum class CaptureKind { Blocked, Look, Button, Slider, Joystick, Hold, Drag };
// The control is empty for Look and for a Blocked press that found no control. The dynamic_casts
// in the handlers then give null and the pointer passes without effect.
struct Capture {
  CaptureKind kind = CaptureKind::Look;
  Ref<Component> control;
  Vec2 last{0, 0};  // layout space
};

struct UIState {
  Vec2 screen{1280, 720};
  std::vector<PointerEvent> queue;
  // Keyed by pointer id, one entry per pointer that is down. Moves and releases of an id that is
  // not here are ignored.
  std::map<int, Capture> captures;
  Vec2 lookDelta{0, 0};          // reference pixels since the last frame
  std::set<std::string> axesSet;     // axes the controls set last frame (to zero them when let go)
  std::set<std::string> buttonsSet;  // buttons likewise
  std::vector<Ref<Button>> keyHeld;  // buttons pressed by their key or controller button, until it comes up
  bool feederAdded = false;
};

// A local static is built on first use, which matters because ensureFeeder() already calls this
// while globals are being initialized.
UIState& st() {
  static UIState s;
  return s;
}

void ensureFeeder();

// The outermost canvas above (or on) an object: nested canvases lay out inside their parents.
Canvas* rootCanvasOf(const GameObject& o) {
  Canvas* found = nullptr;
  // There is no break on a match: a canvas further up replaces the one found before, so the
  // outermost wins. A disabled canvas counts here, while rootCanvases() looks past disabled ones.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>()) found = c;
  return found;
}

Rect screenRectAll() { return Rect{{0, 0}, st().screen}; }

// Places a rectangle in its parent: the anchors are fractions of the parent, size and position are
// canvas units times scale. With a 1280 x 720 parent at the origin, both anchors and the pivot at
// (0.5, 0), size (200, 60), position (0, 20) and scale 2, the size is 400 x 120 and the pivot
// lands on (640, 40), so the result runs from (440, 40) to (840, 160). An object without a UIRect
// fills its parent.
Rect place(const UIRect* r, const Rect& parent, float scale) {
  if (!r) return parent;
  Vec2 ps = parent.size();
  Vec2 aMin = parent.min + r->anchorMin * ps;
  Vec2 aMax = parent.min + r->anchorMax * ps;
  // With the anchors apart, size is added to the span between them, so a negative size acts as a
  // margin: -40 with a centred pivot leaves 20 units free on each side.
  Vec2 size = (aMax - aMin) + r->size * scale;
  // A margin wider than the span would turn the rectangle inside out; it shrinks to nothing
  // instead.
  size = glm::max(size, Vec2(0));
  Vec2 pivotPoint = aMin + (aMax - aMin) * r->pivot + r->position * scale;
  Rect out;
  out.min = pivotPoint - size * r->pivot;
  out.max = out.min + size;
  return out;
}

// Lets a control catch touches with no graphic of its own. Keep the types in step with
// controlFor(): one listed only there would be reached just where some graphic catches the
// pointer.
bool isControl(const GameObject& o) {
  for (auto& c : o.components()) {
    if (!c->enabled()) continue;
    const TypeInfo& t = c->type();
    if (t.isA(Button::staticType()) || t.isA(Slider::staticType()) || t.isA(Joystick::staticType()) ||
        t.isA(HoldButton::staticType()) || t.isA(Draggable::staticType()))
      return true;
  }
  return false;
}

// Whether a point is on an object's drawn shape: inside its rectangle, and not in a panel's rounded corners
// (a round panel is a disc).
bool onShape(const GameObject& o, const Rect& r, float scale, Vec2 p) {
  if (!r.contains(p)) return false;
  const Panel* panel = o.getComponent<Panel>();
  if (!panel || !panel->enabled() || panel->cornerRadius <= 0) return true;
  const Vec2 size = r.size();
  // The cap at half the shorter side keeps the clamp bounds below in order. A 100 x 40 panel at
  // the origin with radius 50 gets 20: for the point (2, 2) the nearest inner point is (20, 20),
  // and 18 * 18 * 2 = 648 is more than 400, so the point is off the shape.
  const float radius = std::min(panel->cornerRadius * scale, 0.5f * std::min(size.x, size.y));
  // The nearest point of the rectangle shrunk by the radius; within the radius of it is on the shape.
  const Vec2 inner{std::clamp(p.x, r.min.x + radius, r.max.x - radius),
                   std::clamp(p.y, r.min.y + radius, r.max.y - radius)};
  const Vec2 d = p - inner;
  return d.x * d.x + d.y * d.y <= radius * radius;
}

// An object whose graphics all have raycastTarget off, and which is no control, lets the touch
// through to whatever was drawn before it.
bool catchesPointer(const GameObject& o) {
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()))
      if (g->enabled() && g->raycastTarget) return true;
  return isControl(o);
}

// The control that handles a touch on `o`: on it or its nearest ancestor (a button's label, say).
Component* controlFor(GameObject& o) {
  for (Transform* t = &o.transform(); t; t = t->parent()) {
    GameObject& g = t->gameObject();
    for (auto& c : g.components()) {
      // A disabled control is passed over, and the search goes on to the ancestors.
      if (!c->enabled()) continue;
      if (dynamic_cast<Button*>(c.get()) || dynamic_cast<Slider*>(c.get()) ||
          dynamic_cast<Joystick*>(c.get()) || dynamic_cast<HoldButton*>(c.get()) ||
          dynamic_cast<Draggable*>(c.get()))
        return c.get();
    }
    // Checked after the canvas object's own components, so a control on the canvas itself still
    // counts, but a touch inside a nested canvas does not press a control that surrounds that
    // canvas.
    if (g.getComponent<Canvas>()) break;
  }
  return nullptr;
}

// Adds a parent before its children and siblings in order, which is the draw order that hitTest()
// reads backwards. The tint is passed by value: a button's state colour reaches everything below
// it but not its siblings.
void collectFrom(GameObject& o, const Canvas* canvas, const Rect& parentRect, float scale, Color multiply,
                 std::vector<UI::DrawItem>& out) {
  if (!o.activeInHierarchy()) return;
  Rect r = place(o.getComponent<UIRect>(), parentRect, scale);
  if (auto* b = o.getComponent<Button>(); b && b->enabled()) {
    Color c = b->stateColor();
    multiply = Color(multiply.r * c.r, multiply.g * c.g, multiply.b * c.b, multiply.a * c.a);
  }
  if (auto* h = o.getComponent<HoldButton>(); h && h->enabled() && h->held()) {
    Color c = h->pressedColor;
    multiply = Color(multiply.r * c.r, multiply.g * c.g, multiply.b * c.b, multiply.a * c.a);
  }
  out.push_back(UI::DrawItem{&o, canvas, r, scale, multiply});
  for (Transform* ch : o.transform().children()) collectFrom(ch->gameObject(), canvas, r, scale, multiply, out);
}

// Which canvases are roots, in draw order.
std::vector<Canvas*> rootCanvases(World& w) {
  std::vector<Canvas*> roots;
  for (Canvas* c : ui::registry(w).canvases) {
    const Transform* p = c->transform().parent();
    bool nested = false;
    // Any enabled canvas above makes this one nested; its objects are then collected through the
    // outer canvas, and listing it here too would draw them twice.
    for (; p; p = p->parent())
      if (auto* pc = p->gameObject().getComponent<Canvas>(); pc && pc->enabled()) nested = true;
    if (!nested && c->isActiveAndEnabled()) roots.push_back(c);
  }
  // hitTest() goes through this order from the end, so among canvases of equal sorting order the
  // one switched on last is asked first.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return roots;
}

Vec2 joystickOffset(const Joystick& j, const Rect&, Vec2 p, float scale) {
  // At least one pixel, so that a radius of 0 does not divide by zero. With radius 80 and scale
  // 1.5 the reach is 120: a touch 60 to the right of the centre gives (0.5, 0), one 240 to the
  // right gives 2 and is cut back to length 1.
  float radius = std::max(1.0f, j.radius * scale);
  Vec2 d = (p - j.center()) / radius;
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len > 1) d /= len;
  return d;
}

void setSliderFrom(Slider& s, const Rect& r, Vec2 p) {
  float w = r.size().x;
  // Clamped, so dragging past an end stays at that end, and a slider without width gives minValue.
  // On a slider from x = 100 to 300 with values 0 to 10, a touch at x = 150 gives 0.25 and sets
  // 2.5.
  float t = w > 0 ? math::clamp01((p.x - r.min.x) / w) : 0;
  s.setValue(math::lerp(s.minValue, s.maxValue, t));
}

void handleDown(World& w, const PointerEvent& e) {
  UIState& s = st();
  Vec2 p = UI::toLayout(e.windowPx);
  ui::registry(w).focusShown = false;  // pointing hides the keyboard focus
  Capture cap;
  cap.last = p;
  GameObject* hit = UI::hitTest(w, p);
  if (!hit) {
    // A floating stick takes a touch that lands on the free left half of the screen.
    if (p.x < s.screen.x * 0.5f)
      for (Joystick* j : ui::registry(w).joysticks)
        if (j->floating && !j->dragging() && j->isActiveAndEnabled() && rootCanvasOf(j->gameObject())) {
          cap.kind = CaptureKind::Joystick;
          cap.control = Ref<Component>(j);
          CA::floatingHeld(*j) = true;
          // The centre goes where the finger landed and the value starts at zero, so touching down
          // alone does not push the stick. The first free floating stick in the registry takes the
          // touch.
          CA::floatCenter(*j) = p;
          CA::pointer(*j) = e.id;
          CA::pointerValue(*j) = {0, 0};
          s.captures[e.id] = cap;
          return;
        }
    cap.kind = CaptureKind::Look;
    s.captures[e.id] = cap;
    return;
  }
  // Stays so unless a branch below takes the press.
  cap.kind = CaptureKind::Blocked;
  Component* control = controlFor(*hit);
  if (control) {
    cap.control = Ref<Component>(control);
    Rect r = UI::rectOf(control->gameObject());
    float scale = UI::scaleOf(control->gameObject());
    if (auto* b = dynamic_cast<Button*>(control)) {
      if (b->interactable) {
        cap.kind = CaptureKind::Button;
        CA::pressed(*b) = true;
        // The actions run from a copy, because one of them may change onPress while the loop is
        // still going through it.
        std::vector<UIAction> actions = b->onPress;
        for (const UIAction& a : actions) a.run();
      }
    } else if (auto* sl = dynamic_cast<Slider*>(control)) {
      if (sl->interactable) {
        cap.kind = CaptureKind::Slider;
        setSliderFrom(*sl, r, p);
      }
    } else if (auto* j = dynamic_cast<Joystick*>(control)) {
      // A second finger on a stick already held stays Blocked, and the first keeps control.
      if (!j->dragging()) {
        cap.kind = CaptureKind::Joystick;
        CA::pointer(*j) = e.id;
        CA::pointerValue(*j) = joystickOffset(*j, r, p, scale);
      }
    } else if (auto* h = dynamic_cast<HoldButton*>(control)) {
      cap.kind = CaptureKind::Hold;
      // A count and not a flag: with two fingers on the button, lifting one leaves it held.
      ++CA::pointers(*h);
    } else if (auto* d = dynamic_cast<Draggable*>(control)) {
      cap.kind = CaptureKind::Drag;
      CA::held(*d) = true;
      std::vector<UIAction> actions = d->onPress;
      for (const UIAction& a : actions) a.run();
    }
  }
  s.captures[e.id] = cap;
}

void handleMove(const PointerEvent& e) {
  UIState& s = st();
  auto it = s.captures.find(e.id);
  if (it == s.captures.end()) return;  // a mouse moving with no button down
  Capture& cap = it->second;
  Vec2 p = UI::toLayout(e.windowPx);
  Component* control = cap.control.get();
  switch (cap.kind) {
    case CaptureKind::Look: {
      // Dividing by the height over 720 makes a drag across the same share of the screen turn the
      // view equally at any resolution. At a height of 1440, 100 pixels count as 50, which feed()
      // turns into 2.5 look units.
      float scale = std::max(1e-3f, st().screen.y / 720.0f);
      s.lookDelta += (p - cap.last) / scale;
      break;
    }
    case CaptureKind::Slider:
      if (auto* sl = dynamic_cast<Slider*>(control); sl && sl->isActiveAndEnabled() && sl->interactable)
        setSliderFrom(*sl, UI::rectOf(sl->gameObject()), p);
      break;
    case CaptureKind::Joystick:
      // Only the pointer that took the stick may move it.
      if (auto* j = dynamic_cast<Joystick*>(control); j && CA::pointer(*j) == e.id)
        CA::pointerValue(*j) = joystickOffset(*j, UI::rectOf(j->gameObject()), p, UI::scaleOf(j->gameObject()));
      break;
    case CaptureKind::Drag:
      // position is in canvas units, so the movement is divided by the scale that place()
      // multiplies by: at scale 2, 30 pixels add 15 to position and the object moves 30 pixels,
      // staying under the finger.
      if (auto* d = dynamic_cast<Draggable*>(control); d && d->isActiveAndEnabled())
        if (auto* r = d->gameObject().getComponent<UIRect>())
          r->position += (p - cap.last) / std::max(1e-3f, UI::scaleOf(d->gameObject()));
      break;
    default:
      break;
  }
  // Updated even when the control took nothing, so a Draggable switched off and on again in mid
  // drag continues from where the pointer is now instead of jumping by the whole gap.
  cap.last = p;
}

void handleUp(const PointerEvent& e) {
  UIState& s = st();
  auto it = s.captures.find(e.id);
  if (it == s.captures.end()) return;
  // Copied and erased before any action runs, because an action can reach cancelPointers(), which
  // clears the map, and because pointerOverUI() should already see this pointer as up.
  Capture cap = it->second;
  s.captures.erase(it);
  Vec2 p = UI::toLayout(e.windowPx);
  Component* control = cap.control.get();
  switch (cap.kind) {
    case CaptureKind::Button:
      if (auto* b = dynamic_cast<Button*>(control)) {
        CA::pressed(*b) = false;
        // onRelease runs wherever the pointer comes up, and before the click.
        std::vector<UIAction> actions = b->onRelease;
        for (const UIAction& a : actions) a.run();
        // A click needs the pointer to come up on the button (dragging off cancels it).
        if (b->isActiveAndEnabled()) {
          const Rect r = UI::rectOf(b->gameObject());
          if (onShape(b->gameObject(), r, UI::scaleOf(b->gameObject()), p)) b->click();
        }
      }
      break;
    case CaptureKind::Joystick:
      if (auto* j = dynamic_cast<Joystick*>(control); j && CA::pointer(*j) == e.id) {
        CA::pointer(*j) = CA::kNoPointer;
        CA::pointerValue(*j) = {0, 0};
        CA::floatingHeld(*j) = false;
      }
      break;
    case CaptureKind::Drag:
      if (auto* d = dynamic_cast<Draggable*>(control)) {
        CA::held(*d) = false;
        std::vector<UIAction> actions = d->onRelease;
        for (const UIAction& a : actions) a.run();
      }
      break;
    case CaptureKind::Hold:
      if (auto* h = dynamic_cast<HoldButton*>(control)) CA::pointers(*h) = std::max(0, CA::pointers(*h) - 1);
      break;
    default:
      break;
  }
}

bool isMoveAxes(const Joystick& j) {
  return (j.horizontalAxis == "Horizontal" && j.verticalAxis == "Vertical") ||
         (j.horizontalAxis == "Mouse X1" && j.verticalAxis == "Mouse Y1");
}

// "none" switches the keys off, a named list is used as it is, and an empty one falls back on the
// axis names. The result is a list of words separated by spaces, as keyVector() reads it.
std::string joystickKeys(const Joystick& j) {
  if (j.keys == "none") return "";
  if (!j.keys.empty()) return j.keys;
  if (isMoveAxes(j)) return "WASD Arrows";
  if (j.horizontalAxis == "Camera X") return "IJKL";
  return "";
}

// Same order of choice as joystickKeys(), but a stick on "Mouse X" has a default here and none
// among the keys.
std::string joystickPad(const Joystick& j) {
  if (j.padStick == "none") return "";
  if (!j.padStick.empty()) return j.padStick;
  if (isMoveAxes(j)) return "Left";
  if (j.horizontalAxis == "Camera X" || j.horizontalAxis == "Mouse X") return "Right";
  return "";
}

Vec2 keyVector(const std::string& groups) {
  Vec2 v{0, 0};
  auto add = [&](const char* left, const char* right, const char* down, const char* up) {
    if (Input::getKey(left)) v.x -= 1;
    if (Input::getKey(right)) v.x += 1;
    if (Input::getKey(down)) v.y -= 1;
    if (Input::getKey(up)) v.y += 1;
  };
  // The groups' words, read in place: this runs for every stick every frame.
  const std::string_view all(groups);
  for (size_t at = 0; at < all.size();) {
    if (std::isspace(static_cast<unsigned char>(all[at]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < all.size() && !std::isspace(static_cast<unsigned char>(all[end]))) ++end;
    const std::string_view g = all.substr(at, end - at);
    at = end;
    if (g == "WASD") add("A", "D", "S", "W");
    else if (g == "Arrows") add("Left", "Right", "Down", "Up");
    else if (g == "IJKL") add("J", "L", "K", "I");
  }
  // Two groups can push the same way: D and Right together give 2, cut to 1. D and W give (1, 1),
  // which is shortened to about (0.71, 0.71) so that diagonals are no faster. Opposite keys cancel
  // out.
  v = glm::clamp(v, Vec2(-1), Vec2(1));
  float len = std::sqrt(v.x * v.x + v.y * v.y);
  return len > 1 ? v / len : v;
}

Vec2 padVector(const std::string& stick) {
  Vec2 v{0, 0};
  // The pad's y is negated to match keyVector(), where up is positive.
  if (stick == "Left") v = {Input::rawAxis("Pad leftx"), -Input::rawAxis("Pad lefty")};
  else if (stick == "Right") v = {Input::rawAxis("Pad rightx"), -Input::rawAxis("Pad righty")};
  // A small dead zone so that a resting stick reads 0.
  if (std::sqrt(v.x * v.x + v.y * v.y) < 0.15f) return {0, 0};
  // Not rescaled past the dead zone: a push of 0.14 reads 0, one of 0.16 reads 0.16.
  return v;
}

struct HoldDefaults {
  const char* button;
  const char* key;
  const char* pad;
};
// Found by the control's virtual button name, compared exactly, upper and lower case included.
// Used when the HoldButton leaves its key or pad button empty; "none" there means no binding at
// all.
constexpr HoldDefaults kHoldDefaults[] = {{"Jump", "Space", "Pad a"},
                                          {"grab", "E", "Pad x"},
                                          {"A", "Q", "Pad y"},
                                          {"Fire1", "F", "Pad rightshoulder"},
                                          {"Fire2", "G", "Pad leftshoulder"}};

std::string holdKey(const HoldButton& h) {
  if (h.key == "none") return "";
  if (!h.key.empty()) return h.key;
  for (auto& d : kHoldDefaults)
    if (h.button == d.button) return d.key;
  return "";
}
std::string holdPad(const HoldButton& h) {
  if (h.padButton == "none") return "";
  if (!h.padButton.empty()) return h.padButton;
  for (auto& d : kHoldDefaults)
    if (h.button == d.button) return d.pad;
  return "";
}

// A control outside any canvas is not laid out or drawn, so its keys do not count either.
bool shown(const Component& c) { return c.isActiveAndEnabled() && rootCanvasOf(c.gameObject()) != nullptr; }

// Runs at the start of every frame, before the frame's button edges: pointer events, then the keys and
// sticks bound to the controls now shown, then the virtual axes and buttons they hold.
void feed() {
  World* w = World::currentOrNull();
  UIState& s = st();
  if (!w) {
    // Without a world the events are dropped, so that they do not land in the next one.
    s.queue.clear();
    return;
  }
  // Taken out of the state first: a pointer event queued by an action during the loop, by
  // UI::tap() for example, goes into the emptied queue and waits for the next feed().
  std::vector<PointerEvent> events = std::move(s.queue);
  s.queue.clear();
  for (const PointerEvent& e : events) {
    if (e.kind == EventKind::Down) handleDown(*w, e);
    else if (e.kind == EventKind::Move) handleMove(e);
    else handleUp(e);
  }

  using Src = Input::Source;
  // What each named control holds from each source this frame (a source that puts nothing holds 0).
  constexpr Src kAxisSources[] = {Src::Touch, Src::Keyboard, Src::Controller};
  // No Controller here: keyHeld joins a HoldButton's key and pad button, and both are set as
  // Keyboard.
  constexpr Src kButtonSources[] = {Src::Touch, Src::Keyboard};
  struct AxisSlots {
    float by[3] = {0, 0, 0};
  };
  struct ButtonSlots {
    bool by[2] = {false, false};
  };
  // Gives the index into by[]. Controller is 2, past the end of ButtonSlots, so it must stay out
  // of kButtonSources.
  auto slotOf = [](Src src) { return src == Src::Touch ? 0 : src == Src::Keyboard ? 1 : 2; };
  std::map<std::string, AxisSlots> axes;
  std::map<std::string, ButtonSlots> buttons;
  auto putAxis = [&](const std::string& name, Src src, float v) {
    if (name.empty()) return;
    // Looking the name up creates its entry even for 0, so a stick at rest still counts as present
    // and sets its axes to 0. Of several controls on one axis the strongest push wins instead of
    // adding up: 0.3 and then -0.8 leaves -0.8.
    float& slot = axes[name].by[slotOf(src)];
    if (std::fabs(v) > std::fabs(slot)) slot = v;
  };

  auto& reg = ui::registry(*w);
  for (Joystick* j : std::vector<Joystick*>(reg.joysticks)) {
    if (!shown(*j)) continue;
    Vec2 keys = keyVector(joystickKeys(*j));
    Vec2 pad = padVector(joystickPad(*j));
    if (!j->dragging()) CA::pointerValue(*j) = {0, 0};
    // The stick's own value comes from one source, touch before keys before pad. The axes below
    // get all three side by side.
    CA::value(*j) = j->dragging() ? CA::pointerValue(*j) : (keys != Vec2(0) ? keys : pad);
    putAxis(j->horizontalAxis, Src::Touch, CA::pointerValue(*j).x);
    putAxis(j->verticalAxis, Src::Touch, CA::pointerValue(*j).y);
    putAxis(j->horizontalAxis, Src::Keyboard, keys.x);
    putAxis(j->verticalAxis, Src::Keyboard, keys.y);
    putAxis(j->horizontalAxis, Src::Controller, pad.x);
    putAxis(j->verticalAxis, Src::Controller, pad.y);
  }
  for (HoldButton* h : std::vector<HoldButton*>(reg.holds)) {
    if (!shown(*h)) continue;
    std::string key = holdKey(*h), pad = holdPad(*h);
    CA::keyHeld(*h) = (!key.empty() && Input::getKey(key)) || (!pad.empty() && Input::getKey(pad));
    ButtonSlots& b = buttons[h->button];
    // Several shown HoldButtons may share a name; any one of them held keeps it down.
    b.by[0] = b.by[0] || CA::pointers(*h) > 0;
    b.by[1] = b.by[1] || CA::keyHeld(*h);
  }
  // Keys that click buttons: the key going down this frame is the press and the click, its coming up the
  // release (hold-style controls such as the swing), even if the button was hidden meanwhile.
  auto keyUp = [](const Button& b) {
    return (!b.key.empty() && Input::getKeyUp(b.key)) || (!b.padButton.empty() && Input::getKeyUp(b.padButton));
  };
  for (size_t i = 0; i < s.keyHeld.size();) {
    Button* b = s.keyHeld[i].get();
    // The index moves on only when the entry stays, since erasing brings the next one to the same
    // place. A button that no longer exists is dropped without a release.
    if (b && !keyUp(*b)) {
      ++i;
      continue;
    }
    // Erased before the actions run, so that one which ends in cancelPointers() may empty this
    // list; the loop reads its size again on each turn.
    s.keyHeld.erase(s.keyHeld.begin() + static_cast<std::ptrdiff_t>(i));
    if (b) {
      std::vector<UIAction> actions = b->onRelease;
      for (const UIAction& a : actions) a.run();
    }
  }
  reg.keyClickedThisFrame = false;
  // While the focus is shown, Enter (and the other keys of "Submit") press the focused control, not the
  // buttons that have Enter as their own key.
  const bool focusTakesSubmit = reg.focusShown && reg.focus && reg.focus->activeInHierarchy();
  auto submitKey = [](const std::string& k) {
    for (const Input::Binding& bind : Input::bindings())
      if (bind.key == k && bind.button == "Submit") return true;
    return false;
  };
  // Goes through a copy, because an action or a click can switch buttons on or off and so change
  // the registry's list.
  for (Button* b : std::vector<Button*>(reg.buttons)) {
    // The key first: most buttons have none, and whether one is shown takes a walk up its parents.
    bool hit = (!b->key.empty() && Input::getKeyDown(b->key) && !(focusTakesSubmit && submitKey(b->key))) ||
               (!b->padButton.empty() && Input::getKeyDown(b->padButton) && !(focusTakesSubmit && submitKey(b->padButton)));
    if (!hit || !shown(*b)) continue;
    if (b->interactable && !b->onPress.empty()) {
      // Remembered for the release only when there were onPress actions to run; a button without
      // them gets just the click from its key.
      s.keyHeld.push_back(Ref<Button>(b));
      std::vector<UIAction> actions = b->onPress;
      for (const UIAction& a : actions) a.run();
    }
    if (b->click()) reg.keyClickedThisFrame = true;
  }

  // Look drags.
  putAxis("Mouse X", Src::Touch, s.lookDelta.x * kLookPerPixel);
  putAxis("Mouse Y", Src::Touch, s.lookDelta.y * kLookPerPixel);
  // Cleared once used, so each pixel of drag counts in one frame. With no drag the two lines above
  // put 0, which brings the axes back to rest.
  s.lookDelta = {0, 0};
  // Any captured pointer counts, whether on a control, a plain panel or free screen. One that went
  // down and up within the same batch of events is already gone here.
  bool anyPointer = !s.captures.empty();
  buttons["Pointer"].by[0] = anyPointer;

  // Set what the controls hold now and let go of what they held before and hold no more.
  std::set<std::string> axesNow, buttonsNow;
  for (auto& [name, slots] : axes) {
    axesNow.insert(name);
    for (Src src : kAxisSources) Input::setAxis(src, name, slots.by[slotOf(src)]);
  }
  // Covers a control hidden while held: a stick that left "Horizontal" at 0.8 is not in axes this
  // time, and without this the value would stay. It is zeroed once and then drops out of the set.
  for (const std::string& name : s.axesSet)
    if (!axesNow.count(name))
      for (Src src : kAxisSources) Input::setAxis(src, name, 0);
  for (auto& [name, slots] : buttons) {
    buttonsNow.insert(name);
    for (Src src : kButtonSources) Input::setButton(src, name, slots.by[slotOf(src)]);
  }
  for (const std::string& name : s.buttonsSet)
    if (!buttonsNow.count(name))
      for (Src src : kButtonSources) Input::setButton(src, name, false);
  s.axesSet = std::move(axesNow);
  s.buttonsSet = std::move(buttonsNow);
}

void ensureFeeder() {
  if (st().feederAdded) return;
  st().feederAdded = true;
  Input::addFeeder(&feed);
}

// The feeder is in place before the first frame of any world.
[[maybe_unused]] const bool g_feederAtStart = (ensureFeeder(), true);

}  // namespace

// A finger held across a scene change loses its capture, so its later moves and release are
// ignored until it presses again.
void ui::UIRegistry::sceneUnloaded(World&) { UI::cancelPointers(); }

namespace {
// A recording sees pointer events and screen sizes as they come (Input::setObserver).
void reportPointer(Input::Event::Kind kind, int id, Vec2 p) {
  Input::Event e;
  e.kind = kind;
  e.id = id;
  // A ScreenSize event carries width and height in these two fields. Pointer positions go out as
  // window pixels, before toLayout().
  e.x = p.x;
  e.y = p.y;
  Input::report(e);
}
}  // namespace

void UI::setScreenSize(int width, int height) {
  reportPointer(Input::Event::Kind::ScreenSize, 0, Vec2(static_cast<float>(width), static_cast<float>(height)));
  // Kept at 1 x 1 or more, even if the window reports 0; the observer got the size as it was
  // given.
  st().screen = Vec2(std::max(1, width), std::max(1, height));
}
Vec2 UI::screenSize() { return st().screen; }

void UI::pointerDown(int id, Vec2 windowPx) {
  reportPointer(Input::Event::Kind::PointerDown, id, windowPx);
  st().queue.push_back({EventKind::Down, id, windowPx});
}
void UI::pointerMove(int id, Vec2 windowPx) {
  reportPointer(Input::Event::Kind::PointerMove, id, windowPx);
  st().queue.push_back({EventKind::Move, id, windowPx});
}
void UI::pointerUp(int id, Vec2 windowPx) {
  reportPointer(Input::Event::Kind::PointerUp, id, windowPx);
  st().queue.push_back({EventKind::Up, id, windowPx});
}

// Goes the way of a real touch, hit test included, so an object drawn over the widget's centre
// takes the tap. Both events are handled in one feed(), which is enough to click a Button, while a
// HoldButton's count is back where it was before feed() reads it.
void UI::tap(const GameObject& widget) {
  Vec2 c = toWindow(rectOf(widget).center());
  int id = 9000;  // a finger of its own so as not to disturb a held mouse
  pointerDown(id, c);
  pointerUp(id, c);
}

// Runs the feeder right away, for a caller that does not wait for the next frame.
void UI::processEvents() {
  ensureFeeder();
  feed();
}

// Lets go of everything without running onRelease or a click, unlike handleUp(). It is reported
// like the pointer events, so a recording holds the cancel in its place among them.
void UI::cancelPointers() {
  reportPointer(Input::Event::Kind::CancelPointers, 0, Vec2(0));
  UIState& s = st();
  s.queue.clear();
  s.keyHeld.clear();
  for (auto& [id, cap] : s.captures) {
    Component* c = cap.control.get();
    if (auto* b = dynamic_cast<Button*>(c)) CA::pressed(*b) = false;
    if (auto* j = dynamic_cast<Joystick*>(c)) {
      CA::pointer(*j) = CA::kNoPointer;
      CA::pointerValue(*j) = {0, 0};
      CA::floatingHeld(*j) = false;
    }
    if (auto* d = dynamic_cast<Draggable*>(c)) CA::held(*d) = false;
    if (auto* h = dynamic_cast<HoldButton*>(c)) CA::pointers(*h) = 0;
  }
  s.captures.clear();
  s.lookDelta = {0, 0};
}

Rect UI::rectOf(const GameObject& o) {
  Canvas* root = rootCanvasOf(o);
  if (!root) return Rect{};
  // Walk down from the root canvas to the object.
  std::vector<const GameObject*> chain;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    chain.push_back(&t->gameObject());
    if (&t->gameObject() == &root->gameObject()) break;
  }
  // The outermost canvas's scale holds all the way down; a nested canvas's own factor is not used,
  // the same as in collect().
  float scale = root->scaleFactor();
  Rect r = screenRectAll();
  // The chain was gathered from the object upwards, so it is read backwards to have each parent's
  // rectangle ready before its child's.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (*it == &root->gameObject()) continue;  // the root canvas is the whole window
    r = place((*it)->getComponent<UIRect>(), r, scale);
  }
  return r;
}

// Flips y: with a height of 720, window y 100 is layout y 620. toWindow() is the same sum and
// undoes it.
Vec2 UI::toLayout(Vec2 windowPx) { return {windowPx.x, st().screen.y - windowPx.y}; }
Vec2 UI::toWindow(Vec2 layoutPx) { return {layoutPx.x, st().screen.y - layoutPx.y}; }

GameObject* UI::hitTest(World& w, Vec2 layoutPx) {
  std::vector<DrawItem> items;
  collect(w, items);
  // Last drawn is on top, so it is asked first. Each object is tested against its own shape alone,
  // so a child that sticks out of its parent can still be hit there.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!onShape(*it->object, it->rect, it->scale, layoutPx)) continue;
    if (catchesPointer(*it->object)) return const_cast<GameObject*>(it->object);
  }
  return nullptr;
}

// Captures are made in feed(), so this is still false right after pointerDown(). It holds until
// the release is handled, even if the pointer has left the control, and a floating stick's touch
// counts as over the UI.
bool UI::pointerOverUI(int id) {
  auto it = st().captures.find(id);
  return it != st().captures.end() && it->second.kind != CaptureKind::Look;
}

float UI::scaleOf(const GameObject& o) {
  Canvas* c = rootCanvasOf(o);
  return c ? c->scaleFactor() : 1.0f;
}

// Appends to out without clearing it. The root canvas's object gets the whole screen, whatever its
// UIRect says.
void UI::collect(World& w, std::vector<DrawItem>& out) {
  for (Canvas* c : rootCanvases(w)) {
    float scale = c->scaleFactor();
    GameObject& root = c->gameObject();
    Rect full = screenRectAll();
    out.push_back(DrawItem{&root, c, full, scale, Color::white()});
    for (Transform* ch : root.transform().children())
      collectFrom(ch->gameObject(), c, full, scale, Color::white(), out);
  }
}

namespace {
// "ResetRopeBtn" -> "Reset rope": a last resort when a control says nothing of itself.
std::string wordsOf(std::string name) {
  // The name must be longer than the tail, so an object called just "Button" keeps its name.
  for (const char* tail : {"Btn", "Button"})
    if (name.size() > std::strlen(tail) && name.compare(name.size() - std::strlen(tail), std::string::npos, tail) == 0)
      name.resize(name.size() - std::strlen(tail));
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_') c = ' ';
    // A space goes in only where a capital follows something other than a capital, so "HUDPanel"
    // becomes "Hudpanel". The check on the last character keeps "Reset_Rope" from getting two
    // spaces.
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(name[i - 1])) &&
        out.back() != ' ')
      out += ' ';
    out += (i > 0 && std::isupper(static_cast<unsigned char>(c))) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
  }
  return out;
}
// Null for a button name without words here; controlHelp() then falls back on the object's name.
const char* holdWords(const std::string& button) {
  if (button == "grab") return "Rope: shoot it at a building, pull";
  if (button == "A") return "Power (close range)";
  if (button == "Fire1") return "Fire";
  if (button == "Fire2") return "Missile";
  if (button == "Jump") return "Jump";
  return nullptr;
}
}  // namespace

std::vector<std::string> UI::controlHelp(World& w) {
  // One line per key, in the order the scene holds its controls; a key with several uses lists each.
  std::vector<std::pair<std::string, std::vector<std::string>>> lines;
  auto add = [&](const std::string& keys, const std::string& what) {
    if (keys.empty() || what.empty()) return;
    // A list searched from the front, not a map, because a map would sort the keys and lose the
    // scene's order.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.first == keys; });
    if (it == lines.end()) it = lines.insert(lines.end(), {keys, {}});
    if (std::find(it->second.begin(), it->second.end(), what) == it->second.end()) it->second.push_back(what);
  };
  // Inactive ones too: the swing button shows only in the air, the result panels only at the end.
  for (Joystick* j : w.findObjectsOfType<Joystick>(true)) {
    std::string keys = joystickKeys(*j);
    std::replace(keys.begin(), keys.end(), ' ', '/');
    // A stick with no help text and none of these axes gets an empty string, and add() leaves it
    // out.
    std::string what = !j->help.empty() ? j->help : isMoveAxes(*j) ? "Move" : j->horizontalAxis == "Camera X" ? "Look around" : "";
    add(keys, what);
  }
  for (HoldButton* h : w.findObjectsOfType<HoldButton>(true)) {
    const char* said = holdWords(h->button);
    add(holdKey(*h), !h->help.empty() ? h->help : said ? std::string(said) : wordsOf(h->gameObject().name()));
  }
  for (Button* b : w.findObjectsOfType<Button>(true)) {
    if (b->key.empty()) continue;
    std::string what = b->help;
    // The button's own help comes first, then its label, even an inactive one, and the object's
    // name last.
    if (what.empty())
      if (auto* t = b->gameObject().getComponentInChildren<Text>(true); t && !t->text.empty()) what = t->text;
    if (what.empty()) what = wordsOf(b->gameObject().name());
    add(b->key, what);
  }
  std::vector<std::string> out;
  for (auto& [keys, whats] : lines) {
    std::string line = keys + ": ";
    for (size_t i = 0; i < whats.size(); ++i) line += (i ? ", " : "") + whats[i];
    out.push_back(line);
  }
  return out;
}

// Unlike controlHelp(), this reads the registry, so it lists what can be used right now, and it
// names the virtual axes and buttons: "WASD/Arrows: Horizontal / Vertical". Controls without a key
// are left out.
std::vector<std::string> UI::shownControlKeys(World& w) {
  std::vector<std::string> out;
  auto& reg = ui::registry(w);
  std::set<std::string> seen;
  auto add = [&](const std::string& line) {
    // Whole lines are compared, so two controls on one key with different labels both stay.
    if (seen.insert(line).second) out.push_back(line);
  };
  for (Joystick* j : reg.joysticks) {
    if (!shown(*j)) continue;
    std::string keys = joystickKeys(*j);
    if (keys.empty()) continue;
    std::string k = keys;
    std::replace(k.begin(), k.end(), ' ', '/');
    add(k + ": " + j->horizontalAxis + " / " + j->verticalAxis);
  }
  for (HoldButton* h : reg.holds) {
    if (!shown(*h)) continue;
    std::string key = holdKey(*h);
    if (key.empty()) continue;
    const char* what = h->button == "grab" ? " (rope / pull)" : h->button == "A" ? " (power)"
                       : h->button == "Fire1" ? " (fire)" : h->button == "Fire2" ? " (missile)" : "";
    add(key + ": " + h->button + what);
  }
  for (Button* b : reg.buttons) {
    if (!shown(*b) || b->key.empty()) continue;
    std::string label = b->gameObject().name();
    if (auto* t = b->gameObject().getComponentInChildren<Text>(); t && !t->text.empty()) label = t->text;
    add(b->key + ": " + label);
  }
  return out;
}

}  // namespace sky
