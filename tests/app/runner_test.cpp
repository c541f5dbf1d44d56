// Runs the real skylash executable: the headless runner with scripts and dumps, exit codes, --check-data.
#include <gtest/gtest.h>
#include "support/skylash_process.h"
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Tests the skylash program from outside: each test starts it as a separate process and judges it
// by its exit code, its output and the files it leaves behind. The fixture gives a test its own
// scratch folder, writes scripts or scene data into it, runs the program there and reads dumps,
// pictures and logs back from the same place. Small lookup helpers then search a parsed dump for
// an object, a behaviour or a log line. Relative file names in arguments and scripts work only
// because the process runs in that folder, so inputs must be written there before the run and
// results read after it.
const std::string kData = SKY_TEST_DATA_DIR;
// Wrapping the macro in std::string first makes the + join strings rather than act on plain
// character pointers.
const std::string kScripts = std::string(SKY_SOURCE_DIR) + "/tests/scripts";

using sky::test::ProcessResult;
using sky::test::readFile;
using sky::test::skylashBin;

// A scratch folder per test; the runner works in it (relative dump paths land here).
class RunnerTest : public ::testing::Test {
 protected:
  // The process id and the test name together keep parallel test processes, and tests within one
  // process, out of each other's folders. Removing the folder before creating it matters because a
  // failed test leaves its folder behind and process ids get reused, so stale dumps could
  // otherwise satisfy a later check.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("skylash-runner-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A failed test keeps its folder, so the scripts, dumps and logs of that run can still be
    // looked at.
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs skylash with `args` in the scratch folder, without a shell; `env` adds NAME=VALUE pairs.
  ProcessResult run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    // The scratch folder is passed as the working directory, which is why tests can name files as
    // plain "final.json" and read them back through dir_.
    return sky::test::runSkylash(args, dir_, env);
  }

  // Any subfolder in `name` must exist already, since ofstream does not create folders. The
  // temporary stream is closed at the end of its statement, so the text is on disk before a
  // process is started. Binary mode keeps the bytes as given, which matters for tests that check a
  // line and column in a message.
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  // Text that is not valid JSON makes parse throw, which ends the calling test as a failure.
  json readJson(const std::string& name) const { return json::parse(readFile(dir_ / name)); }
  // The extra arguments go last, after the defaults, and SameSeedAndScriptGiveTheSameDump relies
  // on that when it replaces the final element. The data folder "home" lies inside the scratch
  // folder, so nothing is carried over from one test to another.
  std::vector<std::string> headless(std::vector<std::string> extra) const {
    std::vector<std::string> a = {"--headless", "--data-root", kData + "/app", "--data-dir", (dir_ / "home").string()};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  fs::path dir_;
};

// Returns a pointer into `dump`, so the dump must outlive the result and stay unchanged; do not
// pass a temporary. The first match wins and null means there is no such object. An entry without
// a "path" key throws instead of being skipped.
const json* objectAt(const json& dump, const std::string& path) {
  for (auto& o : dump.at("objects"))
    if (o.at("path") == path) return &o;
  return nullptr;
}

// Finds the first behaviour of the type, whichever object it sits on, so it suits types that occur
// once in the scene. Like objectAt, it returns null when nothing matches and points into the dump.
const json* behaviourOf(const json& dump, const std::string& type) {
  for (auto& b : dump.at("behaviours"))
    if (b.at("type") == type) return &b;
  return nullptr;
}

// Compares the whole text, not a part of it: "clicks" does not find "clicks 1".
const json* logLine(const json& dump, const std::string& text) {
  for (auto& l : dump.at("log"))
    if (l.at("text") == text) return &l;
  return nullptr;
}

// The assertion on the size comes first because the lines below index three elements. Being in a
// helper, a failed ASSERT leaves only this function and the calling test goes on. The object is
// printed with each mismatch to show which one was wrong.
void expectPosition(const json& object, float x, float y, float z) {
  ASSERT_EQ(object.at("position").size(), 3u);
  EXPECT_NEAR(object["position"][0].get<double>(), x, 1e-3) << object.dump();
  EXPECT_NEAR(object["position"][1].get<double>(), y, 1e-3) << object.dump();
  EXPECT_NEAR(object["position"][2].get<double>(), z, 1e-3) << object.dump();
}

