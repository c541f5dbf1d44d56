/*
 * Runs the game without a window at a fixed frame time and plays a script of timed steps into it.
 * runHeadless() checks the script, loads the scene, then alternates between applying the steps
 * that are due and running one frame. ScriptPlayer carries out each step: it resolves the target
 * text to an object or component in the live world and acts on it through type information. A
 * failing step ends the run, with its file, step index and time in the message.
 */
#include "app/runner.h"

#include "app/dump.h"
#include "app/play_tools.h"
#include "app/startup.h"
#include "platform/input.h"
#include "platform/scene/data/field_json.h"
#include "platform/scene/data/scene_data.h"
#include "state/GameConstants.h"

#include "platform/ui.h"
#include "render/screenshot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sky::runner {

using scenedata::Json;

namespace {

// Splits at the first dot: "Text.text" gives the type Text and the member "text", while ".text"
// and "Text." are refused. An unregistered type also gives false, though member has been filled in
// by then.
bool splitTypeMember(const std::string& spec, const TypeInfo*& type, std::string& member) {
  auto dot = spec.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= spec.size()) return false;
  type = TypeRegistry::find(spec.substr(0, dot));
  member = spec.substr(dot + 1);
  return type != nullptr;
}

// Picks the variant alternative that matches the JSON type. Null is a valid value, so ok is what
// tells it from an array, an object or a fractional number, which also return null.
GameConstantValue memberValue(const Json& v, bool& ok) {
  ok = true;
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) return v.get<int64_t>();
  // A whole number written as a float is accepted: 3.0 becomes 3, while 2.5 is refused. The limit
  // of 1e15 stays within the range where a double holds integers exactly, so the cast loses
  // nothing.
  if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 1e15)
    return static_cast<int64_t>(v.get<double>());
  if (v.is_string()) return v.get<std::string>();
  ok = false;
  return nullptr;
}

}  // namespace

// Looks through the roots first. For "Canvas/Panel/Play" each root named "Canvas" is asked for
// "Panel/Play", so if one lacks the child, the next root of the same name is tried. World::find()
// is the fallback when no root matches.
GameObject* ScriptPlayer::findObject(const std::string& path) const {
  if (path.empty()) return nullptr;
  auto slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : world_.roots()) {
    if (r->name() != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
  }
  return world_.find(path, true);
}

// Prefers the first active and enabled component. Failing that, it returns the first inactive one,
// so a script can still reach a component on a hidden object. Objects already marked for
// destruction are skipped.
Component* ScriptPlayer::firstOfType(const TypeInfo& type) const {
  Component* any = nullptr;
  for (Component* c : world_.allComponents()) {
    if (!c->type().isA(type) || c->gameObject().destroyRequested()) continue;
    if (c->isActiveAndEnabled()) return c;
    if (!any) any = c;
  }
  return any;
}

// Accepts either an object path or "Type.field", where the field is a reference to follow. Text
// with a slash is treated as a path. An object named "Door.001" still works as long as no type
// "Door" is registered, because the split then fails and the name lookup below is used.
GameObject* ScriptPlayer::objectOf(const std::string& spec, std::string& error) const {
  const TypeInfo* type = nullptr;
  std::string member;
  if (spec.find('/') == std::string::npos && splitTypeMember(spec, type, member)) {
    Component* c = firstOfType(*type);
    if (!c) {
      error = fmt::format("no {} in the scene", type->name);
      return nullptr;
    }
    // Searched on the component's actual type, which may be derived from the named one, so fields
    // of the derived type are found too.
    const FieldInfo* f = c->type().findField(member);
    if (!f) {
      error = fmt::format("{} has no field '{}'", c->type().name, member);
      return nullptr;
    }
    Object* o = nullptr;
    // The cast to RefBase is valid only for these two kinds of field, so the kind is tested before
    // the pointer is touched.
    if (f->type.kind == FieldKind::ObjectRef || f->type.kind == FieldKind::ComponentRef)
      o = static_cast<RefBase*>(f->ptr(*c))->object();
    else {
      error = fmt::format("{}.{} is not an object or component reference", c->type().name, member);
      return nullptr;
    }
    if (!o) {
      error = fmt::format("{}.{} refers to nothing", c->type().name, member);
      return nullptr;
    }
    // The field kind decides which downcast is right. A component reference yields the object that
    // the component sits on.
    return f->type.kind == FieldKind::ObjectRef ? static_cast<GameObject*>(o)
                                                : &static_cast<Component*>(o)->gameObject();
  }
  GameObject* o = findObject(spec);
  if (!o) error = "no such object";
  return o;
}

