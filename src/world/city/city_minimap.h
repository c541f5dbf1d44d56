// The city's ground plan for the minimap kit: streets, sidewalks, squares, parks, water and building
// footprints as rectangles, on a MinimapLayout on the city's root.
#pragma once

#include "platform/kits/minimap/minimap.h"
#include "world/city/city_layout.h"

namespace sky::city {

// Fills `plan` from the layout (replacing what it held).
void fillMinimapLayout(const CityLayout& layout, MinimapLayout& plan);

}  // namespace sky::city
