// AudioSource: which clip, how loud and fast, and where playback stands. The mixer moves it on.
#include "platform/audio.h"

#include "platform/audio/audio_registry.h"

namespace sky {

// Holds a source's playback state: play() looks up the clip and rewinds, and the mixer then moves
// position_ on for the sources that onEnable() put in the registry. reflect() exposes the settings
// and the controls that take no argument. Disabling a source stops it and takes it off that list.
void AudioSource::reflect(Reflector<AudioSource>& r) {
  r.field("clip", &AudioSource::clip);
  r.field("volume", &AudioSource::volume);
  r.field("pitch", &AudioSource::pitch);
  r.field("loop", &AudioSource::loop);
  r.field("playOnAwake", &AudioSource::playOnAwake);
  r.field("mute", &AudioSource::mute);
  r.field("spatial", &AudioSource::spatial);
  r.field("minDistance", &AudioSource::minDistance);
  r.field("maxDistance", &AudioSource::maxDistance);
  r.bind("play", &AudioSource::play);
  r.bind("stop", &AudioSource::stop);
  r.bind("pause", &AudioSource::pause);
  r.bind("unPause", &AudioSource::unPause);
}
SKY_REGISTER(AudioSource)

void AudioSource::play() {
  // The name is resolved here, so a later change of clip is heard only after another play(). A
  // failed lookup also ends whatever was playing.
  clip_ = AudioClips::find(clip);
  if (!clip_) {
    Log::errorf("audio source on '{}': no clip named '{}'", gameObject().path(), clip);
    playing_ = false;
    return;
  }
  // Like any component, a source that is switched off does not sound.
  if (!isActiveAndEnabled()) {
    playing_ = false;
    return;
  }
  playing_ = true;
  paused_ = false;
  position_ = 0;
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  oneShots_.clear();
}

void AudioSource::pause() {
  // The mixer doesn't look at paused_ for one-shots, so they play on through a pause.
  if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

float AudioSource::time() const {
  if (!clip_ || clip_->sampleRate <= 0) return 0;
  // position_ counts clip samples: 11025 at 22050 Hz is 0.5 s.
  return static_cast<float>(position_ / clip_->sampleRate);
}

void AudioSource::playOneShot(const std::string& clipName, float volumeScale) {
  const AudioClip* c = AudioClips::find(clipName);
  if (!c) {
    Log::errorf("audio source on '{}': no clip named '{}'", gameObject().path(), clipName);
    return;
  }
  if (!isActiveAndEnabled()) return;
  oneShots_.push_back({c, 0.0, volumeScale});
}

void AudioSource::onEnable() {
  auto& reg = audio::registry(gameObject().world());
  reg.add(this);
  if (playOnAwake) play();
}

void AudioSource::onDisable() {
  // stop() also drops the one-shots, so enabling the source again resumes nothing.
  stop();
  audio::registry(gameObject().world()).remove(this);
}

}  // namespace sky
