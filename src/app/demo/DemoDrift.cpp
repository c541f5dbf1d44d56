// Demo scene: the thrown ball; flies at a constant velocity and is removed after its lifetime.
#include "platform/scene.h"

namespace sky {

class DemoDrift : public Behaviour {
  SKY_TYPE(DemoDrift, Behaviour)
  Vec3 velocity{0, 0, 5};  // in the object's own axes
  float lifetime = 2;

  void start() override { gameObject().world().destroy(&gameObject(), lifetime); }
  void update() override { transform().translate(velocity * Time::deltaTime(), Space::Self); }
  void onDestroy() override { Log::infof("{} gone", name()); }
};

void DemoDrift::reflect(Reflector<DemoDrift>& r) {
  r.field("velocity", &DemoDrift::velocity);
  r.field("lifetime", &DemoDrift::lifetime);
}
SKY_REGISTER(DemoDrift)

}  // namespace sky
