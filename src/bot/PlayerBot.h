// The player bot (--autoplay): plays the current story level as a person would. Each frame, before the
// frame runs, it looks at what the screen shows — the objective arrow and its distance text, the health
// bars over enemies in the camera's view, the hero on screen and his health, the dialogs and the crawl
// stick — and answers with the controls a player has: the move and look sticks, the on-screen buttons and
// their keys (platform/input.h only). It never moves objects, sets state or calls operations.
#pragma once

#include "platform/math.h"
#include "platform/physics.h"
#include "platform/scene.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sky::bot {

// What the bot sees in one frame.
struct BotView {
  bool playing = false;      // the gameplay scene with its hero and camera
  bool finished = false;     // a completion or failure panel is up
  bool dialog = false;       // a dialog waits for its OK (Enter)
  bool crawling = false;     // the crawl stick is shown: the hero clings to a wall
  Vec3 hero{0};              // the hero's feet, as seen on screen
  Vec3 heroFwd{0, 0, 1};     // where he faces
  Vec3 heroUp{0, 1, 0};      // his back: on a wall it points out of the wall
  Vec3 heroRight{1, 0, 0};   // on a wall: the way the crawl stick's right moves him
  Vec3 camPos{0}, camFwd{0, 0, 1};
  float health = 1;          // the hero's health bar, 0..1
  bool arrow = false;        // the objective arrow is shown
  Vec3 arrowDir{0, 0, 1};    // where it points (world)
  float arrowDistance = -1;  // the distance text in metres (-1: none shown)
  struct Enemy {
    Vec3 at;         // the body under the health bar
    float fraction;  // how full the bar is
    bool shoots;     // a robot or a gangster (lasers, guns): fights from a distance
    bool follows;    // comes after the hero to hit him when he is close
  };
  std::vector<Enemy> enemies;  // health bars in the camera's view, nearest first
  std::vector<Vec3> pickUps;   // health pick-ups in view (when hurt)
  std::vector<Vec3> beacons;   // objective beams standing in view (a site to reach), nearest first
  // Where the hero must not go: burning patches, water, drops (their trigger volumes, as the flames and
  // the water show them).
  std::vector<const Collider*> hazards;
  std::vector<const Collider*> walls;  // crawlable walls close by: walking into one, he clings to it
};

class PlayerBot {
 public:
  // The seed varies the bot's own choices (which way it first sidesteps, how long each sidestep lasts,
  // the rhythm of its power), as two players of the same level play it differently.
  explicit PlayerBot(uint64_t seed = 1);

  // Looks at the world and sets the controls for the frame about to run.
  void beforeFrame(World& world);
  // Lets go of everything it holds.
  void release();

  static BotView look(World& world);
  // Unscaled seconds since the bot first saw the level won or lost (negative while it plays on).
  double finishedFor() const { return finishedAt_ < 0 ? -1 : now_ - finishedAt_; }

 private:
  enum class Goal { None, Fight, Objective, Search, Rope };
  void steer(const BotView& v, const Vec3& towards, bool run);
  // The next point on the way to `goal` along the streets (the walkable ground a player sees), or the
  // goal itself when no way is known.
  Vec3 waypoint(const BotView& v, const Vec3& goal);
  // A way round the hazards towards `d` (flat, unit): `d` itself when it is clear.
  Vec3 clearWay(const BotView& v, const Vec3& d) const;
  // The crawlable wall he is in (or the nearest one about).
  static const Collider* wallAt(const BotView& v);
  // Away from crawlable walls within a step of him (zero when there are none).
  static Vec3 wallNear(const BotView& v);
  void turnCamera(const BotView& v, const Vec3& towards, float pitchDeg);
  void press(const std::string& key);
  void setAxis(const std::string& name, float value);
  void hold(const std::string& button, bool held);
  void releaseKeys();

  // A draw in [a, b) from the bot's own generator (never the game's: a replay runs without the bot).
  float choice(float a, float b);

  std::mt19937 rng_;
  double now_ = 0;
  double startAt_ = -1;  // when it makes its first move
  double finishedAt_ = -1;
  std::vector<std::string> keysDown_;  // keys pressed last frame, let go this one
  std::vector<std::string> held_;
  std::vector<std::pair<std::string, float>> axes_;
  double nextPower_ = 0, nextPunch_ = 0, nextJump_ = 0, nextDialog_ = 0;
  // Progress check: where the hero was when the bot last saw him move on.
  Vec3 progressAt_{0};
  double progressSince_ = 0;
  double unstickUntil_ = 0;
  float unstickSide_ = 1;
  // Enemies remembered for a while after they leave the view.
  Vec3 lastEnemy_{0};
  double lastEnemySeen_ = -100;
  bool lastEnemyRanged_ = false, lastEnemyFollows_ = false;
  // Aiming the power at one who shoots: until then, and whether it has been fired.
  double aimUntil_ = -1;
  bool aimFired_ = false;
  double nextStrafe_ = 0;
  float strafeSide_ = 1;
  // The rope: when a climb started and its phase.
  double ropeSince_ = -100;
  double nextRope_ = 0;
  // On a wall: the height a few seconds ago, to tell a climb that goes on from one that is stuck.
  float climbFrom_ = -1e9f;
  double climbCheck_ = 0, nextLetGo_ = 0;
  Vec3 crawlFrom_{0};
  Vec3 wallOut_{0, 0, -1};  // out of the wall he clings to (flat)
  float crawlStartY_ = 0;   // his height when he took hold of it
  float crawlSide_ = 1;
  bool wasCrawling_ = false;
  bool climbRising_ = true;
  // After letting go of a wall: backing away from it until then.
  double backOffUntil_ = -100;
  Vec3 backOff_{0};
  float searchTurn_ = 1;
  // Where the arrow last pointed before it hid itself near its target.
  Vec3 arrowGoal_{0};
  double arrowSeen_ = -100;
  float detourSide_ = 1;
  // Progress along the arrow's way: checked every few seconds; off to one side until then when none.
  double followedAt_ = -100, wayCheckAt_ = 0, detourUntil_ = -100;
  Vec3 wayFrom_{0}, detourDir_{1, 0, 0};
  // The way being walked: its corners, its goal and when it was found.
  std::vector<Vec3> route_;
  Vec3 routeGoal_{0};
  double routeAt_ = -100;
};

}  // namespace sky::bot