// One long run covers the script actions together, then checks their effects in two dumps:
// final.json from the --dump option and mid.json from a dump step inside the script. Expected
// values depend on the contents of runner_every_action.json, so a change to that script has to be
// matched here.
TEST_F(RunnerTest, PlaysAFixtureSceneWithEveryScriptAction) {
  ProcessResult r = run(headless({"--scene", "RunnerFixture", "--mode", "2", "--level", "3", "--seconds", "5", "--script",
                        kScripts + "/runner_every_action.json", "--dump", "final.json"}));
  // Without a successful run the dumps may not exist, so the test stops here and shows stderr.
  ASSERT_EQ(r.code, 0) << r.err;
  json d = readJson("final.json");
  json mid = readJson("mid.json");

  // Exactly the documented keys, in order.
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  // The full list is compared, so an additional top-level key fails as well as a missing one. A
  // new key must be added here at its alphabetical place.
  std::vector<std::string> want = {"analytics", "behaviours", "frame",     "gameConstants", "log",      "objects",
                                   "scene",     "settings",   "time",      "timeScale",     "unscaledTime"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(d["scene"], "RunnerFixture");
  // No --fps is given, so this also pins the default step: 150 frames in 5 s is 30 frames a
  // second.
  EXPECT_EQ(d["frame"], 150);
  EXPECT_NEAR(d["time"].get<double>(), 5.0, 1e-3);
  EXPECT_NEAR(d["unscaledTime"].get<double>(), 5.0, 1e-3);
  EXPECT_EQ(d["timeScale"], 1.0);

  // Command-line choices and the set step reach the shared state.
  EXPECT_EQ(d["gameConstants"]["activeLevel"], 3);
  EXPECT_EQ(d["gameConstants"]["activeMode"], 2);
  EXPECT_EQ(d["gameConstants"]["enemyDeadCount"], 2);
  EXPECT_EQ(d["gameConstants"]["activePassenger"], "Spinner");  // an object member set by path
  EXPECT_TRUE(d["settings"].is_object());
  EXPECT_TRUE(d["analytics"].is_array());

  // press/hold/axis: one grab, one throw, Fire2 held a second, walked 3 m forward, then jumped 2 m.
  const json* player = behaviourOf(d, "FixturePlayer");
  ASSERT_TRUE(player);
  EXPECT_EQ(player->at("object"), "Player");
  EXPECT_EQ(player->at("enabled"), true);
  EXPECT_EQ(player->at("fields")["grabs"], 1);
  EXPECT_EQ(player->at("fields")["shots"], 1);
  // The tolerance is a little over one frame (1/30 s is about 0.033 s), so a hold that gains or
  // loses one frame still passes.
  EXPECT_NEAR(player->at("fields")["heldSeconds"].get<double>(), 1.0, 0.04);
  EXPECT_EQ(player->at("fields")["ball"], "FixtureBall");
  EXPECT_EQ(player->at("fields")["speed"], 4.0);  // set on PATH:Type.field
  ASSERT_TRUE(objectAt(d, "Player"));
  expectPosition(*objectAt(d, "Player"), 0, 2, 3);
  const json* shot = logLine(d, "shot 1");
  ASSERT_TRUE(shot);
  // 0.05 s allows the shot to land one frame early or late, at about 0.967 or 1.033 s, but not
  // two.
  EXPECT_NEAR(shot->at("time").get<double>(), 1.0, 0.05);

  // click by path and by Type.field, call with and without an object path, set of a behaviour field.
  const json* counter = behaviourOf(d, "FixtureCounter");
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->at("fields")["count"], 7);
  EXPECT_EQ(counter->at("fields")["label"], "taps");
  EXPECT_EQ(counter->at("fields")["button"], "Canvas/Greyed");  // a reference field set by path
  EXPECT_EQ(counter->at("fields")["prize"], "Canvas/Prize");
  // Only the count of 2 is recorded as a milestone, although the count ends at 7; it matches the
  // "clicks reached 2" line checked below.
  EXPECT_EQ(counter->at("fields")["milestones"], json::parse("[2]"));
  for (const char* text : {"grab 1", "clicks 1", "clicks 2", "clicks reached 2", "clicks 7", "jump 2",
                           "Spinner spins the other way", "FixtureBall gone", "Fire2 released after 1.00 s in all"})
    EXPECT_TRUE(logLine(d, text)) << text;
  EXPECT_EQ(counter->at("fields")["display"], "Canvas/Counter");  // a component by its object's path
  ASSERT_TRUE(objectAt(d, "Canvas/Counter"));
  EXPECT_EQ(objectAt(d, "Canvas/Counter")->at("text"), "clicks 7");
  EXPECT_FALSE(objectAt(d, "Canvas/Prize")->contains("text"));  // only objects with a UI text have one
  // The dump at 1.5 s still shows the text from before the first click, which proves the label
  // changed during the run and did not merely start with the right text.
  EXPECT_EQ(objectAt(mid, "Canvas/Counter")->at("text"), "no clicks yet");
  EXPECT_EQ(behaviourOf(d, "FixtureSpinner")->at("fields")["speed"], -90.0);

  // move by path and by Type.field; the milestone showed the prize.
  expectPosition(*objectAt(d, "Spinner"), 4, 5, 6);
  const json* prize = objectAt(d, "Canvas/Prize");
  ASSERT_TRUE(prize);
  EXPECT_EQ(prize->at("active"), true);
  EXPECT_EQ(prize->at("activeInHierarchy"), true);
  EXPECT_EQ(prize->at("name"), "Prize");
  EXPECT_EQ(prize->at("tag"), "Untagged");
  expectPosition(*prize, 1, 1, 1);
  EXPECT_EQ(objectAt(d, "Canvas")->at("layer"), 5);

  // The dump step wrote the state at 1.5 s, while the thrown ball still flew; it is gone at the end.
  EXPECT_NEAR(mid["unscaledTime"].get<double>(), 1.5, 1e-3);
  // 1.5 s at 30 frames a second is frame 45, so the dump step ran on the frame its time asks for.
  EXPECT_EQ(mid["frame"], 45);
  const json* ball = objectAt(mid, "FixtureBall");
  ASSERT_TRUE(ball) << mid["objects"].dump();
  EXPECT_GT(ball->at("position")[2].get<double>(), 1.5);
  // Null is the wanted result here: the ball was found in the middle dump and must have left the
  // object list by the end.
  EXPECT_FALSE(objectAt(d, "FixtureBall"));
}

