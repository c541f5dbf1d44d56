#include "bot/PlayerBot.h"

#include "enemies/EnemyHealthBar.h"
#include "gameplay/GamePlayManager.h"
#include "platform/input.h"
#include "platform/kits/character/health_controller.h"
#include "platform/navigation.h"
#include "platform/render_components.h"
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sky::bot {
namespace {

constexpr Input::Source kHands = Input::Source::Script;

// Beyond this an enemy's health bar is too small to make out.
constexpr float kSightRange = 90;
// The hero's power reaches this far; closer than kCloseRange he punches.
constexpr float kPowerRange = 28;
constexpr float kCloseRange = 2.6f;
// How near the bot walks up to an enemy before it stands and fires.
constexpr float kStandOff = 9;
// From the power's button to the bolt leaving the hero's hands.
constexpr float kWindUp = 0.95f;

Vec3 flat(Vec3 v) {
  v.y = 0;
  return v;
}

bool shown(const GameObject* o) { return o && o->activeInHierarchy(); }

// The number in a text such as "Targets: 125 M", or -1.
float numberIn(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
  if (i == s.size()) return -1;
  float v = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + static_cast<float>(s[i++] - '0');
  return v;
}

// On screen: in front of the camera, inside the window, near enough to see.
bool inView(const Camera& cam, const Vec3& p) {
  Vec2 size = UI::screenSize();
  Vec3 s = cam.worldToScreenPoint(p, size);
  return s.z > 0.3f && s.z < kSightRange && s.x >= 0 && s.x <= size.x && s.y >= 0 && s.y <= size.y;
}

float yawError(const Vec3& fwd, const Vec3& to) {
  Vec3 a = flat(fwd), b = flat(to);
  if (math::sqrLength(a) < 1e-6f || math::sqrLength(b) < 1e-6f) return 0;
  return math::signedAngle(math::normalize(a), math::normalize(b), Vec3(0, 1, 0));
}

// Nothing to stand on just ahead: a roof's edge. Only looked for up high (the streets have ground
// everywhere), as a player on a roof watches its edge.
bool dropAt(const Vec3& p) { return !Physics::raycast(p + Vec3(0, 1, 0), Vec3(0, -1, 0), 4.0f); }

}  // namespace

PlayerBot::PlayerBot(uint64_t seed) : rng_(static_cast<uint32_t>(seed ^ (seed >> 32))) {
  strafeSide_ = choice(0, 1) < 0.5f ? 1.0f : -1.0f;
  detourSide_ = choice(0, 1) < 0.5f ? 1.0f : -1.0f;
  unstickSide_ = choice(0, 1) < 0.5f ? 1.0f : -1.0f;
  searchTurn_ = choice(0, 1) < 0.5f ? 1.0f : -1.0f;
  crawlSide_ = choice(0, 1) < 0.5f ? 1.0f : -1.0f;
}

// mt19937's numbers are the same on every standard library (its distributions are not).
float PlayerBot::choice(float a, float b) { return a + (b - a) * static_cast<float>(rng_() / 4294967296.0); }

BotView PlayerBot::look(World& world) {
  BotView v;
  auto* gpm = world.findObjectOfType<GamePlayManager>();
  Camera* cam = Camera::main(world);
  if (!gpm || !cam || !shown(gpm->player.get())) return v;
  v.playing = true;
  v.finished = shown(gpm->levelCompletePanel.get()) || shown(gpm->levelFailPanel.get());
  const GameObject& hero = *gpm->player;
  v.hero = hero.transform().position();
  v.heroFwd = hero.transform().forward();
  v.heroUp = hero.transform().up();
  v.heroRight = hero.transform().right();
  v.camPos = cam->transform().position();
  v.camFwd = cam->transform().forward();
  if (auto* h = hero.getComponent<HealthController>())
    v.health = h->getMaxHealth() > 0 ? h->getCurrentHealth() / h->getMaxHealth() : 1;

  // A dialog on screen waits for its OK, which Enter presses.
  for (Button* b : world.findObjectsOfType<Button>())
    if (b->key == "Return" && b->interactable) {
      v.dialog = true;
      break;
    }
  for (Joystick* j : world.findObjectsOfType<Joystick>())
    if (j->verticalAxis == "Mouse Y1") v.crawling = true;

  if (GameObject* arrow = gpm->arrow.get(); shown(arrow)) {
    v.arrow = true;
    v.arrowDir = arrow->transform().forward();
    for (Text* t : arrow->getComponentsInChildren<Text>())
      if (float d = numberIn(t->text); d >= 0) v.arrowDistance = d;
  }

  for (EnemyHealthBar* bar : world.findObjectsOfType<EnemyHealthBar>()) {
    Transform* fill = bar->transform().find("Fill");
    if (!fill || !fill->gameObject().activeInHierarchy()) continue;  // an empty bar is not drawn
    Vec3 top = bar->transform().position();
    if (!inView(*cam, top)) continue;
    // Robots, gunmen and gangsters carry their lasers and guns in plain sight.
    const Transform* root = &bar->transform();
    while (root->parent() && root->parent()->parent() && !root->gameObject().compareTag("robot") &&
           !root->gameObject().compareTag("police") && !root->gameObject().compareTag("Enemy2"))
      root = root->parent();
    const GameObject& body = root->gameObject();
    // Robots and gangsters shoot from where they stand; a gunman is best rushed.
    const bool shoots = body.compareTag("robot") || body.compareTag("Enemy2");
    // Gangsters also come to blows: running from one only shows him a back to hit.
    const bool follows = body.compareTag("Enemy2");
    v.enemies.push_back({top - Vec3(0, 1.0f, 0), bar->shownFraction(), shoots, follows});
  }
  std::sort(v.enemies.begin(), v.enemies.end(), [&](const BotView::Enemy& a, const BotView::Enemy& b) {
    return math::distance(a.at, v.hero) < math::distance(b.at, v.hero);
  });
  // Objective beams: the tall light over a site to reach (an injured civilian, the hospital's door).
  for (const char* tag : {"next", "end"})
    for (GameObject* site : world.findAllWithTag(tag))
      if (Transform* beam = site->transform().find("Beam"); beam && beam->gameObject().activeInHierarchy())
        if (inView(*cam, beam->position()) || inView(*cam, site->transform().position()))
          v.beacons.push_back(site->transform().position());
  std::sort(v.beacons.begin(), v.beacons.end(), [&](const Vec3& a, const Vec3& b) {
    return math::distance(a, v.hero) < math::distance(b, v.hero);
  });
  // Hazards near the hero: what burns, water, drops, and the walls a hero walking into clings to.
  for (Collider* c : Physics::overlapSphere(v.hero + Vec3(0, 1, 0), 9.0f)) {
    if (!c->isTrigger) continue;
    const GameObject& o = c->gameObject();
    if (o.compareTag("Grass") || o.compareTag("Water") || o.compareTag("Heli") || o.compareTag("sno"))
      v.hazards.push_back(c);
    else if (o.compareTag("grap"))
      v.walls.push_back(c);
  }
  if (v.health < 0.5f)
    for (GameObject* o : world.findAllWithTag("health"))
      if (inView(*cam, o->transform().position())) v.pickUps.push_back(o->transform().position());
  return v;
}

void PlayerBot::press(const std::string& key) {
  Input::setKey(key, true);
  keysDown_.push_back(key);
}

void PlayerBot::releaseKeys() {
  for (auto& k : keysDown_) Input::setKey(k, false);
  keysDown_.clear();
}

void PlayerBot::setAxis(const std::string& name, float value) {
  // Only changes are reported, as a thumb on a stick would.
  value = std::round(std::clamp(value, -1.0f, 1.0f) * 100.0f) / 100.0f;
  for (auto& [n, old] : axes_)
    if (n == name) {
      if (old != value) Input::setAxis(kHands, name, value);
      old = value;
      return;
    }
  axes_.push_back({name, value});
  Input::setAxis(kHands, name, value);
}

void PlayerBot::hold(const std::string& button, bool held) {
  auto it = std::find(held_.begin(), held_.end(), button);
  if (held == (it != held_.end())) return;
  Input::setButton(kHands, button, held);
  if (held) held_.push_back(button);
  else held_.erase(it);
}

void PlayerBot::release() {
  releaseKeys();
  for (auto& [n, value] : axes_)
    if (value != 0) Input::setAxis(kHands, n, 0);
  axes_.clear();
  for (auto& b : held_) Input::setButton(kHands, b, false);
  held_.clear();
}

void PlayerBot::turnCamera(const BotView& v, const Vec3& towards, float pitchDeg) {
  float yaw = yawError(v.camFwd, towards - v.camPos);
  // Full deflection for a large turn, gentle near the target so that the view settles.
  setAxis("Mouse X", std::clamp(yaw / 40.0f, -1.0f, 1.0f));
  float pitchNow = std::asin(std::clamp(v.camFwd.y, -1.0f, 1.0f)) * math::kRad2Deg;  // up is positive
  setAxis("Mouse Y", std::clamp((pitchDeg - pitchNow) / 30.0f, -1.0f, 1.0f));
}

void PlayerBot::steer(const BotView& v, const Vec3& towards, bool run) {
  Vec3 d = flat(towards - v.hero);
  if (math::sqrLength(d) < 1e-4f) {
    setAxis("Horizontal", 0);
    setAxis("Vertical", 0);
    return;
  }
  d = clearWay(v, math::normalize(d));
  Vec3 f = flat(v.camFwd);
  f = math::sqrLength(f) < 1e-6f ? Vec3(0, 0, 1) : math::normalize(f);
  Vec3 r = math::cross(Vec3(0, 1, 0), f);
  float speed = run ? 1.0f : 0.6f;
  if (now_ < unstickUntil_) d = math::normalize(d + r * unstickSide_ * 1.5f);
  setAxis("Vertical", math::dot(d, f) * speed);
  setAxis("Horizontal", math::dot(d, r) * speed);
}

Vec3 PlayerBot::waypoint(const BotView& v, const Vec3& goal) {
  if (math::length(flat(goal - v.hero)) < 8) return goal;
  // Found again every second or when the goal moved: the streets do not change, the goal may.
  if (now_ - routeAt_ > 1.0 || math::distance(goal, routeGoal_) > 4) {
    routeAt_ = now_;
    routeGoal_ = goal;
    route_.clear();
    // Along the streets, clear of the walls (walking into a wall, he clings to it); the sidewalks only
    // where no street leads.
    const int streets = navAreaMask(NavArea::Street) | navAreaMask(NavArea::Park);
    const int walkable = streets | navAreaMask(NavArea::Sidewalk);
    NavMeshHit from, to;
    NavMeshPath path;
    for (int mask : {streets, walkable}) {
      if (NavMesh::samplePosition(v.hero, from, 15, mask) && NavMesh::samplePosition(goal, to, 15, mask) &&
          NavMesh::calculatePath(from.position, to.position, mask, path) && path.status == NavMeshPathStatus::Complete) {
        route_ = path.corners;
        route_.push_back(goal);
        break;
      }
    }
  }
  // The first corner not yet reached.
  while (!route_.empty() && math::length(flat(route_.front() - v.hero)) < 1.5f) route_.erase(route_.begin());
  return route_.empty() ? goal : route_.front();
}

Vec3 PlayerBot::wallNear(const BotView& v) {
  Vec3 away{0};
  for (const Collider* c : v.walls)
    for (const Vec3& dir : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)})
      if (c->containsPoint(v.hero + dir * 0.9f + Vec3(0, 1, 0))) away -= dir;
  return away;
}

