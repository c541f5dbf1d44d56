// Handles: every scene object and component sits in one process-wide slot table. A Ref<T> holds a slot
// index and its generation, so a handle to a destroyed object compares equal to null instead of pointing
// at whatever reused the slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace sky {

class Object;

namespace detail {
struct HandleSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// The slot table's entries as they stand (Object's constructor keeps these two up to date), read inline:
// handles are resolved thousands of times a frame.
extern const HandleSlot* g_handleSlots;
extern size_t g_handleSlotCount;
inline Object* resolveHandle(uint32_t index, uint32_t generation) {
  if (index == 0 || index >= g_handleSlotCount) return nullptr;
  const HandleSlot& s = g_handleSlots[index];
  return s.generation == generation ? s.object : nullptr;
}
}  // namespace detail

// Base of GameObject and Component: owns a slot in the handle table for its lifetime.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t handleIndex() const { return index_; }
  uint32_t handleGeneration() const { return generation_; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

// Untyped handle; the reflection code reads and writes it for every Ref<T> field.
struct RefBase {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  Object* object() const { return generation ? detail::resolveHandle(index, generation) : nullptr; }
  void assign(const Object* o) {
    index = o ? o->handleIndex() : 0;
    generation = o ? o->handleGeneration() : 0;
  }
};

// Handle to an object that may be destroyed; use it for anything remembered across frames.
template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* p) { assign(p); }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) {
    index = other.index;
    generation = other.generation;
  }

  // The object, or nullptr once it has been destroyed.
  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator!=(std::nullptr_t) const { return get() != nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  bool operator!=(const T* p) const { return get() != p; }
  template <class U>
  bool operator==(const Ref<U>& o) const { return object() == o.object(); }
  template <class U>
  bool operator!=(const Ref<U>& o) const { return object() != o.object(); }
  void reset() { index = generation = 0; }
};

}  // namespace sky
