/*
 * Turns script text into checked steps and those steps into a sorted list of events. loadScript
 * reads the file and hands its text to parseScript, which checks the top level and passes the
 * elements of "steps" one by one to parseStep. Problems are gathered rather than stopping at the
 * first, and success is judged by whether the error count grew, so the caller's list may already
 * hold errors. timeline then returns events that point into the Script, so the Script must outlive
 * them and its steps must not be added to or moved.
 */
#include "app/script.h"

#include "platform/scene/data/field_json.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace sky::runner {

using scenedata::DataErrors;
using scenedata::describeJson;
using scenedata::pointerKey;

const char* stepKindName(ScriptStep::Kind k) {
  switch (k) {
    case ScriptStep::Kind::Press: return "press";
    case ScriptStep::Kind::Hold: return "hold";
    case ScriptStep::Kind::Axis: return "axis";
    case ScriptStep::Kind::Click: return "click";
    case ScriptStep::Kind::Call: return "call";
    case ScriptStep::Kind::Set: return "set";
    case ScriptStep::Kind::Move: return "move";
    case ScriptStep::Kind::Dump: return "dump";
    case ScriptStep::Kind::Screenshot: return "screenshot";
  }
  // There is no default case, so a compiler with switch warnings on can point out a kind that has
  // no name here; this line serves values outside the enum.
  return "?";
}

