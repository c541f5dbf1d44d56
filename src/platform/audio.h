// Sound: clips synthesised at start-up, AudioSource components that play them, and a small mixer.
//
// The mixer runs on the game thread once per frame and advances every playing source by the frame's
// real time, so a source's state (playing, position, finished) is the same with a sound device and
// without one; headless runs simply throw the mixed samples away. The window opens the device.
//
// Built-in clips: "click", "whoosh", "punch", "kick", "explosion", "coin", "laser", "gunshot",
// "engine" (loop), "siren" (loop), "rotor" (loop), "music" (loop).
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <memory>
#include <string>
#include <vector>

namespace sky {

// Mono samples in [-1, 1] at a sample rate.
struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

class AudioClips {
 public:
  // A clip by name (built-in clips are made the first time they are asked for); nullptr if unknown.
  static const AudioClip* find(const std::string& name);
  // Adds or replaces a clip.
  static void add(AudioClip clip);
  static std::vector<std::string> builtInNames();
  // Makes every built-in clip now (start-up, so that no frame pays for it later).
  static void synthesiseAll();
};

// Plays a clip. A spatial source fades with its distance from the active camera.
class AudioSource : public Component {
  SKY_TYPE(AudioSource, Component)
  std::string clip;
  float volume = 1;  // [0, 1]
  float pitch = 1;   // playback speed; 2 plays an octave higher and twice as fast
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  bool spatial = false;
  float minDistance = 5;   // full volume within this many metres
  float maxDistance = 80;  // silent beyond

  // Starts the clip from its beginning (an unknown clip logs an error and does not play).
  void play();
  void stop();
  void pause();
  void unPause();
  bool isPlaying() const { return playing_ && !paused_; }
  // Seconds into the clip.
  float time() const;
  // Plays another clip once over whatever this source plays, at volume * volumeScale.
  void playOneShot(const std::string& clipName, float volumeScale = 1);

  void onEnable() override;
  void onDisable() override;

 private:
  friend class AudioMixer;
  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0;  // in samples of the clip
  const AudioClip* clip_ = nullptr;
  struct OneShot {
    const AudioClip* clip;
    double position;
    float volume;
  };
  std::vector<OneShot> oneShots_;
};

// App-wide sound settings and the output device.
class Audio {
 public:
  static constexpr int kSampleRate = 44100;
  // Opens the sound device (SDL); false with a log line if there is none, and then play stays silent.
  static bool openDevice();
  static void closeDevice();
  static bool deviceOpen();
  // Silences the output without touching any source's state (losing focus).
  static void setMuted(bool muted);
  static bool muted();
  static void setMasterVolume(float v);
  static float masterVolume();
  // The player's volumes, [0, 1]: music (sources on objects tagged "Music") and every other sound.
  static void setMusicVolume(float v);
  static float musicVolume();
  static void setSoundVolume(float v);
  static float soundVolume();
  // Mixes `seconds` of every playing source of `w` (the engine's audio system calls this every frame).
  // With no device the samples are dropped; with `out` given they are also appended there (tests).
  static void mix(World& w, float seconds, std::vector<float>* out = nullptr);
};

}  // namespace sky
