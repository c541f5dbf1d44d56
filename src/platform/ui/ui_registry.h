// The UI components of one world that are active and enabled, kept by the components themselves.
#pragma once

#include "platform/ui.h"

#include <algorithm>
#include <vector>

namespace sky::ui {

struct UIRegistry : public EngineSystem {
  std::vector<Canvas*> canvases;  // in the order they were switched on
  std::vector<Button*> buttons;
  std::vector<Slider*> sliders;
  std::vector<Joystick*> joysticks;
  std::vector<HoldButton*> holds;
  bool keyClickedThisFrame = false;  // a button was clicked by its own key in this frame's input
  Ref<GameObject> focus;             // the keyboard and controller focus
  bool focusShown = false;           // shown since a key or controller input, hidden by a touch
  uint64_t backTakenFrame = ~0ull;   // the frame whose "Back" a behaviour answered

  template <class T>
  void add(std::vector<T*>& v, T* c) {
    if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
  }
  // Keeps the order (canvases of equal sorting order draw in the order they came).
  template <class T>
  void remove(std::vector<T*>& v, T* c) {
    auto it = std::find(v.begin(), v.end(), c);
    if (it != v.end()) v.erase(it);
  }
  void sceneUnloaded(World&) override;
};

inline UIRegistry& registry(World& w) { return w.system<UIRegistry>(); }

}  // namespace sky::ui
