// The navigation input of a city: every solid box (ground, buildings, walls, tree trunks, lamp posts) and
// the area marks that paint streets and parks on the walkable ground.
#pragma once

#include "platform/navigation.h"
#include "world/city/city_layout.h"

#include <functional>

namespace sky::city {

// What a solid box of the city is, for colliders and navigation alike.
enum class SolidKind { Ground, LakeBed, Grass, Building, Trunk, Post };

struct Solid {
  Box box;
  SolidKind kind;
  NavArea top;    // area of its walkable top (None: not walkable)
  int index;      // into CityLayout::buildings, ::props (trunks, posts) or ::patches (grass); else -1
};

// Calls `f` for every solid box of the city, ground first.
void forEachSolid(const CityLayout& layout, const std::function<void(const Solid&)>& f);

NavMeshGeometry cityNavGeometry(const CityLayout& layout);
NavMeshBuildSettings cityNavSettings();

}  // namespace sky::city
