// Component types: each registers once its name, its fields (for scene data and the runner's dump) and
// its named operations (for delayed calls, messages, UI bindings and the runner).
//
//   class Spinner : public Behaviour {
//     SKY_TYPE(Spinner, Behaviour)
//    public:
//     float speed = 90;
//     void Spin();
//   };
//   void Spinner::reflect(Reflector<Spinner>& r) {
//     r.field("speed", &Spinner::speed);
//     r.bind("Spin", &Spinner::Spin);
//   }
//   SKY_REGISTER(Spinner)
#pragma once

#include "platform/math.h"
#include "platform/scene/object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

namespace sky {

class Component;
class GameObject;
struct TypeInfo;

// Argument of a named operation: none, bool, int, float or string.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };
const char* argKindName(ArgKind k);
// Converts `arg` to what an operation taking `kind` expects (int <-> float, none -> default value).
// Returns false when it cannot (a string for an int, say, or a number outside the int range).
bool convertArg(const OpArg& arg, ArgKind kind, OpArg& out);

struct OpInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> call;  // the arg is already converted to `arg`
};

// A stored object description spawned by name (see Templates in world.h).
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const TemplateRef& o) const { return name == o.name; }
};

// A UI binding: run operation `op` on the object `target` (every behaviour on it that has the op).
struct UIAction {
  Ref<GameObject> target;
  std::string op;
  OpArg arg;
  // Runs the operation; false (with a log line) when the target is gone or nothing has the op.
  bool run() const;
};

enum class FieldKind {
  Bool, Int, Float, String, Vector2, Vector3, Vector4, Color, Rotation,
  Enum, ObjectRef, ComponentRef, TemplateRef, UIAction, List
};
const char* fieldKindName(FieldKind k);

struct EnumInfo {
  std::vector<std::pair<std::string, int>> values;
  const std::string* nameOf(int v) const;
  bool valueOf(const std::string& name, int& out) const;
};

// What a field holds and how to reach inside it without knowing its C++ type.
struct FieldType {
  FieldKind kind = FieldKind::Int;
  // ComponentRef: the component type referred to. Looked up when first asked for, because two types may
  // refer to each other (a controller and its loader) while their reflection is being built.
  const TypeInfo& (*refTypeOf)() = nullptr;
  const TypeInfo* refType() const { return refTypeOf ? &refTypeOf() : nullptr; }
  std::shared_ptr<const EnumInfo> enumInfo;
  int (*getEnum)(const void*) = nullptr;
  void (*setEnum)(void*, int) = nullptr;
  std::shared_ptr<const FieldType> element;  // List
  size_t (*listSize)(const void*) = nullptr;
  void (*listResize)(void*, size_t) = nullptr;
  void* (*listAt)(void*, size_t) = nullptr;
};

struct FieldInfo {
  std::string name;
  FieldType type;
  std::function<void*(Component&)> ptr;  // address of the field in a component of the owning type
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
  std::vector<FieldInfo> fields;                        // own fields only
  std::map<std::string, OpInfo> ops;                    // own operations only
  // The per-frame callbacks the type overrides (CallbackBits), so that the world calls only those.
  unsigned callbacks = 0;
  const std::type_info* cppType = nullptr;  // the C++ class the type was registered for

  bool isA(const TypeInfo& other) const;
  // Looks through this type and its bases.
  const OpInfo* findOp(const std::string& op) const;
  const FieldInfo* findField(const std::string& field) const;
  // Every field including the bases', base fields first.
  std::vector<const FieldInfo*> allFields() const;
  std::vector<const OpInfo*> allOps() const;
};

// Every registered type by name.
class TypeRegistry {
 public:
  static const TypeInfo* find(const std::string& name);
  static std::vector<const TypeInfo*> all();
  static void add(const TypeInfo* t);
};

template <class T>
struct FieldTraits;

namespace detail {
template <class M>
FieldType makeFieldType();
template <class M>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
  using Target = U;
};
template <class M>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {
  using Element = U;
};
}  // namespace detail

template <class T>
class Reflector {
 public:
  explicit Reflector(TypeInfo& info) : info_(info) {}

  // A scene-data field; its kind follows from the member's type.
  template <class M>
  Reflector& field(const char* name, M T::*member) {
    FieldInfo f;
    f.name = name;
    f.type = detail::makeFieldType<M>();
    f.ptr = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field reached through a function, for members of members (a damage record's amount, say).
  template <class M, class F>
  Reflector& fieldAt(const char* name, F at) {
    FieldInfo f;
    f.name = name;
    f.type = detail::makeFieldType<M>();
    f.ptr = [at](Component& c) -> void* { return static_cast<M*>(at(static_cast<T&>(c))); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // An enum field named by its values in data.
  template <class E>
  Reflector& enumField(const char* name, E T::*member, std::vector<std::pair<std::string, E>> values) {
    static_assert(std::is_enum_v<E>);
    auto info = std::make_shared<EnumInfo>();
    for (auto& [n, v] : values) info->values.emplace_back(n, static_cast<int>(v));
    FieldInfo f;
    f.name = name;
    f.type.kind = FieldKind::Enum;
    f.type.enumInfo = info;
    f.type.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const E*>(p)); };
    f.type.setEnum = [](void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); };
    f.ptr = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A named operation: void(), void(bool), void(int), void(float) or void(std::string).
  Reflector& bind(const char* name, void (T::*fn)()) {
    return addOp(name, ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); });
  }
  Reflector& bind(const char* name, void (T::*fn)(bool)) {
    return addOp(name, ArgKind::Bool,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<bool>(a)); });
  }
  Reflector& bind(const char* name, void (T::*fn)(int)) {
    return addOp(name, ArgKind::Int,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<int>(a)); });
  }
  Reflector& bind(const char* name, void (T::*fn)(float)) {
    return addOp(name, ArgKind::Float,
                 [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(std::get<float>(a)); });
  }
  Reflector& bind(const char* name, void (T::*fn)(std::string)) {
    return addOp(name, ArgKind::String, [fn](Component& c, const OpArg& a) {
      (static_cast<T&>(c).*fn)(std::get<std::string>(a));
    });
  }
  Reflector& bind(const char* name, void (T::*fn)(const std::string&)) {
    return addOp(name, ArgKind::String, [fn](Component& c, const OpArg& a) {
      (static_cast<T&>(c).*fn)(std::get<std::string>(a));
    });
  }

 private:
  Reflector& addOp(const char* name, ArgKind kind, std::function<void(Component&, const OpArg&)> call) {
    info_.ops[name] = OpInfo{name, kind, std::move(call)};
    return *this;
  }
  TypeInfo& info_;
};

