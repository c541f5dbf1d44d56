// The built-in UI icons, drawn on the CPU from signed-distance shapes into one white-on-clear atlas
// (colour comes from the widget). Cell 0 is solid white, for plain rectangles.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sky::render {

struct IconAtlas {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;                // width * height * 4
  std::map<std::string, Vec4> uv;           // name -> (u0, v0, u1, v1), v0 at the icon's top
  Vec4 white{0, 0, 0, 0};                   // a uv rectangle inside the solid cell
  int cell = 0;                             // pixels per icon cell
  // The part of each icon's cell that is not clear, with a pixel to spare: (x0, y0, x1, y1) in [0, 1]
  // of the cell, y0 at the top. Drawing only that part leaves the same picture.
  std::map<std::string, Vec4> bounds;
  // Icons that are plain discs or rings, centred in their cells: inner and outer radius in pixels of
  // the cell (inner 0 for a disc), where the coverage is 1/2. The drawer makes them as shapes.
  std::map<std::string, Vec2> rounds;
  // Coverage of an icon at (x, y) in [0, 1] of its cell (tests).
  float coverage(const std::string& name, float x, float y) const;
};

// Draws every built-in icon (the names listed in platform/ui.h) into cells of `cell` pixels.
IconAtlas buildIconAtlas(int cell = 64);

}  // namespace sky::render