// Resolves "Type.name" or "PATH:Type.name" and leaves the name in member without checking that it
// exists; call() and set() look it up as an operation or a field.
Component* ScriptPlayer::componentOf(const std::string& spec, std::string& member, std::string& error) const {
  std::string path, rest = spec;
  // Splits at the last colon, so an object path may itself contain colons: "A:B:Text.text" gives
  // the path "A:B" and the rest "Text.text".
  if (auto colon = spec.rfind(':'); colon != std::string::npos) {
    path = spec.substr(0, colon);
    rest = spec.substr(colon + 1);
  }
  auto dot = rest.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) {
    error = "expected Type.name or PATH:Type.name";
    return nullptr;
  }
  const TypeInfo* type = TypeRegistry::find(rest.substr(0, dot));
  member = rest.substr(dot + 1);
  if (!type) {
    error = fmt::format("unknown type '{}'", rest.substr(0, dot));
    return nullptr;
  }
  if (path.empty()) {
    Component* c = firstOfType(*type);
    if (!c) error = fmt::format("no {} in the scene", type->name);
    return c;
  }
  GameObject* o = findObject(path);
  if (!o) {
    error = fmt::format("no object '{}'", path);
    return nullptr;
  }
  // With a path, the first component of the type is taken even if it is disabled; the preference
  // for active ones applies only to the search without a path.
  for (auto& c : o->components())
    if (c->type().isA(*type)) return c.get();
  error = fmt::format("'{}' has no {}", path, type->name);
  return nullptr;
}

bool ScriptPlayer::click(const ScriptStep& s, std::string& error) {
  GameObject* o = objectOf(s.target, error);
  if (!o) return false;
  if (!o->activeInHierarchy()) {
    error = fmt::format("'{}' is not active", o->path());
    return false;
  }
  auto* b = o->getComponent<Button>();
  if (!b) {
    error = fmt::format("'{}' has no button", o->path());
    return false;
  }
  // The button decides whether it accepts the click. If it refuses while interactable is true, the
  // message gives the other cause, disabled.
  if (!b->click()) {
    error = fmt::format("the button '{}' is {}", o->path(), b->interactable ? "disabled" : "not interactable");
    return false;
  }
  return true;
}

bool ScriptPlayer::call(const ScriptStep& s, std::string& error) {
  std::string op;
  Component* c = componentOf(s.target, op, error);
  if (!c) return false;
  const OpInfo* info = c->type().findOp(op);
  if (!info) {
    error = fmt::format("{} has no operation '{}'", c->type().name, op);
    return false;
  }
  OpArg arg, converted;
  scenedata::jsonToArg(s.arg, arg);
  // The conversion is a trial run that allows a precise message. Its result is not used: call()
  // below receives the unconverted argument.
  if (!convertArg(arg, info->arg, converted)) {
    // For a number refused by an int operation, the message shows the number itself. An argument
    // of 2.5 reads "got 2.5 (not a whole number in int range)", where naming only its JSON type
    // would not explain the refusal.
    const bool outOfRange = info->arg == ArgKind::Int && s.arg.is_number();
    error = fmt::format("{}.{} takes {}, got {}{}", c->type().name, op, argKindName(info->arg),
                        outOfRange ? s.arg.dump() : scenedata::describeJson(s.arg),
                        outOfRange ? " (not a whole number in int range)" : "");
    return false;
  }
  if (!c->call(op, arg)) {
    error = fmt::format("{}.{} could not be run", c->type().name, op);
    return false;
  }
  return true;
}

// Applies the assignments one after another and stops at the first failure. Those before it stay
// applied, so a failed step can leave part of its changes in the world.
bool ScriptPlayer::set(const ScriptStep& s, std::string& key, std::string& error) {
  for (auto& [name, value] : s.assignments.items()) {
    // Set before anything can fail, so that apply() can name the failed assignment.
    key = name;
    // Matches only at the start of the name. The prefix with its dot is 14 characters long, which
    // is what substr(14) removes below.
    if (name.rfind("GameConstants.", 0) == 0) {
      bool ok;
      GameConstantValue v = memberValue(value, ok);
      std::string why;
      if (!ok) why = "expected an integer, bool, text or object path, got " + scenedata::describeJson(value);
      else if (!GameConstants::assignMember(name.substr(14), v, &why) && why.empty()) why = "cannot be assigned";
      if (!why.empty()) {
        error = why;
        return false;
      }
      continue;
    }
    std::string member;
    Component* c = componentOf(name, member, error);
    if (!c) return false;
    const FieldInfo* f = c->type().findField(member);
    if (!f) {
      error = fmt::format("{} has no such field", c->type().name);
      return false;
    }
    // Checked like scene data, with paths found in the running scene.
    std::vector<scenedata::DataError> problems;
    scenedata::DataErrors errs(file_, problems);
    // Objects found during the check, in the order the references are met. applyValue() takes them
    // in sequence, so both walks over the value must meet the references in the same order.
    std::vector<Object*> refs;
    scenedata::ValueContext ctx;
    ctx.templateExists = [](const std::string& t) { return Templates::exists(t); };
    ctx.onRef = [&](const scenedata::RefRequest& r) {
      GameObject* o = findObject(r.path);
      Object* target = o;
      if (!o) errs.add("", fmt::format("'{}' resolves to nothing", r.path));
      if (o && r.kind == scenedata::RefRequest::Kind::Component) {
        target = nullptr;
        for (auto& comp : o->components())
          if (r.componentType && comp->type().isA(*r.componentType)) {
            target = comp.get();
            break;
          }
        if (!target) errs.add("", fmt::format("'{}' has no {}", r.path, r.componentType ? r.componentType->name : "such component"));
      }
      // Pushed even when null, so that each request keeps its place in the sequence. A null always
      // comes with a recorded problem, and then nothing is applied.
      refs.push_back(target);
    };
    scenedata::checkValue(f->type, value, "", errs, ctx);
    // The field is written only after its whole value has passed, so one bad element does not
    // leave it half changed. Only the first problem is reported.
    if (!problems.empty()) {
      error = problems.front().reason;
      return false;
    }
    size_t next = 0;
    scenedata::applyValue(f->type, f->ptr(*c), value, [&]() -> Object* { return next < refs.size() ? refs[next++] : nullptr; });
  }
  return true;
}

