#include "platform/kits/minimap/minimap.h"

#include "platform/input.h"
#include "platform/render_components.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

namespace sky {

void MinimapMarker::reflect(Reflector<MinimapMarker>& r) {
  r.field("icon", &MinimapMarker::icon);
  r.field("color", &MinimapMarker::color);
  r.field("visible", &MinimapMarker::visible);
  r.field("showAtEdge", &MinimapMarker::showAtEdge);
  r.field("label", &MinimapMarker::label);
  r.field("fullMapOnly", &MinimapMarker::fullMapOnly);
}
SKY_REGISTER(MinimapMarker)

namespace {

struct IconStyle {
  const char* name;
  const char* shape;
  Color color;
};

// The icons' looks: bright colours that stand apart from each other and from the map's ground colours.
const IconStyle kIcons[] = {
    {"hero", "arrow", {1.0f, 1.0f, 1.0f, 1}},           {"objective", "star", {1.0f, 0.82f, 0.1f, 1}},
    {"missionGiver", "alert", {1.0f, 0.55f, 0.12f, 1}}, {"jobPickup", "person", {0.35f, 1.0f, 0.45f, 1}},
    {"dropOff", "flag", {0.35f, 1.0f, 0.45f, 1}},       {"police", "shield", {0.35f, 0.6f, 1.0f, 1}},
    {"garage", "home", {0.85f, 0.85f, 0.9f, 1}},        {"vehicle", "car", {0.95f, 0.95f, 0.95f, 1}},
    {"place", "disc", {1.0f, 1.0f, 1.0f, 0.9f}},
};

const IconStyle* styleOf(const std::string& icon) {
  for (const IconStyle& s : kIcons)
    if (icon == s.name) return &s;
  return nullptr;
}

// Drawing order, bottom up: the icons, the objective, the named places (so that names are read over the
// icons) and the hero on top.
int layerOf(const std::string& icon) { return icon == "hero" ? 3 : icon == "place" ? 2 : icon == "objective" ? 1 : 0; }

// Advances of the UI's bold face (DejaVu Sans Bold) for the printable ASCII characters, in thousandths of
// the font size (the UI sizes its face by the height from ascent to descent), rounded up.
constexpr uint16_t kBoldAdvance[95] = {
    300, 392, 448, 720, 598, 861, 750, 264, 393, 393, 450, 720, 327, 357, 327, 314, 598, 598, 598,
    598, 598, 598, 598, 598, 598, 598, 344, 344, 720, 720, 720, 499, 860, 665, 655, 631, 714, 587,
    587, 706, 719, 320, 320, 666, 548, 855, 719, 731, 630, 731, 662, 619, 586, 698, 665, 948, 663,
    623, 623, 393, 314, 393, 720, 430, 430, 580, 615, 510, 615, 583, 374, 615, 612, 295, 295, 572,
    295, 896, 612, 591, 615, 615, 424, 512, 411, 612, 560, 794, 555, 560, 500, 612, 314, 612, 720,
};

// A character's advance as a fraction of the font size: from the table, or for a character beyond ASCII
// (counted at its first byte) that of a wide letter.
float advanceOf(unsigned char c) {
  if (c >= 0xC0) return 0.948f;
  if (c < 32 || c > 126) return 0;  // the rest of a character's bytes, controls
  return kBoldAdvance[c - 32] / 1000.0f;
}

struct Box {
  Vec2 min, max;
  float overlap(const Box& o) const {
    const float w = std::min(max.x, o.max.x) - std::max(min.x, o.min.x);
    const float h = std::min(max.y, o.max.y) - std::max(min.y, o.min.y);
    return w > 0 && h > 0 ? w * h : 0;
  }
  float area() const { return (max.x - min.x) * (max.y - min.y); }
};

// Yaw in degrees of a direction's horizontal part (0 along +z, 90 along +x).
float yawOf(const Vec3& dir) { return std::atan2(dir.x, dir.z) * math::kRad2Deg; }

// What a marker's heading is taken from: the object itself, or while it rides hidden in something (the
// hero inside the tank or the helicopter), the nearest shown object that carries it.
const Transform& carrierOf(const Transform& t) {
  if (t.gameObject().activeInHierarchy()) return t;
  for (const Transform* p = t.parent(); p; p = p->parent())
    if (p->gameObject().activeInHierarchy()) return *p;
  return t;
}

float headingOf(const Transform& t) {
  Vec3 f = t.forward();
  if (f.x * f.x + f.z * f.z < 1e-6f) f = t.up();  // looking straight down: its top is ahead
  return yawOf(f);
}

}  // namespace

Color MinimapMarker::iconColor(const std::string& icon) {
  const IconStyle* s = styleOf(icon);
  return s ? s->color : Color(0.9f, 0.9f, 0.9f, 1);
}

const char* MinimapMarker::iconShape(const std::string& icon) {
  const IconStyle* s = styleOf(icon);
  return s ? s->shape : "disc";
}

Color MinimapMarker::drawColor() const { return color.a > 0 ? color : iconColor(icon); }

// ---- The ground plan and its picture ----

void MinimapLayout::reflect(Reflector<MinimapLayout>& r) {
  r.field("boundsMin", &MinimapLayout::boundsMin);
  r.field("boundsMax", &MinimapLayout::boundsMax);
}
SKY_REGISTER(MinimapLayout)

Color MinimapLayout::groundColor(MapGround g) {
  switch (g) {
    case MapGround::Land: return {0.42f, 0.47f, 0.36f, 1};
    case MapGround::Road: return {0.2f, 0.21f, 0.24f, 1};
    case MapGround::Sidewalk: return {0.55f, 0.55f, 0.53f, 1};
    case MapGround::Plaza: return {0.66f, 0.63f, 0.56f, 1};
    case MapGround::Building: return {0.78f, 0.74f, 0.66f, 1};
    case MapGround::Park: return {0.33f, 0.6f, 0.3f, 1};
    case MapGround::Water: return {0.22f, 0.45f, 0.75f, 1};
    case MapGround::Field: return {0.55f, 0.6f, 0.32f, 1};
    case MapGround::Landmark: return {0.9f, 0.62f, 0.45f, 1};
  }
  return {0, 0, 0, 1};
}

namespace {

// The square the picture covers: the bounds' centre and their larger side.
void pictureSquare(const MinimapLayout& l, Vec2& centre, float& side) {
  centre = (l.boundsMin + l.boundsMax) * 0.5f;
  side = std::max({l.boundsMax.x - l.boundsMin.x, l.boundsMax.y - l.boundsMin.y, 1.0f});
}

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
uint64_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

std::shared_ptr<PixelImage> paint(const MinimapLayout& l, int n) {
  auto img = std::make_shared<PixelImage>();
  img->width = img->height = n;
  img->rgba.assign(static_cast<size_t>(n) * n * 4, 255);
  Vec2 c;
  float side;
  pictureSquare(l, c, side);
  const float perMetre = static_cast<float>(n) / side;
  auto put = [&](int x0, int y0, int x1, int y1, const Color& col) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, n), y1 = std::min(y1, n);
    const uint8_t px[4] = {static_cast<uint8_t>(math::clamp01(col.r) * 255 + 0.5f),
                           static_cast<uint8_t>(math::clamp01(col.g) * 255 + 0.5f),
                           static_cast<uint8_t>(math::clamp01(col.b) * 255 + 0.5f), 255};
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = &img->rgba[(static_cast<size_t>(y) * n) * 4];
      for (int x = x0; x < x1; ++x) std::memcpy(row + x * 4, px, 4);
    }
  };
  put(0, 0, n, n, MinimapLayout::groundColor(MapGround::Land));
  for (const MapRect& r : l.rects) {
    // Picture rows run from the north (largest z) down.
    const int x0 = static_cast<int>(std::lround((r.min.x - c.x) * perMetre + n * 0.5f));
    const int x1 = static_cast<int>(std::lround((r.max.x - c.x) * perMetre + n * 0.5f));
    const int y0 = static_cast<int>(std::lround(n * 0.5f - (r.max.y - c.y) * perMetre));
    const int y1 = static_cast<int>(std::lround(n * 0.5f - (r.min.y - c.y) * perMetre));
    if (x1 <= x0 || y1 <= y0) continue;
    const Color col = MinimapLayout::groundColor(r.ground);
    if ((r.ground == MapGround::Building || r.ground == MapGround::Landmark) && x1 - x0 > 3 && y1 - y0 > 3) {
      // A darker rim keeps neighbouring buildings apart.
      put(x0, y0, x1, y1, Color(col.r * 0.62f, col.g * 0.62f, col.b * 0.62f, 1));
      put(x0 + 1, y0 + 1, x1 - 1, y1 - 1, col);
    } else {
      put(x0, y0, x1, y1, col);
    }
  }
  return img;
}

}  // namespace

