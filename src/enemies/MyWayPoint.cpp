/*
 * Steers an object from one child of `path` to the next by index. Each update either takes one
 * step through Move or, inside the arrival radius, only picks the next index, so the object stands
 * still for that frame.
 */
#include "enemies/MyWayPoint.h"

namespace sky {

void MyWayPoint::reflect(Reflector<MyWayPoint>& r) {
  r.field("path", &MyWayPoint::path);
  r.field("num", &MyWayPoint::num);
  r.field("minDistance", &MyWayPoint::minDistance);
  r.field("speed", &MyWayPoint::speed);
  r.field("rand", &MyWayPoint::rand);
  r.field("go", &MyWayPoint::go);
  r.field("reverse", &MyWayPoint::reverse);
  r.bind("Move", &MyWayPoint::Move);
}
SKY_REGISTER(MyWayPoint)

int MyWayPoint::count() const { return path ? static_cast<int>(path->transform().children().size()) : 0; }

Transform* MyWayPoint::waypoint(int i) const {
  // This check also covers an unset or empty path, where start in reverse leaves num at -1.
  if (i < 0 || i >= count()) return nullptr;
  return path->transform().children()[static_cast<size_t>(i)];
}

void MyWayPoint::start() { num = reverse ? count() - 1 : 0; }

void MyWayPoint::update() {
  const int n = count();
  Transform* target = waypoint(num);
  if (!target || !go) return;
  if (math::distance(transform().position(), target->position()) > minDistance) {
    Move();
    return;
  }
  // With four waypoints the forward order wraps from 3 to 0 and the reverse order from 0 to 3.
  if (rand) num = Random::range(0, n);
  else if (reverse) num = num == 0 ? n - 1 : num - 1;
  else num = num == n - 1 ? 0 : num + 1;
}

void MyWayPoint::Move() {
  Transform* target = waypoint(num);
  if (!target) return;
  const Vec3 to = target->position() - transform().position();
  // Almost on the target there is no usable direction, so the old facing stays.
  if (math::length(to) > 1e-5f) transform().setRotation(math::lookRotation(math::normalize(to)));
  transform().translate(transform().forward() * speed * Time::deltaTime(), Space::World);
}

}  // namespace sky
