/*
 * Moves field values between component memory and JSON through three switches over the same
 * FieldKind, so a new kind needs a case in checkValue, applyValue and valueToJson. checkValue
 * reports problems and announces references, applyValue writes a value that has passed, and
 * valueToJson reads memory back. References are paired with their targets purely by order: the
 * first two functions must walk a value the same way and pass over the same nulls. Both also share
 * the number and colour helpers, so what is accepted and what is written follow one set of range
 * rules.
 */
#include "platform/scene/data/field_json.h"

#include "platform/scene/game_object.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace sky::scenedata {

// The article is part of the text because callers put it straight after "got". Whole numbers and
// fractions are told apart, which makes a message such as "expected a string, got an integer"
// exact.
std::string describeJson(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "a value of another kind";
  }
}

Json floatJson(float f) {
  // JSON cannot express NaN or infinity, so they become null. floatOf refuses null, so applying
  // such a value leaves a float field as it was.
  if (!std::isfinite(f)) return nullptr;
  // fmt prints the shortest text that reads back as the same float.
  return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}

// Returns false and leaves out untouched for arrays, objects and numbers that do not fit. The JSON
// spelling decides the kind: 3 becomes an int and 3.0 a float, with no folding of whole floats as
// in intOf.
bool jsonToArg(const Json& v, OpArg& out) {
  switch (v.type()) {
    case Json::value_t::null: out = std::monostate{}; return true;
    case Json::value_t::boolean: out = v.get<bool>(); return true;
    case Json::value_t::number_integer: {
      auto i = v.get<int64_t>();
      if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
      out = static_cast<int>(i);
      return true;
    }
    // The JSON library stores parsed non-negative integers as unsigned and negative ones as
    // signed, so 5 arrives here and -5 in the case above. 3000000000 is larger than an int and is
    // refused.
    case Json::value_t::number_unsigned: {
      auto u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
      out = static_cast<int>(u);
      return true;
    }
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // The range is tested while the value is still a double, because converting a double outside
      // float's range is undefined. 1e39 is refused here.
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
      out = static_cast<float>(d);
      return true;
    }
    case Json::value_t::string: out = v.get<std::string>(); return true;
    default: return false;
  }
}

// Tries the alternatives in turn; an argument holding none of them falls through to null, which
// jsonToArg reads back as no argument.
Json argToJson(const OpArg& a) {
  if (auto* b = std::get_if<bool>(&a)) return *b;
  if (auto* i = std::get_if<int>(&a)) return *i;
  if (auto* f = std::get_if<float>(&a)) return floatJson(*f);
  if (auto* s = std::get_if<std::string>(&a)) return *s;
  return nullptr;
}

namespace {

// A number that fits a float (finite, in range).
bool floatOf(const Json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  // Integers pass as well, and digits beyond float precision are rounded rather than refused:
  // 16777217 becomes 16777216.
  out = static_cast<float>(d);
  return true;
}

// An integer in int range; a number with no fraction (3.0) counts.
bool intOf(const Json& v, int& out) {
  // is_number_integer is also true for unsigned values, so they are excluded here. Read as
  // int64_t, 18446744073709551615 would wrap to -1 and pass the range test.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    auto i = v.get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(i);
    return true;
  }
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(u);
    return true;
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Equality with its floor means no fraction: 3.0 passes and 2.5 fails. The range test must
    // come before the cast, which is undefined for a double that does not fit an int.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      return false;
    out = static_cast<int>(d);
    return true;
  }
  return false;
}

// Returns -1 for a character that is no hex digit, which the caller tests before combining digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each pair of digits after the # becomes one channel, divided by 255. "#ff8000" gives 255, 128
// and 0, so 1.0, about 0.502 and 0.0; with seven characters the loop stops after three pairs and
// alpha keeps its initial 1. out is written only when all digits are valid.
bool colorFromHex(const std::string& s, Color& out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
    if (hi < 0 || lo < 0) return false;
    c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = Color(c[0], c[1], c[2], c[3]);
  return true;
}

