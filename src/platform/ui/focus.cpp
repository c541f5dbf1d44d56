// The keyboard and controller focus of the menus: which controls it can reach, moving it by direction,
// pressing the focused button and the back button. Runs as an engine system after the behaviours'
// updates, on the frame's virtual buttons.
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/ui/ui_registry.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

// The walk goes on to the top instead of stopping at the first canvas, so the outermost enabled
// canvas decides and a nested canvas's own `navigation` has no effect.
bool onNavigationCanvas(const GameObject& o) {
  Canvas* root = nullptr;
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>(); c && c->enabled()) root = c;
  return root && root->navigation;
}

bool focusable(const GameObject& o) {
  if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled() && b->interactable) return true;
  if (auto* s = o.getComponent<Slider>(); s && s->isActiveAndEnabled() && s->interactable) return true;
  return false;
}

struct Candidate {
  GameObject* object;
  Rect rect;
};

// Controls on navigation canvases that a tap on their centre would reach, in draw order.
std::vector<Candidate> reachable(World& w) {
  std::vector<UI::DrawItem> items;
  UI::collect(w, items);
  std::vector<Candidate> out;
  for (const UI::DrawItem& it : items) {
    auto* o = const_cast<GameObject*>(it.object);
    if (!focusable(*o) || !onNavigationCanvas(*o)) continue;
    if (it.rect.size().x <= 0 || it.rect.size().y <= 0) continue;
    // A control covered at its centre is left out, which keeps the focus off buttons behind an
    // open panel. A hit on a child, such as a label that catches touches, still counts as the
    // control.
    GameObject* top = UI::hitTest(w, it.rect.center());
    if (!top || !top->transform().isChildOf(o->transform())) continue;
    out.push_back({o, it.rect});
  }
  return out;
}

// The same in reading order: top to bottom, then left to right.
std::vector<Candidate> candidates(World& w) {
  std::vector<Candidate> out = reachable(w);
  std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    // Tops within one pixel count as one row: 500 and 500.6 are ordered by their left edges, 500
    // and 520 by height.
    if (std::fabs(a.rect.max.y - b.rect.max.y) > 1) return a.rect.max.y > b.rect.max.y;
    return a.rect.min.x < b.rect.min.x;
  });
  return out;
}

// The result points into `list`, so it is valid only while that vector lives unchanged. A null `o`
// finds nothing.
const Candidate* findIn(const std::vector<Candidate>& list, const GameObject* o) {
  for (const Candidate& c : list)
    if (c.object == o) return &c;
  return nullptr;
}

GameObject* firstOf(const std::vector<Candidate>& list) {
  for (const Candidate& c : list)
    if (auto* b = c.object->getComponent<Button>(); b && b->focusFirst) return c.object;
  return list.empty() ? nullptr : list.front().object;
}

// The nearest control from `from` in direction `dir` (layout space, y up), or nullptr.
GameObject* neighbour(const std::vector<Candidate>& list, const Candidate& from, Vec2 dir) {
  const Vec2 c = from.rect.center();
  GameObject* best = nullptr;
  float bestScore = 0;
  for (const Candidate& k : list) {
    if (k.object == from.object) continue;
    const Vec2 d = k.rect.center() - c;
    const float along = d.x * dir.x + d.y * dir.y;
    // With `dir` a unit axis vector this is the sideways distance. It counts double, so going
    // right, a control at offset (100, 30) scores 160 and loses to one at (140, 0), which scores
    // 140.
    const float across = std::fabs(d.x * dir.y - d.y * dir.x);
    // Drops controls behind or level with the current one, so the focus cannot move backwards.
    if (along < 1) continue;
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = k.object;
      bestScore = score;
    }
  }
  return best;
}

