// User-interface widgets: components on scene objects under a Canvas, laid out in anchored rectangles
// that scale with the window, drawn by the renderer over the 3D view and hit-tested for touch and mouse.
//
// Layout space: pixels with the origin at the bottom-left of the window, y up. A widget's rectangle is
// placed inside its parent's (the canvas's is the whole window) by UIRect: anchors pick a part of the
// parent, `position` and `size` are added in reference pixels (the canvas's reference resolution,
// 1280x720 unless set), times the canvas scale. An object under a canvas without a UIRect fills its
// parent. Draw order: canvases by sortingOrder, inside a canvas parents before children, siblings in
// order; hit testing runs the other way (topmost first). Inactive widgets neither draw nor take input.
//
// Controls and their bindings:
//   Button      click runs `onClick` (UIActions); `onPress` / `onRelease` run on pointer down / up.
//   Slider      dragging sets `value` in [minValue, maxValue]; a change runs `onValueChanged` with it.
//   Joystick    dragging sets two named virtual axes in [-1, 1]; its `keys` and `padStick` drive it too.
//   HoldButton  holds a named virtual button while touched, or while its `key` / `padButton` is held.
//   Draggable   a widget the pointer drags around (its UIRect's position); `onPress` runs when grabbed.
// A floating Joystick has no fixed place while it is not held: a touch that lands on no widget in the
// left half of the screen grabs it, and it stays centred where that touch landed until let go.
// A drag that starts on no widget is a look drag: it sets "Mouse X" / "Mouse Y" from its motion.
//
// Focus (keyboard and controller): on canvases with `navigation` set, the buttons and sliders that can be
// reached (shown, interactable, not covered by another widget) take a focus. "UI Up" / "UI Down" /
// "UI Left" / "UI Right" (arrows, controller pad or left stick) move it to the nearest control that way,
// or change a focused slider with left and right; "Submit" (Enter, controller A) clicks the focused
// button; "Back" (Escape, controller B) clicks the reachable button marked `cancel`. The first of these
// inputs only shows the focus (on the control marked `focusFirst`, else the top-left one); a touch or
// click hides it again. While the focus is hidden a button with Enter as its own `key` takes Enter; while
// it is shown, the focused control does.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sky {

namespace ui {
struct ControlAccess;  // the UI's pointer code
}

// A rectangle in layout space (pixels, origin bottom-left, y up).
struct Rect {
  Vec2 min{0, 0};
  Vec2 max{0, 0};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// Root of a UI tree; its rectangle is the whole window.
class Canvas : public Component {
  SKY_TYPE(Canvas, Component)
  Vec2 referenceResolution{1280, 720};
  float matchWidthOrHeight = 0.5f;  // 0 scales with the width, 1 with the height, between blends
  int sortingOrder = 0;             // higher draws on top and is hit first
  bool navigation = false;          // its buttons and sliders take the keyboard and controller focus

  // Pixels per reference pixel for the current screen size.
  float scaleFactor() const;
  void onEnable() override;
  void onDisable() override;
};

// Where a widget sits in its parent's rectangle.
class UIRect : public Component {
  SKY_TYPE(UIRect, Component)
  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent rectangle
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};      // fraction of this rectangle that `position` places
  Vec2 position{0, 0};         // offset of the pivot from the anchor point, reference pixels
  Vec2 size{100, 100};         // added to the anchored span, reference pixels

  // Both anchors at one point of the parent (a fixed-size widget).
  void anchorAt(Vec2 anchor, Vec2 pos, Vec2 sz, Vec2 pivotAt = {0.5f, 0.5f});
  // Fills the parent with the given margins (reference pixels, left, bottom, right, top).
  void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // The rectangle on screen now.
  Rect screenRect() const;
};

// Anything drawn in a canvas: a colour and whether it catches the pointer.
class Graphic : public Component {
  SKY_TYPE(Graphic, Component)
  Color color = Color::white();
  bool raycastTarget = true;  // catches touches (and so blocks what is under it)
};

// A background: a rounded rectangle of colour, or a built-in icon.
class Panel : public Graphic {
  SKY_TYPE(Panel, Graphic)
  std::string icon;            // empty: a plain rectangle
  float cornerRadius = 12;     // reference pixels
  Color outline = Color::clear();
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

// A picture: colour or built-in icon, filled to an amount (bars, radial cool-down rings), tinted.
// Built-in icons: "circle", "ring", "disc", "star", "heart", "coin", "arrow", "crosshair", "pause",
// "play", "rope", "jump", "fist", "fire", "bolt", "wind", "car", "heli", "tank", "exit", "lock", "gear",
// "check", "cross", "home", "restart", "skip", "gun", "missile", and for map markers "person", "alert", "flag",
// "shield".
class Image : public Graphic {
  SKY_TYPE(Image, Graphic)
  std::string icon;  // empty: a plain rectangle
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;   // [0, 1]
  bool fillClockwise = true;
  bool fillFromEnd = false;  // horizontal: from the right, vertical: from the top; radial starts at 12 o'clock
  Color tint = Color::white();  // multiplies `color`; behaviours change it at run time
  float cornerRadius = 0;
  bool preserveAspect = true;  // icons keep their square shape
  float rotation = 0;          // degrees, counter-clockwise about the rectangle's centre (drawing only)

