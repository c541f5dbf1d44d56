// Reaching a registered field by name on whichever component of an object has it, for the few values
// game code sets on behaviours whose headers it does not otherwise need (a vehicle's player-control
// flag, a spawned passenger's drop-off, a camera's targets). A name that no behaviour of the running
// scene registers is logged once per name with the asking behaviour, so a typo or a missing receiver
// never fails in silence.
#pragma once

#include "platform/scene/game_object.h"
#include "platform/scene/types.h"

#include <string>

namespace sky {

namespace fields {

// The field `name` of kind `kind` on the first component of `o` that registers it, or nullptr.
// `sender` is the behaviour asking (for the log line when nothing knows the name).
void* find(const GameObject& o, const std::string& name, FieldKind kind, const Component* sender = nullptr);

inline bool* findBool(const GameObject& o, const std::string& name, const Component* sender = nullptr) {
  return static_cast<bool*>(find(o, name, FieldKind::Bool, sender));
}
inline float* findFloat(const GameObject& o, const std::string& name, const Component* sender = nullptr) {
  return static_cast<float*>(find(o, name, FieldKind::Float, sender));
}
// An object-reference field (Ref<GameObject>).
inline RefBase* findObject(const GameObject& o, const std::string& name, const Component* sender = nullptr) {
  return static_cast<RefBase*>(find(o, name, FieldKind::ObjectRef, sender));
}
// The object an object-reference field names, or nullptr.
GameObject* objectIn(const GameObject& o, const std::string& name, const Component* sender = nullptr);

}  // namespace fields

// Names (messages, fields) asked for that nothing in the running scene offers.
namespace unknownNames {

enum class Kind { Message, Field };
// Logs a warning the first time `name` of this kind misses: which behaviour asked, on which object.
void report(Kind kind, const std::string& name, const Component* sender, const GameObject& target);
// Forgets what was reported (tests, a new run).
void reset();

}  // namespace unknownNames
}  // namespace sky