class FocusNavigator : public EngineSystem {
 public:
  void update(World& w, float) override {
    auto& reg = ui::registry(w);
    const float now = w.time().unscaledTime;
    Vec2 dir = keyDirection();
    // The controller's left stick moves the focus too, repeating while it is held over.
    const Vec2 stick{Input::rawAxis("Pad leftx"), -Input::rawAxis("Pad lefty")};
    Vec2 stickDir{0, 0};
    if (std::fabs(stick.x) > 0.5f || std::fabs(stick.y) > 0.5f)
      stickDir = std::fabs(stick.x) > std::fabs(stick.y) ? Vec2(stick.x > 0 ? 1.0f : -1.0f, 0)
                                                         : Vec2(0, stick.y > 0 ? 1.0f : -1.0f);
    if (stickDir != Vec2(0)) {
      if (stickDir != lastStick_ || now >= nextRepeat_) {
        if (dir == Vec2(0)) dir = stickDir;
        // A new direction acts at once, then waits 0.45 s before the first repeat and 0.2 s
        // between later ones.
        nextRepeat_ = now + (stickDir != lastStick_ ? 0.45f : 0.2f);
      }
    }
    // Stored when centred too, so letting go and pushing the same way again counts as a new
    // direction.
    lastStick_ = stickDir;
    const bool submit = Input::getButtonDown("Submit") && !reg.keyClickedThisFrame;
    // The stored frame number needs no reset: a `takeBack` call stops matching once the frame
    // count moves on.
    const bool back = Input::getButtonUp("Back") && reg.backTakenFrame != w.time().frameCount;
    if (dir == Vec2(0) && !submit && !back && !reg.focusShown) return;

    // Works while the focus is hidden too. Without a cancel button, the other inputs of the frame
    // are still handled.
    if (back) {
      if (Button* b = UI::cancelTarget(w)) {
        b->click();
        return;
      }
    }
    if (dir == Vec2(0) && !submit) {
      // Shown: follow the controls as panels open and close.
      if (!reg.focus || !findIn(candidates(w), reg.focus.get())) reg.focus = firstOf(candidates(w));
      return;
    }
    const std::vector<Candidate> list = candidates(w);
    const Candidate* at = findIn(list, reg.focus.get());
    // Also taken when the focused control is no longer reachable: the input then only places the
    // focus and clicks nothing.
    if (!reg.focusShown || !at) {
      reg.focusShown = true;
      reg.focus = firstOf(list);
      return;
    }
    if (submit) {
      if (auto* b = at->object->getComponent<Button>()) b->click();
      return;
    }
    if (auto* s = at->object->getComponent<Slider>(); s && dir.x != 0) {
      // A twentieth of the range: 0.05 for 0 to 1. With whole numbers, 0 to 100 steps by 5, while
      // 0 to 5 gives 0.25, which rounds to 0 and is raised to 1 so the slider still moves.
      float stepSize = (s->maxValue - s->minValue) / 20;
      if (s->wholeNumbers) stepSize = std::max(1.0f, std::round(stepSize));
      s->setValue(s->value + dir.x * stepSize);
      return;
    }
    if (GameObject* next = neighbour(list, *at, dir)) reg.focus = next;
  }

  static Vec2 keyDirection() {
    // One direction per frame, the first match winning, so `neighbour` never gets a diagonal.
    if (Input::getButtonDown("UI Up")) return {0, 1};
    if (Input::getButtonDown("UI Down")) return {0, -1};
    if (Input::getButtonDown("UI Left")) return {-1, 0};
    if (Input::getButtonDown("UI Right")) return {1, 0};
    return {0, 0};
  }

 private:
  Vec2 lastStick_{0, 0};
  float nextRepeat_ = 0;
};

[[maybe_unused]] const DefaultSystem<FocusNavigator> g_focusNavigator;

}  // namespace

GameObject* UI::focused(World& w) { return ui::registry(w).focus.get(); }

void UI::takeBack(World& w) { ui::registry(w).backTakenFrame = w.time().frameCount; }

bool UI::focusVisible() {
  World* w = World::currentOrNull();
  return w && ui::registry(*w).focusShown && ui::registry(*w).focus;
}

// Reachability is not checked here; the next update without input moves the focus off an
// unreachable control to the starting one.
void UI::setFocus(World& w, GameObject* control) {
  auto& reg = ui::registry(w);
  reg.focus = control;
  reg.focusShown = control != nullptr;
}

std::vector<GameObject*> UI::focusCandidates(World& w) {
  std::vector<GameObject*> out;
  for (const Candidate& c : candidates(w)) out.push_back(c.object);
  return out;
}

Button* UI::cancelTarget(World& w) {
  // Needs draw order, so it uses `reachable` rather than the sorted `candidates`.
  std::vector<Candidate> list = reachable(w);
  // The topmost reachable back button: the last drawn.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (auto* b = it->object->getComponent<Button>(); b && b->cancel) return b;
  return nullptr;
}

}  // namespace sky
