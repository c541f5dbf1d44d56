// The advert service: a local house-advert service with the shape of an advertising mediation service.
//
// - initialize(consent) once per run; the initialised event follows on a later frame.
// - Interstitials and rewarded videos are loaded per placement and kept ready (one of each kind); a load
//   completes on a later frame (after loadDelay seconds of real time) and fails while the device is
//   offline. show() puts a full-screen in-game overlay over the game that the player closes. A rewarded
//   video counts down kRewardSeconds and then raises the rewarded-video-completed event with its
//   placement; closing it earlier earns nothing.
// - The banner view is a strip along the bottom edge of the screen, drawn while shown and loaded.
// - Events (initialised, every load, ready, show and close, rewarded completed) are delivered on the game
//   thread: in the engine-system step of the frame, after the behaviours' updates, or at once inside the
//   call that caused them. A subscription tied to an owner component ends when that component is
//   destroyed.
//
// The overlay objects live under the scene root object "AdOverlay" and are rebuilt after a scene change,
// so an advert stays on screen across scene loads.
#pragma once

#include "platform/scene.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sky {

enum class AdKind { Banner, Interstitial, RewardedVideo };
const char* adKindName(AdKind k);  // "banner", "interstitial", "rewarded_video"

// The content of a house advert.
struct HouseAd {
  std::string title;
  std::string line;
  Color color;
};

// What happened, oldest first (tests and the log read it).
struct AdHistoryEntry {
  enum class What { Load, Loaded, LoadFailed, Show, ShowRefused, Closed, RewardCompleted, BannerShow, BannerHide };
  What what;
  AdKind kind;
  std::string placement;
  double time;  // service clock, seconds of real time
};
const char* adHistoryName(AdHistoryEntry::What w);

// The full-screen advert on screen now.
struct FullscreenAd {
  AdKind kind = AdKind::Interstitial;
  std::string placement;
  HouseAd ad;
  float remaining = 0;       // rewarded video: seconds left of the countdown
  bool rewardEarned = false;  // rewarded video: the countdown has run out and the event was raised
};

class AdService {
 public:
  AdService() = delete;

  static constexpr float kRewardSeconds = 5.0f;
  static constexpr float kDefaultLoadDelay = 0.5f;
  static constexpr const char* kOverlayName = "AdOverlay";

  // Initialises the service with the player's consent (non-personalised adverts when false).
  // Later calls do nothing.
  static void initialize(bool consent);
  static bool initialized();
  static bool consent();

  using Callback = std::function<void()>;
  using PlacementCallback = std::function<void(const std::string& placement)>;
  // Subscriptions; with an owner they end when it is destroyed. Returns an id for unsubscribe().
  static int onInitialized(Callback cb, const Component* owner = nullptr);
  static int onRewardedVideoCompleted(PlacementCallback cb, const Component* owner = nullptr);
  static int onFullscreenClosed(Callback cb, const Component* owner = nullptr);
  // Everything the service does as it happens: load asked for, loaded (ready), load failed, shown, refused,
  // closed, reward completed, banner shown and hidden.
  using EventCallback = std::function<void(const AdHistoryEntry&)>;
  static int onEvent(EventCallback cb, const Component* owner = nullptr);
  static void unsubscribe(int id);

  // The banner view.
  static void createBanner();
  static bool hasBanner();
  static void showBanner(const std::string& placement);
  static void hideBanner();
  static bool bannerRequested();  // asked to show and not hidden since
  static bool bannerShown();      // requested and loaded: on screen
  static const HouseAd& bannerAd();

  // Interstitials and rewarded videos (AdKind::Banner loads the banner's content).
  static void load(AdKind kind, const std::string& placement);
  static bool isLoading(AdKind kind);
  static bool isReady(AdKind kind, const std::string& placement);
  // Shows a ready advert; false (nothing shown) when none is ready or one is already on screen.
  static bool show(AdKind kind, const std::string& placement);

  static const std::optional<FullscreenAd>& fullscreen();
  // The player closes the full-screen advert (its close button).
  static void closeFullscreen();

  static const std::vector<AdHistoryEntry>& history();
  // How many history entries match (tests).
  static int count(AdHistoryEntry::What what, AdKind kind, const std::string& placement = {});

  // Real seconds a load takes (at least one frame).
  static void setLoadDelay(float seconds);
  // Advances the service: completes loads, runs the rewarded countdown, delivers events. The engine
  // calls it once per frame with the frame's real (unscaled) time.
  static void tick(float unscaledDt);

  // Forgets everything (tests).
  static void reset();
};

// Icon adverts: a small animated house advert drawn into an image area of the game's own UI. The game
// makes a handle (with its animation), loads it for a placement (the load completes on a later frame, and
// nothing loads offline) and registers the area that shows it: the service writes the advert into the
// area's first Text and tints its first Image and Panel, and animates the area while it is registered.
// Events come on the game thread.
enum class IconAnimation { None, Pulse };

class IconAdService {
 public:
  IconAdService() = delete;

  // A new handle; `repeatForever` keeps the animation going (else it plays once).
  static int create(IconAnimation animation, bool repeatForever);
  static void destroy(int handle);
  static bool exists(int handle);
  static void load(int handle, const std::string& placement);
  static bool loaded(int handle);
  static const std::string& placement(int handle);
  static const HouseAd& ad(int handle);
  // The loaded event of one handle; with an owner it ends when the owner is destroyed.
  static int onLoaded(int handle, AdService::Callback cb, const Component* owner = nullptr);
  // Makes `area` the image area that shows the handle's advert (again, if it already was).
  static void registerArea(int handle, GameObject& area);
  static GameObject* area(int handle);
  static int registrations(int handle);  // times an area was registered (tests)
  // Completes loads, delivers events and runs the animation; the engine calls it every frame.
  static void tick(float unscaledDt);
  static void reset();  // tests
};

}  // namespace sky