// Reads an array of numbers of one of the allowed lengths; problems are reported by the caller.
bool floatsOf(const Json& v, size_t minN, size_t maxN, float* out, size_t& n) {
  // The caller's buffer must hold maxN floats. A bad element can leave it partly filled, so its
  // contents count only when the result is true.
  if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
  n = v.size();
  for (size_t i = 0; i < n; ++i)
    if (!floatOf(v[i], out[i])) return false;
  return true;
}

// The wording "3 or 4" fits because the ranges passed in span at most two lengths.
std::string countText(size_t minN, size_t maxN) {
  return minN == maxN ? fmt::format("{}", minN) : fmt::format("{} or {}", minN, maxN);
}

// A wrong shape or length ends the check with one message. Otherwise the loop goes through all
// elements and reports each bad one at its own path, such as /position/1 for the second number.
void checkFloats(const Json& v, size_t minN, size_t maxN, const char* what, const std::string& path,
                 const DataErrors& errors) {
  if (!v.is_array()) {
    errors.add(path, fmt::format("expected {} (an array of {} numbers), got {}", what, countText(minN, maxN),
                                 describeJson(v)));
    return;
  }
  if (v.size() < minN || v.size() > maxN) {
    errors.add(path, fmt::format("expected {} numbers for {}, got {}", countText(minN, maxN), what, v.size()));
    return;
  }
  for (size_t i = 0; i < v.size(); ++i) {
    float f;
    if (!floatOf(v[i], f))
      errors.add(path + "/" + std::to_string(i),
                 v[i].is_number() ? "number out of range" : "expected a number, got " + describeJson(v[i]));
  }
}

std::string enumNames(const EnumInfo& e) {
  std::string s;
  for (auto& [n, val] : e.values) s += (s.empty() ? "" : ", ") + n;
  return s;
}

}  // namespace