const Collider* PlayerBot::wallAt(const BotView& v) {
  const Collider* nearest = nullptr;
  float best = 1e9f;
  for (const Collider* c : v.walls) {
    if (c->containsPoint(v.hero + Vec3(0, 1, 0))) return c;
    const float d = math::distance(c->bounds().center(), v.hero);
    if (d < best) best = d, nearest = c;
  }
  return nearest;
}

Vec3 PlayerBot::clearWay(const BotView& v, const Vec3& d) const {
  const bool high = v.hero.y > 3;
  if (v.hazards.empty() && v.walls.empty() && !high) return d;
  const bool climbing = now_ - ropeSince_ < 60;
  // A way is clear when the next few metres of it, a body's width to either side, touch no hazard.
  auto clear = [&](const Vec3& dir) {
    const Vec3 side = math::cross(Vec3(0, 1, 0), dir);
    for (float along = 0.5f; along <= 7.0f; along += 0.5f) {
      for (float off : {-1.0f, 0.0f, 1.0f}) {
        const Vec3 p = v.hero + dir * along + side * off + Vec3(0, 1, 0);
        for (const Collider* c : v.hazards)
          if (c->containsPoint(p)) return false;
      }
      if (high && (along == 1.0f || along == 2.5f) && dropAt(v.hero + dir * along)) return false;
      // A wall is only in the way close by (he walks along streets between them).
      // His body's width either side counts: brushing the wall makes him cling.
      if (along <= 2.0f && !climbing)
        for (const Collider* c : v.walls)
          for (float off : {-0.7f, 0.0f, 0.7f})
            if (c->containsPoint(v.hero + dir * along + side * off + Vec3(0, 1, 0))) return false;
    }
    return true;
  };
  if (clear(d)) return d;
  for (float turn = 20; turn <= 160; turn += 20)
    for (float sign : {detourSide_, -detourSide_}) {
      const Vec3 dir = math::angleAxis(turn * sign, Vec3(0, 1, 0)) * d;
      if (clear(dir)) {
        const_cast<PlayerBot*>(this)->detourSide_ = sign;
        return dir;
      }
    }
  return d;
}

