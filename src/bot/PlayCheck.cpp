/*
 * Reduces the world to one hash per object and reports which hashes changed between calls. take is
 * called once per frame: it finds or makes an index for each live non-static object through
 * nameFor, hashes it and compares with the stored hash. That index addresses names_, hashes_,
 * seenAt_ and actor_ alike, so the four must grow together and entries are not removed. Hash 0 is
 * reserved for objects that are gone.
 */
#include "bot/PlayCheck.h"

#include "platform/physics.h"
#include "platform/ui.h"

#include <cstring>
#include <map>

namespace sky::bot {
namespace {

// 32-bit FNV-1a: xor in a byte, then multiply, with unsigned wrap-around. The result depends on
// the order in which values are fed.
struct Fnv {
  uint32_t h = 2166136261u;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
  }
  void f(float v) {
    if (v == 0) v = 0;  // -0 and 0 are the same place
    uint32_t u;
    std::memcpy(&u, &v, 4);
    bytes(&u, 4);
  }
};

// Index in the high half, generation in the low: index 3, generation 2 gives 0x0000000300000002. A
// slot reused with a new generation is thus a new object with its own name.
uint64_t handleKey(const GameObject& o) {
  return (static_cast<uint64_t>(o.handleIndex()) << 32) | o.handleGeneration();
}

}  // namespace

bool PlayCheck::isActor(const GameObject& o) {
  if (!o.transform().parent()) return true;
  for (auto& c : o.components())
    if (c->type().isA(Behaviour::staticType()) || c->type().isA(Rigidbody::staticType())) return true;
  return false;
}

uint32_t PlayCheck::hashObject(const GameObject& o, bool actor) {
  Fnv h;
  const unsigned char active = o.activeSelf() ? 1 : 0;
  h.bytes(&active, 1);
  if (actor) {
    // The pose in its parent: what follows its parent changes with the parent alone.
    const Vec3 p = o.transform().localPosition();
    const Quat q = o.transform().localRotation();
    h.f(p.x), h.f(p.y), h.f(p.z);
    h.f(q.x), h.f(q.y), h.f(q.z), h.f(q.w);
  }
  if (auto* t = o.getComponent<Text>()) h.bytes(t->text.data(), t->text.size());
  // Bars: a slider's value and a filled image's amount (health, cool-downs).
  if (auto* s = o.getComponent<Slider>()) h.f(s->value);
  if (auto* i = o.getComponent<Image>(); i && i->fillMethod != FillMethod::None) h.f(i->fillAmount);
  return h.h == 0 ? 1 : h.h;  // 0 means gone
}

// The path is taken at first sight and kept, even if the object is renamed or moved later. A
// second object at "A/B" becomes "A/B#2".
int PlayCheck::nameFor(const GameObject& o) {
  const uint64_t key = handleKey(o);
  auto it = ids_.find(key);
  if (it != ids_.end()) return it->second;
  std::string path = o.path();
  int uses = ++pathUses_[path];
  if (uses > 1) path += "#" + std::to_string(uses);
  const int id = static_cast<int>(names_.size());
  names_.push_back(std::move(path));
  // hashObject does not return 0, so a new object differs from this and is reported in the take
  // that names it.
  hashes_.push_back(0);
  seenAt_.push_back(0);
  // Decided once: gaining a body or another parent later does not change whether the pose is
  // hashed.
  actor_.push_back(isActor(o) ? 1 : 0);
  ids_.emplace(key, id);
  return id;
}

std::vector<CheckChange> PlayCheck::take(World& world) {
  ++takes_;
  std::vector<CheckChange> out;
  const bool first = takes_ == 1;
  std::map<const GameObject*, Fnv> staticRoots;  // the first frame only
  for (GameObject* o : world.objects()) {
    // Not marking it as seen makes the pass below report it as gone in this same take.
    if (o->destroyRequested()) continue;
    if (o->isStatic()) {
      if (first) {
        const Transform* root = &o->transform();
        while (root->parent()) root = root->parent();
        // Hashed as an actor so that the pose counts for static parts without a behaviour or body
        // too.
        uint32_t h = hashObject(*o, true);
        staticRoots[&root->gameObject()].bytes(&h, 4);
      }
      continue;
    }
    const int id = nameFor(*o);
    seenAt_[id] = takes_;
    const uint32_t h = hashObject(*o, actor_[id] != 0);
    if (h != hashes_[id]) {
      hashes_[id] = h;
      out.push_back({id, h});
    }
  }
  if (first)
    for (auto& [root, fnv] : staticRoots) {
      std::string path = root->path() + " (static content)";
      const int id = static_cast<int>(names_.size());
      names_.push_back(path);
      hashes_.push_back(fnv.h == 0 ? 1 : fnv.h);
      seenAt_.push_back(~0ull);  // never gone
      actor_.push_back(0);
      out.push_back({id, hashes_.back()});
    }
  // An object last seen in take 7 is reported with hash 0 in take 8; from take 9 on its stored 0
  // keeps it from being reported again.
  for (size_t id = 0; id < names_.size(); ++id)
    if (hashes_[id] != 0 && seenAt_[id] != ~0ull && seenAt_[id] != takes_) {
      hashes_[id] = 0;
      out.push_back({static_cast<int>(id), 0});
    }
  // Handles of the gone are never reused with the same generation, but their map entries would grow.
  if (takes_ % 300 == 0)
    for (auto it = ids_.begin(); it != ids_.end();)
      it = hashes_[it->second] == 0 ? ids_.erase(it) : std::next(it);
  return out;
}

}  // namespace sky::bot
