// Demo scene: walks with the "Horizontal"/"Vertical" axes, throws a ball template on "Fire1", reports
// "grab" presses and how long "Fire2" was held.
#include "platform/input.h"
#include "platform/scene.h"

namespace sky {

// Polls the input in each update and keeps running totals in reflected fields; Jump is bound for
// calls by name.
class DemoPlayer : public Behaviour {
  SKY_TYPE(DemoPlayer, Behaviour)
  float speed = 3;
  int shots = 0;
  int grabs = 0;
  float heldSeconds = 0;  // "Fire2" held, in total
  TemplateRef ball;

  void update() override {
    Vec3 move(Input::getAxis("Horizontal"), 0, Input::getAxis("Vertical"));
    // World axes, so the object's heading does not steer it. At speed 3, one full axis moves 0.1
    // in a 1/30 s frame.
    if (math::sqrLength(move) > 0) transform().translate(move * speed * Time::deltaTime(), Space::World);
    if (Input::getButtonDown("Fire1")) {
      ++shots;
      Log::infof("shot {}", shots);
      // The shot is already counted and logged, even when no ball template is set.
      if (!ball.empty())
        Templates::spawn(ball, transform().position() + transform().forward(), transform().rotation());
    }
    if (Input::getButtonDown("grab")) {
      ++grabs;
      Log::infof("grab {}", grabs);
    }
    // Not reset on release, so holds of 1 s and then 2 s log about 1.00 and 3.00.
    if (Input::getButton("Fire2")) heldSeconds += Time::deltaTime();
    if (Input::getButtonUp("Fire2")) Log::infof("Fire2 released after {:.2f} s in all", heldSeconds);
  }
  void Jump(float height) {
    Vec3 p = transform().position();
    transform().setPosition({p.x, p.y + height, p.z});
    Log::infof("jump {}", height);
  }
};

void DemoPlayer::reflect(Reflector<DemoPlayer>& r) {
  r.field("speed", &DemoPlayer::speed);
  r.field("shots", &DemoPlayer::shots);
  r.field("grabs", &DemoPlayer::grabs);
  r.field("heldSeconds", &DemoPlayer::heldSeconds);
  r.field("ball", &DemoPlayer::ball);
  r.bind("Jump", &DemoPlayer::Jump);
}
SKY_REGISTER(DemoPlayer)

}  // namespace sky
