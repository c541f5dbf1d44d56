// Reaching a registered field by name on whichever component of an object has it. The controller uses it
// for the few values it sets on kit behaviours it does not otherwise know (the hero's vehicle-entry flag,
// a spawned passenger's drop-off, the vehicle camera's targets), so that it needs none of their headers.
#pragma once

#include "platform/scene.h"

#include <string>

namespace sky::fields {

// The field `name` of kind `kind` on the first component of `o` that registers it, or nullptr.
void* find(const GameObject& o, const std::string& name, FieldKind kind);

inline bool* findBool(const GameObject& o, const std::string& name) {
  return static_cast<bool*>(find(o, name, FieldKind::Bool));
}
inline float* findFloat(const GameObject& o, const std::string& name) {
  return static_cast<float*>(find(o, name, FieldKind::Float));
}
// An object-reference field (Ref<GameObject>).
inline RefBase* findObject(const GameObject& o, const std::string& name) {
  return static_cast<RefBase*>(find(o, name, FieldKind::ObjectRef));
}
// The object an object-reference field names, or nullptr.
GameObject* objectIn(const GameObject& o, const std::string& name);

}  // namespace sky::fields