// Returns nothing: a caller that needs a verdict compares the error count before and after, as
// Parser::vec3 does. Paths given to errors are relative to its base, while those in a RefRequest
// are complete.
void checkValue(const FieldType& type, const Json& v, const std::string& path, const DataErrors& errors,
                const ValueContext& ctx) {
  auto wrong = [&](const char* expected) {
    errors.add(path, fmt::format("expected {}, got {}", expected, describeJson(v)));
  };
  switch (type.kind) {
    case FieldKind::Bool:
      if (!v.is_boolean()) wrong("a bool");
      return;
    case FieldKind::Int: {
      int i;
      if (!intOf(v, i)) {
        // For a number the message shows the value itself, as in "got 2.5", since its kind alone
        // would not explain the refusal.
        if (v.is_number()) errors.add(path, fmt::format("expected an integer, got {}", v.dump()));
        else wrong("an integer");
      }
      return;
    }
    case FieldKind::Float: {
      float f;
      if (!floatOf(v, f)) {
        if (v.is_number()) errors.add(path, "number out of range");
        else wrong("a number");
      }
      return;
    }
    case FieldKind::String:
      if (!v.is_string()) wrong("a string");
      return;
    case FieldKind::Vector2: checkFloats(v, 2, 2, "a 2D vector", path, errors); return;
    case FieldKind::Vector3: checkFloats(v, 3, 3, "a 3D vector", path, errors); return;
    case FieldKind::Vector4: checkFloats(v, 4, 4, "a 4D vector", path, errors); return;
    // Three numbers are Euler angles and four are a quaternion; applyValue tells them apart by the
    // count.
    case FieldKind::Rotation: checkFloats(v, 3, 4, "a rotation", path, errors); return;
    case FieldKind::Color:
      if (v.is_string()) {
        Color c;
        if (!colorFromHex(v.get<std::string>(), c))
          errors.add(path, fmt::format("'{}' is not a colour (\"#rrggbb\" or \"#rrggbbaa\")", v.get<std::string>()));
        return;
      }
      checkFloats(v, 3, 4, "a colour", path, errors);
      return;
    case FieldKind::Enum: {
      if (!v.is_string()) {
        wrong("an enum value name");
        return;
      }
      int out;
      // Enums are accepted by name and not by number. Without enum information no name can be
      // valid, and the list in the message is empty.
      if (!type.enumInfo || !type.enumInfo->valueOf(v.get<std::string>(), out))
        errors.add(path, fmt::format("unknown enum value '{}' (one of: {})", v.get<std::string>(),
                                     type.enumInfo ? enumNames(*type.enumInfo) : ""));
      return;
    }
    case FieldKind::TemplateRef:
      if (v.is_null()) return;
      if (!v.is_string()) {
        wrong("a template name or null");
        return;
      }
      // An empty name passes like null. The lookup is skipped when the context gives no
      // templateExists.
      if (!v.get<std::string>().empty() && ctx.templateExists && !ctx.templateExists(v.get<std::string>()))
        errors.add(path, fmt::format("unknown template '{}'", v.get<std::string>()));
      return;
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      // Null makes no request, and applyValue likewise asks for no target on null. Changing one
      // without the other would shift the targets of all later references in the field.
      if (v.is_null()) return;
      if (!v.is_string()) {
        wrong("an object path or null");
        return;
      }
      if (ctx.onRef) {
        RefRequest r;
        r.kind = type.kind == FieldKind::ObjectRef ? RefRequest::Kind::Object : RefRequest::Kind::Component;
        r.path = v.get<std::string>();
        r.componentType = type.refType();
        // The base is added now because the request may be answered after the walk, when this
        // errors object and its base are no longer at hand.
        r.jsonPath = errors.basePath() + path;
        ctx.onRef(r);
      }
      return;
    case FieldKind::UIAction: {
      if (v.is_null()) return;
      if (!v.is_object()) {
        wrong("a UI binding {\"target\": PATH, \"op\": NAME, \"arg\": VALUE} or null");
        return;
      }
      // Problems in a binding are gathered before giving up, so one pass reports all of them; the
      // reference is announced only if none was found.
      bool ok = true;
      for (auto& [k, val] : v.items()) {
        if (k != "target" && k != "op" && k != "arg") {
          errors.add(path + "/" + pointerKey(k), fmt::format("unknown key '{}' in a UI binding", k));
          ok = false;
        }
      }
      auto t = v.find("target");
      auto op = v.find("op");
      if (t == v.end() || !t->is_string()) {
        errors.add(path + "/target", t == v.end() ? "a UI binding needs a target object path"
                                                  : "expected an object path, got " + describeJson(*t));
        ok = false;
      }
      if (op == v.end() || !op->is_string() || op->get<std::string>().empty()) {
        errors.add(path + "/op", op == v.end() ? "a UI binding needs an operation name"
                                               : "expected an operation name, got " + describeJson(*op));
        ok = false;
      }
      OpArg arg;
      auto a = v.find("arg");
      // Without an "arg" key, arg keeps its initial empty state, which means the operation gets no
      // argument.
      if (a != v.end() && !jsonToArg(*a, arg)) {
        errors.add(path + "/arg", "expected a bool, integer, number or string argument, got " + describeJson(*a));
        ok = false;
      }
      if (ok && ctx.onRef) {
        RefRequest r;
        r.kind = RefRequest::Kind::UIAction;
        r.path = t->get<std::string>();
        r.op = op->get<std::string>();
        r.arg = arg;
        r.jsonPath = errors.basePath() + path;
        ctx.onRef(r);
      }
      return;
    }
    case FieldKind::List:
      if (!v.is_array()) {
        wrong("an array");
        return;
      }
      // An element can be a list itself, and the recursion handles that. The index joins the path,
      // so an error in the third element ends in /2.
      if (!type.element) return;
      for (size_t i = 0; i < v.size(); ++i)
        checkValue(*type.element, v[i], path + "/" + std::to_string(i), errors, ctx);
      return;
  }
}