namespace detail {

template <class M>
FieldType makeFieldType() {
  FieldType t;
  if constexpr (std::is_same_v<M, bool>) t.kind = FieldKind::Bool;
  else if constexpr (std::is_same_v<M, int>) t.kind = FieldKind::Int;
  else if constexpr (std::is_same_v<M, float>) t.kind = FieldKind::Float;
  else if constexpr (std::is_same_v<M, std::string>) t.kind = FieldKind::String;
  else if constexpr (std::is_same_v<M, Vec2>) t.kind = FieldKind::Vector2;
  else if constexpr (std::is_same_v<M, Vec3>) t.kind = FieldKind::Vector3;
  else if constexpr (std::is_same_v<M, Vec4>) t.kind = FieldKind::Vector4;
  else if constexpr (std::is_same_v<M, Color>) t.kind = FieldKind::Color;
  else if constexpr (std::is_same_v<M, Quat>) t.kind = FieldKind::Rotation;
  else if constexpr (std::is_same_v<M, TemplateRef>) t.kind = FieldKind::TemplateRef;
  else if constexpr (std::is_same_v<M, UIAction>) t.kind = FieldKind::UIAction;
  else if constexpr (IsRef<M>::value) {
    using U = typename IsRef<M>::Target;
    if constexpr (std::is_same_v<U, GameObject>) {
      t.kind = FieldKind::ObjectRef;
    } else {
      t.kind = FieldKind::ComponentRef;
      t.refTypeOf = &U::staticType;
    }
  } else if constexpr (IsVector<M>::value) {
    using E = typename IsVector<M>::Element;
    t.kind = FieldKind::List;
    t.element = std::make_shared<FieldType>(makeFieldType<E>());
    t.listSize = [](const void* p) { return static_cast<const M*>(p)->size(); };
    t.listResize = [](void* p, size_t n) { static_cast<M*>(p)->resize(n); };
    t.listAt = [](void* p, size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
  } else {
    static_assert(sizeof(M) == 0, "unsupported field type; use enumField for enums");
  }
  return t;
}

// Bits of TypeInfo::callbacks.
enum CallbackBits : unsigned { kFixedUpdateBit = 1, kUpdateBit = 2, kLateUpdateBit = 4, kAllCallbackBits = 7 };

// True when the member named through `&Type::fn` is declared below Component (an override).
template <class C>
constexpr bool overridden(void (C::*)()) {
  return !std::is_same_v<C, Component>;
}

template <class T>
const TypeInfo& buildTypeInfo(const char* name, const TypeInfo* base) {
  static TypeInfo info = [&] {
    TypeInfo i;
    i.name = name;
    i.base = base;
    i.callbacks = T::frameCallbacks();
    i.cppType = &typeid(T);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
      i.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    Reflector<T> r(i);
    T::reflect(r);
    return i;
  }();
  return info;
}

struct TypeRegistrar {
  explicit TypeRegistrar(const TypeInfo& t) { TypeRegistry::add(&t); }
};

}  // namespace detail
}  // namespace sky

// Declares a component type's reflection inside its class (leaves the class at public access).
#define SKY_TYPE(Type, Base)                                                        \
 public:                                                                            \
  using BaseType = Base;                                                            \
  using SkyInheritedType = typename Type::SelfType; /* the nearest registered base */ \
  using SelfType = Type;                                                            \
  static const ::sky::TypeInfo& staticType();                                       \
  const ::sky::TypeInfo& type() const override { return Type::staticType(); }       \
  static void reflect(::sky::Reflector<Type>& r);                                   \
  static constexpr unsigned frameCallbacks() {                                      \
    return (::sky::detail::overridden(&Type::fixedUpdate) ? 1u : 0u) |              \
           (::sky::detail::overridden(&Type::update) ? 2u : 0u) |                   \
           (::sky::detail::overridden(&Type::lateUpdate) ? 4u : 0u);                \
  }                                                                                 \
                                                                                    \
 public:

// Defines the type's reflection and registers it by name; put it in the type's .cpp file. The type is
// kept once built, so that asking for it (every getComponent asks once per component) does not ask each
// of its bases again.
#define SKY_REGISTER(Type)                                                                                         \
  static_assert(std::is_same_v<Type::SkyInheritedType, Type::BaseType>,                                            \
                #Type ": SKY_TYPE must name the nearest registered base class");                                   \
  const ::sky::TypeInfo& Type::staticType() {                                                                      \
    static const ::sky::TypeInfo& info = ::sky::detail::buildTypeInfo<Type>(#Type, &Type::BaseType::staticType()); \
    return info;                                                                                                   \
  }                                                                                                                \
  static const ::sky::detail::TypeRegistrar sky_registrar_##Type{Type::staticType()};
