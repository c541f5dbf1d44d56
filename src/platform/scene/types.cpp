/*
 * Converts operation arguments, answers lookups on component type descriptions and runs UI
 * bindings. Descriptions are linked through `base`, and a search by name starts at the type itself
 * and moves up, so the nearest declaration wins. The registry stores plain pointers, in a map for
 * lookup and in a list that keeps registration order. A UI binding first checks that some
 * component on its target has the operation, then hands the name and argument to the object's
 * sendMessage.
 */
#include "platform/scene/types.h"

#include "platform/scene/game_object.h"
#include "platform/scene/log.h"

#include <cmath>
#include <unordered_map>

namespace sky {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
  }
  return "?";
}

// No argument at all converts to every kind, as that kind's default value. Strings are neither
// parsed nor produced from numbers. On false, `out` is left untouched.
bool convertArg(const OpArg& arg, ArgKind kind, OpArg& out) {
  switch (kind) {
    case ArgKind::None:
      out = std::monostate{};
      return true;
    case ArgKind::Bool:
      // An int counts as true unless it is 0; a float is refused.
      if (std::holds_alternative<std::monostate>(arg)) out = false;
      else if (auto* b = std::get_if<bool>(&arg)) out = *b;
      else if (auto* i = std::get_if<int>(&arg)) out = *i != 0;
      else return false;
      return true;
    case ArgKind::Int:
      if (std::holds_alternative<std::monostate>(arg)) out = 0;
      else if (auto* i = std::get_if<int>(&arg)) out = *i;
      else if (auto* f = std::get_if<float>(&arg)) {
        // A whole number in int range only: 1e30 or inf has no int to become.
        if (!std::isfinite(*f) || std::floor(*f) != *f) return false;
        // The upper test is >= 2^31 because 2^31 - 1 has no exact float, while -2^31 does.
        // Checking first matters, since casting an out-of-range float is undefined. So 2.0 becomes
        // 2 and 2.5 was already refused.
        if (*f < -2147483648.0f || *f >= 2147483648.0f) return false;
        out = static_cast<int>(*f);
      } else if (auto* b = std::get_if<bool>(&arg)) out = *b ? 1 : 0;
      else return false;
      return true;
    // Ints beyond 2^24 may round: 16777217 becomes 16777216. A bool is refused here, though Int
    // accepts it.
    case ArgKind::Float:
      if (std::holds_alternative<std::monostate>(arg)) out = 0.0f;
      else if (auto* f = std::get_if<float>(&arg)) out = *f;
      else if (auto* i = std::get_if<int>(&arg)) out = static_cast<float>(*i);
      else return false;
      return true;
    case ArgKind::String:
      if (std::holds_alternative<std::monostate>(arg)) out = std::string();
      else if (auto* s = std::get_if<std::string>(&arg)) out = *s;
      else return false;
      return true;
  }
  return false;
}

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::String: return "string";
    case FieldKind::Vector2: return "vec2";
    case FieldKind::Vector3: return "vec3";
    case FieldKind::Vector4: return "vec4";
    case FieldKind::Color: return "color";
    case FieldKind::Rotation: return "quat";
    case FieldKind::Enum: return "enum";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::TemplateRef: return "template";
    case FieldKind::UIAction: return "ui action";
    case FieldKind::List: return "list";
  }
  return "?";
}

// With duplicate values the first name listed wins. The pointer leads into `values`, so it lives
// no longer than this EnumInfo.
const std::string* EnumInfo::nameOf(int v) const {
  for (auto& [n, value] : values)
    if (value == v) return &n;
  return nullptr;
}

bool EnumInfo::valueOf(const std::string& name, int& out) const {
  for (auto& [n, value] : values)
    if (n == name) {
      out = value;
      return true;
    }
  return false;
}

// Compares addresses, which works because buildTypeInfo keeps one static description per type. A
// type counts as its own kind.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

const OpInfo* TypeInfo::findOp(const std::string& op) const {
  for (const TypeInfo* t = this; t; t = t->base) {
    auto it = t->ops.find(op);
    if (it != t->ops.end()) return &it->second;
  }
  return nullptr;
}

const FieldInfo* TypeInfo::findField(const std::string& field) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (f.name == field) return &f;
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
  std::vector<const FieldInfo*> out;
  // The chain was gathered from derived to base, so it is walked backwards to put base fields
  // first. A field name reused in a derived type appears twice, unlike in allOps().
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (auto& f : (*it)->fields) out.push_back(&f);
  return out;
}

std::vector<const OpInfo*> TypeInfo::allOps() const {
  std::vector<const OpInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& [opName, op] : t->ops)
      if (findOp(opName) == &op) out.push_back(&op);
  return out;
}

namespace {
// Function-local because SKY_REGISTER adds types during static initialization, when a file-level
// map might not be constructed yet.
std::unordered_map<std::string, const TypeInfo*>& registry() {
  static std::unordered_map<std::string, const TypeInfo*> r;
  return r;
}
std::vector<const TypeInfo*>& registryOrder() {
  static std::vector<const TypeInfo*> r;
  return r;
}
}  // namespace

const TypeInfo* TypeRegistry::find(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() { return registryOrder(); }

// The first type registered under a name stays; a later one with the same name is ignored in both
// containers. The pointer is not owned and must stay valid.
void TypeRegistry::add(const TypeInfo* t) {
  auto [it, inserted] = registry().emplace(t->name, t);
  if (inserted) registryOrder().push_back(t);
}

bool UIAction::run() const {
  GameObject* o = target.get();
  if (!o) {
    Log::errorf("UI action '{}': its target object no longer exists", op);
    return false;
  }
  // Checked beforehand so that a misspelt operation gets a log line and a false result. True means
  // that some component has the operation, not that its argument could be converted.
  bool any = false;
  for (auto& c : o->components())
    if (c->type().findOp(op)) any = true;
  if (!any) {
    Log::errorf("UI action: no behaviour on '{}' has the operation '{}'", o->path(), op);
    return false;
  }
  o->sendMessage(op, arg);
  return true;
}

}  // namespace sky
