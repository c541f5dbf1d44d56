// What the player sees of the advert service: the banner strip along the bottom edge and the full-screen
// advert with its close button and, for a rewarded video, its countdown. Built from UI widgets under the
// scene root "AdOverlay" on top of every other canvas, only once the service has something to show, and
// rebuilt in the next scene after a scene change.
#include "platform/ads.h"
#include "platform/ui.h"

#include <cmath>
#include <string>

namespace sky {

namespace {

// The close button's target: closes the full-screen advert.
class AdOverlayControl : public Component {
  SKY_TYPE(AdOverlayControl, Component)
  void close() { AdService::closeFullscreen(); }
};

}  // namespace

void AdOverlayControl::reflect(Reflector<AdOverlayControl>& r) { r.bind("close", &AdOverlayControl::close); }
SKY_REGISTER(AdOverlayControl)

namespace {

constexpr float kBannerHeight = 64;  // reference pixels of a 1280x720 screen

struct Overlay {
  Ref<GameObject> root, banner, fullscreen, card;
  Ref<Text> bannerTitle, bannerLine, title, line, badge, countdown, closeLabel;
  Ref<Panel> bannerPanel, cardPanel;
};

GameObject* widget(World& w, const char* name, GameObject* parent) { return w.createObject(name, &parent->transform()); }

Text* addText(GameObject* o, const std::string& s, float size, TextAlign align, bool bold = false) {
  auto* t = o->addComponent<Text>();
  t->text = s;
  t->fontSize = size;
  t->alignment = align;
  t->bold = bold;
  return t;
}

Overlay build(World& w) {
  Overlay ov;
  w.beginConstruction();
  GameObject* root = w.createObject(AdService::kOverlayName);
  root->setLayer(5);
  auto* canvas = root->addComponent<Canvas>();
  canvas->sortingOrder = 1000;  // above every canvas of the game
  canvas->navigation = true;    // the keyboard and controller reach its close button
  root->addComponent<AdOverlayControl>();
  ov.root = root;

  // The banner: a strip across the bottom edge.
  GameObject* banner = widget(w, "Banner", root);
  banner->addComponent<UIRect>()->anchorMin = {0, 0};
  banner->getComponent<UIRect>()->anchorMax = {1, 0};
  banner->getComponent<UIRect>()->pivot = {0.5f, 0};
  banner->getComponent<UIRect>()->size = {0, kBannerHeight};
  banner->getComponent<UIRect>()->position = {0, 0};
  ov.bannerPanel = banner->addComponent<Panel>();
  ov.bannerPanel->cornerRadius = 0;
  GameObject* badge = widget(w, "AdMark", banner);
  badge->addComponent<UIRect>()->anchorAt({0, 0.5f}, {36, 0}, {56, 30});
  badge->addComponent<Panel>()->color = Color(1, 0.85f, 0.2f, 1);
  GameObject* mark = widget(w, "Text", badge);
  addText(mark, "AD", 18, TextAlign::MiddleCenter, true)->color = Color(0.1f, 0.1f, 0.1f, 1);
  mark->getComponent<Text>()->shadow = false;
  GameObject* bt = widget(w, "Title", banner);
  bt->addComponent<UIRect>()->stretch(80, 0, 640, 0);
  ov.bannerTitle = addText(bt, "", 24, TextAlign::MiddleLeft, true);
  GameObject* bl = widget(w, "Line", banner);
  bl->addComponent<UIRect>()->stretch(660, 0, 24, 0);
  ov.bannerLine = addText(bl, "", 20, TextAlign::MiddleRight);
  ov.banner = banner;

  // The full-screen advert: a dark cover that catches every touch, a card, and a close button.
  GameObject* full = widget(w, "Fullscreen", root);
  full->addComponent<UIRect>()->stretch();
  auto* cover = full->addComponent<Panel>();
  cover->color = Color(0.03f, 0.03f, 0.06f, 0.94f);
  cover->cornerRadius = 0;
  GameObject* card = widget(w, "Card", full);
  card->addComponent<UIRect>()->anchorAt({0.5f, 0.52f}, {0, 0}, {820, 430});
  ov.cardPanel = card->addComponent<Panel>();
  ov.cardPanel->cornerRadius = 28;
  ov.card = card;
  GameObject* bd = widget(w, "Badge", card);
  bd->addComponent<UIRect>()->anchorAt({0.5f, 1}, {0, -40}, {700, 40});
  ov.badge = addText(bd, "", 24, TextAlign::MiddleCenter, true);
  GameObject* t = widget(w, "Title", card);
  t->addComponent<UIRect>()->anchorAt({0.5f, 0.62f}, {0, 0}, {760, 90});
  ov.title = addText(t, "", 52, TextAlign::MiddleCenter, true);
  GameObject* l = widget(w, "Line", card);
  l->addComponent<UIRect>()->anchorAt({0.5f, 0.4f}, {0, 0}, {760, 70});
  ov.line = addText(l, "", 30, TextAlign::MiddleCenter);
  GameObject* cd = widget(w, "Countdown", card);
  cd->addComponent<UIRect>()->anchorAt({0.5f, 0}, {0, 50}, {700, 50});
  ov.countdown = addText(cd, "", 30, TextAlign::MiddleCenter, true);

  GameObject* close = widget(w, "Close", full);
  close->addComponent<UIRect>()->anchorAt({1, 1}, {-105, -60}, {150, 64});
  auto* closePanel = close->addComponent<Panel>();
  closePanel->color = Color(1, 1, 1, 0.92f);
  closePanel->cornerRadius = 32;
  auto* button = close->addComponent<Button>();
  button->onClick.push_back(UIAction{root, "close", {}});
  button->cancel = true;  // the back key and the focus close it too
  button->focusFirst = true;
  button->key = "Escape";
  GameObject* cl = widget(w, "Text", close);
  ov.closeLabel = addText(cl, "Close", 26, TextAlign::MiddleCenter, true);
  ov.closeLabel->color = Color(0.1f, 0.1f, 0.12f, 1);
  ov.closeLabel->shadow = false;
  ov.fullscreen = full;
  w.endConstruction();
  return ov;
}

void setText(const Ref<Text>& t, const std::string& s) {
  if (t && t->text != s) t->setText(s);
}

void setActive(const Ref<GameObject>& o, bool on) {
  if (o && o->activeSelf() != on) o->setActive(on);
}

class AdOverlaySystem : public EngineSystem {
 public:
  void lateUpdate(World& w, float) override {
    const auto& full = AdService::fullscreen();
    const bool needed = AdService::bannerShown() || full.has_value();
    if (!ov_.root) {
      if (!needed) return;  // nothing on screen yet: no objects in the scene
      ov_ = build(w);
    }
    setActive(ov_.banner, AdService::bannerShown());
    if (AdService::bannerShown()) {
      const HouseAd& ad = AdService::bannerAd();
      if (ov_.bannerPanel) ov_.bannerPanel->color = ad.color;
      setText(ov_.bannerTitle, ad.title);
      setText(ov_.bannerLine, ad.line);
    }
    setActive(ov_.fullscreen, full.has_value());
    if (full) {
      if (ov_.cardPanel) ov_.cardPanel->color = full->ad.color;
      setText(ov_.title, full->ad.title);
      setText(ov_.line, full->ad.line);
      const bool rewarded = full->kind == AdKind::RewardedVideo;
      std::string badge = rewarded ? "Rewarded video" : "Advert";
      if (!AdService::consent()) badge += " (not personalised)";
      setText(ov_.badge, badge);
      setActive(ov_.countdown ? Ref<GameObject>(&ov_.countdown->gameObject()) : Ref<GameObject>(), rewarded);
      if (rewarded)
        setText(ov_.countdown, full->rewardEarned
                                   ? std::string("Reward earned!")
                                   : "Reward in " + std::to_string(static_cast<int>(std::ceil(full->remaining))));
      setText(ov_.closeLabel, rewarded && !full->rewardEarned ? "Skip" : "Close");
    }
  }
  void sceneUnloaded(World&) override { ov_ = Overlay{}; }

 private:
  Overlay ov_;
};

const DefaultSystem<AdOverlaySystem> registerAdOverlay;

}  // namespace

}  // namespace sky