  void setFillAmount(float f) { fillAmount = math::clamp01(f); }
};

// Pixels a behaviour made (a map): RGBA, 8 bits a channel, rows from the top. Read-only once shared; the
// renderer uploads a picture the first time it draws it and frees its copy when the last holder lets go.
struct PixelImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
};

// A picture of made pixels. `uvCenter` is the point of the picture (0..1 from the top-left) at the
// rectangle's centre, `uvSize` how much of the picture spans its width and height, and `uvRotation` turns
// the picture counter-clockwise on screen about that centre (degrees). Outside 0..1 the picture's edge
// pixels repeat. `cornerRadius` at half the side or more makes a square widget a disc.
class RawImage : public Graphic {
  SKY_TYPE(RawImage, Graphic)
  std::shared_ptr<const PixelImage> picture;  // none: a plain rectangle of `color`
  Vec2 uvCenter{0.5f, 0.5f};
  Vec2 uvSize{1, 1};
  float uvRotation = 0;
  float cornerRadius = 0;  // reference pixels

  // Picture coordinates at the rectangle's four corners: bottom-left, bottom-right, top-right, top-left.
  std::array<Vec2, 4> cornerUVs() const;
};

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                       LowerLeft, LowerCenter, LowerRight };

// A line or paragraph in DejaVu Sans.
class Text : public Graphic {
  SKY_TYPE(Text, Graphic)
  Text() { raycastTarget = false; }
  std::string text;
  float fontSize = 28;  // reference pixels
  TextAlign alignment = TextAlign::MiddleCenter;
  bool bold = false;
  bool wrap = true;     // break lines at the rectangle's width
  bool shadow = true;   // a soft dark drop shadow for legibility over the 3D view

  void setText(std::string t) { text = std::move(t); }
};

// A pressable control. Its look is the Graphic on the same object (and its children), multiplied by
// the normal, pressed or disabled colour.
class Button : public Component {
  SKY_TYPE(Button, Component)
  bool interactable = true;
  std::vector<UIAction> onClick;
  std::vector<UIAction> onPress;    // pointer went down on it (hold-style controls: power on)
  std::vector<UIAction> onRelease;  // that pointer went up (power off)
  std::string key;                  // a key that clicks it while it is shown ("P", "Return")
  std::string padButton;            // a controller button that clicks it ("Pad start")
  std::string help;                 // what it does in the player's words, for the help panel ("Pause")
  bool cancel = false;              // "Back" clicks it while it can be reached (a panel's back button)
  bool focusFirst = false;          // where the focus starts on its canvas
  Color normalColor = Color::white();
  Color pressedColor{0.72f, 0.72f, 0.72f, 1};
  Color disabledColor{0.55f, 0.55f, 0.55f, 0.5f};

  // Runs the bound click actions if it is interactable and active in the hierarchy; true if it ran.
  bool click();
  bool pressed() const { return pressed_; }
  // Multiplier for the look now (disabled, pressed or normal).
  Color stateColor() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct ui::ControlAccess;
  bool pressed_ = false;
};

// A horizontal slider: drag along it to set a value.
class Slider : public Component {
  SKY_TYPE(Slider, Component)
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  bool wholeNumbers = false;
  bool interactable = true;
  std::vector<UIAction> onValueChanged;  // each action gets the new value as its argument
  Color trackColor{1, 1, 1, 0.35f};
  Color fillColor{0.25f, 0.6f, 1.0f, 1};
  Color knobColor = Color::white();

  // Clamps (and rounds when wholeNumbers); runs onValueChanged when the value changed.
  void setValue(float v);
  float normalizedValue() const;
  void onEnable() override;
  void onDisable() override;
};

// An on-screen stick: drag inside its rectangle; the knob's offset from the centre, over `radius`,
// sets the two axes. Letting go (or hiding it) sets them back to 0.
class Joystick : public Component {
  SKY_TYPE(Joystick, Component)
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  float radius = 70;                // reference pixels of knob travel for a full deflection
  // Key groups that drive it while shown ("WASD", "Arrows", "IJKL", space separated) and the controller
  // stick ("Left", "Right"). Empty picks by axis: move and crawl sticks take "WASD Arrows" and the left
  // stick, the camera stick "IJKL" and the right stick; "none" turns it off.
  std::string keys;
  std::string padStick;
  std::string help;  // for the help panel; empty: "Move" or "Look" by its axes
  bool floating = false;  // appears where the thumb lands (see above)
  Color baseColor{1, 1, 1, 0.25f};
  Color knobColor{1, 1, 1, 0.75f};

