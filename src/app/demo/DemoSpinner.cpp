// Demo scene: turns its object about an axis; a named operation reverses it.
#include "platform/scene.h"

namespace sky {

class DemoSpinner : public Behaviour {
  SKY_TYPE(DemoSpinner, Behaviour)
  enum class Mode { Constant, Swing };
  float speed = 90;  // degrees per second
  Vec3 axis{0, 1, 0};
  Mode mode = Mode::Constant;

  void update() override {
    float s = speed;
    if (mode == Mode::Swing) s *= std::sin(Time::time() * 2.0f);
    transform().rotate(axis, s * Time::deltaTime());
  }
  void Reverse() {
    speed = -speed;
    Log::infof("{} spins the other way", name());
  }
  void SetSpeed(float s) { speed = s; }
};

void DemoSpinner::reflect(Reflector<DemoSpinner>& r) {
  r.field("speed", &DemoSpinner::speed);
  r.field("axis", &DemoSpinner::axis);
  r.enumField("mode", &DemoSpinner::mode, {{"Constant", Mode::Constant}, {"Swing", Mode::Swing}});
  r.bind("Reverse", &DemoSpinner::Reverse);
  r.bind("SetSpeed", &DemoSpinner::SetSpeed);
}
SKY_REGISTER(DemoSpinner)

}  // namespace sky