// Runs the same command twice in one folder and compares the parsed dumps, so key order and
// spacing in the files do not matter. The second run finds the home folder as the first one left
// it, and that must not alter the result either.
TEST_F(RunnerTest, SameSeedAndScriptGiveTheSameDump) {
  auto args = headless({"--scene", "RunnerFixture", "--seconds", "3", "--seed", "7", "--script",
                        kScripts + "/runner_every_action.json", "--dump", "a.json"});
  ASSERT_EQ(run(args).code, 0);
  // The last argument is the dump's file name. Changing it keeps the first dump from being
  // overwritten, while the seed, script and length stay the same.
  args.back() = "b.json";
  ASSERT_EQ(run(args).code, 0);
  EXPECT_EQ(readJson("a.json"), readJson("b.json"));
}

// One row of the table below. A null `script` means that no --script is passed, and a null
// `reason` means that stderr is not checked, as for the run that succeeds.
struct ExitCase {
  const char* what;
  std::vector<std::string> args;  // after the headless defaults
  const char* script;             // written to script.json and passed with --script when set
  int code;
  const char* reason;             // part of the one-line reason on stderr
};

TEST_F(RunnerTest, ExitCodesAndOneLineReasons) {
  // Messages are matched closely because they tell script authors where to look. In the malformed
  // script, column 39 is the "]" right after the trailing comma, and /steps/1 is the element that
  // should have followed it. The two oversized arguments are refused at different places: the
  // integer 3000000000 is above the int limit of 2147483647 and is reported at /steps/0/arg, while
  // the float 1e30 is reported by the call step itself, with its time and operation.
  const ExitCase cases[] = {
      {"a run that completes", {"--scene", "RunnerFixture", "--seconds", "0.5"}, nullptr, 0, nullptr},
      {"frame rate out of range", {"--fps", "5"}, nullptr, 2, "--fps"},
      {"level out of range", {"--level", "14"}, nullptr, 2, "--level"},
      {"unknown option", {"--bogus"}, nullptr, 2, "--bogus"},
      {"not a number", {"--seconds", "soon"}, nullptr, 2, "--seconds"},
      {"unknown scene", {"--scene", "Nope"}, nullptr, 2, "scene 'Nope' cannot be loaded"},
      {"malformed script", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 1, "press": "grab"},]})", 2,
       "script.json:1:39: /steps/1: malformed JSON"},
      {"step without an action", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 1}]})", 2,
       "script.json: /steps/0: a step needs an action"},
      {"two actions in a step", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 1, "press": "a", "click": "b"}]})",
       2, "a step has one action"},
      {"click on nothing", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 0.5, "click": "Canvas/Nope"}]})", 2,
       "/steps/0: click 'Canvas/Nope' at 0.5 s: no such object"},
      {"click on an inactive object", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0.5, "click": "Canvas/Prize"}]})", 2, "'Canvas/Prize' is not active"},
      {"click on a greyed button", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0.5, "click": "Canvas/Greyed"}]})", 2, "the button 'Canvas/Greyed' is not interactable"},
      {"click on an object without a button", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0.5, "click": "Spinner"}]})", 2, "'Spinner' has no button"},
      {"unknown button", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 0.5, "press": "Fire 1"}]})", 2,
       "/steps/0/press: unknown button 'Fire 1'"},
      {"unknown operation", {"--scene", "RunnerFixture"}, R"({"steps": [{"at": 0, "call": "FixtureCounter.Explode"}]})", 2,
       "FixtureCounter has no operation 'Explode'"},
      {"wrong argument", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "call": "FixtureCounter.Add", "arg": "many"}]})", 2, "FixtureCounter.Add takes"},
      {"unknown shared member", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "set": {"GameConstants.nope": 1}}]})", 2, "GameConstants.nope"},
      {"seconds that are not a number", {"--seconds", "nan"}, nullptr, 2, "--seconds: expected a number from 0 to 86400, got nan"},
      {"infinite seconds", {"--seconds", "inf"}, nullptr, 2, "--seconds: expected a number"},
      {"frame rate written as a float", {"--fps", "1e3"}, nullptr, 2, "--fps: expected a whole number from 10 to 1000, got 1e3"},
      {"an option the runner would drop", {"--fullscreen"}, nullptr, 2, "--fullscreen does nothing with --headless"},
      {"a float argument too large for an int", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "call": "FixtureCounter.Add", "arg": 1e30}]})", 2,
       "script.json: /steps/0: call 'FixtureCounter.Add' at 0 s: FixtureCounter.Add takes int, got 1e+30 (not a whole number in int range)"},
      {"an integer argument too large for an int", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "call": "FixtureCounter.Add", "arg": 3000000000}]})", 2, "script.json: /steps/0/arg: expected"},
      {"set of a field that does not exist", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "set": {"FixtureCounter.nope": 1}}]})", 2,
       "script.json: /steps/0/set/FixtureCounter.nope: set at 0 s: FixtureCounter has no such field"},
      {"set of a field with a wrong value", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "set": {"FixtureCounter.count": "x"}}]})", 2,
       "script.json: /steps/0/set/FixtureCounter.count: set at 0 s: expected an integer"},
      {"screenshot that cannot be written", {"--scene", "RunnerFixture"},
       R"({"steps": [{"at": 0, "screenshot": "no-such-folder/shot.png"}]})", 2, "/steps/0: screenshot 'no-such-folder/shot.png'"},
  };
  // The rows share one scratch folder, so script.json is overwritten by each row that has a
  // script. Checks are EXPECTs, so one bad row does not hide those after it, and `what` names the
  // row in the output.
  for (const ExitCase& c : cases) {
    std::vector<std::string> args = c.args;
    if (c.script) {
      write("script.json", c.script);
      args.push_back("--script");
      args.push_back("script.json");
    }
    ProcessResult r = run(headless(args));
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.err;
    if (!c.reason) continue;
    // The reason is the last line on stderr, on its own.
    std::string last = r.err;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    // Takes the text after the last newline, or all of it when there is none. For "note\nskylash:
    // x" the newline is at 4, so the result starts at 5. Trailing newlines had to be removed
    // first, or the result would be empty.
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Empty stderr fails it too.
    EXPECT_EQ(last.rfind("skylash: ", 0), 0u) << c.what << ": " << last;
    EXPECT_NE(last.find(c.reason), std::string::npos) << c.what << ": " << last;
  }
}

