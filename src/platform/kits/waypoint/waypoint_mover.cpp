/*
 * Carries the object along the positions of its path's children. startMove() places it on the
 * first point and sets target_, step_ and moving_; update() then spends each frame's distance on
 * the way to target_, and advance() picks the next index or ends the move. The points are read
 * afresh in each moving frame, so target_ is checked against the current count before it is used
 * as an index.
 */
#include "platform/kits/waypoint/waypoint_mover.h"

#include <cmath>

namespace sky {

void WaypointMover::reflect(Reflector<WaypointMover>& r) {
  r.field("path", &WaypointMover::path);
  r.field("speed", &WaypointMover::speed);
  r.enumField("loopType", &WaypointMover::loopType,
              {{"Once", LoopType::Once}, {"Loop", LoopType::Loop}, {"PingPong", LoopType::PingPong}});
  r.field("playOnStart", &WaypointMover::playOnStart);
  r.field("faceDirection", &WaypointMover::faceDirection);
  r.bind("startMove", &WaypointMover::startMove);
  r.bind("stop", &WaypointMover::stop);
  r.bind("pause", &WaypointMover::pause);
  r.bind("resume", &WaypointMover::resume);
}
SKY_REGISTER(WaypointMover)

std::vector<Vec3> WaypointMover::points() const {
  std::vector<Vec3> out;
  if (const GameObject* p = path.get())
    for (size_t i = 0; i < p->transform().childCount(); ++i) out.push_back(p->transform().child(i)->position());
  return out;
}

void WaypointMover::start() {
  if (playOnStart) startMove();
}

void WaypointMover::startMove() {
  const auto pts = points();
  if (pts.empty()) {
    Log::warningf("the waypoint mover on '{}' has no path points", gameObject().path());
    return;
  }
  transform().setPosition(pts[0]);
  target_ = pts.size() > 1 ? 1 : 0;
  step_ = 1;
  moving_ = pts.size() > 1;
  paused_ = false;
}

void WaypointMover::stop() {
  moving_ = false;
  paused_ = false;
  target_ = 0;
  step_ = 1;
}

void WaypointMover::pause() {
  if (moving_) paused_ = true;
}

void WaypointMover::resume() { paused_ = false; }

void WaypointMover::advance(int count) {
  const int last = count - 1;
  int next = target_ + step_;
  if (next > last || next < 0) {
    switch (loopType) {
      case LoopType::Once: moving_ = false; return;
      case LoopType::Loop: next = 0; break;
      case LoopType::PingPong:
        // With 3 points, going past index 2 gives next = 3, so step_ becomes -1 and next 1.
        // update() has made sure of at least 2 points, which keeps this in range.
        step_ = -step_;
        next = target_ + step_;
        break;
    }
  }
  target_ = next;
}

void WaypointMover::update() {
  if (!moving_ || paused_) return;
  const auto pts = points();
  const int count = static_cast<int>(pts.size());
  if (count < 2 || target_ >= count) {
    moving_ = false;
    return;
  }
  // At speed 3 and a 0.5 s frame this is 1.5 m: a point 1 m away is reached and 0.5 m is left for
  // the next leg.
  float left = speed * Time::deltaTime();
  Vec3 at = transform().position();
  // Several points may be passed in one frame; at most one lap of them.
  for (int guard = 0; guard <= count && left > 0 && moving_; ++guard) {
    const Vec3 to = pts[static_cast<size_t>(target_)];
    const Vec3 d = to - at;
    const float gap = math::length(d);
    if (gap > left) {
      at += d * (left / gap);
      if (faceDirection) {
        // Height is dropped so the object stays upright on slopes; a vertical leg keeps the old
        // rotation.
        const Vec3 flat(d.x, 0, d.z);
        if (math::length(flat) > 1e-4f) transform().setRotation(math::lookRotation(flat, Vec3(0, 1, 0)));
      }
      left = 0;
    } else {
      at = to;
      // Points in the same place use up nothing, so the guard has to end the loop.
      left -= gap;
      advance(count);
    }
  }
  transform().setPosition(at);
}

}  // namespace sky
