// A clip player: plays or cross-fades one named clip at a time. The clips are the figure rig's poses (see
// FigurePoses::names); while a clip plays, a figure rig on the same object shows it instead of what its
// animator's parameters say. A clip that does not loop stops after its length.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class ClipPlayer : public Component {
  SKY_TYPE(ClipPlayer, Component)

  // Scene data.
  std::string clip;                // played when the object starts, if playAutomatically
  bool playAutomatically = true;
  std::vector<std::string> clips;  // the clips this player has; empty means every figure pose
  bool loop = false;               // loop every clip, not only the cyclic ones

  // Starts a clip from its beginning at once; false (with a log line) for a clip it does not have.
  bool play(const std::string& name);
  // Fades from what plays now to `name` over `fadeLength` seconds.
  bool crossFade(const std::string& name, float fadeLength = 0.3f);
  void stop();
  // For scene bindings and delayed calls by name.
  void playClip(const std::string& name) { play(name); }
  void crossFadeClip(const std::string& name) { crossFade(name); }
  bool hasClip(const std::string& name) const;
  bool isPlaying() const { return playing_; }
  bool isPlaying(const std::string& name) const { return playing_ && current_ == name; }
  const std::string& currentClip() const { return current_; }
  float clipTime() const { return time_; }
  // The clip that is fading out and how far the fade has come (1 when none is fading).
  const std::string& fadingClip() const { return previous_; }
  float fadingClipTime() const { return previousTime_; }
  float fadeWeight() const;

  // Advances the clock (the animation system calls this once a frame).
  void advance(float dt);

  void start() override;
  void update() override {}

 private:
  bool playing_ = false;
  std::string current_;
  float time_ = 0;
  std::string previous_;
  float previousTime_ = 0;
  float fade_ = 0, fadeLength_ = 0;
};

}  // namespace sky