// Looks only at the eight signature bytes that open a PNG file; the picture itself is not decoded.
// A shorter file gives a shorter string and so false.
bool isPng(const fs::path& p) {
  std::string head = readFile(p).substr(0, 8);
  return head == std::string("\x89PNG\r\n\x1a\n", 8);
}

// Pictures and the window need a GL driver.
const std::vector<std::pair<std::string, std::string>> kGraphicsEnv = sky::test::windowEnv();

// Pictures are taken in two ways in one headless run: by a script step at 0.5 s and by the
// --screenshot option. Although there is no window, the run gets the graphics environment, since
// drawing needs it.
TEST_F(RunnerTest, ScreenshotStepAndOptionSavePictures) {
  write("script.json", R"({"steps": [{"at": 0.5, "screenshot": "step.png"}]})");
  ProcessResult r = run(headless({"--scene", "RunnerFixture", "--seconds", "1", "--script", "script.json",
                                  "--screenshot", "end.png"}),
                        kGraphicsEnv);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(isPng(dir_ / "step.png"));
  EXPECT_TRUE(isPng(dir_ / "end.png"));
}

// The arguments are spelled out because headless() would add --headless. Without user input the
// run must end by itself after --seconds, and an unknown scene must give the same exit code 2 as
// in the headless runner.
TEST_F(RunnerTest, WindowedGameStartsAndEndsAfterItsSeconds) {
  ProcessResult r = run({"--data-root", kData + "/app", "--data-dir", (dir_ / "home").string(), "--scene",
                         "RunnerFixture", "--seconds", "0.5"},
                        kGraphicsEnv);
  EXPECT_EQ(r.code, 0) << r.err;
  ProcessResult bad = run({"--data-root", kData + "/app", "--data-dir", (dir_ / "home").string(), "--scene", "Nope"},
                          kGraphicsEnv);
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("skylash: scene 'Nope' cannot be loaded"), std::string::npos) << bad.err;
}