uint64_t MinimapLayout::contentHash() const {
  uint64_t h = mix(bitsOf(boundsMin.x), bitsOf(boundsMin.y));
  h = mix(mix(h, bitsOf(boundsMax.x)), bitsOf(boundsMax.y));
  for (const MapRect& r : rects) {
    h = mix(mix(h, bitsOf(r.min.x)), bitsOf(r.min.y));
    h = mix(mix(h, bitsOf(r.max.x)), bitsOf(r.max.y));
    h = mix(h, static_cast<uint64_t>(r.ground));
  }
  return mix(h, rects.size());
}

std::shared_ptr<const PixelImage> MinimapLayout::picture(int pixels) const {
  pixels = std::clamp(pixels, 16, 4096);
  // The newest picture is kept even while no plan holds it, so that reloading the same level (retry, next
  // level) paints nothing; older ones live as long as someone draws them.
  static std::map<uint64_t, std::weak_ptr<const PixelImage>> cache;
  static std::shared_ptr<const PixelImage> newest;
  const uint64_t key = mix(contentHash(), static_cast<uint64_t>(pixels));
  for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
  if (auto it = cache.find(key); it != cache.end())
    if (auto p = it->second.lock()) return newest = p;
  std::shared_ptr<const PixelImage> p = paint(*this, pixels);
  cache[key] = p;
  return newest = p;
}

