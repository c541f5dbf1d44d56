// Reflected field values to and from JSON: checking a data value against a field's kind, writing it into a
// component, and reading a field back (the runner's dump).
#pragma once

#include "platform/scene/data/scene_data.h"
#include "platform/scene/types.h"

#include <functional>
#include <string>

namespace sky::scenedata {

// A reference met while checking a value: an object or component path, or a UI binding's target.
struct RefRequest {
  enum class Kind { Object, Component, UIAction } kind = Kind::Object;
  std::string path;                          // from the scene (or template) root
  const TypeInfo* componentType = nullptr;   // Component: the type the field holds
  std::string op;                            // UIAction: the operation and its argument
  OpArg arg;
  std::string jsonPath;                      // where the reference stands, for messages
};

struct ValueContext {
  // True when a template of that name can be spawned. Unset: every name is accepted.
  std::function<bool(const std::string&)> templateExists;
  // Called for each non-null reference in walk order (the order applyValue asks for them).
  std::function<void(const RefRequest&)> onRef;
};

// Checks that `v` fits `type`; problems go to `errors` at `path` (relative to the errors' base).
void checkValue(const FieldType& type, const Json& v, const std::string& path, const DataErrors& errors,
                const ValueContext& ctx);

// Writes a checked value into the field at `p`. `nextRef` returns the resolved target of each reference
// in the order checkValue reported them (a GameObject for object refs and UI targets, a Component for
// component refs).
void applyValue(const FieldType& type, void* p, const Json& v, const std::function<Object*()>& nextRef);

// The field's current value as JSON: references as paths (a component by its object's path) or null,
// enums by name, vectors and colours as arrays, rotations as [x, y, z, w].
Json valueToJson(const FieldType& type, const void* p);

// Every registered field of a component by name.
Json fieldsToJson(const Component& c);

// A JSON scalar as an operation argument: null -> none, bool, integer -> int, number -> float, string.
bool jsonToArg(const Json& v, OpArg& out);
Json argToJson(const OpArg& a);

// A float written with the digits it was given (0.3f as 0.3, not 0.30000001192092896).
Json floatJson(float f);

// "a string", "an integer", ... for messages.
std::string describeJson(const Json& v);

}  // namespace sky::scenedata
