/*
 * Tracks which clip plays, how far it has run and what it fades from; it poses nothing itself.
 * play() and crossFade() choose the clip, advance() moves the clocks, and readers take the names,
 * times and fadeWeight(). At most two clips are held, the current and the one fading out.
 */
#include "platform/animation/clip_player.h"

#include "platform/animation/figure_pose.h"

#include <algorithm>

namespace sky {

void ClipPlayer::reflect(Reflector<ClipPlayer>& r) {
  r.field("clip", &ClipPlayer::clip);
  r.field("playAutomatically", &ClipPlayer::playAutomatically);
  r.field("clips", &ClipPlayer::clips);
  r.field("loop", &ClipPlayer::loop);
  r.bind("Play", &ClipPlayer::playClip);
  r.bind("CrossFade", &ClipPlayer::crossFadeClip);
  r.bind("Stop", &ClipPlayer::stop);
}
SKY_REGISTER(ClipPlayer)

void ClipPlayer::start() {
  // A clip already started by other code is kept.
  if (playAutomatically && !clip.empty() && !playing_) play(clip);
}

bool ClipPlayer::hasClip(const std::string& name) const {
  if (!FigurePoses::exists(name)) return false;
  return clips.empty() || std::find(clips.begin(), clips.end(), name) != clips.end();
}

bool ClipPlayer::play(const std::string& name) {
  // Tested before any state changes, so a refused request leaves the running clip alone.
  if (!hasClip(name)) {
    Log::errorf("clip player on '{}' has no clip '{}'", gameObject().path(), name);
    return false;
  }
  current_ = name;
  time_ = 0;
  playing_ = true;
  previous_.clear();
  fade_ = fadeLength_ = 0;
  return true;
}

bool ClipPlayer::crossFade(const std::string& name, float fadeLength) {
  if (!hasClip(name)) {
    Log::errorf("clip player on '{}' has no clip '{}'", gameObject().path(), name);
    return false;
  }
  // Neither restarts the clip nor disturbs a fade into it.
  if (playing_ && current_ == name) return true;
  if (playing_ && fadeLength > 0) {
    previous_ = current_;
    previousTime_ = time_;
    fade_ = 0;
    fadeLength_ = fadeLength;
  } else {
    previous_.clear();
    fade_ = fadeLength_ = 0;
  }
  current_ = name;
  time_ = 0;
  playing_ = true;
  return true;
}

void ClipPlayer::stop() {
  playing_ = false;
  previous_.clear();
  fade_ = fadeLength_ = 0;
}

float ClipPlayer::fadeWeight() const {
  if (previous_.empty() || fadeLength_ <= 0) return 1;
  // 0.1 s into a 0.25 s fade gives 0.4.
  return std::min(1.0f, fade_ / fadeLength_);
}

void ClipPlayer::advance(float dt) {
  if (!playing_) return;
  time_ += dt;
  if (!previous_.empty()) {
    previousTime_ += dt;
    fade_ += dt;
    if (fade_ >= fadeLength_) previous_.clear();
  }
  float len = FigurePoses::length(current_);
  bool loops = loop || FigurePoses::loops(current_);
  // A length of 0 never ends the clip; for looping clips time_ keeps growing unwrapped.
  if (len > 0 && !loops && time_ >= len) stop();
}

}  // namespace sky