Vec2 MinimapLayout::toUV(Vec2 w) const {
  Vec2 c;
  float side;
  pictureSquare(*this, c, side);
  return {0.5f + (w.x - c.x) / side, 0.5f - (w.y - c.y) / side};
}

// ---- The round map and the full map ----

void Minimap::reflect(Reflector<Minimap>& r) {
  r.field("target", &Minimap::target);
  r.field("viewCamera", &Minimap::viewCamera);
  r.field("range", &Minimap::range);
  r.field("turnWithCamera", &Minimap::turnWithCamera);
  r.field("mapImage", &Minimap::mapImage);
  r.field("markerLayer", &Minimap::markerLayer);
  r.field("markerSize", &Minimap::markerSize);
  r.field("northMark", &Minimap::northMark);
  r.field("fullMap", &Minimap::fullMap);
  r.field("fullMapImage", &Minimap::fullMapImage);
  r.field("fullMarkerLayer", &Minimap::fullMarkerLayer);
  r.field("fullMarkerSize", &Minimap::fullMarkerSize);
  r.field("legend", &Minimap::legend);
  r.field("openKey", &Minimap::openKey);
  r.field("onOpen", &Minimap::onOpen);
  r.field("onClose", &Minimap::onClose);
  r.field("shutWhileShown", &Minimap::shutWhileShown);
  r.bind("openMap", &Minimap::openMap);
  r.bind("closeMap", &Minimap::closeMap);
  r.bind("toggleMap", &Minimap::toggleMap);
}
SKY_REGISTER(Minimap)

Vec2 Minimap::mapOffset(Vec3 centre, float yawDeg, float rangeM, float radiusPx, Vec3 point, bool* inside) {
  const float a = yawDeg * math::kDeg2Rad;
  const Vec2 d{point.x - centre.x, point.z - centre.z};
  // The view's right (cos, -sin) and forward (sin, cos) in x/z: forward is up on the map.
  const Vec2 m{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a)};
  const Vec2 px = m * (radiusPx / std::max(rangeM, 0.01f));
  if (inside) *inside = glm::length(px) <= radiusPx;
  return px;
}

void Minimap::start() {
  if (fullMap && !open_) fullMap->setActive(false);
  if (GameObject* key = legend.get()) {
    for (Transform* row : key->transform().children()) {
      const std::string& kind = row->gameObject().name();
      for (Transform* part : row->children())
        if (auto* im = part->gameObject().getComponent<Image>(); im && part->gameObject().name() == "Icon") {
          im->icon = MinimapMarker::iconShape(kind);
          im->color = MinimapMarker::iconColor(kind);
        }
    }
  }
}

