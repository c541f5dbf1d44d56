// The minimap kit: a round map in a corner of the heads-up display, centred on the hero and turning with
// the camera, and a full-screen map of the whole level, both painted from the level's ground plan and
// showing markers.
//
//   MinimapMarker  a component on any scene object that should show on the maps. While it is enabled,
//                  `visible` and its object active in the hierarchy, both maps show its icon at the object's
//                  position (x, z); disabling, hiding, deactivating or destroying either takes it off in the
//                  next frame. Icons: "hero" (an arrow along the object's heading; while the object rides
//                  hidden in another, along the carrier's), "objective",
//                  "missionGiver", "jobPickup", "dropOff", "police", "garage", "vehicle", "place" (a small
//                  dot, for a named place); an unknown name shows as a plain dot. `color` with alpha 0
//                  keeps the icon's own colour.
//   MinimapLayout  the ground plan: axis-aligned rectangles of ground kinds in world x/z, in painting order.
//                  The level builder puts one on the level's root; the map picture is painted from it the
//                  first time a map needs it and kept for as long as a plan with the same content is used
//                  (a reload of the same level paints nothing).
//   Minimap        the behaviour on the round widget. Every frame (only while shown) it points its map
//                  image at the part of the plan around `target` and places a pooled marker widget for each
//                  shown marker within `range`; openMap()/closeMap() show and hide `fullMap`, whose markers
//                  it places the same way, north up. `openKey` toggles the full map; a tap on the round map
//                  should be bound (a Button) to openMap, and the full map's close button to closeMap.
//                  On the full map each name goes on the side of its dot where it covers the fewest other
//                  icons and names and stays on the picture, and names are drawn over every icon but the
//                  hero's. The full map is a view of the running game: it does not open while the clock
//                  stands (a pause) or one of `shutWhileShown` is shown (the end of a play, its result
//                  panels), and it closes when either comes.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sky {

class MinimapMarker : public Component {
  SKY_TYPE(MinimapMarker, Component)
 public:
  std::string icon = "objective";  // see the list above
  Color color = Color::clear();    // alpha 0: the icon's own colour
  bool visible = true;             // shown on the maps (with the object active)
  bool showAtEdge = false;         // beyond the round map's range (or off the full map's plan) it sits on
                                   // the rim (the edge) instead of vanishing; the map's centre always does
  std::string label;               // a name written beside it on the full map ("Hospital")
  bool fullMapOnly = false;        // left off the round map (place names)

  bool shown() const { return visible && isActiveAndEnabled(); }
  // The colour it is drawn in: `color`, or the icon's own.
  Color drawColor() const;
  // The icon's own colour and the built-in UI icon it is drawn with.
  static Color iconColor(const std::string& icon);
  static const char* iconShape(const std::string& icon);
};

// Ground kinds of the plan, in the colours the maps paint them.
enum class MapGround { Land, Road, Sidewalk, Plaza, Building, Park, Water, Field, Landmark };

struct MapRect {
  Vec2 min{0, 0};  // world x, z
  Vec2 max{0, 0};
  MapGround ground = MapGround::Land;
};

class MinimapLayout : public Component {
  SKY_TYPE(MinimapLayout, Component)
 public:
  Vec2 boundsMin{-500, -500};  // the part of the world the map covers (x, z)
  Vec2 boundsMax{500, 500};
  std::vector<MapRect> rects;  // painted in order over Land

  // The map picture of this plan (square, north at the top, `pixels` a side), painted on first use and
  // shared with every plan of the same content.
  std::shared_ptr<const PixelImage> picture(int pixels = 1024) const;
  // Where a world point (x, z) falls on the picture, 0..1 from the top-left.
  Vec2 toUV(Vec2 worldXZ) const;
  // Colour of a ground kind.
  static Color groundColor(MapGround g);
  // A hash of the bounds and rectangles (what the picture cache is keyed by).
  uint64_t contentHash() const;
};

class Minimap : public Behaviour {
  SKY_TYPE(Minimap, Behaviour)
 public:
  Ref<GameObject> target;      // the map's centre (the hero); none: the object tagged "Player"
  Ref<GameObject> viewCamera;  // the map turns with its heading; none: the active camera
  float range = 130;           // metres from the centre to the rim
  bool turnWithCamera = true;
  Ref<RawImage> mapImage;      // the round map's picture (a child of this widget, filling it)
  Ref<GameObject> markerLayer; // where the round map's marker widgets go (this object when none)
  float markerSize = 26;       // reference pixels
  Ref<GameObject> northMark;   // a widget kept on the rim where north is ("N")
  Ref<GameObject> fullMap;     // the full-screen map (its own canvas), hidden while closed
  Ref<RawImage> fullMapImage;  // its picture of the whole plan
  Ref<GameObject> fullMarkerLayer;  // where its marker widgets go (the picture's object when none)
  float fullMarkerSize = 30;
  // A key of the icons: each child named after an icon ("hero", "police", ...) gets that icon's shape and
  // colour on its child "Icon" (an Image) at start; the labels are the scene's.
  Ref<GameObject> legend;
  std::string openKey = "M";   // toggles the full map while the minimap is shown
  std::vector<UIAction> onOpen;   // run when the full map opens
  std::vector<UIAction> onClose;  // run when it closes
  std::vector<Ref<GameObject>> shutWhileShown;  // while one is active, the full map stays shut

  void openMap();
  void closeMap();
  void toggleMap();
  bool mapOpen() const { return open_; }

  // Where a world point shows on the round map: reference pixels from the map's centre (x right, y up)
  // for a map of radius `radiusPx`, with the view's heading `yawDeg` pointing up. Also tells whether it is
  // within the rim.
  static Vec2 mapOffset(Vec3 centre, float yawDeg, float rangeM, float radiusPx, Vec3 point, bool* inside);
  // How wide the UI draws a marker's name (bold, `fontSize` reference pixels), at most: the room its label
  // is given on the full map.
  static float labelWidth(const std::string& text, float fontSize);
  static constexpr float kLabelFontSize = 17;

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  struct Slot {
    Ref<GameObject> root;
    Ref<Image> back;
    Ref<Image> icon;
    Ref<Text> label;
    Ref<UIRect> place, iconPlace;  // the root's and the icon's rectangles, kept so every frame finds them at once
  };
  void placeMarkers(GameObject& layer, std::vector<Slot>& pool, float size, bool full);
  // Puts each shown name of the full map on the side of its dot that covers least.
  void placeLabels(GameObject& layer, std::vector<Slot>& pool, size_t count, float size);
  Slot& slot(GameObject& layer, std::vector<Slot>& pool, size_t i, float size);
  bool findLayout();
  bool shut() const;  // the full map may not be open now
  GameObject* fullLayer() const;
  Vec3 centre() const;
  float viewYaw() const;

  Ref<MinimapLayout> layout_;
  std::shared_ptr<const PixelImage> picture_;
  std::vector<Slot> pool_, fullPool_;
  std::vector<const MinimapMarker*> fullShown_;  // the full map's markers of this frame, in pool order
  std::map<std::string, int> labelSide_;         // the side each name took last (kept while no better)
  bool open_ = false;
};

}  // namespace sky
