// The mixer: advances every playing source by the frame's real time and, when there is a sound
// device, sums them into mono samples and queues them on it. All of it runs on the game thread; SDL's
// queue hands the samples to the device.
#include "platform/audio.h"

#include "platform/audio/audio_registry.h"
#include "platform/render_components.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef __unix__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sky {
namespace {

struct DeviceState {
  SDL_AudioDeviceID device = 0;
  bool muted = false;
  float master = 0.8f;
  float music = 1;   // sources on objects tagged "Music"
  float sound = 1;   // every other source
  double carry = 0;  // fraction of a sample left over from the last frame
};

DeviceState& dev() {
  static DeviceState d;
  return d;
}

// Volume from the distance to the listener: full within minDistance, silent beyond maxDistance.
float distanceGain(const AudioSource& s, const Vec3* listener) {
  if (!s.spatial || !listener) return 1;
  float d = math::distance(s.transform().position(), *listener);
  if (d <= s.minDistance) return 1;
  if (d >= s.maxDistance || s.maxDistance <= s.minDistance) return 0;
  return 1 - (d - s.minDistance) / (s.maxDistance - s.minDistance);
}

}  // namespace

class AudioMixer {
 public:
  // Plays `frames` output samples of one voice into `buf` (or only moves it on when buf is null).
  // Returns false when a non-looping voice ran out.
  static bool voice(const AudioClip& clip, double& pos, float pitch, bool loop, float gain, int frames,
                    float* buf) {
    const double n = static_cast<double>(clip.samples.size());
    if (n <= 0) return false;
    const double step = std::clamp(pitch, 0.0f, 3.0f) * clip.sampleRate / Audio::kSampleRate;
    if (!buf || gain <= 0) {
      pos += step * frames;
      if (pos < n) return true;
      if (!loop) return false;
      pos = std::fmod(pos, n);
      return true;
    }
    const float* s = clip.samples.data();
    for (int i = 0; i < frames; ++i) {
      if (pos >= n) {
        if (!loop) return false;
        pos = std::fmod(pos, n);
      }
      size_t a = static_cast<size_t>(pos);
      size_t b = a + 1 < clip.samples.size() ? a + 1 : (loop ? 0 : a);
      float f = static_cast<float>(pos - static_cast<double>(a));
      buf[i] += gain * (s[a] + (s[b] - s[a]) * f);
      pos += step;
    }
    return pos < n || loop;
  }

  static void source(AudioSource& src, int frames, float* buf, const Vec3* listener) {
    const float group = src.gameObject().compareTag("Music") ? dev().music : dev().sound;
    float gain = src.mute ? 0.0f : math::clamp01(src.volume) * group * distanceGain(src, listener);
    if (src.playing_ && !src.paused_ && src.clip_) {
      if (!voice(*src.clip_, src.position_, src.pitch, src.loop, gain, frames, buf)) {
        src.playing_ = false;
        src.position_ = 0;
      }
    }
    for (auto it = src.oneShots_.begin(); it != src.oneShots_.end();) {
      if (voice(*it->clip, it->position, src.pitch, false, gain * it->volume, frames, buf)) ++it;
      else it = src.oneShots_.erase(it);
    }
  }
};

namespace {
// ALSA prints its probing failures straight to stderr (a machine without a sound card gets a screenful);
// they are silenced while the device is opened, and our own one-line warning says what happened.
struct QuietStderr {
#ifdef __unix__
  int saved = -1;
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(2);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
  }
#endif
};
}  // namespace

bool Audio::openDevice() {
  DeviceState& d = dev();
  if (d.device) return true;
  std::string why;
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = std::string("no sound: ") + SDL_GetError();
    } else {
      SDL_AudioSpec want{}, have{};
      want.freq = kSampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = 1;
      want.samples = 1024;
      want.callback = nullptr;  // samples are queued from the game thread
      d.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (!d.device) why = std::string("no sound device: ") + SDL_GetError();
    }
  }
  if (!d.device) {
    Log::warning(why);
    return false;
  }
  SDL_PauseAudioDevice(d.device, 0);
  return true;
}

void Audio::closeDevice() {
  DeviceState& d = dev();
  if (!d.device) return;
  SDL_CloseAudioDevice(d.device);
  d.device = 0;
  // The audio subsystem stays up: unloading the sound library would only strand its own allocations,
  // and opening the device again is cheaper with it loaded.
}

bool Audio::deviceOpen() { return dev().device != 0; }
void Audio::setMuted(bool muted) { dev().muted = muted; }
bool Audio::muted() { return dev().muted; }
void Audio::setMasterVolume(float v) { dev().master = math::clamp01(v); }
float Audio::masterVolume() { return dev().master; }
void Audio::setMusicVolume(float v) { dev().music = math::clamp01(v); }
float Audio::musicVolume() { return dev().music; }
void Audio::setSoundVolume(float v) { dev().sound = math::clamp01(v); }
float Audio::soundVolume() { return dev().sound; }

void Audio::mix(World& w, float seconds, std::vector<float>* out) {
  DeviceState& d = dev();
  double want = std::max(0.0f, seconds) * kSampleRate + d.carry;
  int frames = static_cast<int>(want);
  d.carry = want - frames;
  if (frames <= 0) return;
  const bool toDevice = d.device != 0;
  std::vector<float> buf;
  if (toDevice || out) buf.assign(static_cast<size_t>(frames), 0.0f);

  Vec3 listenerPos;
  const Vec3* listener = nullptr;
  if (Camera* cam = Camera::main(w)) {
    listenerPos = cam->transform().position();
    listener = &listenerPos;
  }
  auto& reg = audio::registry(w);
  std::vector<Ref<AudioSource>> sources(reg.sources.begin(), reg.sources.end());
  for (auto& r : sources)
    if (AudioSource* s = r.get()) AudioMixer::source(*s, frames, buf.empty() ? nullptr : buf.data(), listener);

  for (float& x : buf) x = std::clamp(x * d.master, -1.0f, 1.0f);
  if (out) out->insert(out->end(), buf.begin(), buf.end());
  if (!toDevice) return;
  if (d.muted) std::fill(buf.begin(), buf.end(), 0.0f);
  const Uint32 bytesPerSecond = kSampleRate * sizeof(float);
  Uint32 queued = SDL_GetQueuedAudioSize(d.device);
  if (queued > bytesPerSecond / 4) return;  // far ahead (a stall of the device): drop this frame's share
  if (queued < bytesPerSecond / 30) {       // about to run dry: keep a small cushion of silence
    std::vector<float> cushion(kSampleRate / 20, 0.0f);
    SDL_QueueAudio(d.device, cushion.data(), static_cast<Uint32>(cushion.size() * sizeof(float)));
  }
  SDL_QueueAudio(d.device, buf.data(), static_cast<Uint32>(buf.size() * sizeof(float)));
}

void audio::AudioRegistry::update(World& w, float) { Audio::mix(w, w.time().unscaledDeltaTime); }

}  // namespace sky
