#include "platform/scene/object.h"

#include <vector>

namespace sky {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// Process-wide and never shrunk, so generations keep rising across worlds and a handle from an earlier
// world can never name an object of a later one.
struct SlotTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used
  std::vector<uint32_t> freeList;
};

SlotTable& table() {
  static SlotTable t;
  return t;
}

}  // namespace

namespace detail {
Object* resolveHandle(uint32_t index, uint32_t generation) {
  auto& t = table();
  if (index == 0 || index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[index];
  return s.generation == generation ? s.object : nullptr;
}
}  // namespace detail

Object::Object() {
  auto& t = table();
  if (!t.freeList.empty()) {
    index_ = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[index_].object = this;
  generation_ = t.slots[index_].generation;
}

Object::~Object() {
  auto& t = table();
  Slot& s = t.slots[index_];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  t.freeList.push_back(index_);
}

}  // namespace sky