bool ScriptPlayer::move(const ScriptStep& s, std::string& error) {
  GameObject* o = objectOf(s.target, error);
  if (!o) return false;
  o->transform().setPosition(s.to);
  return true;
}

// Carries out one timeline event. Hold and axis steps can arrive a second time with release set,
// which lets the button go or puts the axis back to 0. Input steps cannot fail here; the other
// kinds report through why, which is then wrapped with the step's position in the script.
bool ScriptPlayer::apply(const TimelineEvent& e, std::string& error) {
  const ScriptStep& s = *e.step;
  std::string why, setKey;
  bool ok = true;
  switch (s.kind) {
    case ScriptStep::Kind::Press: Input::pressButton(Input::Source::Script, s.target); break;
    case ScriptStep::Kind::Hold: Input::setButton(Input::Source::Script, s.target, !e.release); break;
    case ScriptStep::Kind::Axis: Input::setAxis(Input::Source::Script, s.target, e.release ? 0.0f : s.value); break;
    case ScriptStep::Kind::Click: ok = click(s, why); break;
    case ScriptStep::Kind::Call: ok = call(s, why); break;
    case ScriptStep::Kind::Set: ok = set(s, setKey, why); break;
    case ScriptStep::Kind::Move: ok = move(s, why); break;
    case ScriptStep::Kind::Dump: ok = writeDump(world_, s.target, why); break;
    case ScriptStep::Kind::Screenshot: ok = render::saveScreenshot(world_, s.target, &why, s.size[0], s.size[1]); break;
  }
  if (!ok && s.kind == ScriptStep::Kind::Set) {
    // A set step names no target of its own: the failed assignment's key is its JSON path.
    error = fmt::format("{}: /steps/{}/set/{}: set at {} s: {}", file_, s.index, setKey, s.at, why);
    return false;
  }
  if (!ok) {
    error = fmt::format("{}: /steps/{}: {} '{}' at {} s: {}", file_, s.index, stepKindName(s.kind), s.target, s.at, why);
    return false;
  }
  return true;
}

namespace {

// Every problem on its own line, as the script and data documentation promise.
int fail(const std::string& reasons) {
  size_t from = 0;
  // The loop includes the end position, so text without a final newline is handled in full. For
  // "a\n\nb" it prints "a", skips the empty line and prints "b"; the start then moves past the end
  // and the loop stops.
  while (from <= reasons.size()) {
    size_t nl = reasons.find('\n', from);
    if (nl == std::string::npos) nl = reasons.size();
    if (nl > from) std::fprintf(stderr, "skylash: %.*s\n", static_cast<int>(nl - from), reasons.data() + from);
    from = nl + 1;
  }
  return app::kExitBadInput;
}

// Script button and axis names must be controls the game knows (when the input module lists them).
bool checkInputNames(const Script& script, const std::string& file, std::string& error) {
  // If the input module lists no names, the check for that kind of control is skipped and every
  // name passes.
  auto buttons = Input::knownButtons();
  auto axes = Input::knownAxes();
  error.clear();
  for (auto& s : script.steps) {
    const std::vector<std::string>* known = nullptr;
    if (s.kind == ScriptStep::Kind::Press || s.kind == ScriptStep::Kind::Hold) known = &buttons;
    if (s.kind == ScriptStep::Kind::Axis) known = &axes;
    if (!known || known->empty()) continue;
    if (std::find(known->begin(), known->end(), s.target) == known->end()) {
      std::string list;
      for (auto& n : *known) list += (list.empty() ? "" : ", ") + n;
      // Collects all unknown names instead of stopping at the first, joined by newlines so that
      // fail() prints one line for each.
      error += fmt::format("{}{}: /steps/{}/{}: unknown {} '{}' (known: {})", error.empty() ? "" : "\n", file, s.index,
                           stepKindName(s.kind), s.kind == ScriptStep::Kind::Axis ? "axis" : "button", s.target, list);
    }
  }
  return error.empty();
}

}  // namespace

