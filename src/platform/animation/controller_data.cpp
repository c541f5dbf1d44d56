/*
 * Turns a controller's JSON text into an AnimatorController, checking names against the declared
 * parameters and the known figure poses. Parameters are read first, because pose rules, actions
 * and the named parameter fields are checked against them. Problems are collected with their place
 * in the file instead of stopping at the first, and the result is handed over only if none were
 * added. loadController() reads one file through parseController(); loadControllers() does so for
 * a whole folder and registers what loads.
 */
#include "platform/animation/controller_data.h"

#include "platform/animation/figure_pose.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace sky::animdata {

namespace fs = std::filesystem;
using scenedata::DataErrors;
using scenedata::Json;

namespace {

// Accepts just these four spellings and leaves `out` untouched otherwise.
bool parameterType(const std::string& s, AnimatorParameterType& out) {
  if (s == "bool") out = AnimatorParameterType::Bool;
  else if (s == "float") out = AnimatorParameterType::Float;
  else if (s == "int") out = AnimatorParameterType::Int;
  else if (s == "trigger") out = AnimatorParameterType::Trigger;
  else return false;
  return true;
}

// "type:name" or "type:name=value".
bool parseParameter(const std::string& decl, AnimatorParameter& out, std::string& why) {
  auto colon = decl.find(':');
  if (colon == std::string::npos || !parameterType(decl.substr(0, colon), out.type)) {
    why = fmt::format("'{}' is not \"type:name\" with a type of bool, float, int or trigger", decl);
    return false;
  }
  std::string rest = decl.substr(colon + 1);
  auto eq = rest.find('=');
  // For "float:Speed=0.5" the rest is "Speed=0.5" and the name "Speed". Without a "=" the position
  // is npos, so substr takes the whole rest.
  out.name = rest.substr(0, eq);
  if (out.name.empty()) {
    why = fmt::format("'{}' has no name", decl);
    return false;
  }
  out.defaultValue = 0;
  if (eq == std::string::npos) return true;
  std::string v = rest.substr(eq + 1);
  if (out.type == AnimatorParameterType::Bool || out.type == AnimatorParameterType::Trigger) {
    // Only the words count here; "bool:open=1" is refused.
    if (v != "true" && v != "false") {
      why = fmt::format("the default of '{}' must be true or false", out.name);
      return false;
    }
    out.defaultValue = v == "true" ? 1.0f : 0.0f;
    return true;
  }
  std::istringstream in(v);
  double d = 0;
  // The number must use up the whole text: "1.5x" stops before the end and fails, and an empty
  // value fails to read. For an int, 1.5 is refused because it differs from its truncated value 1,
  // while "2.0" passes.
  if (!(in >> d) || !in.eof() || (out.type == AnimatorParameterType::Int && d != static_cast<int>(d))) {
    why = fmt::format("the default of '{}' must be {}", out.name,
                      out.type == AnimatorParameterType::Int ? "an integer" : "a number");
    return false;
  }
  out.defaultValue = static_cast<float>(d);
  return true;
}

// Checks that `j` is an object whose keys are all in `allowed`.
bool checkObject(const Json& j, const DataErrors& e, std::initializer_list<const char*> allowed) {
  if (!j.is_object()) {
    e.add("", "expected an object");
    return false;
  }
  // An unknown key is reported but does not make the result false, so the caller goes on and finds
  // further problems. The added error still gets the file rejected in the end.
  for (auto& item : j.items()) {
    const std::string& k = item.key();  // a named copy: lambdas cannot capture structured bindings in C++17
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; })) {
      std::string list;
      for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
      e.add("/" + scenedata::pointerKey(k), fmt::format("unknown key (known: {})", list));
    }
  }
  return true;
}

// The result says whether the caller may go on: an absent optional key gives true with `out`
// unchanged, while a wrong type or an empty string gives false and an error.
bool readString(const Json& j, const char* key, const DataErrors& e, std::string& out, bool required) {
  auto it = j.find(key);
  if (it == j.end()) {
    if (required) e.add("", fmt::format("missing \"{}\"", key));
    return !required;
  }
  if (!it->is_string() || it->get<std::string>().empty()) {
    e.at(std::string("/") + key).add("", "expected a non-empty string");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

// An absent key gives false without an error, so callers test for the key first when absence is
// allowed.
bool readNumber(const Json& j, const char* key, const DataErrors& e, float& out) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (!it->is_number()) {
    e.at(std::string("/") + key).add("", "expected a number");
    return false;
  }
  out = it->get<float>();
  return true;
}

}  // namespace

std::string controllerFile(const std::string& dataRoot, const std::string& name) {
  return (fs::path(dataRoot) / "animators" / (name + ".json")).string();
}

