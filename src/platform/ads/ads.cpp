// The local advert service: loads, readiness, the full-screen advert and its countdown, the banner, and
// event delivery on the game thread.
#include "platform/ads.h"

#include "platform/device.h"

#include <algorithm>

namespace sky {

// The switch has no default, so a compiler can warn about an unhandled kind; a value outside the
// enum falls through to "banner".
const char* adKindName(AdKind k) {
  switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::RewardedVideo: return "rewarded_video";
  }
  return "banner";
}

const char* adHistoryName(AdHistoryEntry::What w) {
  using W = AdHistoryEntry::What;
  switch (w) {
    case W::Load: return "load";
    case W::Loaded: return "loaded";
    case W::LoadFailed: return "load_failed";
    case W::Show: return "show";
    case W::ShowRefused: return "show_refused";
    case W::Closed: return "closed";
    case W::RewardCompleted: return "reward_completed";
    case W::BannerShow: return "banner_show";
    case W::BannerHide: return "banner_hide";
  }
  return "load";
}

namespace {

using What = AdHistoryEntry::What;

// Our own games, advertised in our own game.
const HouseAd kHouseAds[] = {
    {"Skylash: Rooftop Rush", "Race the rope across a hundred rooftops!", Color(0.95f, 0.45f, 0.15f, 1)},
    {"Harbour Tycoon", "Build the busiest port on the coast.", Color(0.15f, 0.55f, 0.85f, 1)},
    {"Pocket Karts", "Drift, boost and win. Free to play!", Color(0.85f, 0.2f, 0.45f, 1)},
    {"Frost Keep", "Hold the castle through the long winter.", Color(0.35f, 0.75f, 0.9f, 1)},
};
constexpr int kHouseAdCount = static_cast<int>(sizeof(kHouseAds) / sizeof(kHouseAds[0]));

// Any is the kind of the onEvent() subscribers, which receive each history entry; the other three
// have their own callbacks.
enum class EventKind { Initialized, RewardCompleted, Closed, Any };

// Each subscribing function fills just one of the three callbacks. hasOwner is kept apart from the
// reference because an empty reference alone cannot tell "never had an owner" from "the owner is
// gone".
struct Subscription {
  int id = 0;
  EventKind kind = EventKind::Initialized;
  bool hasOwner = false;
  RefBase owner;
  AdService::Callback plain;
  AdService::PlacementCallback withPlacement;
  AdService::EventCallback any;
};

// A load is finished when two conditions hold: the service clock has reached due, and the frame is
// later than requestedTick.
struct PendingLoad {
  AdKind kind;
  std::string placement;
  double due;
  uint64_t requestedTick;
};

struct Event {
  EventKind kind;
  std::string placement;
  // Points at a local of note(), so it is valid only during delivery; a handler that wants to keep
  // the entry must copy it.
  const AdHistoryEntry* entry = nullptr;  // EventKind::Any
};

void deliver(const Event& e);

// Everything the service remembers sits in this one struct, so that reset() can replace it in a
// single assignment.
struct State {
  bool initialized = false;
  bool consent = false;
  bool initEventDue = false;
  uint64_t initTick = 0;
  std::vector<Subscription> subs;
  int nextId = 1;

  bool hasBanner = false;
  bool bannerRequested = false;
  bool bannerLoaded = false;
  std::string bannerPlacement;
  HouseAd bannerAd = kHouseAds[0];

  bool interstitialReady = false;
  bool rewardedReady = false;
  std::vector<PendingLoad> loads;
  std::optional<FullscreenAd> fullscreen;

