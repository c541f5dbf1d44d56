// Fingerprints of a play, frame by frame, so that two plays of the same input can be compared and the
// first object where they part be named. Each object that is not static content has one 32-bit hash: of
// its active flag, UI text, slider value and image fill, and for the actors (objects with a behaviour or a body, and root objects)
// also of its position and rotation in its parent. Figure parts, effects and labels follow their actors, so their
// poses are left out. A frame is the list of the hashes that changed since the frame before, in creation
// order. Static content is folded into one hash per root object at the first frame.
#pragma once

#include "platform/scene.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace sky::bot {

struct CheckChange {
  int name = 0;       // index into the names
  uint32_t hash = 0;  // 0: the object is gone
  bool operator==(const CheckChange& o) const { return name == o.name && hash == o.hash; }
};

class PlayCheck {
 public:
  // This frame's changes; new objects get the next name indices (their paths, with "#2", "#3" for
  // repeats of a path).
  std::vector<CheckChange> take(World& world);
  const std::vector<std::string>& names() const { return names_; }
  // The current hash of every name (0 for the gone).
  const std::vector<uint32_t>& hashes() const { return hashes_; }

  static uint32_t hashObject(const GameObject& o, bool actor);
  static bool isActor(const GameObject& o);

 private:
  int nameFor(const GameObject& o);
  std::unordered_map<uint64_t, int> ids_;  // object handle -> name
  std::unordered_map<std::string, int> pathUses_;
  std::vector<std::string> names_;
  std::vector<uint32_t> hashes_;
  std::vector<uint64_t> seenAt_;
  std::vector<char> actor_;  // per name, the take that last saw it
  uint64_t takes_ = 0;
};

}  // namespace sky::bot
