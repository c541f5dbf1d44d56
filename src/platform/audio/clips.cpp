// The game's sounds, synthesised from oscillators, noise and envelopes the first time they are asked
// for. Loops are built so that their end meets their start (whole numbers of cycles).
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sky {
namespace {

// Builds each built-in sound from a formula of time and keeps the result in one map. find() looks
// in that map first and calls synth() only for a listed name that is missing; synth() picks the
// formula and make() samples it into a clip. Noise starts from fixed seeds, so a sound comes out
// the same each time it is made.
constexpr int kRate = 22050;
constexpr float kTau = 6.28318530718f;

struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed) {}
  float next() {  // white noise in [-1, 1]
    // The state wraps at 32 bits, as this kind of generator needs. Bits 8 to 23 are used because
    // the lowest bits repeat quickly; 0 gives -1 and 65535 gives 1.
    s = s * 1664525u + 1013904223u;
    return static_cast<float>((s >> 8) & 0xffff) / 32767.5f - 1.0f;
  }
};

// One-pole low-pass filter.
struct LowPass {
  float a, y = 0;
  // a is the share of the gap to the input that is closed per sample: a 900 Hz cutoff gives 1 -
  // exp(-0.256), about 0.23. A lower cutoff gives a smaller share and a duller sound.
  explicit LowPass(float cutoffHz) : a(1 - std::exp(-kTau * cutoffHz / kRate)) {}
  float operator()(float x) { return y += a * (x - y); }
};

AudioClip make(const char* name, float seconds, const std::function<float(int, float)>& f) {
  AudioClip c;
  c.name = name;
  c.sampleRate = kRate;
  int n = static_cast<int>(seconds * kRate);
  c.samples.resize(static_cast<size_t>(n));
  // The calls must run once per sample and in order, because many formulas carry a phase, noise or
  // filter state from one call to the next. The clamp keeps the clip in range whatever the gains
  // add up to.
  for (int i = 0; i < n; ++i) c.samples[i] = std::clamp(f(i, static_cast<float>(i) / kRate), -1.0f, 1.0f);
  return c;
}

float square(float phase) { return std::fmod(phase, 1.0f) < 0.5f ? 1.0f : -1.0f; }
float saw(float phase) { return 2 * std::fmod(phase, 1.0f) - 1; }
float tri(float phase) { return 4 * std::fabs(std::fmod(phase, 1.0f) - 0.5f) - 1; }
float midiHz(int note) { return 440.0f * std::pow(2.0f, (note - 69) / 12.0f); }

