/*
 * Feeds JSON to the animator controller loader and checks either the AnimatorController it fills
 * or the errors it gives. parseController() handles a single text and reports a problem as a file,
 * a path into the JSON and a reason. loadControllers() does the same for the files of an
 * "animators" folder and registers the good ones, which AnimatorControllers::find() then looks up
 * by name. The last test relies on find() alone to read the game's own controllers.
 */
#include "platform/animation/controller_data.h"

#include "platform/animation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace sky {
namespace {

using animdata::DataError;

TEST(ControllerData, AControllerFileGivesParametersRulesAndActions) {
  // A parameter is written "type:name", with an optional "=value" as its default. A pose rule with
  // only "if" asks for true, while "is" and "above" change the condition.
  const char* text = R"({
    "parameters": ["bool:IsGrounded=true", "float:Forward", "int:Stage=2", "trigger:jab", "bool:stunned"],
    "poses": [{"if": "stunned", "pose": "hit"}, {"if": "Stage", "above": 2, "pose": "guard"},
              {"if": "IsGrounded", "is": false, "pose": "fall"}],
    "actions": [{"trigger": "jab", "pose": "punchL", "seconds": 0.3}, {"rise": "stunned", "pose": "hit"}],
    "speedParameter": "Forward", "groundedParameter": "IsGrounded", "speedFromMotion": true})";
  AnimatorController c;
  std::vector<DataError> errors;
  ASSERT_TRUE(animdata::parseController("Boxer", "Boxer.json", text, c, errors)) << scenedata::joinErrors(errors);
  EXPECT_EQ(c.name, "Boxer");
  ASSERT_EQ(c.parameters.size(), 5u);
  EXPECT_EQ(c.parameters[0].name, "IsGrounded");
  EXPECT_EQ(c.parameters[0].type, AnimatorParameterType::Bool);
  // Defaults are held as numbers whatever the type, so "=true" becomes 1 and "=2" on the int below
  // becomes 2.
  EXPECT_EQ(c.parameters[0].defaultValue, 1);
  EXPECT_EQ(c.parameters[2].type, AnimatorParameterType::Int);
  EXPECT_EQ(c.parameters[2].defaultValue, 2);
  ASSERT_EQ(c.poses.size(), 3u);
  // The rules keep the order of the file, which matters because the first one that holds chooses
  // the pose. "above": 2 gives both the condition and its value.
  EXPECT_EQ(c.poses[1].when, PoseCondition::Above);
  EXPECT_EQ(c.poses[1].value, 2);
  EXPECT_EQ(c.poses[2].when, PoseCondition::IsFalse);
  ASSERT_EQ(c.actions.size(), 2u);
  EXPECT_FLOAT_EQ(c.actions[0].seconds, 0.3f);
  // An action starts either from a "trigger" or from a "rise", and onRise tells the two apart.
  EXPECT_FALSE(c.actions[0].onRise);
  EXPECT_TRUE(c.actions[1].onRise);
  EXPECT_EQ(c.speedParameter, "Forward");
  EXPECT_TRUE(c.speedFromMotion);
}