  std::vector<AdHistoryEntry> history;
  double clock = 0;
  uint64_t tick = 0;
  float loadDelay = AdService::kDefaultLoadDelay;
  int nextAd = 0;
};

// Built on first use, so code that runs during static initialisation can already call the service.
State& st() {
  static State s;
  return s;
}

void note(What what, AdKind kind, const std::string& placement) {
  State& s = st();
  // Handlers get this local copy and not the element in history: a handler that calls the service
  // adds entries, which may move the vector's storage.
  const AdHistoryEntry entry{what, kind, placement, s.clock};
  s.history.push_back(entry);
  // Drops the oldest entries in blocks: at 4097 entries 1024 go and 3073 stay, so the costly shift
  // happens rarely. count() therefore sees only what is still kept.
  if (s.history.size() > 4096) s.history.erase(s.history.begin(), s.history.begin() + 1024);
  deliver({EventKind::Any, placement, &entry});
}

// Hands out the house adverts in turn, 0 to 3 and then 0 again. Banner and full-screen adverts
// share the one position.
const HouseAd& nextHouseAd() {
  State& s = st();
  const HouseAd& a = kHouseAds[s.nextAd % kHouseAdCount];
  s.nextAd = (s.nextAd + 1) % kHouseAdCount;
  return a;
}

// Ids start at 1 and are not reused until reset(), so an outdated id cannot end somebody else's
// subscription.
int subscribe(Subscription sub, const Component* owner) {
  State& s = st();
  sub.id = s.nextId++;
  if (owner) {
    sub.hasOwner = true;
    sub.owner.assign(owner);
  }
  s.subs.push_back(std::move(sub));
  return s.subs.back().id;
}

// Runs the subscribers of an event; subscriptions whose owner is gone are dropped first. Handlers may
// subscribe, unsubscribe or call the service; they see the list as it was when the event started.
void deliver(const Event& e) {
  State& s = st();
  s.subs.erase(std::remove_if(s.subs.begin(), s.subs.end(),
                              [](const Subscription& x) { return x.hasOwner && !x.owner.object(); }),
               s.subs.end());
  // The loop runs over a copy because a handler that subscribes or unsubscribes changes s.subs,
  // which would invalidate the iteration.
  std::vector<Subscription> now = s.subs;
  for (const Subscription& sub : now) {
    if (sub.kind != e.kind) continue;
    // Unsubscribed or its owner destroyed by an earlier handler of this event.
    bool live = std::any_of(s.subs.begin(), s.subs.end(), [&](const Subscription& x) { return x.id == sub.id; });
    if (!live || (sub.hasOwner && !sub.owner.object())) continue;
    if (sub.plain) sub.plain();
    if (sub.withPlacement) sub.withPlacement(e.placement);
    if (sub.any && e.entry) sub.any(*e.entry);
  }
}

// The frame a request belongs to: the running world's frame count (a request between frames belongs to
// the frame before the next one), or the service's own tick count without a world.
uint64_t currentFrame() {
  World* w = World::currentOrNull();
  return w ? w->time().frameCount : st().tick;
}

// Returns a reference, so callers use it both to test and to set readiness. A kind that is neither
// interstitial nor rewarded video means the banner.
bool& readyFlag(AdKind kind) {
  State& s = st();
  return kind == AdKind::Interstitial ? s.interstitialReady : kind == AdKind::RewardedVideo ? s.rewardedReady
                                                                                           : s.bannerLoaded;
}

}  // namespace

void AdService::initialize(bool consent) {
  State& s = st();
  if (s.initialized) return;
  s.initialized = true;
  s.consent = consent;
  // The event is only marked as due here. tick() delivers it in a later frame, so code that
  // subscribes after this call but within the same frame still hears it.
  s.initEventDue = true;
  s.initTick = currentFrame();
  Log::infof("Ads: service initialised ({} adverts)", consent ? "personalised" : "non-personalised");
}

bool AdService::initialized() { return st().initialized; }
bool AdService::consent() { return st().consent; }

// A subscriber that comes after the event was delivered gets no repeat; it has to ask
// initialized() instead.
int AdService::onInitialized(Callback cb, const Component* owner) {
  Subscription sub;
  sub.kind = EventKind::Initialized;
  sub.plain = std::move(cb);
  return subscribe(std::move(sub), owner);
}

int AdService::onRewardedVideoCompleted(PlacementCallback cb, const Component* owner) {
  Subscription sub;
  sub.kind = EventKind::RewardCompleted;
  sub.withPlacement = std::move(cb);
  return subscribe(std::move(sub), owner);
}

int AdService::onFullscreenClosed(Callback cb, const Component* owner) {
  Subscription sub;
  sub.kind = EventKind::Closed;
  sub.plain = std::move(cb);
  return subscribe(std::move(sub), owner);
}

