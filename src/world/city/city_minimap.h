// The city's ground plan for the minimap kit: streets, sidewalks, squares, parks, water and building
// footprints as rectangles, on a MinimapLayout on the city's root.
#pragma once

#include "platform/kits/minimap/minimap.h"
#include "world/city/city_layout.h"

namespace sky::city {

// Fills `plan` from the layout (replacing what it held).
void fillMinimapLayout(const CityLayout& layout, MinimapLayout& plan);

// The name the full map writes at a place the levels and missions speak of ("Old Castle"), or nullptr for
// the others.
const char* minimapPlaceName(const std::string& place);

}  // namespace sky::city