TEST(ControllerData, EveryProblemIsReportedWithItsPathAndReason) {
  struct Case {
    const char* text;
    const char* path;
    const char* reason;
  };
  // Each text has a single fault, so that one error is expected. Paths count from zero: in
  // ["bool:a", "float:a"] the second entry is the repeat, hence /parameters/1. A missing key has
  // no place of its own and is reported at the object that should hold it, as in /actions/0, and a
  // wrong top level has an empty path.
  const Case cases[] = {
      {R"({"parameters": ["colour:red"]})", "/parameters/0", "not \"type:name\""},
      {R"({"parameters": ["bool:a", "float:a"]})", "/parameters/1", "'a' is declared twice"},
      {R"({"parameters": ["int:n=1.5"]})", "/parameters/0", "must be an integer"},
      {R"({"parameters": [3]})", "/parameters/0", "expected a string"},
      {R"({"poses": [{"if": "ghost", "pose": "idle"}]})", "/poses/0/if", "'ghost' is not a declared parameter"},
      {R"({"parameters": ["bool:b"], "poses": [{"if": "b", "pose": "moonwalk"}]})", "/poses/0/pose",
       "no pose named 'moonwalk'"},
      {R"({"parameters": ["float:f"], "poses": [{"if": "f", "pose": "idle"}]})", "/poses/0/if",
       "must be a bool or trigger"},
      {R"({"parameters": ["bool:b"], "poses": [{"if": "b", "above": 1, "pose": "idle"}]})", "/poses/0/if",
       "must be a float or int"},
      {R"({"parameters": ["float:f"], "poses": [{"if": "f", "above": "high", "pose": "idle"}]})",
       "/poses/0/above", "expected a number"},
      {R"({"parameters": ["bool:b"], "poses": [{"if": "b", "pose": "idle", "colour": 1}]})",
       "/poses/0/colour", "unknown key"},
      {R"({"parameters": ["bool:b"], "actions": [{"trigger": "b", "pose": "hit"}]})", "/actions/0/trigger",
       "'b' must be a trigger"},
      {R"({"parameters": ["trigger:t"], "actions": [{"trigger": "t", "pose": "hit", "seconds": 0}]})",
       "/actions/0/seconds", "must be above 0"},
      {R"({"actions": [{"pose": "hit"}]})", "/actions/0", "give one of \"trigger\""},
      {R"({"parameters": ["bool:b"], "speedParameter": "b"})", "/speedParameter", "'b' must be a float"},
      {R"({"speedFromMotion": "yes"})", "/speedFromMotion", "expected true or false"},
      {R"({"pose": []})", "/pose", "unknown key"},
      {R"([1, 2])", "", "expected an object"},
  };
  for (const Case& k : cases) {
    AnimatorController c;
    std::vector<DataError> errors;
    EXPECT_FALSE(animdata::parseController("Bad", "Bad.json", k.text, c, errors)) << k.text;
    // Exactly one error also means that a fault must not set off follow-up errors further on. The
    // test stops here otherwise, since errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u) << k.text << "\n" << scenedata::joinErrors(errors);
    EXPECT_EQ(errors[0].file, "Bad.json");
    EXPECT_EQ(errors[0].path, k.path) << k.text;
    // Looks for a part of the reason, so the wording around it may change without breaking the
    // cases.
    EXPECT_NE(errors[0].reason.find(k.reason), std::string::npos) << k.text << ": " << errors[0].reason;
  }
  AnimatorController c;
  std::vector<DataError> errors;
  // The text breaks off inside an array. It has to come back as an ordinary error and a false
  // result, not as an exception from the JSON parser.
  EXPECT_FALSE(animdata::parseController("Bad", "Bad.json", "{\"poses\": [", c, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].reason.find("malformed JSON"), std::string::npos);
}

TEST(ControllerData, AFolderIsReadFileByFileAndABadFileDefinesNothing) {
  namespace fs = std::filesystem;
  fs::path root = fs::path(SKY_BINARY_DIR) / "controller-data-test";
  // Clears what an interrupted earlier run may have left, since an extra file would change the
  // count of files read.
  fs::remove_all(root);
  fs::create_directories(root / "animators");
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before the loader opens it.
  std::ofstream(root / "animators" / "TestGood.json") << R"({"parameters": ["bool:waving"],
      "poses": [{"if": "waving", "pose": "aim"}]})";
  std::ofstream(root / "animators" / "TestBad.json") << R"({"parameters": ["bool:waving"], "poses": [{"if": "w"}]})";
  std::vector<DataError> errors;
  // The result counts the files read, including the bad one, so success has to be judged by the
  // errors.
  EXPECT_EQ(animdata::loadControllers(root.string(), errors), 2);
  // Both errors come from the same rule in TestBad.json: reading goes on after the first problem,
  // so one run shows the author all of them.
  ASSERT_EQ(errors.size(), 2u) << scenedata::joinErrors(errors);  // no pose, and 'w' undeclared
  EXPECT_NE(errors[0].file.find("TestBad.json"), std::string::npos);
  // The controller's name is the file's name without ".json"; nothing inside the file gives it.
  ASSERT_NE(AnimatorControllers::find("TestGood"), nullptr);
  EXPECT_EQ(AnimatorControllers::find("TestGood")->poses.at(0).pose, "aim");
  Log::setEcho(false);
  EXPECT_EQ(AnimatorControllers::find("TestBad"), nullptr);
  fs::remove_all(root);
}

TEST(ControllerData, TheGamesControllersAreReadWhenFirstAskedFor) {
  // Nothing is loaded beforehand in this test, so the lookup itself has to bring the data in.
  for (const char* name : {"Hero", "AICharacter", "Brawler", "Gunman", "Robot", "Civilian"})
    EXPECT_NE(AnimatorControllers::find(name), nullptr) << name;
  // A name is not treated as a path: one that climbs out of the folder finds nothing, even if it
  // leads to another of the game's data files.
  EXPECT_EQ(AnimatorControllers::find("../scenes/GamePlay"), nullptr);
  EXPECT_EQ(AnimatorControllers::find("Brawler")->actions.size(), 5u);
}

}  // namespace
}  // namespace sky