bool Minimap::findLayout() {
  if (layout_) return true;
  layout_ = gameObject().world().findObjectOfType<MinimapLayout>(true);
  if (!layout_) return false;
  picture_ = layout_->picture();
  if (RawImage* m = mapImage.get()) m->picture = picture_;
  if (RawImage* f = fullMapImage.get()) {
    f->picture = picture_;
    f->uvCenter = {0.5f, 0.5f};
    f->uvSize = {1, 1};
    f->uvRotation = 0;
  }
  return true;
}

Vec3 Minimap::centre() const {
  if (GameObject* t = target.get()) return t->transform().position();
  if (GameObject* p = gameObject().world().findWithTag("Player")) return p->transform().position();
  return Vec3(0);
}

float Minimap::viewYaw() const {
  if (!turnWithCamera) return 0;
  if (GameObject* c = viewCamera.get()) return headingOf(c->transform());
  if (Camera* c = Camera::main(gameObject().world())) return headingOf(c->transform());
  return 0;
}

GameObject* Minimap::fullLayer() const {
  if (fullMarkerLayer) return fullMarkerLayer.get();
  return fullMapImage ? &fullMapImage->gameObject() : nullptr;
}

float Minimap::labelWidth(const std::string& text, float fontSize) {
  float w = 0;
  for (unsigned char c : text) w += advanceOf(c);
  return w * fontSize + 2;  // and its drop shadow
}

bool Minimap::shut() const {
  // The map shows the game going on; over a pause or the end of the play it would hide what stopped it.
  if (Time::timeScale() == 0) return true;
  for (const Ref<GameObject>& o : shutWhileShown)
    if (o && o->activeInHierarchy()) return true;
  return false;
}

void Minimap::openMap() {
  if (open_ || !fullMap || shut()) return;
  open_ = true;
  fullMap->setActive(true);
  for (const UIAction& a : onOpen) a.run();
  if (GameObject* layer = fullLayer()) placeMarkers(*layer, fullPool_, fullMarkerSize, true);
}

void Minimap::closeMap() {
  if (!open_) return;
  open_ = false;
  if (fullMap) fullMap->setActive(false);
  for (const UIAction& a : onClose) a.run();
}

void Minimap::toggleMap() { open_ ? closeMap() : openMap(); }

void Minimap::onDisable() { closeMap(); }

void Minimap::update() {
  findLayout();
  if (open_ && shut()) closeMap();  // paused, or the play ended, while it was open
  if (!openKey.empty() && Input::getKeyDown(openKey)) toggleMap();
  const Vec3 c = centre();
  const float yaw = viewYaw();
  if (RawImage* m = mapImage.get(); m && layout_) {
    Vec2 uvMin = layout_->toUV({c.x - range, c.z + range}), uvMax = layout_->toUV({c.x + range, c.z - range});
    m->uvCenter = layout_->toUV({c.x, c.z});
    m->uvSize = uvMax - uvMin;
    m->uvRotation = yaw;
  }
  GameObject& layer = markerLayer ? *markerLayer : gameObject();
  placeMarkers(layer, pool_, markerSize, false);
  if (GameObject* n = northMark.get()) {
    if (auto* r = n->getComponent<UIRect>()) {
      // North is straight up turned by the view's heading: counter-clockwise as the view turns right.
      const float scale = std::max(UI::scaleOf(layer), 1e-6f);
      const Vec2 size = UI::rectOf(layer).size() / scale;
      const float rim = std::min(size.x, size.y) * 0.5f - std::max(r->size.x, r->size.y) * 0.5f;
      r->position = mapOffset(Vec3(0), yaw, 1, rim, Vec3(0, 0, 1), nullptr);
    }
  }
  if (open_)
    if (GameObject* full = fullLayer()) placeMarkers(*full, fullPool_, fullMarkerSize, true);
}