TEST_F(RunnerTest, EveryScriptProblemIsPrinted) {
  // Four steps hold five problems: step 0 has a bad time, step 1 both a negative time and a click
  // that is not a string, step 2 no action, and step 3 an array as argument. Finding both faults
  // of step 1 shows that checking goes on within a step after its first problem.
  write("script.json", R"({"steps": [{"at": "x", "press": "grab"}, {"at": -1, "click": 3}, {"at": 1},
                                     {"at": 2, "call": "FixtureCounter.Add", "arg": [1]}]})");
  ProcessResult r = run(headless({"--scene", "RunnerFixture", "--script", "script.json"}));
  EXPECT_EQ(r.code, 2);
  for (const char* problem : {"script.json: /steps/0/at: expected a number of seconds",
                              "script.json: /steps/1/at: expected a number of seconds from 0 up, got -1",
                              "script.json: /steps/1/click: expected a non-empty string",
                              "script.json: /steps/2: a step needs an action",
                              "script.json: /steps/3/arg: expected a bool, integer, number or string"})
    EXPECT_NE(r.err.find(std::string("skylash: ") + problem + ""), std::string::npos) << problem << "\n" << r.err;
  // The loop shows that these five are printed; this also rules out a list cut short with a
  // closing "more)" note.
  EXPECT_EQ(r.err.find("more)"), std::string::npos) << r.err;
  // Unknown control names are all listed too.
  write("names.json", R"({"steps": [{"at": 0, "press": "Fire 1"}, {"at": 0, "axis": "Sideways", "value": 1}]})");
  // Both steps here are well formed, so the unknown names are the only faults. The second must be
  // reported even though the first already failed.
  ProcessResult names = run(headless({"--scene", "RunnerFixture", "--script", "names.json"}));
  EXPECT_EQ(names.code, 2);
  EXPECT_NE(names.err.find("/steps/0/press: unknown button 'Fire 1'"), std::string::npos) << names.err;
  EXPECT_NE(names.err.find("/steps/1/axis: unknown axis 'Sideways'"), std::string::npos) << names.err;
}