void PlayerBot::beforeFrame(World& world) {
  now_ = world.time().unscaledTime;
  releaseKeys();
  const BotView v = look(world);
  if (v.finished && finishedAt_ < 0) finishedAt_ = now_;
  if (!v.finished) finishedAt_ = -1;
  if (!v.playing || v.finished) {
    release();
    return;
  }
  // A moment to take in the screen before the first move, longer or shorter from play to play.
  if (startAt_ < 0) startAt_ = now_ + choice(0.2f, 1.2f);
  if (now_ < startAt_) return;
  if (v.dialog) {
    setAxis("Horizontal", 0);
    setAxis("Vertical", 0);
    setAxis("Mouse X", 0);
    setAxis("Mouse Y", 0);
    if (now_ >= nextDialog_) {
      press("Return");
      nextDialog_ = now_ + 0.5;
    }
    return;
  }
  // On a wall: the crawl stick up until he is over the edge.
  if (v.crawling) {
    setAxis("Horizontal", 0);
    setAxis("Vertical", 0);
    setAxis("Mouse X", 0);
    setAxis("Mouse Y", 0);
    if (Vec3 out = flat(v.heroUp); math::sqrLength(out) > 0.25f) wallOut_ = math::normalize(out);
    if (!wasCrawling_) {
      crawlStartY_ = v.hero.y;
      // Along the wall towards its nearer end, as the building's corners show it.
      if (const Collider* w = wallAt(v)) {
        const BoundingBox b = w->bounds();
        const Vec3 along = flat(v.heroRight);
        const bool alongX = std::fabs(along.x) > std::fabs(along.z);
        const float lo = alongX ? v.hero.x - b.min.x : v.hero.z - b.min.z;
        const float hi = alongX ? b.max.x - v.hero.x : b.max.z - v.hero.z;
        const float worldSide = hi < lo ? 1.0f : -1.0f;
        crawlSide_ = worldSide * ((alongX ? along.x : along.z) < 0 ? -1.0f : 1.0f);
      }
    }
    wasCrawling_ = true;
    // Enemies over him at a roof's edge (they keep him from climbing over it): the close-range power.
    if (!v.enemies.empty() && math::distance(v.enemies.front().at, v.hero) < 3.5f && now_ >= nextPunch_) {
      Input::pressButton(kHands, "A");
      nextPunch_ = now_ + choice(0.6f, 0.85f);
    }
    // Climbing on when the bot shot the rope at a roof and he still rises; else he clings to a wall he
    // walked into: crawl along it, off its edge, where he lets go and stands.
    if (climbFrom_ < -1e8) climbFrom_ = v.hero.y, climbCheck_ = now_, crawlFrom_ = v.hero;
    if (now_ - climbCheck_ > 2.5) {
      climbRising_ = v.hero.y > climbFrom_ + 1.0f;
      if (math::distance(v.hero, crawlFrom_) < 0.5f) crawlSide_ = -crawlSide_;  // stuck: the other way
      climbFrom_ = v.hero.y;
      crawlFrom_ = v.hero;
      climbCheck_ = now_;
    }
    const bool wanted = now_ - ropeSince_ < 60 && climbRising_;
    setAxis("Mouse Y1", wanted ? 1.0f : 0.0f);
    setAxis("Mouse X1", wanted ? 0.0f : crawlSide_);
    return;
  }
  setAxis("Mouse X1", 0);
  if (wasCrawling_) {
    // Off the wall: over the top of a climb, on along the roof away from the edge; else step back from
    // the wall, or he walks into it again.
    wasCrawling_ = false;
    backOff_ = v.hero.y > crawlStartY_ + 3 ? -wallOut_ : wallOut_;
    backOffUntil_ = now_ + 1.2;
  }
  climbFrom_ = -1e9;
  climbRising_ = true;
  setAxis("Mouse Y1", 0);

  if (now_ < backOffUntil_) {
    steer(v, v.hero + backOff_ * 5.0f, false);
    return;
  }
  // Pushed (a hit, a shot) or drifted up to a wall: a step away from it before it holds him.
  if (now_ - ropeSince_ >= 60)
    if (Vec3 away = wallNear(v); math::sqrLength(away) > 0.5f) {
      steer(v, v.hero + math::normalize(away) * 3.0f, false);
      return;
    }

  // Progress: a hero who is asked to move but stays put is stuck (a kerb, a car, a wall): jump and
  // sidestep for a moment.
  const bool moving = std::fabs(Input::getAxis("Vertical")) + std::fabs(Input::getAxis("Horizontal")) > 0.4f;
  if (!moving || math::distance(flat(v.hero), flat(progressAt_)) > 0.8f) {
    progressAt_ = v.hero;
    progressSince_ = now_;
  } else if (now_ - progressSince_ > 1.5) {
    if (now_ >= nextJump_) {
      Input::pressButton(kHands, "Jump");
      nextJump_ = now_ + 1.0;
    }
    unstickUntil_ = now_ + 1.2;
    unstickSide_ = -unstickSide_;
    progressAt_ = v.hero;
    progressSince_ = now_;
  }

  if (!v.enemies.empty()) {
    lastEnemy_ = v.enemies.front().at;
    lastEnemyRanged_ = v.enemies.front().shoots;
    lastEnemyFollows_ = v.enemies.front().follows;
    lastEnemySeen_ = now_;
  }
  // Hurt: a health pick-up in view first.
  if (v.health < 0.4f && !v.pickUps.empty()) {
    const Vec3 next = waypoint(v, v.pickUps.front());
    turnCamera(v, next, -6);
    steer(v, next, true);
    return;
  }
  const bool fighting = now_ - lastEnemySeen_ < 3.0;
  if (fighting) {
    const Vec3 e = lastEnemy_;
    const float dist = math::length(flat(e - v.hero));
    turnCamera(v, e, -6);
    const float err = std::fabs(yawError(v.camFwd, e - v.hero));
    const Vec3 to = math::normalize(flat(e - v.hero));
    if (lastEnemyRanged_ && now_ < aimUntil_) {
      // Sidestepping turns the hero across; the power leaves his hands the way he faces. So: a short
      // step towards the enemy turns him round, then stand while the power winds up.
      const float facing = std::fabs(yawError(v.heroFwd, to));
      if (!aimFired_ && facing > 8) {
        steer(v, v.hero + to * 3.0f, false);
        if (now_ >= aimUntil_ - 0.05) nextPower_ = now_ + 0.3;  // not round in time: sidestep on
      } else {
        setAxis("Horizontal", 0);
        setAxis("Vertical", 0);
        if (!aimFired_ && !v.enemies.empty()) {
          press("T");
          aimFired_ = true;
          aimUntil_ = now_ + kWindUp;
          nextPower_ = now_ + kWindUp + choice(0.8f, 1.4f);
        }
      }
    } else if (lastEnemyRanged_ && !v.enemies.empty() && dist < kPowerRange && now_ >= nextPower_ &&
               (dist >= 12 || lastEnemyFollows_)) {
      aimUntil_ = now_ + 0.6;
      aimFired_ = false;
      steer(v, v.hero + to * 3.0f, false);
    } else if (lastEnemyRanged_) {
      // One who shoots does so from close by (robots from some 10 m): keep farther off, within the
      // power's reach, and keep moving across his aim.
      if (now_ >= nextStrafe_) {
        strafeSide_ = -strafeSide_;
        nextStrafe_ = now_ + choice(1.2f, 1.8f);
      }
      if (dist > kPowerRange - 2) {
        steer(v, waypoint(v, e), true);
      } else if (dist < 12 && !lastEnemyFollows_) {
        // Within his fire: straight out of it.
        steer(v, v.hero - to * 5.0f, true);
      } else {
        const Vec3 across = math::cross(Vec3(0, 1, 0), to) * strafeSide_;
        const float keep = dist < 16 ? -1.0f : dist > 24 ? 0.6f : 0.0f;
        steer(v, v.hero + (across + to * keep) * 5.0f, true);
      }
    } else if (dist > kStandOff) {
      steer(v, waypoint(v, e), dist > 20);
    } else if (dist > kCloseRange * 0.8f) {
      steer(v, e, false);
    } else {
      setAxis("Horizontal", 0);
      setAxis("Vertical", 0);
    }
    if (!lastEnemyRanged_ && !v.enemies.empty() && err < 10 && dist < kPowerRange && now_ >= nextPower_) {
      press("T");
      nextPower_ = now_ + choice(1.0f, 1.25f);
    }
    if (dist < kCloseRange && now_ >= nextPunch_) {
      Input::pressButton(kHands, "A");
      nextPunch_ = now_ + choice(0.6f, 0.85f);
    }
    return;
  }

  if (v.arrow && v.arrowDistance >= 0) {
    arrowGoal_ = v.hero + flat(v.arrowDir) * v.arrowDistance;
    arrowSeen_ = now_;
  }
  // In a fight the arrow points at the nearest enemy and hides when he is close: he is about, out of
  // view (behind the camera, round a corner). Look round for him, where he was last seen first.
  if (!v.arrow && lastEnemySeen_ > 0 && now_ - arrowSeen_ < 10) {
    if (now_ - lastEnemySeen_ < 4.5) turnCamera(v, lastEnemy_, -6);
    else setAxis("Mouse X", searchTurn_), setAxis("Mouse Y", 0);
    setAxis("Horizontal", 0);
    setAxis("Vertical", 0);
    return;
  }
  // The arrow hides itself near its target: walk on to where it last pointed.
  if (!v.arrow && now_ - arrowSeen_ < 6 && math::length(flat(arrowGoal_ - v.hero)) > 1.0f) {
    turnCamera(v, arrowGoal_ + Vec3(0, 1, 0), -8);
    steer(v, arrowGoal_, false);
    return;
  }
  if (!v.arrow && !v.beacons.empty()) {
    const Vec3 next = waypoint(v, v.beacons.front());
    turnCamera(v, next + Vec3(0, 1, 0), -8);
    steer(v, next, true);
    return;
  }

  if (v.arrow) {
    Vec3 dir = v.arrowDir;
    const Vec3 ahead = v.hero + flat(dir) * 20.0f;
    // A target high above (a roof): face the wall, look up at it and shoot the rope.
    const bool above = dir.y > 0.45f && v.arrowDistance > 12;
    if (above) {
      turnCamera(v, ahead, 40);
      const float pitchNow = std::asin(std::clamp(v.camFwd.y, -1.0f, 1.0f)) * math::kRad2Deg;
      setAxis("Horizontal", 0);
      setAxis("Vertical", 0);
      if (std::fabs(yawError(v.camFwd, dir)) < 12 && pitchNow > 25 && now_ >= nextRope_) {
        Input::pressButton(kHands, "grab");
        nextRope_ = now_ + 5;
        ropeSince_ = now_;
      }
      return;
    }
    // Following it but getting nowhere for a while (a gap between two buildings too narrow to pass,
    // a fence): off to one side for a few seconds, to come at it another way.
    if (now_ - followedAt_ > 0.5) wayCheckAt_ = now_, wayFrom_ = v.hero;
    followedAt_ = now_;
    if (now_ - wayCheckAt_ > 6) {
      if (math::distance(flat(v.hero), flat(wayFrom_)) < 4) {
        detourUntil_ = now_ + choice(3.0f, 5.0f);
        detourDir_ = math::normalize(math::cross(Vec3(0, 1, 0), flat(dir))) * detourSide_;
        detourSide_ = -detourSide_;
      }
      wayCheckAt_ = now_;
      wayFrom_ = v.hero;
    }
    if (now_ < detourUntil_) {
      turnCamera(v, v.hero + detourDir_ * 10.0f + Vec3(0, 1.5f, 0), -8);
      steer(v, v.hero + detourDir_ * 5.0f, true);
      return;
    }
    const Vec3 goal = v.arrowDistance > 0 ? v.hero + dir * v.arrowDistance : ahead;
    const Vec3 next = waypoint(v, goal);
    turnCamera(v, next + Vec3(0, 1.5f, 0), -8);
    steer(v, next, true);
    return;
  }

  // Nothing to go by: turn round slowly and walk on, as a player looks about.
  setAxis("Mouse X", 0.5f * searchTurn_);
  setAxis("Mouse Y", 0);
  steer(v, v.hero + flat(v.camFwd) * 10.0f, false);
  if (std::fmod(now_, 8.0) < 0.05) searchTurn_ = -searchTurn_;
}

}  // namespace sky::bot
