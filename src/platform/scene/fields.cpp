#include "platform/scene/fields.h"

#include "platform/scene/log.h"
#include "platform/scene/world.h"

#include <set>
#include <utility>

namespace sky {

namespace {

std::set<std::pair<unknownNames::Kind, std::string>>& reported() {
  static std::set<std::pair<unknownNames::Kind, std::string>> names;
  return names;
}

// The component types present in `world`, recomputed only when its component count changes (misses
// can come every frame from a search up a parent chain, and the city has thousands of objects).
const std::set<const TypeInfo*>& typesIn(const World& world) {
  static const World* cachedWorld = nullptr;
  static size_t cachedCount = static_cast<size_t>(-1);
  static std::set<const TypeInfo*> types;
  const auto& all = world.allComponents();
  if (cachedWorld != &world || cachedCount != all.size()) {
    types.clear();
    for (const Component* c : all) types.insert(&c->type());
    cachedWorld = &world;
    cachedCount = all.size();
  }
  return types;
}

// Whether some behaviour of the running scene registers the name (a message: an operation; a field:
// a field of any kind).
bool sceneOffers(const World& world, unknownNames::Kind kind, const std::string& name) {
  for (const TypeInfo* t : typesIn(world))
    if (kind == unknownNames::Kind::Message ? t->findOp(name) != nullptr : t->findField(name) != nullptr) return true;
  return false;
}

}  // namespace

namespace unknownNames {

void report(Kind kind, const std::string& name, const Component* sender, const GameObject& target) {
  if (reported().count({kind, name})) return;
  if (sceneOffers(target.world(), kind, name)) return;
  reported().insert({kind, name});
  const std::string from =
      sender ? fmt::format("{} on '{}'", sender->type().name, sender->gameObject().path()) : std::string("engine code");
  Log::warningf("{} '{}' from {} to '{}': no behaviour in the scene has it, so nothing happened",
                kind == Kind::Message ? "message" : "field", name, from, target.path());
}

void reset() { reported().clear(); }

}  // namespace unknownNames

namespace fields {

void* find(const GameObject& o, const std::string& name, FieldKind kind, const Component* sender) {
  for (const auto& c : o.components()) {
    const FieldInfo* f = c->type().findField(name);
    if (f && f->type.kind == kind) return f->ptr(*c);
  }
  unknownNames::report(unknownNames::Kind::Field, name, sender, o);
  return nullptr;
}

GameObject* objectIn(const GameObject& o, const std::string& name, const Component* sender) {
  RefBase* ref = findObject(o, name, sender);
  return ref ? static_cast<GameObject*>(ref->object()) : nullptr;
}

}  // namespace fields
}  // namespace sky