namespace {

// One row of the action table. The key is both the JSON member that selects the action and the
// word used for it in messages.
struct ActionInfo {
  const char* key;
  ScriptStep::Kind kind;
  std::vector<const char*> extra;  // keys the action allows beside "at" and itself
};

// Built once, on the first call, and not changed afterwards, so parseStep can hold a pointer to a
// row. A new action needs a row here and a case in both switches.
const std::vector<ActionInfo>& actions() {
  static const std::vector<ActionInfo> a = {
      {"press", ScriptStep::Kind::Press, {}},
      {"hold", ScriptStep::Kind::Hold, {"for"}},
      {"axis", ScriptStep::Kind::Axis, {"value", "for"}},
      {"click", ScriptStep::Kind::Click, {}},
      {"call", ScriptStep::Kind::Call, {"arg"}},
      {"set", ScriptStep::Kind::Set, {}},
      {"move", ScriptStep::Kind::Move, {"to"}},
      {"dump", ScriptStep::Kind::Dump, {}},
      {"screenshot", ScriptStep::Kind::Screenshot, {"size"}},
  };
  return a;
}

std::string actionList() {
  std::string s;
  for (auto& a : actions()) s += (s.empty() ? "" : ", ") + std::string(a.key);
  return s;
}

// False for a non-number and for infinity or NaN. In the latter case `out` has already been
// written, so callers must report an error, which drops the step.
bool finiteNumber(const Json& v, double& out) {
  if (!v.is_number()) return false;
  out = v.get<double>();
  return std::isfinite(out);
}

bool nonEmptyString(const Json& v) { return v.is_string() && !v.get<std::string>().empty(); }

// Checks one step and appends it to `out` if it is free of errors. `at` is the step's JSON path,
// such as "/steps/2" for the third one, and prefixes the paths of its messages.
void parseStep(const Json& j, const std::string& at, int index, Script& out, const DataErrors& errs) {
  if (!j.is_object()) {
    errs.add(at, "expected a step {\"at\": SECONDS, ACTION: ...}, got " + describeJson(j));
    return;
  }
  ScriptStep step;
  step.index = index;
  // Errors of earlier steps are in the same list, so this step is judged by the growth from here.
  size_t before = errs.count();

  auto atIt = j.find("at");
  if (atIt == j.end()) {
    errs.add(at, "a step needs \"at\" (seconds from the start)");
  } else if (!finiteNumber(*atIt, step.at) || step.at < 0) {
    errs.add(at + "/at", "expected a number of seconds from 0 up, got " +
                             (atIt->is_number() ? atIt->dump() : describeJson(*atIt)));
  }

  // The whole table is searched, so that a step with both "press" and "click" is refused instead
  // of one of them winning. Without exactly one action the kind is unknown and the later checks
  // mean nothing, hence the early returns.
  const ActionInfo* action = nullptr;
  for (auto& a : actions()) {
    if (!j.contains(a.key)) continue;
    if (action) {
      errs.add(at, fmt::format("a step has one action, this one has '{}' and '{}'", action->key, a.key));
      return;
    }
    action = &a;
  }
  if (!action) {
    errs.add(at, fmt::format("a step needs an action: one of {}", actionList()));
    return;
  }
  step.kind = action->kind;
  // A key that belongs to another action is an error too: "for" on a press step gives "unknown key
  // 'for' for a press step".
  for (auto& item : j.items()) {
    const std::string key = item.key();
    if (key == "at" || key == action->key || key == "comment") continue;
    if (std::find_if(action->extra.begin(), action->extra.end(), [&](const char* k) { return key == k; }) ==
        action->extra.end())
      errs.add(at + "/" + pointerKey(key), fmt::format("unknown key '{}' for a {} step", key, action->key));
  }

  const Json& v = j.at(action->key);
  const std::string vp = at + "/" + action->key;
  switch (step.kind) {
    case ScriptStep::Kind::Press:
    case ScriptStep::Kind::Hold:
    case ScriptStep::Kind::Axis:
    case ScriptStep::Kind::Click:
    case ScriptStep::Kind::Call:
    case ScriptStep::Kind::Move:
    case ScriptStep::Kind::Dump:
    case ScriptStep::Kind::Screenshot:
      if (!nonEmptyString(v)) errs.add(vp, "expected a non-empty string, got " + describeJson(v));
      else step.target = v.get<std::string>();
      break;
    case ScriptStep::Kind::Set:
      if (!v.is_object() || v.empty()) {
        errs.add(vp, "expected an object of assignments {\"GameConstants.member\": value}, got " +
                         (v.is_object() ? std::string("an empty object") : describeJson(v)));
        break;
      }
      // Only the shape is checked here: arrays and plain values pass, and whether the member
      // exists or takes the value is not looked at.
      for (auto& [name, val] : v.items()) {
        if (name.empty()) errs.add(vp + "/", "an assignment needs a member name");
        else if (val.is_object()) errs.add(vp + "/" + pointerKey(name), "expected a value, got an object");
      }
      step.assignments = v;
      break;
  }

  // Read for whatever kind has it; where the action does not allow it, the key check above has
  // already failed the step. Without "for" the duration stays -1, which timeline takes as no end.
  if (auto f = j.find("for"); f != j.end()) {
    if (!finiteNumber(*f, step.duration) || step.duration < 0)
      errs.add(at + "/for", "expected a number of seconds from 0 up, got " + (f->is_number() ? f->dump() : describeJson(*f)));
  }
  if (step.kind == ScriptStep::Kind::Axis) {
    double value = 0;
    auto val = j.find("value");
    if (val == j.end()) errs.add(at, "an axis step needs a \"value\" from -1 to 1");
    else if (!finiteNumber(*val, value) || value < -1 || value > 1)
      errs.add(at + "/value", "expected a number from -1 to 1, got " + (val->is_number() ? val->dump() : describeJson(*val)));
    step.value = static_cast<float>(value);
  }
  if (step.kind == ScriptStep::Kind::Call) {
    if (auto a = j.find("arg"); a != j.end()) {
      // The conversion is only a trial: its result is thrown away and the step keeps the JSON
      // value.
      OpArg arg;
      if (!scenedata::jsonToArg(*a, arg)) errs.add(at + "/arg", "expected a bool, integer, number or string, got " + describeJson(*a));
      else step.arg = *a;
    }
  }
  if (step.kind == ScriptStep::Kind::Move) {
    auto to = j.find("to");
    if (to == j.end()) {
      errs.add(at, "a move step needs \"to\": [x, y, z]");
    } else {
      // Borrows the scene data's Vector3 field check and reader. The value is applied only if the
      // check added nothing, so the reader does not meet a malformed one.
      FieldType t;
      t.kind = FieldKind::Vector3;
      size_t n = errs.count();
      scenedata::checkValue(t, *to, at + "/to", errs, {});
      if (errs.count() == n) scenedata::applyValue(t, &step.to, *to, [] { return nullptr; });
    }
  }
  if (step.kind == ScriptStep::Kind::Screenshot) {
    if (auto size = j.find("size"); size != j.end()) {
      // The order matters: the array and its length are tested before indexing, and the integer
      // type before reading. The limits are inclusive, so [160, 120] passes and [159, 120] fails.
      // Comparing as 64-bit keeps a width of 4294968576 from wrapping to 1280 in an int.
      const bool ok = size->is_array() && size->size() == 2 && (*size)[0].is_number_integer() &&
                      (*size)[1].is_number_integer() && (*size)[0].get<int64_t>() >= 160 &&
                      (*size)[0].get<int64_t>() <= 4096 && (*size)[1].get<int64_t>() >= 120 &&
                      (*size)[1].get<int64_t>() <= 4096;
      if (!ok) errs.add(at + "/size", "expected [width, height] in pixels (160 to 4096 by 120 to 4096), got " + describeJson(*size));
      else {
        step.size[0] = (*size)[0].get<int>();
        step.size[1] = (*size)[1].get<int>();
      }
    }
  }
  // A faulty step leaves a gap, so a position in out.steps can differ from the step's index, which
  // stays its place in the file.
  if (errs.count() == before) out.steps.push_back(std::move(step));
}

}  // namespace