bool parseController(const std::string& name, const std::string& file, const std::string& text,
                     AnimatorController& out, std::vector<DataError>& errors) {
  // The list may already hold errors from other files, so success is judged by whether it grew,
  // not by whether it is empty.
  const size_t before = errors.size();
  Json j;
  if (!scenedata::parseJsonText(file, text, j, errors)) return false;
  DataErrors e(file, errors);
  if (!checkObject(j, e,
                   {"parameters", "poses", "actions", "speedParameter", "walkParameter", "groundedParameter",
                    "verticalSpeedParameter", "speedFromMotion"}))
    return false;

  AnimatorController c;
  c.name = name;
  // Holds the accepted declarations only. A faulty or repeated one is not entered, so a rule
  // naming a parameter whose sole declaration was faulty is reported as well.
  std::map<std::string, AnimatorParameterType> declared;
  if (auto it = j.find("parameters"); it != j.end()) {
    if (!it->is_array()) e.add("/parameters", "expected a list of \"type:name\"");
    else
      for (size_t i = 0; i < it->size(); ++i) {
        DataErrors at = e.at(fmt::format("/parameters/{}", i));
        const Json& p = (*it)[i];
        AnimatorParameter param;
        std::string why;
        if (!p.is_string()) at.add("", "expected a string \"type:name\"");
        else if (!parseParameter(p.get<std::string>(), param, why)) at.add("", why);
        else if (declared.count(param.name)) at.add("", fmt::format("'{}' is declared twice", param.name));
        else {
          declared[param.name] = param.type;
          c.parameters.push_back(param);
        }
      }
  }
  auto isNumber = [](AnimatorParameterType t) {
    return t == AnimatorParameterType::Float || t == AnimatorParameterType::Int;
  };
  // A parameter name that must be declared, with a type `ok` accepts.
  auto checkParameter = [&](const DataErrors& at, const std::string& p, bool wantNumber, const char* what) {
    // Types fall into two groups: float and int when a number is wanted, bool and trigger
    // otherwise. `what` is just the wording for the message.
    auto d = declared.find(p);
    if (d == declared.end()) {
      at.add("", fmt::format("'{}' is not a declared parameter", p));
      return false;
    }
    if (wantNumber != isNumber(d->second)) {
      at.add("", fmt::format("'{}' must be {}", p, what));
      return false;
    }
    return true;
  };
  auto checkPose = [&](const DataErrors& at, const std::string& pose) {
    if (FigurePoses::exists(pose)) return true;
    at.add("", fmt::format("no pose named '{}'", pose));
    return false;
  };

  if (auto it = j.find("poses"); it != j.end()) {
    if (!it->is_array()) e.add("/poses", "expected a list of pose rules");
    else
      for (size_t i = 0; i < it->size(); ++i) {
        DataErrors at = e.at(fmt::format("/poses/{}", i));
        const Json& r = (*it)[i];
        if (!checkObject(r, at, {"if", "is", "above", "below", "equals", "pose"})) continue;
        PoseRule rule;
        bool ok = readString(r, "if", at, rule.parameter, true);
        // The read stands before `&& ok` so that it runs even after a failure; the other way
        // round, a bad "if" would hide a bad "pose".
        ok = readString(r, "pose", at, rule.pose, true) && ok;
        int conditions = 0;
        // A rule {"if": "Speed", "above": 0.5, "pose": ...} gets Above with value 0.5. With no
        // condition key at all the rule keeps its default, IsTrue. The count catches rules giving
        // more than one.
        for (auto [key, cond] : {std::pair{"above", PoseCondition::Above}, {"below", PoseCondition::Below},
                                 {"equals", PoseCondition::Equals}})
          if (r.contains(key)) {
            ++conditions;
            rule.when = cond;
            ok = readNumber(r, key, at, rule.value) && ok;
          }
        if (auto is = r.find("is"); is != r.end()) {
          ++conditions;
          if (!is->is_boolean()) {
            at.add("/is", "expected true or false");
            ok = false;
          } else {
            rule.when = is->get<bool>() ? PoseCondition::IsTrue : PoseCondition::IsFalse;
          }
        }
        if (conditions > 1) {
          at.add("", "give one of \"is\", \"above\", \"below\" or \"equals\"");
          ok = false;
        }
        // An empty name means readString() has already reported it, so a second message is
        // avoided. The group of types needed follows from the condition: comparisons need a
        // number, "is" or no condition a flag.
        if (!rule.parameter.empty()) {
          bool numeric = rule.when != PoseCondition::IsTrue && rule.when != PoseCondition::IsFalse;
          ok = checkParameter(at.at("/if"), rule.parameter, numeric,
                              numeric ? "a float or int to compare" : "a bool or trigger") && ok;
        }
        if (!rule.pose.empty()) ok = checkPose(at.at("/pose"), rule.pose) && ok;
        // Rules are appended in file order, which is their priority, as the first that holds wins.
        if (ok) c.poses.push_back(rule);
      }
  }

  if (auto it = j.find("actions"); it != j.end()) {
    if (!it->is_array()) e.add("/actions", "expected a list of actions");
    else
      for (size_t i = 0; i < it->size(); ++i) {
        DataErrors at = e.at(fmt::format("/actions/{}", i));
        const Json& r = (*it)[i];
        if (!checkObject(r, at, {"trigger", "rise", "pose", "seconds"})) continue;
        ActionRule rule;
        bool ok = true;
        // Equal results mean both keys are present or both absent, and either case is an error.
        if (r.contains("trigger") == r.contains("rise")) {
          at.add("", "give one of \"trigger\" (a trigger) or \"rise\" (a bool that starts it when set)");
          ok = false;
        } else {
          rule.onRise = r.contains("rise");
          const char* key = rule.onRise ? "rise" : "trigger";
          if (readString(r, key, at, rule.trigger, true)) {
            auto d = declared.find(rule.trigger);
            // Stricter than the pose rules: "rise" takes a bool alone, since it waits for a change
            // to true, and "trigger" takes a trigger alone.
            AnimatorParameterType want = rule.onRise ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger;
            if (d == declared.end()) {
              at.at(std::string("/") + key).add("", fmt::format("'{}' is not a declared parameter", rule.trigger));
              ok = false;
            } else if (d->second != want) {
              at.at(std::string("/") + key)
                  .add("", fmt::format("'{}' must be a {}", rule.trigger, rule.onRise ? "bool" : "trigger"));
              ok = false;
            }
          } else {
            ok = false;
          }
        }
        if (readString(r, "pose", at, rule.pose, true)) ok = checkPose(at.at("/pose"), rule.pose) && ok;
        else ok = false;
        // Optional: without the key the action keeps the 0.5 s default of ActionRule. Zero and
        // negative lengths are refused.
        if (r.contains("seconds")) {
          if (!readNumber(r, "seconds", at, rule.seconds)) ok = false;
          else if (rule.seconds <= 0) {
            at.add("/seconds", "must be above 0");
            ok = false;
          }
        }
        if (ok) c.actions.push_back(rule);
      }
  }

  // Ties a JSON key to the field of `c` it fills and to the group of types it accepts, so the four
  // optional names share one loop.
  struct Named {
    const char* key;
    std::string* field;
    bool number;
  };
  for (Named n : {Named{"speedParameter", &c.speedParameter, true}, Named{"walkParameter", &c.walkParameter, false},
                  Named{"groundedParameter", &c.groundedParameter, false},
                  Named{"verticalSpeedParameter", &c.verticalSpeedParameter, true}}) {
    if (!j.contains(n.key)) continue;
    std::string p;
    // The key is known to be present here; what can still fail is its type, an empty string or the
    // parameter check, and then the field stays empty.
    if (readString(j, n.key, e, p, true) &&
        checkParameter(e.at(std::string("/") + n.key), p, n.number, n.number ? "a float" : "a bool"))
      *n.field = p;
  }
  if (auto it = j.find("speedFromMotion"); it != j.end()) {
    if (!it->is_boolean()) e.add("/speedFromMotion", "expected true or false");
    else c.speedFromMotion = it->get<bool>();
  }
  // One error anywhere, even an unknown key, rejects the whole file and leaves `out` as it was, so
  // a caller never gets a partly read controller.
  if (errors.size() != before) return false;
  out = std::move(c);
  return true;
}

