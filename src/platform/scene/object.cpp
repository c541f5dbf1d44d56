#include "platform/scene/object.h"

#include <vector>

namespace sky {
namespace detail {
const HandleSlot* g_handleSlots = nullptr;
size_t g_handleSlotCount = 0;
}  // namespace detail

namespace {

using detail::HandleSlot;

// Process-wide and never shrunk, so generations keep rising across worlds and a handle from an earlier
// world can never name an object of a later one.
struct SlotTable {
  std::vector<HandleSlot> slots{HandleSlot{}};  // slot 0 is never used
  std::vector<uint32_t> freeList;
};

SlotTable& table() {
  static SlotTable t;
  return t;
}

}  // namespace

Object::Object() {
  auto& t = table();
  if (!t.freeList.empty()) {
    index_ = t.freeList.back();
    t.freeList.pop_back();
  } else {
    index_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(HandleSlot{});
    detail::g_handleSlots = t.slots.data();
    detail::g_handleSlotCount = t.slots.size();
  }
  t.slots[index_].object = this;
  generation_ = t.slots[index_].generation;
}

Object::~Object() {
  auto& t = table();
  HandleSlot& s = t.slots[index_];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  t.freeList.push_back(index_);
}

}  // namespace sky