// Checks int limits in scene data with three arguments: 1e30 and 4294967296 (2 to the power 32)
// are too large, while -2147483648.0 is exactly the lowest int and is accepted though written as a
// float. That leaves two problems out of three handlers.
TEST_F(RunnerTest, OutOfRangeNumbersInDataAreErrorsWithTheirPath) {
  // The scenes folder must exist before write() can put a file in it.
  fs::create_directories(dir_ / "bad" / "scenes");
  write("bad/scenes/Huge.json", R"({"objects": [
    {"name": "Counter", "components": [{"type": "FixtureCounter"}]},
    {"name": "Btn", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "Counter", "op": "Add", "arg": 1e30}, {"target": "Counter", "op": "Add", "arg": 4294967296},
      {"target": "Counter", "op": "Add", "arg": -2147483648.0}]}}]}]})");
  // --check-data prints its findings on stdout, so this test reads r.out, not r.err as the runner
  // tests do.
  ProcessResult r = run({"--check-data", (dir_ / "bad").string()});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("Huge.json: /objects/1/components/0/fields/onClick/0/arg: FixtureCounter.Add takes an int; 1e+30 is out of range"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Huge.json: /objects/1/components/0/fields/onClick/1/arg:"), std::string::npos) << r.out;
  // Here npos is the wanted result: the third handler must not be mentioned at all.
  EXPECT_EQ(r.out.find("onClick/2"), std::string::npos) << "the int limit itself is fine\n" << r.out;
  EXPECT_NE(r.out.find("2 problem(s)"), std::string::npos) << r.out;
}

// Separates two kinds of unknown operation. "callTheMoon" is offered by no behaviour at all, while
// "Add" exists but not on 'Cam', which has no components. The third handler calls "Add" on the
// object with the FixtureCounter and is correct, so the total is 2.
TEST_F(RunnerTest, CheckDataReportsOperationsNoBehaviourOffers) {
  fs::create_directories(dir_ / "unbound" / "scenes");
  write("unbound/scenes/Unbound.json", R"({"objects": [
    {"name": "Counter", "components": [{"type": "FixtureCounter"}]},
    {"name": "Cam"},
    {"name": "Btn", "components": [{"type": "Button", "fields": {"onClick": [
      {"target": "Cam", "op": "callTheMoon"}, {"target": "Cam", "op": "Add", "arg": 1},
      {"target": "Counter", "op": "Add", "arg": 1}]}}]}]})");
  ProcessResult r = run({"--check-data", (dir_ / "unbound").string()});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("Unbound.json: /objects/2/components/0/fields/onClick/0/op: unknown operation 'callTheMoon': "
                       "no registered behaviour offers it"),
            std::string::npos)
      << r.out;
  // The expected text stops at "(offered by", so the test does not depend on which behaviours are
  // listed after it.
  EXPECT_NE(r.out.find("Unbound.json: /objects/2/components/0/fields/onClick/1/op: unknown operation 'Add': no "
                       "component of 'Cam' has it (offered by"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("2 problem(s)"), std::string::npos) << r.out;
}

TEST_F(RunnerTest, WindowedScreenshotAndDumpAreWrittenWhenTheWindowCloses) {
  ProcessResult r = run({"--data-root", kData + "/app", "--data-dir", (dir_ / "home").string(), "--scene",
                         "RunnerFixture", "--seconds", "0.5", "--screenshot", "win.png", "--dump", "win.json"},
                        kGraphicsEnv);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(isPng(dir_ / "win.png"));
  EXPECT_EQ(readJson("win.json").at("scene"), "RunnerFixture");
  // What the window cannot do is refused, not dropped.
  for (const char* opt : {"--fps", "--script"}) {
    // The script is valid and empty, and 60 is within the accepted 10 to 1000, so the values
    // cannot be what causes the refusal; only the lack of --headless is left.
    write("s.json", R"({"steps": []})");
    std::vector<std::string> args = {"--data-root", kData + "/app", "--scene", "RunnerFixture", opt,
                                     std::string(opt) == "--fps" ? "60" : "s.json"};
    ProcessResult bad = run(args, kGraphicsEnv);
    EXPECT_EQ(bad.code, 2) << opt;
    EXPECT_NE(bad.err.find(std::string("skylash: ") + opt + " does nothing without --headless"), std::string::npos) << bad.err;
  }
}

