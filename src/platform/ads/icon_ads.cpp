// Icon adverts of the local advert service: handles, loads per placement, the image areas that show them
// and their pulse.
#include "platform/ads.h"

#include "platform/device.h"
#include "platform/ui.h"

#include <cmath>
#include <map>

namespace sky {

namespace {

const HouseAd kIconAds[] = {
    {"Rooftop Rush", "Play free", Color(0.95f, 0.45f, 0.15f, 1)},
    {"Pocket Karts", "Play free", Color(0.85f, 0.2f, 0.45f, 1)},
    {"Frost Keep", "Play free", Color(0.35f, 0.75f, 0.9f, 1)},
};
// Worked out from the table, three entries at present, so a new advert needs only its row; the
// modulo in tick() depends on this count.
constexpr int kIconAdCount = static_cast<int>(sizeof(kIconAds) / sizeof(kIconAds[0]));

// hasOwner tells a callback registered without an owner, which runs on every load, from one whose
// owner has since gone, which is skipped. The empty reference alone could not tell the two apart.
struct Listener {
  int id;
  bool hasOwner;
  RefBase owner;
  AdService::Callback cb;
};

struct Handle {
  IconAnimation animation = IconAnimation::None;
  bool repeat = false;
  std::string placement;
  bool loading = false;
  // Measured on IconState::clock, the sum of the tick deltas, not on the world's time.
  double due = 0;
  uint64_t requestedTick = 0;
  bool loaded = false;
  HouseAd ad = kIconAds[0];
  Ref<GameObject> area;
  // Size of the area's UIRect before any pulse; destroy() and registerArea() put it back.
  Vec2 baseSize{0, 0};
  double animTime = 0;
  int registrations = 0;
  std::vector<Listener> listeners;
};

struct IconState {
  std::map<int, Handle> handles;
  int nextHandle = 1;
  int nextListener = 1;
  // Shared by all handles, so successive loads walk through the table whichever handle asks.
  int nextAd = 0;
  uint64_t tick = 0;
  double clock = 0;
};

IconState& st() {
  static IconState s;
  return s;
}

// The pointer leads into the map: adding other handles leaves it valid, erasing this one does not.
// Ids start at 1, so 0 finds nothing.
Handle* find(int h) {
  auto it = st().handles.find(h);
  return it == st().handles.end() ? nullptr : &it->second;
}

const HouseAd kNoAd{"", "", Color(0.3f, 0.3f, 0.3f, 1)};

// Writes the advert into the area: its colour on the first panel or image, its title on the first text.
void paint(Handle& h) {
  GameObject* a = h.area.get();
  // registerArea() and tick() both call this, so area and advert may arrive in either order;
  // whichever comes second does the painting.
  if (!a || !h.loaded) return;
  if (auto* p = a->getComponentInChildren<Panel>(true)) p->color = h.ad.color;
  if (auto* t = a->getComponentInChildren<Text>(true)) t->setText(h.ad.title);
}

}  // namespace

int IconAdService::create(IconAnimation animation, bool repeatForever) {
  const int id = st().nextHandle++;
  Handle& h = st().handles[id];
  h.animation = animation;
  h.repeat = repeatForever;
  return id;
}

void IconAdService::destroy(int handle) {
  Handle* h = find(handle);
  if (!h) return;
  if (auto* r = h->area ? h->area->getComponent<UIRect>() : nullptr) r->size = h->baseSize;
  st().handles.erase(handle);
}

bool IconAdService::exists(int handle) { return find(handle) != nullptr; }

// Calling again before the load is due restarts the delay. An advert already loaded stays
// available meanwhile, since `loaded` is not cleared.
void IconAdService::load(int handle, const std::string& placement) {
  Handle* h = find(handle);
  if (!h) return;
  h->placement = placement;
  h->loading = true;
  h->due = st().clock + AdService::kDefaultLoadDelay;
  h->requestedTick = st().tick;
}

bool IconAdService::loaded(int handle) {
  Handle* h = find(handle);
  return h && h->loaded;
}

const std::string& IconAdService::placement(int handle) {
  static const std::string none;
  Handle* h = find(handle);
  return h ? h->placement : none;
}

const HouseAd& IconAdService::ad(int handle) {
  Handle* h = find(handle);
  return h && h->loaded ? h->ad : kNoAd;
}

int IconAdService::onLoaded(int handle, AdService::Callback cb, const Component* owner) {
  Handle* h = find(handle);
  if (!h) return 0;
  Listener l{st().nextListener++, owner != nullptr, {}, std::move(cb)};
  if (owner) l.owner.assign(owner);
  h->listeners.push_back(std::move(l));
  return h->listeners.back().id;
}

void IconAdService::registerArea(int handle, GameObject& area) {
  Handle* h = find(handle);
  if (!h) return;
  // Registering the same area again must not read its size: in mid-pulse a 100 wide area could be
  // taken as 110 and grow from there. It is still counted and repainted.
  if (h->area.get() != &area) {
    if (auto* old = h->area ? h->area->getComponent<UIRect>() : nullptr) old->size = h->baseSize;
    h->area = &area;
    if (auto* r = area.getComponent<UIRect>()) h->baseSize = r->size;
    h->animTime = 0;
  }
  ++h->registrations;
  paint(*h);
}

GameObject* IconAdService::area(int handle) {
  Handle* h = find(handle);
  return h ? h->area.get() : nullptr;
}

int IconAdService::registrations(int handle) {
  Handle* h = find(handle);
  return h ? h->registrations : 0;
}

void IconAdService::tick(float unscaledDt) {
  IconState& s = st();
  ++s.tick;
  s.clock += std::max(0.0f, unscaledDt);
  // Callbacks below may create or destroy handles, so the loop runs over a copy of the ids and
  // looks each one up again.
  std::vector<int> ids;
  for (auto& entry : s.handles) ids.push_back(entry.first);
  for (int id : ids) {
    Handle* hp = find(id);
    if (!hp) continue;  // a listener destroyed it
    Handle& h = *hp;
    // The tick check makes a load requested inside a callback wait for a later tick, even with no
    // delay; the small tolerance absorbs rounding in the summed clock.
    if (h.loading && h.requestedTick < s.tick && s.clock + 1e-9 >= h.due) {
      h.loading = false;
      // Offline, the request is dropped without a retry: no listener runs, and a new load() is
      // needed.
      if (!Device::isOnline()) {
        Log::info("Ads: no internet connection, icon advert not loaded");
        continue;
      }
      h.loaded = true;
      h.ad = kIconAds[s.nextAd];
      s.nextAd = (s.nextAd + 1) % kIconAdCount;
      paint(h);
      // Copied because a callback may add a listener or destroy the handle, either of which would
      // invalidate the vector being walked.
      std::vector<Listener> listeners = h.listeners;
      for (auto& l : listeners)
        if (!l.hasOwner || l.owner.object()) l.cb();
      // After the callbacks `h` may refer to an erased entry, so only the fresh lookup is used
      // from here on.
      hp = find(id);
      if (!hp) continue;
    }
    Handle& hh = *hp;
    // The pulse: the area swells and shrinks by a tenth once a second.
    GameObject* a = hh.area.get();
    if (hh.animation == IconAnimation::Pulse && hh.loaded && a && a->activeInHierarchy()) {
      // Advances only while the advert is loaded and the area is active, so a hidden area resumes
      // its pulse where it stopped.
      hh.animTime += std::max(0.0f, unscaledDt);
      if (!hh.repeat && hh.animTime > 1) continue;
      // Scaled from baseSize, not the current size, so nothing accumulates: a width of 100 is 110
      // at 0.25 s, 100 at 0.5 s and 90 at 0.75 s.
      if (auto* r = a->getComponent<UIRect>())
        r->size = hh.baseSize * (1.0f + 0.1f * std::sin(static_cast<float>(hh.animTime) * 6.2831853f));
    }
  }
}

// Handle and listener numbers begin at 1 again, so an id kept from before may later name a
// different handle.
void IconAdService::reset() { st() = IconState{}; }

namespace {
class IconAdSystem : public EngineSystem {
 public:
  void update(World& w, float) override { IconAdService::tick(w.time().unscaledDeltaTime); }
};
const DefaultSystem<IconAdSystem> registerIconAdSystem;
}  // namespace

}  // namespace sky