int AdService::onEvent(EventCallback cb, const Component* owner) {
  Subscription sub;
  sub.kind = EventKind::Any;
  sub.any = std::move(cb);
  return subscribe(std::move(sub), owner);
}

// Works from inside a handler too: deliver() looks each id up again before calling it, so a
// subscription removed here is not run later in the same event. An unknown id changes nothing.
void AdService::unsubscribe(int id) {
  auto& subs = st().subs;
  subs.erase(std::remove_if(subs.begin(), subs.end(), [id](const Subscription& x) { return x.id == id; }),
             subs.end());
}

void AdService::createBanner() { st().hasBanner = true; }
bool AdService::hasBanner() { return st().hasBanner; }

void AdService::showBanner(const std::string& placement) {
  State& s = st();
  if (!s.initialized || !s.hasBanner) {
    Log::info("Ads: no banner view yet, banner not shown");
    return;
  }
  // The request is remembered even when no banner content is loaded yet; bannerShown() turns true
  // by itself once the load below completes.
  s.bannerRequested = true;
  s.bannerPlacement = placement;
  note(What::BannerShow, AdKind::Banner, placement);
  if (!s.bannerLoaded) load(AdKind::Banner, placement);
}

void AdService::hideBanner() {
  State& s = st();
  // Recorded only if a banner was requested, so repeated hides leave one entry. The loaded content
  // is kept, and the next showBanner() has it at once.
  if (s.bannerRequested) note(What::BannerHide, AdKind::Banner, s.bannerPlacement);
  s.bannerRequested = false;
}

bool AdService::bannerRequested() { return st().bannerRequested; }
bool AdService::bannerShown() { return st().bannerRequested && st().bannerLoaded; }
const HouseAd& AdService::bannerAd() { return st().bannerAd; }

void AdService::load(AdKind kind, const std::string& placement) {
  State& s = st();
  // Every request is recorded, including one that is ignored below because an advert is ready or
  // on its way.
  note(What::Load, kind, placement);
  if (!s.initialized) {
    Log::infof("Ads: not initialised, {} not loaded", adKindName(kind));
    // Without initialisation the failure is reported inside this call, not in a later frame, so a
    // handler that simply loads again on failure would recurse.
    note(What::LoadFailed, kind, placement);
    return;
  }
  // A second request for another placement is dropped along with its placement name; the advert
  // already coming serves that placement too.
  if (readyFlag(kind) || isLoading(kind)) return;  // one of each kind is kept ready
  // With the clock at 10 s and the default delay the load is due at 10.5 s.
  s.loads.push_back({kind, placement, s.clock + s.loadDelay, currentFrame()});
}

bool AdService::isLoading(AdKind kind) {
  auto& loads = st().loads;
  return std::any_of(loads.begin(), loads.end(), [kind](const PendingLoad& l) { return l.kind == kind; });
}

bool AdService::isReady(AdKind kind, const std::string& /*placement*/) {
  // A loaded advert serves any placement of its kind, as mediation services do.
  return st().initialized && readyFlag(kind);
}

bool AdService::show(AdKind kind, const std::string& placement) {
  State& s = st();
  if (kind == AdKind::Banner) {
    showBanner(placement);
    return bannerShown();
  }
  // A refusal because another advert is on screen leaves the ready flag set, so the advert can be
  // shown later.
  if (!isReady(kind, placement) || s.fullscreen) {
    note(What::ShowRefused, kind, placement);
    return false;
  }
  // Showing uses the advert up. The service does not load the next one itself; the caller has to
  // ask for it.
  readyFlag(kind) = false;
  FullscreenAd f;
  f.kind = kind;
  f.placement = placement;
  f.ad = nextHouseAd();
  f.remaining = kind == AdKind::RewardedVideo ? kRewardSeconds : 0;
  // Set before the Show entry goes out, so handlers find the advert through fullscreen(), and a
  // nested show() of a full-screen advert is refused.
  s.fullscreen = f;
  note(What::Show, kind, placement);
  Log::infof("Ads: showing {} at {}", adKindName(kind), placement);
  return true;
}

const std::optional<FullscreenAd>& AdService::fullscreen() { return st().fullscreen; }