// All runs share one home folder, because the log rotation can be seen only across several starts.
// The order matters: the first log is read before the second run moves it aside.
TEST_F(RunnerTest, TheWindowLogsToARotatedFileAndTheConsoleShowsWarningsUnlessVerbose) {
  const std::string home = (dir_ / "home").string();
  std::vector<std::string> args = {"--data-root", kData + "/app", "--data-dir", home, "--scene", "RunnerFixture",
                                   "--seconds", "0.3"};
  ProcessResult first = run(args, kGraphicsEnv);
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string log = readFile(dir_ / "home" / "skylash.log");
  EXPECT_NE(log.find("warning: no layer set-up"), std::string::npos) << log;  // a warning of this fixture
  EXPECT_NE(first.err.find("warning: no layer set-up"), std::string::npos) << first.err;
  // Info lines are in the file; the console shows them only with --verbose.
  std::vector<std::string> verbose = args;
  verbose.push_back("--verbose");
  ProcessResult second = run(verbose, kGraphicsEnv);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(fs::exists(dir_ / "home" / "skylash.log.1"));
  // The old log must be moved unchanged, so its content equals what was read after the first run.
  EXPECT_EQ(readFile(dir_ / "home" / "skylash.log.1"), log);
  const std::string info = "Starting in scene 'RunnerFixture'";
  EXPECT_NE(log.find(info), std::string::npos) << log;
  // The same info line was found in the first run's file, so its absence here shows that the
  // console filters it, not that it was never logged.
  EXPECT_EQ(first.err.find(info), std::string::npos) << first.err;
  EXPECT_NE(second.err.find(info), std::string::npos) << second.err;
  // These four make six runs in all, which would leave five old logs if none were dropped. Finding
  // .3 but no .4 shows that three old logs are kept beside the current one.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(run(args, kGraphicsEnv).code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "home" / "skylash.log.3"));
  EXPECT_FALSE(fs::exists(dir_ / "home" / "skylash.log.4"));
}

// The first step adds 4 at 1 s, and the second fails at 2 s because there is no object 'Nope'. The
// dump must show both the count of 4 and a time of 2 s, so it holds the state at the failure, not
// a fresh or later one. No --seconds is given; the failed step ends the run.
TEST_F(RunnerTest, FailedStepStillWritesTheDump) {
  write("script.json", R"({"steps": [{"at": 1.0, "call": "FixtureCounter.Add", "arg": 4}, {"at": 2.0, "click": "Nope"}]})");
  ProcessResult r = run(headless({"--scene", "RunnerFixture", "--script", "script.json", "--dump", "d.json"}));
  EXPECT_EQ(r.code, 2);
  json d = readJson("d.json");
  EXPECT_EQ(behaviourOf(d, "FixtureCounter")->at("fields")["count"], 4);
  EXPECT_NEAR(d["unscaledTime"].get<double>(), 2.0, 1e-3);
}

TEST_F(RunnerTest, CheckDataReportsEveryProblem) {
  ProcessResult bad = run({"--check-data", kData + "/app-bad"});
  EXPECT_EQ(bad.code, 2) << bad.out << bad.err;
  std::vector<std::string> lines;
  std::istringstream ss(bad.out);
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  // The exact number catches extra reports as well as missing ones, and the test must stop here on
  // a mismatch because the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u) << bad.out;  // two problems and the summary
  // The order is fixed too: the fault in `count` comes before the one in `prize`.
  EXPECT_NE(lines[0].find("TwoFaults.json: /objects/0/components/0/fields/count: expected an integer"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("TwoFaults.json: /objects/0/components/0/fields/prize: 'Nowhere' resolves to nothing"),
            std::string::npos)
      << lines[1];
  // The summary closes the output, after the problems it counts.
  EXPECT_NE(lines[2].find("2 problem(s)"), std::string::npos);

  // The counterpart to the faulty folder: the fixture data used by the other tests must pass with
  // exit code 0.
  ProcessResult clean = run({"--check-data", kData + "/app"});
  EXPECT_EQ(clean.code, 0) << clean.out;
  // The game's own data files are valid.
  ProcessResult shipped = run({"--check-data", std::string(SKY_SOURCE_DIR) + "/data"});
  EXPECT_EQ(shipped.code, 0) << shipped.out;
  // This folder is never created, and a missing data folder must count as a failure rather than as
  // data without problems.
  ProcessResult missing = run({"--check-data", (dir_ / "nothing-here").string()});
  EXPECT_EQ(missing.code, 2);
}

}  // namespace