bool loadController(const std::string& dataRoot, const std::string& name, AnimatorController& out,
                    std::vector<DataError>& errors) {
  const std::string file = controllerFile(dataRoot, name);
  std::ifstream in(file, std::ios::binary);
  // An unreadable file becomes an error entry under its path, in the same list as the parse
  // errors.
  if (!in) {
    DataErrors(file, errors).add("", "cannot be read");
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return parseController(name, file, ss.str(), out, errors);
}

// Returns how many .json files were found, including those that failed to load; failures show only
// in `errors`. A missing folder gives 0 and no error.
int loadControllers(const std::string& dataRoot, std::vector<DataError>& errors) {
  std::error_code ec;
  fs::path dir = fs::path(dataRoot) / "animators";
  if (!fs::is_directory(dir, ec)) return 0;
  std::vector<std::string> names;
  for (auto& f : fs::directory_iterator(dir, ec))
    if (f.path().extension() == ".json" && f.is_regular_file(ec)) names.push_back(f.path().stem().string());
  // Directory order is unspecified, so sorting keeps the order of loading and of error messages
  // the same from run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    AnimatorController c;
    // A file with errors is skipped and the rest still load. Defining replaces an earlier
    // controller of the same name.
    if (loadController(dataRoot, n, c, errors)) AnimatorControllers::define(std::move(c));
  }
  return static_cast<int>(names.size());
}

}  // namespace sky::animdata