void AdService::closeFullscreen() {
  State& s = st();
  if (!s.fullscreen) return;
  // Recorded first, as the entry needs the kind and placement that the reset below throws away.
  note(What::Closed, s.fullscreen->kind, s.fullscreen->placement);
  // The screen is freed before the closed event, so its handlers can show another advert straight
  // away.
  s.fullscreen.reset();
  deliver({EventKind::Closed, {}});
}

const std::vector<AdHistoryEntry>& AdService::history() { return st().history; }

// An empty placement, the default, matches every placement.
int AdService::count(AdHistoryEntry::What what, AdKind kind, const std::string& placement) {
  int n = 0;
  for (const auto& h : st().history)
    if (h.what == what && h.kind == kind && (placement.empty() || h.placement == placement)) ++n;
  return n;
}

// Negative delays become 0. Even then a load waits for the next frame, because tick() also
// compares frames. Loads already under way keep their due time.
void AdService::setLoadDelay(float seconds) { st().loadDelay = std::max(0.0f, seconds); }

// One step of the service: the clock first, then the initialised event, finished loads and the
// rewarded countdown. Handlers run inside this call.
void AdService::tick(float unscaledDt) {
  State& s = st();
  ++s.tick;
  // A negative step counts as 0, so the clock never runs backwards.
  s.clock += std::max(0.0f, unscaledDt);

  const uint64_t frame = currentFrame();
  // Strictly later: after initialisation in frame 12 the event comes in frame 13 at the earliest.
  if (s.initEventDue && frame > s.initTick) {
    s.initEventDue = false;
    deliver({EventKind::Initialized, {}});
  }

  // Loads finish on a later frame than they were asked for; nothing loads offline.
  std::vector<PendingLoad> done;
  for (size_t i = 0; i < s.loads.size();) {
    // The small slack absorbs rounding in the summed frame times, which could otherwise hold a due
    // load back by a frame. After an erase the index stays, since the next load has moved into its
    // place.
    if (s.loads[i].requestedTick < frame && s.clock + 1e-9 >= s.loads[i].due) {
      done.push_back(s.loads[i]);
      s.loads.erase(s.loads.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Finished loads have left s.loads before handlers run, so a handler may call load() for the
  // same kind without being turned away as already loading.
  for (const PendingLoad& l : done) {
    // The connection is checked when the load completes, not when it was asked for. A failed load
    // is dropped without a retry.
    if (!Device::isOnline()) {
      note(What::LoadFailed, l.kind, l.placement);
      Log::infof("Ads: no internet connection, {} not loaded", adKindName(l.kind));
      continue;
    }
    // The flag and the banner's content are in place before the Loaded entry goes out, so a
    // handler can show the advert at once.
    readyFlag(l.kind) = true;
    if (l.kind == AdKind::Banner) s.bannerAd = nextHouseAd();
    note(What::Loaded, l.kind, l.placement);
  }

  // The rewarded countdown runs on real time: adverts do not pause with the game.
  if (s.fullscreen && s.fullscreen->kind == AdKind::RewardedVideo && !s.fullscreen->rewardEarned) {
    s.fullscreen->remaining -= std::max(0.0f, unscaledDt);
    // A remainder of a millionth of a second counts as finished, so that rounding does not cost a
    // further frame.
    if (s.fullscreen->remaining <= 1e-6f) {
      s.fullscreen->remaining = 0;
      // Set before the events, so the reward is raised once per advert. The advert itself stays on
      // screen until closeFullscreen().
      s.fullscreen->rewardEarned = true;
      // A copy, because a handler may close the advert and with it destroy the string that the
      // second event still needs.
      std::string placement = s.fullscreen->placement;
      note(What::RewardCompleted, AdKind::RewardedVideo, placement);
      deliver({EventKind::RewardCompleted, placement});
    }
  }
}

// Subscriptions go as well, without a closed or hidden event, and ids start at 1 again.
void AdService::reset() { st() = State{}; }

namespace {
// Ticks the service once per frame of whichever world is running.
class AdServiceSystem : public EngineSystem {
 public:
  // Passes on the unscaled time and ignores the step it is given, so loads and countdown keep
  // running when game time is slowed or stopped.
  void update(World& w, float) override { AdService::tick(w.time().unscaledDeltaTime); }
};
const DefaultSystem<AdServiceSystem> registerAdServiceSystem;
}  // namespace

}  // namespace sky
