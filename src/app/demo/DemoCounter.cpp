// Demo scene: a counter that buttons and scripts add to, shown in a text, with a repeating tick.
#include "platform/scene.h"
#include "platform/ui.h"

#include <algorithm>

namespace sky {

class DemoCounter : public Behaviour {
  SKY_TYPE(DemoCounter, Behaviour)
  int count = 0;
  std::string label = "count";
  std::vector<int> milestones;   // logged when the count reaches them
  Ref<GameObject> button;        // the button that adds to it
  Ref<GameObject> prize;         // shown at the last milestone
  Ref<Text> display;             // shows "label count"
  float tickEvery = 0;           // seconds; 0 = no tick
  int ticks = 0;

  void start() override {
    if (tickEvery > 0) invokeRepeating("Tick", tickEvery, tickEvery);
  }
  void Add(int n) {
    count += n;
    Log::infof("{} {}", label, count);
    if (display) display->setText(fmt::format("{} {}", label, count));
    if (std::find(milestones.begin(), milestones.end(), count) != milestones.end()) {
      Log::infof("{} reached {}", label, count);
      if (prize && !milestones.empty() && count == milestones.back()) prize->setActive(true);
    }
  }
  void Increment() { Add(1); }
  void Reset() { count = 0; }
  void SetLabel(std::string l) { label = std::move(l); }
  void Tick() {
    ++ticks;
    Log::infof("tick {}", ticks);
  }
};

void DemoCounter::reflect(Reflector<DemoCounter>& r) {
  r.field("count", &DemoCounter::count);
  r.field("label", &DemoCounter::label);
  r.field("milestones", &DemoCounter::milestones);
  r.field("button", &DemoCounter::button);
  r.field("prize", &DemoCounter::prize);
  r.field("display", &DemoCounter::display);
  r.field("tickEvery", &DemoCounter::tickEvery);
  r.field("ticks", &DemoCounter::ticks);
  r.bind("Add", &DemoCounter::Add);
  r.bind("Increment", &DemoCounter::Increment);
  r.bind("Reset", &DemoCounter::Reset);
  r.bind("SetLabel", &DemoCounter::SetLabel);
  r.bind("Tick", &DemoCounter::Tick);
}
SKY_REGISTER(DemoCounter)

}  // namespace sky