Minimap::Slot& Minimap::slot(GameObject& layer, std::vector<Slot>& pool, size_t i, float size) {
  if (i < pool.size() && pool[i].root) return pool[i];
  if (i >= pool.size()) pool.resize(i + 1);
  World& w = gameObject().world();
  GameObject* root = w.createObject("Marker " + std::to_string(i), &layer.transform());
  root->setLayer(layer.layer());
  UIRect* place = root->addComponent<UIRect>();
  place->anchorAt({0.5f, 0.5f}, {0, 0}, {size, size});
  Image* back = root->addComponent<Image>();
  back->icon = "disc";
  back->color = Color(0.05f, 0.06f, 0.08f, 0.8f);
  back->raycastTarget = false;
  GameObject* fg = w.createObject("Icon", &root->transform());
  fg->setLayer(layer.layer());
  UIRect* iconPlace = fg->addComponent<UIRect>();
  iconPlace->stretch(size * 0.14f, size * 0.14f, size * 0.14f, size * 0.14f);
  Image* icon = fg->addComponent<Image>();
  icon->raycastTarget = false;
  // A name beside the icon (full map only), placed by placeLabels.
  GameObject* name = w.createObject("Label", &root->transform());
  name->setLayer(layer.layer());
  name->addComponent<UIRect>()->anchorAt({0.5f, 0.5f}, {size, 0}, {240, size});
  Text* text = name->addComponent<Text>();
  text->fontSize = kLabelFontSize;
  text->bold = true;
  text->alignment = TextAlign::MiddleLeft;
  text->wrap = false;
  pool[i] = {root, back, icon, text, place, iconPlace};
  return pool[i];
}

void Minimap::placeMarkers(GameObject& layer, std::vector<Slot>& pool, float size, bool full) {
  World& w = gameObject().world();
  const Vec3 c = centre();
  const float yaw = full ? 0 : viewYaw();
  // The layer's size in reference pixels.
  const float scale = std::max(UI::scaleOf(layer), 1e-6f);
  const Vec2 layerSize = UI::rectOf(layer).size() / scale;
  const float radius = std::min(layerSize.x, layerSize.y) * 0.5f;

  struct Shown {
    MinimapMarker* m;
    Vec2 at;
    int order;
  };
  std::vector<Shown> shown;
  GameObject* centreObject = target.get();
  for (Component* comp : w.candidates(MinimapMarker::staticType())) {
    auto* m = static_cast<MinimapMarker*>(comp);
    if (m->fullMapOnly && !full) continue;
    // The map's own centre keeps its marker while it is hidden inside a vehicle.
    const bool centreMark = centreObject && &m->gameObject() == centreObject && m->visible && m->enabled();
    if (!centreMark && !m->shown()) continue;
    const Vec3 p = m->transform().position();
    Vec2 at;
    if (full) {
      if (!layout_) continue;
      const Vec2 uv = layout_->toUV({p.x, p.z});
      at = {(uv.x - 0.5f) * layerSize.x, (0.5f - uv.y) * layerSize.y};
      if (std::fabs(at.x) > layerSize.x * 0.5f || std::fabs(at.y) > layerSize.y * 0.5f) {
        // Off the plan: gone, unless it keeps to the edge (the map's own centre always does), where it
        // sits at the picture's edge on the line from the middle towards it.
        if (!m->showAtEdge && !centreMark) continue;
        const Vec2 room = glm::max(layerSize * 0.5f - Vec2(size * 0.5f), Vec2(0));
        const float k = std::min(room.x / std::max(std::fabs(at.x), 1e-6f), room.y / std::max(std::fabs(at.y), 1e-6f));
        at *= k;
      }
    } else {
      at = mapOffset(c, yaw, range, radius, p, nullptr);
      // Icons stay wholly inside the disc: those beyond its inner rim vanish, or sit on it.
      const float rim = std::max(0.0f, radius - size * 0.5f);
      const float len = glm::length(at);
      if (len > rim) {
        if (!m->showAtEdge) continue;
        at *= rim / len;
      }
    }
    shown.push_back({m, at, layerOf(m->icon)});
  }
  std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.order < b.order; });

  for (size_t i = 0; i < shown.size(); ++i) {
    Slot& s = slot(layer, pool, i, size);
    GameObject& root = *s.root;
    // Drawn in sibling order, so the pool's order is the drawing order.
    if (!root.activeSelf()) root.setActive(true);
    if (UIRect* r = s.place.get()) r->position = shown[i].at;
    Image* icon = s.icon.get();
    if (!icon) continue;
    const MinimapMarker& m = *shown[i].m;
    icon->icon = MinimapMarker::iconShape(m.icon);
    icon->color = m.drawColor();
    icon->rotation = m.icon == "hero" ? yaw - headingOf(carrierOf(m.transform())) : 0;
    // Named places are a dot and their name; the others sit on a dark disc.
    const bool place = m.icon == "place";
    if (Image* back = s.back.get()) back->color.a = place ? 0.0f : 0.8f;
    if (UIRect* r = s.iconPlace.get()) {
      const float inset = size * (place ? 0.36f : 0.14f);
      r->stretch(inset, inset, inset, inset);
    }
    if (Text* t = s.label.get()) {
      const std::string& want = full ? m.label : std::string();
      if (t->text != want) t->text = want;
    }
  }
  for (size_t i = shown.size(); i < pool.size(); ++i)
    if (pool[i].root && pool[i].root->activeSelf()) pool[i].root->setActive(false);
  if (full) {
    fullShown_.clear();
    for (const Shown& e : shown) fullShown_.push_back(e.m);
    placeLabels(layer, pool, shown.size(), size);
  }
}

