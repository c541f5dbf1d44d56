// Audio sources and the mixer: playing state over time, loops, pitch, errors, and the mixed samples.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sky {
namespace {

// Every test gets a fresh fixture and so its own World. source() only places a new object named
// "Speaker" with the clip set; nothing plays until a test calls play() or playOneShot(), which is
// what lets the first test see a silent source.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::setEcho(false); }
  AudioSource* source(const char* clip) {
    auto* s = world.createObject("Speaker")->addComponent<AudioSource>();
    s->clip = clip;
    return s;
  }
  World world;
};

TEST_F(AudioTest, SourceReportsPlayingUntilItsClipEnds) {
  AudioSource* s = source("coin");
  float len = AudioClips::find("coin")->length();
  // With a clip of 0.1 s or less, the midpoint would lie within the 0.05 s tolerance used below,
  // and the time check would pass on a source whose time never moved.
  ASSERT_GT(len, 0.1f);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  world.advance(len * 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), len * 0.5f, 0.05f);
  // Half plus 0.6 makes 1.1 lengths, a tenth past the end.
  world.advance(len * 0.6f);
  EXPECT_FALSE(s->isPlaying());

  s->play();
  world.step();
  s->stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0);
}

TEST_F(AudioTest, LoopsKeepPlayingAndPitchChangesTheLength) {
  AudioSource* loop = source("siren");
  loop->loop = true;
  loop->play();
  // Two and a half lengths stop the check in the middle of the third pass, not at a seam between
  // passes.
  world.advance(AudioClips::find("siren")->length() * 2.5f);
  EXPECT_TRUE(loop->isPlaying());

  AudioSource* fast = source("explosion");
  fast->pitch = 2;
  float len = AudioClips::find("explosion")->length();
  fast->play();
  // At pitch 2 the clip should last 0.5 of its length in real time, so the checks fall just before
  // that, at 0.45, and just after, at 0.55.
  world.advance(len * 0.45f);
  EXPECT_TRUE(fast->isPlaying());
  world.advance(len * 0.1f);
  EXPECT_FALSE(fast->isPlaying()) << "twice the speed ends in half the time";
}

TEST_F(AudioTest, SoundFollowsRealTimeWhilePaused) {
  AudioSource* s = source("click");
  s->play();
  // The time scale is global and outlives this world, so the test sets it back to 1 at its end.
  // The wait of 0.5 s must stay longer than the click.
  Time::setTimeScale(0);
  world.advance(0.5f);
  EXPECT_FALSE(s->isPlaying());
  Time::setTimeScale(1);
}

TEST_F(AudioTest, UnknownClipDoesNotPlayAndSaysSo) {
  AudioSource* s = source("no-such-sound");
  // Cleared first, so that the clip's name in the log can only come from the play() below.
  Log::clear();
  s->play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(Log::contains("no-such-sound"));
}

TEST_F(AudioTest, SwitchedOffSourcesAreSilentAndStop) {
  AudioSource* s = source("music");
  s->loop = true;
  s->play();
  EXPECT_TRUE(s->isPlaying());
  s->gameObject().setActive(false);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_FALSE(s->isPlaying()) << "an inactive source does not start";
  s->gameObject().setActive(true);
  // Set only after the object is active again, so the start checked below comes from switching the
  // component off and on.
  s->playOnAwake = true;
  s->setEnabled(false);
  s->setEnabled(true);
  EXPECT_TRUE(s->isPlaying()) << "playOnAwake starts it when switched on";
}

TEST_F(AudioTest, MixerSumsPlayingSourcesAtTheirVolume) {
  AudioSource* s = source("engine");
  s->loop = true;
  s->play();
  std::vector<float> loud, quiet, none;
  Audio::mix(world, 0.1f, &loud);
  s->volume = 0.25f;
  Audio::mix(world, 0.1f, &quiet);
  s->mute = true;
  Audio::mix(world, 0.1f, &none);
  // Loudness is compared as root mean square, so the blocks need not match sample by sample. An
  // empty block gives 0 instead of a division by zero.
  auto rms = [](const std::vector<float>& v) {
    double sum = 0;
    for (float x : v) sum += x * x;
    return v.empty() ? 0.0 : std::sqrt(sum / v.size());
  };
  ASSERT_NEAR(static_cast<double>(loud.size()), Audio::kSampleRate * 0.1, 2);
  EXPECT_GT(rms(loud), 0.05);
  EXPECT_NEAR(rms(quiet) / rms(loud), 0.25, 0.05);
  EXPECT_EQ(rms(none), 0.0);
  EXPECT_TRUE(s->isPlaying()) << "a muted source keeps its place";
}

TEST_F(AudioTest, OneShotsPlayOverTheSource) {
  AudioSource* s = source("engine");
  // Only the one-shot is started here; the source's own "engine" clip has to stay idle though the
  // mix is audible.
  s->playOneShot("gunshot");
  std::vector<float> out;
  Audio::mix(world, 0.05f, &out);
  double peak = 0;
  for (float x : out) peak = std::max(peak, static_cast<double>(std::fabs(x)));
  EXPECT_GT(peak, 0.1);
  EXPECT_FALSE(s->isPlaying()) << "the source's own clip was never started";
}

TEST_F(AudioTest, BuiltInClipsAreMadeAndInRange) {
  for (const std::string& name : AudioClips::builtInNames()) {
    const AudioClip* c = AudioClips::find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_GT(c->length(), 0.01f) << name;
    float peak = 0;
    // The peak must lie above 0.05 and at most at 1, the full scale of a float sample.
    for (float x : c->samples) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, 1.0f) << name;
    EXPECT_GT(peak, 0.05f) << name << " is silent";
  }
  EXPECT_EQ(AudioClips::find("nothing"), nullptr);
}

}  // namespace
}  // namespace sky