// Expects a value checkValue has accepted. The bool, string and UI operation reads throw on
// another JSON type, whereas numbers and vectors that do not convert leave the field unchanged.
void applyValue(const FieldType& type, void* p, const Json& v, const std::function<Object*()>& nextRef) {
  switch (type.kind) {
    case FieldKind::Bool: *static_cast<bool*>(p) = v.get<bool>(); return;
    case FieldKind::Int: intOf(v, *static_cast<int*>(p)); return;
    case FieldKind::Float: floatOf(v, *static_cast<float*>(p)); return;
    case FieldKind::String: *static_cast<std::string*>(p) = v.get<std::string>(); return;
    case FieldKind::Vector2: {
      float f[2];
      size_t n;
      if (floatsOf(v, 2, 2, f, n)) *static_cast<Vec2*>(p) = Vec2(f[0], f[1]);
      return;
    }
    case FieldKind::Vector3: {
      float f[3];
      size_t n;
      if (floatsOf(v, 3, 3, f, n)) *static_cast<Vec3*>(p) = Vec3(f[0], f[1], f[2]);
      return;
    }
    case FieldKind::Vector4: {
      float f[4];
      size_t n;
      if (floatsOf(v, 4, 4, f, n)) *static_cast<Vec4*>(p) = Vec4(f[0], f[1], f[2], f[3]);
      return;
    }
    case FieldKind::Rotation: {
      float f[4];
      size_t n;
      // Four numbers are read as x, y, z, w, the order valueToJson writes, and normalised because
      // written digits rarely give an exact unit length. Three go through math::euler.
      if (!floatsOf(v, 3, 4, f, n)) return;
      *static_cast<Quat*>(p) = n == 3 ? math::euler(f[0], f[1], f[2]) : glm::normalize(math::quat(f[0], f[1], f[2], f[3]));
      return;
    }
    case FieldKind::Color: {
      if (v.is_string()) {
        colorFromHex(v.get<std::string>(), *static_cast<Color*>(p));
        return;
      }
      float f[4] = {1, 1, 1, 1};
      size_t n;
      if (floatsOf(v, 3, 4, f, n)) *static_cast<Color*>(p) = Color(f[0], f[1], f[2], n == 4 ? f[3] : 1.0f);
      return;
    }
    case FieldKind::Enum: {
      int val;
      // The write goes through setEnum because p is untyped and the enum's size is not known here.
      // An unknown name leaves the field alone.
      if (type.enumInfo && type.setEnum && type.enumInfo->valueOf(v.get<std::string>(), val)) type.setEnum(p, val);
      return;
    }
    case FieldKind::TemplateRef:
      static_cast<TemplateRef*>(p)->name = v.is_string() ? v.get<std::string>() : std::string();
      return;
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      // nextRef is called only for a non-null value, since each call uses up one recorded target.
      static_cast<RefBase*>(p)->assign(v.is_null() ? nullptr : nextRef());
      return;
    case FieldKind::UIAction: {
      auto& a = *static_cast<UIAction*>(p);
      if (v.is_null()) {
        // Null clears the whole binding, including a target, operation and argument set earlier.
        a = UIAction{};
        return;
      }
      // The cast is unchecked, so nextRef must supply a GameObject here and not one of its
      // components.
      a.target = static_cast<GameObject*>(nextRef());
      a.op = v.at("op").get<std::string>();
      // Cleared first, so that a binding without "arg" does not keep the argument the field held
      // before.
      a.arg = std::monostate{};
      if (auto it = v.find("arg"); it != v.end()) jsonToArg(*it, a.arg);
      return;
    }
    case FieldKind::List: {
      if (!type.element || !type.listResize || !type.listAt) return;
      // Resized to the exact length first, so surplus old elements go and listAt has a slot for
      // each index. The elements share one nextRef, so its cursor runs on from one element to the
      // next.
      type.listResize(p, v.size());
      for (size_t i = 0; i < v.size(); ++i) applyValue(*type.element, type.listAt(p, i), v[i], nextRef);
      return;
    }
  }
}