// Replaces the steps in `out` but appends to `errors`. After a false return `out` may still hold
// the steps that were good, so callers must go by the result.
bool parseScript(const std::string& file, const std::string& text, Script& out, std::vector<DataError>& errors) {
  size_t before = errors.size();
  out.steps.clear();
  Json j;
  if (!scenedata::parseJsonText(file, text, j, errors)) return false;
  DataErrors errs(file, errors);
  if (!j.is_object()) {
    errs.add("", "a script is an object {\"steps\": [...]}, got " + describeJson(j));
    return false;
  }
  for (auto& [key, v] : j.items())
    if (key != "steps" && key != "comment")
      errs.add("/" + pointerKey(key), fmt::format("unknown key '{}' (a script has steps)", key));
  auto steps = j.find("steps");
  if (steps == j.end()) {
    errs.add("", "a script needs \"steps\": [...]");
  } else if (!steps->is_array()) {
    errs.add("/steps", "expected an array of steps, got " + describeJson(*steps));
  } else {
    for (size_t i = 0; i < steps->size(); ++i)
      parseStep((*steps)[i], "/steps/" + std::to_string(i), static_cast<int>(i), out, errs);
  }
  return errors.size() == before;
}

// Binary mode hands the parser the bytes as they are. An empty file gives an empty string, which
// is left to the parser to judge.
bool loadScript(const std::string& file, Script& out, std::vector<DataError>& errors) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    DataErrors(file, errors).add("", "cannot read the script file");
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return parseScript(file, ss.str(), out, errors);
}

std::vector<TimelineEvent> timeline(const Script& s) {
  std::vector<TimelineEvent> out;
  for (auto& step : s.steps) {
    out.push_back({step.at, false, &step});
    bool lasting = step.kind == ScriptStep::Kind::Hold || step.kind == ScriptStep::Kind::Axis;
    // A hold at 1 for 0.5 gives a start at 1 and a release at 1.5; a negative duration gives the
    // start alone.
    if (lasting && step.duration >= 0) out.push_back({step.at + step.duration, true, &step});
  }
  // When a hold ends at 3 and another of the same button starts at 3, the release must come first
  // or it would undo the new hold. Two events of the same sort at the same time compare equal, and
  // the stable sort leaves them in file order.
  std::stable_sort(out.begin(), out.end(), [](const TimelineEvent& a, const TimelineEvent& b) {
    if (a.at != b.at) return a.at < b.at;
    return a.release && !b.release;
  });
  return out;
}

}  // namespace sky::runner
