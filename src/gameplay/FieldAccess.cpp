/*
 * Searches an object's components for a registered field by name.
 */
#include "gameplay/FieldAccess.h"

namespace sky::fields {

void* find(const GameObject& o, const std::string& name, FieldKind kind) {
  for (const auto& c : o.components()) {
    const FieldInfo* f = c->type().findField(name);
    // Callers cast the untyped pointer, so a field of another kind is passed over and the search
    // goes on.
    if (f && f->type.kind == kind) return f->ptr(*c);
  }
  return nullptr;
}

GameObject* objectIn(const GameObject& o, const std::string& name) {
  RefBase* ref = findObject(o, name);
  return ref ? static_cast<GameObject*>(ref->object()) : nullptr;
}

}  // namespace sky::fields
