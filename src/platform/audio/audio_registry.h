// The audio sources of one world that are active and enabled, and the system that mixes them.
#pragma once

#include "platform/audio.h"

#include <algorithm>
#include <vector>

namespace sky::audio {

struct AudioRegistry : public EngineSystem {
  std::vector<AudioSource*> sources;
  void add(AudioSource* s) {
    if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
  }
  void remove(AudioSource* s) {
    auto it = std::find(sources.begin(), sources.end(), s);
    if (it != sources.end()) sources.erase(it);
  }
  // Sound follows real time (it goes on while the game is paused).
  void update(World& w, float) override;
};

inline AudioRegistry& registry(World& w) { return w.system<AudioRegistry>(); }

}  // namespace sky::audio
