/*
 * Lays out the window's overlays and its loading screen from plain rectangles and text. Both
 * functions take the picture's size, open the UI renderer with begin, queue boxes before the text
 * that sits on them, and close with end. Lengths are written for a picture 720 pixels high and
 * multiplied by k, and y grows upwards, so boxes near `height` are at the top. No state is kept
 * here between calls; everything shown is read from the arguments, the world and the time scale.
 */
#include "render/overlays.h"

#include "platform/input.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "render/ui_renderer.h"

#include <fmt/format.h>

#include <algorithm>

namespace sky::render {

// The developer overlay can appear along with either of the others, but the hint is left out while
// the help is open.
void drawOverlays(UIRenderer& ui, World& w, const FrameStats& st, const Overlays& o, int width, int height) {
  if (!o.devOverlay && !o.help && !o.hint) return;
  ui.begin(width, height);
  const float k = static_cast<float>(height) / 720.0f;
  if (o.devOverlay) {
    // A frame time of 0 shows 0 fps instead of dividing by zero; 20 ms shows 50.
    std::string lines = fmt::format(
        "frame {:.1f} ms ({:.0f} fps)\ndraw calls {}\ntriangles {}\nmeshes drawn {} (culled {})\nobjects {}\n"
        "time scale {:.2f}",
        o.frameMs, o.frameMs > 0 ? 1000.0f / o.frameMs : 0.0f, st.drawCalls, st.triangles, st.objects, st.culled,
        w.objects().size(), Time::timeScale());
    Rect box{{10 * k, height - 200 * k}, {340 * k, height - 10 * k}};
    ui.rect(box, Color(0, 0, 0, 0.65f), 8 * k);
    ui.text(lines, {{box.min.x + 12 * k, box.min.y}, {box.max.x, box.max.y - 10 * k}}, 20 * k,
            Color(0.75f, 1, 0.75f, 1), TextAlign::UpperLeft, false, false);
  }
  if (o.help) {
    std::string t = "Controls\n";
    for (const std::string& line : UI::controlHelp(w)) t += line + "\n";
    t += "Mouse: look around (click the game to capture the pointer)\n";
    t += "Menus: arrows move, Enter presses, Escape goes back\n";
    t += "Escape: free the pointer, then back\nLeft mouse (pointer free): touch the on-screen controls\n";
    t += "Right mouse drag (pointer free): look around\nGame controller: sticks and buttons\n";
    t += "Left mouse on the game: fire (the tank's missile, the helicopter's weapon)\n";
    t += "F1: developer overlay\nH: close this help";
    // The list grows with the scene's controls: a smaller letter keeps it on the screen.
    float font = 22 * k;
    Vec2 size = ui.measure(t, font);
    // The margins leave 40 * k free at each side and 30 * k above and below. At 720 high, text
    // measuring 825 tall gives 660 / 825 = 0.8, so the letter goes from 22 to 17.6.
    const float fit = std::min((width - 80 * k) / size.x, (height - 60 * k) / size.y);
    if (fit < 1) {
      font *= fit;
      // The panel below is built around `size`, so it has to be measured again at the smaller
      // letter.
      size = ui.measure(t, font);
    }
    Rect box{{width * 0.5f - size.x * 0.5f - 28 * k, height * 0.5f - size.y * 0.5f - 22 * k},
             {width * 0.5f + size.x * 0.5f + 28 * k, height * 0.5f + size.y * 0.5f + 22 * k}};
    ui.rect(box, Color(0.05f, 0.07f, 0.12f, 0.96f), 14 * k);  // nearly opaque: no HUD text shows through
    ui.text(t, {{box.min.x + 28 * k, box.min.y}, {box.max.x, box.max.y - 22 * k}}, font, Color::white(),
            TextAlign::UpperLeft, false, false);
  } else if (o.hint) {
    ui.text("H: help   F1: overlay", {{0, 8 * k}, {width - 14 * k, 40 * k}}, 18 * k, Color(1, 1, 1, 0.85f),
            TextAlign::LowerRight, false, false, true);
  }
  ui.end();
}

void drawLoadingScreen(UIRenderer& ui, float progress, int width, int height) {
  const float k = static_cast<float>(height) / 720.0f;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  ui.begin(width, height);
  ui.rect({{0, 0}, {w, h}}, Color(0.03f, 0.05f, 0.1f, 1));
  ui.text("SKYLASH", {{0, h * 0.5f + 50 * k}, {w, h * 0.5f + 140 * k}}, 72 * k, Color(1, 0.84f, 0.2f, 1),
          TextAlign::MiddleCenter, true, false);
  ui.text("Loading", {{0, h * 0.5f - 10 * k}, {w, h * 0.5f + 40 * k}}, 28 * k, Color(0.75f, 0.82f, 0.95f, 1),
          TextAlign::MiddleCenter, false, false);
  const Rect bar{{w * 0.5f - 320 * k, h * 0.5f - 80 * k}, {w * 0.5f + 320 * k, h * 0.5f - 52 * k}};
  ui.rect(bar, Color(1, 1, 1, 0.18f), 14 * k);
  // Clamped so that the fill stays inside the bar and the label between 0% and 100%.
  const float p = progress < 0 ? 0 : (progress > 1 ? 1 : progress);
  // The filled part grows from the left edge: at 720 high the bar is 640 wide, so 0.25 fills 160.
  if (p > 0) ui.rect({bar.min, {bar.min.x + (bar.max.x - bar.min.x) * p, bar.max.y}}, Color(0.25f, 0.65f, 1, 1), 14 * k);
  // Adding 0.5 before the cast rounds to the nearest percent: 0.456 shows 46%.
  ui.text(fmt::format("{}%", static_cast<int>(p * 100 + 0.5f)), {{0, bar.min.y - 56 * k}, {w, bar.min.y - 12 * k}},
          24 * k, Color::white(), TextAlign::MiddleCenter, false, false);
  ui.end();
}

}  // namespace sky::render