namespace {
// Fit for pointers that really are GameObjects, as the cast is unchecked. A component reference is
// handled apart in valueToJson, because its path is that of the owning object.
Json objectPath(const Object* o) {
  if (!o) return nullptr;
  return static_cast<const GameObject*>(o)->path();
}
}  // namespace

Json valueToJson(const FieldType& type, const void* p) {
  switch (type.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(p);
    case FieldKind::Int: return *static_cast<const int*>(p);
    case FieldKind::Float: return floatJson(*static_cast<const float*>(p));
    case FieldKind::String: return *static_cast<const std::string*>(p);
    case FieldKind::Vector2: {
      auto& v = *static_cast<const Vec2*>(p);
      return Json::array({floatJson(v.x), floatJson(v.y)});
    }
    case FieldKind::Vector3: {
      auto& v = *static_cast<const Vec3*>(p);
      return Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)});
    }
    case FieldKind::Vector4: {
      auto& v = *static_cast<const Vec4*>(p);
      return Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z), floatJson(v.w)});
    }
    case FieldKind::Rotation: {
      auto& q = *static_cast<const Quat*>(p);
      // Four numbers rather than three keep the quaternion as it is, with no detour through Euler
      // angles.
      return Json::array({floatJson(q.x), floatJson(q.y), floatJson(q.z), floatJson(q.w)});
    }
    case FieldKind::Color: {
      auto& c = *static_cast<const Color*>(p);
      return Json::array({floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)});
    }
    case FieldKind::Enum: {
      if (!type.getEnum) return nullptr;
      int val = type.getEnum(p);
      // A value with no registered name is written as its number, so it still shows in the output.
      if (type.enumInfo)
        if (const std::string* n = type.enumInfo->nameOf(val)) return *n;
      return val;
    }
    case FieldKind::TemplateRef: {
      auto& t = *static_cast<const TemplateRef*>(p);
      return t.empty() ? Json(nullptr) : Json(t.name);
    }
    case FieldKind::ObjectRef: return objectPath(static_cast<const RefBase*>(p)->object());
    case FieldKind::ComponentRef: {
      Object* o = static_cast<const RefBase*>(p)->object();
      if (!o) return nullptr;
      return static_cast<Component*>(o)->gameObject().path();
    }
    case FieldKind::UIAction: {
      auto& a = *static_cast<const UIAction*>(p);
      // A binding counts as empty only when it has neither operation nor target. With an operation
      // alone it is written with a null target.
      if (a.op.empty() && !a.target) return nullptr;
      Json j = {{"target", objectPath(a.target.get())}, {"op", a.op}};
      if (!std::holds_alternative<std::monostate>(a.arg)) j["arg"] = argToJson(a.arg);
      return j;
    }
    case FieldKind::List: {
      Json out = Json::array();
      if (!type.element || !type.listSize || !type.listAt) return out;
      // listAt takes a mutable pointer because applyValue writes through it; here the elements are
      // only read.
      void* mp = const_cast<void*>(p);
      size_t n = type.listSize(p);
      for (size_t i = 0; i < n; ++i) out.push_back(valueToJson(*type.element, type.listAt(mp, i)));
      return out;
    }
  }
  return nullptr;
}

Json fieldsToJson(const Component& c) {
  Json out = Json::object();
  // FieldInfo::ptr wants a mutable component, hence the cast; the fields are just read.
  auto& mc = const_cast<Component&>(c);
  for (const FieldInfo* f : c.type().allFields()) out[f->name] = valueToJson(f->type, f->ptr(mc));
  return out;
}

}  // namespace sky::scenedata