  Vec2 value() const { return value_; }  // x right, y up, each in [-1, 1]
  bool dragging() const { return pointer_ != -1000; }
  // Where the stick's centre is drawn and measured from now (layout space): a floating stick's touch
  // point while held, else the centre of its rectangle.
  Vec2 center() const;
  void onEnable() override;
  void onDisable() override;

 private:
  friend struct ui::ControlAccess;
  Vec2 value_{0, 0};
  Vec2 pointerValue_{0, 0};
  int pointer_ = -1000;  // none
  bool floatingHeld_ = false;
  Vec2 floatCenter_{0, 0};
};

// A widget the pointer can drag: while held, its UIRect's `position` follows the pointer (in reference
// pixels). The layout editor of the settings moves the on-screen controls with it.
class Draggable : public Component {
  SKY_TYPE(Draggable, Component)
  std::vector<UIAction> onPress;    // grabbed
  std::vector<UIAction> onRelease;  // let go
  bool held() const { return held_; }

 private:
  friend struct ui::ControlAccess;
  bool held_ = false;
};

// An on-screen button that holds a named virtual button while touched ("grab", "A", "Fire1", "Jump").
// Its look is the Graphic on the same object, darkened while held.
class HoldButton : public Component {
  SKY_TYPE(HoldButton, Component)
  std::string button = "A";
  // The key and controller button that hold it while it is shown. Empty picks by button: "Jump" Space
  // and "Pad a", "grab" E and "Pad x", "A" Q and "Pad y", "Fire1" F and "Pad rightshoulder", "Fire2" G
  // and "Pad leftshoulder"; "none" turns it off.
  std::string key;
  std::string padButton;
  std::string help;  // for the help panel; empty: said by its button ("grab": "Rope / pull")
  Color pressedColor{0.72f, 0.72f, 0.72f, 1};

  bool held() const { return pointers_ > 0 || keyHeld_; }
  void onEnable() override;
  void onDisable() override;

 private:
  friend struct ui::ControlAccess;
  int pointers_ = 0;
  bool keyHeld_ = false;
};

// The UI's pointer handling and layout. Pointer positions are window pixels with the origin at the
// top-left and y down, as windows report them; pointer 0 is the mouse, touches use their own ids.
class UI {
 public:
  static constexpr int kMouse = 0;

  static void setScreenSize(int width, int height);  // pixels; 1280x720 until a window says otherwise
  static Vec2 screenSize();

  // Pointer events are queued and handled when the next frame samples input, in order.
  static void pointerDown(int id, Vec2 windowPx);
  static void pointerMove(int id, Vec2 windowPx);
  static void pointerUp(int id, Vec2 windowPx);
  // A tap (down and up at one place) on the centre of a widget, for tests and scripts.
  static void tap(const GameObject& widget);
  // Handles queued events now (tests; the input system does it every frame).
  static void processEvents();
  // Drops every queued event and lets go of every pointer (scene change, focus lost).
  static void cancelPointers();

  // The widget's rectangle in layout space (bottom-left origin), or an empty rect if not under a canvas.
  static Rect rectOf(const GameObject& o);
  // Converts window pixels (top-left origin) to layout space and back.
  static Vec2 toLayout(Vec2 windowPx);
  static Vec2 toWindow(Vec2 layoutPx);
  // Topmost active raycast target under a point in layout space, or nullptr.
  static GameObject* hitTest(World& w, Vec2 layoutPx);
  // True while the pointer is held on a widget (so look drags and world clicks can ignore it).
  static bool pointerOverUI(int id);
  // Scale of the canvas above `o` (pixels per reference pixel); 1 when none.
  static float scaleOf(const GameObject& o);

  // Every active object under every active canvas, in draw order (renderer, hit testing).
  struct DrawItem {
    const GameObject* object;
    const Canvas* canvas;
    Rect rect;
    float scale;
    Color multiply;  // from an enclosing Button's or HoldButton's state (greyed, pressed)
  };
  static void collect(World& w, std::vector<DrawItem>& out);

  // Focus. The focused control, or nullptr; whether it is shown (after a key or controller input).
  static GameObject* focused(World& w);
  static bool focusVisible();
  // Moves the focus to a control (or clears it with nullptr) and shows it.
  static void setFocus(World& w, GameObject* control);
  // The controls the focus can reach now, in reading order (top to bottom, then left to right).
  static std::vector<GameObject*> focusCandidates(World& w);
  // The button "Back" would click now (see Focus above), or nullptr.
  static Button* cancelTarget(World& w);
  // A behaviour that answered this frame's "Back" itself (the gameplay's pause) keeps the focus from
  // answering it too.
  static void takeBack(World& w);

  // Key hints of the controls now shown ("E: grab"), for the help panel.
  static std::vector<std::string> shownControlKeys(World& w);
  // Every control of the scene, shown now or not, with its key and what it does in the player's words
  // ("Left Shift: Swing"), each once; the help panel lists them.
  static std::vector<std::string> controlHelp(World& w);
};

}  // namespace sky