AudioClip synth(const std::string& name) {
  if (name == "click")
    return make("click", 0.03f, [](int, float t) { return 0.6f * std::sin(kTau * 1800 * t) * std::exp(-t * 160); });

  if (name == "whoosh") {
    Noise n(7);
    LowPass lp(900);
    return make("whoosh", 0.6f, [n, lp](int, float t) mutable {
      float env = std::sin(3.14159f * t / 0.6f);
      return 0.8f * env * env * lp(n.next()) * 2.2f;
    });
  }
  if (name == "punch" || name == "kick") {
    bool kick = name == "kick";
    Noise n(kick ? 11u : 13u);
    LowPass lp(kick ? 1800.0f : 2600.0f);
    float phase = 0;
    float top = kick ? 95.0f : 140.0f;
    return make(kick ? "kick" : "punch", 0.28f, [n, lp, phase, top](int, float t) mutable {
      float f = top * std::exp(-t * 14) + 45;
      // The pitch falls as the sound plays, so phase is summed step by step; f * t would bend the
      // pitch wrongly. A kick slides from 95 + 45 = 140 Hz towards 45.
      phase += f / kRate;
      float body = std::sin(kTau * phase) * std::exp(-t * 16);
      float smack = lp(n.next()) * std::exp(-t * 60);
      return 0.9f * body + 0.7f * smack;
    });
  }
  if (name == "explosion") {
    Noise n(17);
    LowPass lp1(500), lp2(160);
    return make("explosion", 1.8f, [n, lp1, lp2](int, float t) mutable {
      float x = n.next();
      float crack = lp1(x) * std::exp(-t * 9) * 1.6f;
      float rumble = lp2(x) * std::exp(-t * 2.2f) * 3.2f;
      return crack + rumble;
    });
  }
  if (name == "coin")
    return make("coin", 0.4f, [](int, float t) {
      float f = t < 0.08f ? 987.8f : 1318.5f;  // B5 then E6
      return 0.35f * square(f * t) * std::exp(-t * 7);
    });
  if (name == "laser") {
    float phase = 0;
    return make("laser", 0.4f, [phase](int, float t) mutable {
      float f = 300 + 1500 * std::exp(-t * 9);
      phase += f / kRate;
      return 0.45f * (0.7f * std::sin(kTau * phase) + 0.3f * square(phase)) * std::exp(-t * 5);
    });
  }
  if (name == "gunshot") {
    Noise n(23);
    LowPass lp(3000);
    return make("gunshot", 0.32f, [n, lp](int, float t) mutable {
      return lp(n.next()) * std::exp(-t * 22) * 1.8f + 0.5f * std::sin(kTau * 70 * t) * std::exp(-t * 18);
    });
  }
  if (name == "engine")  // 1 s: 55 Hz and its harmonics, each a whole number of cycles
    return make("engine", 1.0f, [](int, float t) {
      float wobble = 1 + 0.15f * std::sin(kTau * 4 * t);
      return 0.35f * wobble * (0.6f * saw(55 * t) + 0.3f * square(110 * t) * 0.5f + 0.2f * std::sin(kTau * 27.5f * 2 * t));
    });
  if (name == "siren")  // 2 s: 700 Hz then 960 Hz, half a second each, twice
    return make("siren", 2.0f, [](int, float t) {
      // Both tones complete whole cycles in half a second (350 and 480), so the switch between
      // them and the loop point fall at phase 0 with no jump.
      float f = std::fmod(t, 1.0f) < 0.5f ? 700.0f : 960.0f;
      return 0.3f * tri(f * t);
    });
  if (name == "rotor") {  // 1 s: six blade chops of low noise
    Noise n(29);
    LowPass lp(350);
    return make("rotor", 1.0f, [n, lp](int, float t) mutable {
      float chop = std::pow(0.5f + 0.5f * std::cos(kTau * 6 * t), 3.0f);
      return (0.35f + 1.6f * chop) * lp(n.next()) * 1.4f + 0.15f * std::sin(kTau * 36 * t);
    });
  }
  if (name == "music") {  // 8 s at 120 beats a minute: Am, F, C, G with bass, arpeggio and a hat
    static const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    Noise n(31);
    return make("music", 8.0f, [n](int, float t) mutable {
      int bar = static_cast<int>(t / 2.0f) % 4;
      float inBar = std::fmod(t, 2.0f);
      const int* ch = chords[bar];
      // Bass on every beat.
      float beatT = std::fmod(inBar, 0.5f);
      float bass = 0.28f * tri(midiHz(ch[0] - 12) * t) * std::exp(-beatT * 3);
      // Arpeggio in eighths.
      int step = static_cast<int>(inBar / 0.25f);
      float stepT = std::fmod(inBar, 0.25f);
      // At t = 3.1 the bar is 1 (F), inBar is 1.1 and step is 4, so the note is ch[1] + 12 = 69,
      // which is 440 Hz. The second four eighths of a bar thus play an octave up.
      int note = ch[step % 3] + (step >= 4 ? 12 : 0);
      float arp = 0.12f * square(midiHz(note) * t) * std::exp(-stepT * 10);
      // Closed hat on the off-beats.
      float hatT = std::fmod(inBar + 0.25f, 0.5f);
      float hat = hatT < 0.04f ? 0.08f * n.next() * (1 - hatT / 0.04f) : 0.0f;
      return bass + arp + hat;
    });
  }
  // find() doesn't get here as long as each kBuiltIn name has a branch above; a listed name
  // without one would be cached as an empty clip.
  return {};
}

const char* const kBuiltIn[] = {"click",   "whoosh", "punch", "kick",  "explosion", "coin",
                                "laser",   "gunshot", "engine", "siren", "rotor",     "music"};

std::map<std::string, AudioClip>& clips() {
  static std::map<std::string, AudioClip> m;
  return m;
}

}  // namespace

const AudioClip* AudioClips::find(const std::string& name) {
  auto& m = clips();
  auto it = m.find(name);
  if (it != m.end()) return &it->second;
  for (const char* b : kBuiltIn)
    if (name == b) {
      auto [pos, ok] = m.emplace(name, synth(name));
      return &pos->second;
    }
  return nullptr;
}

void AudioClips::add(AudioClip clip) {
  std::string name = clip.name;
  // Assigning over an existing entry keeps its address, so pointers from find() stay valid and see
  // the new samples. A clip added under a built-in name before its first use takes that sound's
  // place.
  clips()[name] = std::move(clip);
}

std::vector<std::string> AudioClips::builtInNames() { return {std::begin(kBuiltIn), std::end(kBuiltIn)}; }

void AudioClips::synthesiseAll() {
  for (const char* b : kBuiltIn) find(b);
}

}  // namespace sky