// The order matters: the tools may replace the options, the script is checked before a world
// exists, and settings and seed are in place before the scene loads. Bad input at any of these
// stages returns before the first frame.
int runHeadless(const app::AppOptions& options) {
  // Copied because prepare() writes the recording's scene, choices, seed and rate into it.
  app::AppOptions o = options;
  app::PlayTools tools;  // --autoplay, --record, --replay
  if (std::string why; !tools.prepare(o, why)) return fail(why);
  Script script;
  if (!o.script.empty()) {
    std::vector<scenedata::DataError> errors;
    if (!loadScript(o.script, script, errors)) return fail(scenedata::joinErrors(errors));
    std::string why;
    if (!checkInputNames(script, o.script, why)) return fail(why);
    if (!o.record.empty() && !app::scriptIsInputOnly(script, o.script, why)) return fail(why);
  }

  World world;
  // A quit request left over from earlier would end the loop before its first frame.
  Application::clearQuit();
  // Seeded before the choices and the scene load, so random numbers drawn while loading are
  // repeatable as well.
  Random::seed(o.seed);
  std::string why;
  tools.beforeChoices();
  if (!app::applyChoices(o, why) || !app::loadFirstScene(world, o.scene, why)) return fail(why);
  tools.start(o);

  ScriptPlayer player(world, o.script);
  const auto events = timeline(script);
  const double dt = 1.0 / o.fps;
  // A replay runs as many frames as its recording holds. Otherwise the length is rounded to the
  // nearest frame: 0.99 s at 30 fps is 29.7, so 30 frames.
  const long long frames = tools.replaying() ? tools.replayFrames() : std::llround(o.seconds * o.fps);
  size_t next = 0;
  // Applies the events due by now and moves the shared cursor past them, so each is applied once.
  // This relies on the events being sorted by time. The small tolerance keeps a step from slipping
  // a frame when a time such as i / fps is rounded just below the step's own.
  auto runDue = [&](double now) -> bool {
    while (next < events.size() && events[next].at <= now + 1e-9) {
      std::string error;
      if (!player.apply(events[next], error)) {
        Log::error(error);
        // Dumps the state at the failure so that it can be examined. An error from this dump is
        // dropped, because the script error is the one to report.
        if (!o.dump.empty()) {
          std::string dumpError;
          writeDump(world, o.dump, dumpError);
        }
        fail(error);
        return false;
      }
      ++next;
    }
    return true;
  };
  for (long long i = 0; i < frames && !Application::quitRequested(); ++i) {
    // Steps run before the frame that starts at their time, so a step at 0 acts before the first
    // frame. At 30 fps a step at 0.05 s waits for i = 2, at about 0.067 s. Computing the time from
    // the index avoids the drift of adding up dt.
    if (!runDue(static_cast<double>(i) / o.fps)) return app::kExitBadInput;
    // The tools count frames from 1, so the index is shifted here and in the calls below.
    const float frameDt = tools.replaying() ? tools.replayDt(i + 1) : static_cast<float>(dt);
    tools.beforeFrame(world, i + 1, frameDt);
    world.runFrame(frameDt);
    tools.afterFrame(world, i + 1);
    if (tools.playEnded()) break;
  }
  // Steps due exactly at the end (a last dump, say) still run.
  if (!Application::quitRequested() && !runDue(static_cast<double>(frames) / o.fps)) return app::kExitBadInput;
  // Left over when steps are timed past the end or the game quit early. This is a warning and does
  // not change the exit code.
  if (next < events.size())
    Log::warningf("script: {} step(s) come after the end of the run and were not played", events.size() - next);

  // Written before finish(), which for a replay in a temporary folder closes the settings store
  // that the dump reads.
  if (!o.dump.empty()) {
    std::string error;
    if (!writeDump(world, o.dump, error)) return fail(fmt::format("--dump: {}", error));
  }
  if (!o.screenshot.empty()) {
    std::string error;
    if (!render::saveScreenshot(world, o.screenshot, &error)) return fail(fmt::format("--screenshot: {}", error));
  }
  // The exit code comes from the tools: 0, or their code for a recording that could not be written
  // or a replay that parted.
  const int code = tools.finish(world);
  world.applicationQuit();
  return code;
}

}  // namespace sky::runner
