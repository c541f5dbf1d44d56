/*
 * Builds one JSON snapshot of a running world and writes it to a file. makeDump() reads the world
 * together with process-wide state: the game constants, the settings store, the log and the
 * analytics records. Objects are walked recursively from the roots into one flat list, while
 * behaviours come from the world's own component list, so the two are tied together only by object
 * path. ordered_json keeps keys in the order they are inserted, so the order of the assignments is
 * the order in the file.
 */
#include "app/dump.h"

#include "platform/analytics.h"
#include "platform/scene/data/field_json.h"
#include "platform/settings_store.h"
#include "state/GameConstants.h"

#include <fstream>

namespace sky::runner {

using nlohmann::ordered_json;
using scenedata::floatJson;

namespace {

ordered_json vec3Json(const Vec3& v) { return ordered_json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }

ordered_json toOrdered(const nlohmann::json& j) { return ordered_json(j); }

// The text shown by a UI text component on the object, if it has one: any component type named "Text"
// (or derived from it) with a string field "text".
const std::string* uiText(const GameObject& o) {
  // The type is looked up by name at run time, so this code needs no UI header. The pointer
  // returned below points into the component and is valid only while that component lives.
  const TypeInfo* textType = TypeRegistry::find("Text");
  if (!textType) return nullptr;
  for (auto& c : o.components()) {
    if (!c->type().isA(*textType)) continue;
    const FieldInfo* f = c->type().findField("text");
    if (f && f->type.kind == FieldKind::String) return static_cast<const std::string*>(f->ptr(*c));
  }
  return nullptr;
}

// Adds the object before its children, so a parent precedes its descendants in the flat array.
// Inactive objects are not filtered out; the two active flags tell them apart.
void addObject(const GameObject& o, ordered_json& out) {
  ordered_json j;
  j["path"] = o.path();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = vec3Json(o.transform().position());
  if (const std::string* text = uiText(o)) j["text"] = *text;
  out.push_back(std::move(j));
  for (Transform* ch : o.transform().children()) addObject(ch->gameObject(), out);
}

// A value that is neither bool, integer nor text becomes JSON null.
ordered_json memberJson(const GameConstantValue& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return nullptr;
}

}  // namespace

ordered_json makeDump(const World& world) {
  ordered_json d;
  const TimeState& t = world.time();
  d["scene"] = world.sceneName();
  d["time"] = floatJson(static_cast<float>(t.time));
  d["unscaledTime"] = floatJson(static_cast<float>(t.unscaledTime));
  d["frame"] = t.frameCount;
  d["timeScale"] = floatJson(t.timeScale);

  ordered_json gc = ordered_json::object();
  // A member that readMember() gives no value for is left out, which differs from a member present
  // as null.
  for (const std::string& name : GameConstants::memberNames())
    if (auto v = GameConstants::readMember(name)) gc[name] = memberJson(*v);
  d["gameConstants"] = std::move(gc);

  ordered_json settings = ordered_json::object();
  for (const SettingEntry& e : SettingsStore::entries()) {
    if (auto* i = std::get_if<int32_t>(&e.value)) settings[e.key] = *i;
    else settings[e.key] = std::get<std::string>(e.value);
  }
  d["settings"] = std::move(settings);

  ordered_json objects = ordered_json::array();
  for (GameObject* root : world.roots()) addObject(*root, objects);
  d["objects"] = std::move(objects);

  ordered_json behaviours = ordered_json::array();
  const TypeInfo& behaviourType = Behaviour::staticType();
  for (Component* c : world.allComponents()) {
    if (!c->type().isA(behaviourType)) continue;
    ordered_json b;
    b["type"] = c->type().name;
    b["object"] = c->gameObject().path();
    b["enabled"] = c->enabled();
    ordered_json fields = ordered_json::object();
    // Each value goes through the scene data's own conversion, then toOrdered(), because that
    // conversion yields the unordered JSON type.
    for (const FieldInfo* f : c->type().allFields())
      fields[f->name] = toOrdered(scenedata::valueToJson(f->type, f->ptr(*c)));
    b["fields"] = std::move(fields);
    behaviours.push_back(std::move(b));
  }
  d["behaviours"] = std::move(behaviours);

  ordered_json log = ordered_json::array();
  for (const LogLine& l : Log::lines()) log.push_back({{"time", floatJson(l.time)}, {"text", l.text}});
  d["log"] = std::move(log);

  ordered_json analytics = ordered_json::array();
  // Parsed back from text so that a record is nested as JSON and not as one escaped string.
  // Malformed text throws, which writeDump() turns into an error.
  for (const AnalyticsRecord& r : AnalyticsService::records()) analytics.push_back(ordered_json::parse(r.toJson(false)));
  d["analytics"] = std::move(analytics);
  return d;
}

bool writeDump(const World& world, const std::string& file, std::string& error) {
  std::string text;
  try {
    // Invalid UTF-8 in a name or log line is replaced instead of throwing. The text is complete
    // before the file is opened, so a failure here leaves an existing file untouched.
    text = makeDump(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot open " + file + " for writing";
    return false;
  }
  out << text << "\n";
  // Closing flushes the buffer, so the check below also catches a write that fails late, such as
  // on a full disk.
  out.close();
  if (!out) {
    error = "cannot write " + file;
    return false;
  }
  return true;
}

}  // namespace sky::runner