void Minimap::placeLabels(GameObject& layer, std::vector<Slot>& pool, size_t count, float size) {
  const float scale = std::max(UI::scaleOf(layer), 1e-6f);
  const Vec2 half = UI::rectOf(layer).size() / scale * 0.5f;
  const Box picture{-half, half};
  const float dot = size * (0.5f - 0.36f);  // a named place's dot: its icon's inset (see placeMarkers)
  // What a name should not cover: every icon (a place by its dot only), then the names already placed.
  std::vector<Box> taken;
  for (size_t i = 0; i < count; ++i) {
    const Vec2 at = pool[i].place ? pool[i].place->position : Vec2(0);
    const float r = fullShown_[i]->icon == "place" ? dot : size * 0.5f;
    taken.push_back({at - Vec2(r), at + Vec2(r)});
  }
  const float h = kLabelFontSize * 1.25f;
  for (size_t i = 0; i < count; ++i) {
    Text* text = pool[i].label.get();
    if (!text || text->text.empty()) continue;
    const Vec2 at = pool[i].place ? pool[i].place->position : Vec2(0);
    const float w = labelWidth(text->text, text->fontSize);
    // The sides in the order they read best: right, left, above, below, then the four corners; first
    // just beside the dot, then clear of icons that stand right beside it, then beyond them.
    struct Side {
      Vec2 min;  // from the dot
      TextAlign align;
    };
    Side sides[24];
    int n = 0;
    for (float gap : {dot + 6, size * 0.5f + 2, size + 4}) {
      const float d = gap * 0.75f;
      const Side ring[8] = {
          {{gap, -h * 0.5f}, TextAlign::MiddleLeft},
          {{-gap - w, -h * 0.5f}, TextAlign::MiddleRight},
          {{-w * 0.5f, gap}, TextAlign::MiddleCenter},
          {{-w * 0.5f, -gap - h}, TextAlign::MiddleCenter},
          {{d, d}, TextAlign::MiddleLeft},
          {{d, -d - h}, TextAlign::MiddleLeft},
          {{-d - w, d}, TextAlign::MiddleRight},
          {{-d - w, -d - h}, TextAlign::MiddleRight},
      };
      for (const Side& side : ring) sides[n++] = side;
    }
    auto cost = [&](const Side& s) {
      const Box b{at + s.min, at + s.min + Vec2(w, h)};
      float c = 0;
      for (size_t k = 0; k < taken.size(); ++k)
        if (k != i) c += b.overlap(taken[k]);
      return c + 4 * (b.area() - b.overlap(picture));  // off the picture is worst
    };
    int best = 0;
    float bestCost = cost(sides[0]);
    for (int k = 1; k < n; ++k)
      if (float c = cost(sides[k]); c < bestCost) best = k, bestCost = c;
    // The side it had stays while it is as good, so that names do not hop as markers move past.
    if (auto it = labelSide_.find(text->text);
        it != labelSide_.end() && it->second < n && cost(sides[it->second]) <= bestCost + 1)
      best = it->second;
    labelSide_[text->text] = best;
    const Side& s = sides[best];
    if (UIRect* r = text->gameObject().getComponent<UIRect>())
      r->anchorAt({0.5f, 0.5f}, s.min + Vec2(w, h) * 0.5f, {w, h});
    text->alignment = s.align;
    taken.push_back({at + s.min, at + s.min + Vec2(w, h)});
  }
}

}  // namespace sky
