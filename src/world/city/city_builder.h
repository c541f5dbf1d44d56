// Turns a city layout into scene objects: ground, blocks of buildings with crawlable walls, parks, water,
// landmarks and named places, the traffic and walking networks, street furniture, and the navigation mesh.
//
// Scene tree (every named place can also be found by its bare name, e.g. world.find("Shanti Building")):
//   City                    CityInfo (seed, building hash, counts)
//     Ground/Ground N       tag "Ground"
//     Parks/Grass N         tag "Grass"
//     Blocks/Block i-j/Building i-j-n/Walls   layer "Building"; Walls: trigger shell tagged "grap"
//     <places>              landmarks, free-mode points and their groups, with their buildings below them
//     Traffic Waypoints/Node N    tag "ways", layer "RoadNode", PathNode links in driving order
//     Walking Paths/Walk i-j/Node N   children in walking order, PathNode links (loop and crossings)
//     Street Props/<Tree|Street Light|...> N
#pragma once

#include "platform/scene.h"
#include "world/city/city_layout.h"

namespace sky::city {

// Summary of the city on its root object (also what the runner's dump shows).
class CityInfo : public Component {
  SKY_TYPE(CityInfo, Component)
 public:
  int seed = 0;
  std::string buildingHash;  // hashBuildings as 16 hex digits
  int buildings = 0;
  int waypoints = 0;
  int places = 0;
  bool navigationFromCache = false;
  float navigationSeconds = 0;
};

// Builds the city of `params` into `world` and returns its root. With params.navigation the world's
// NavigationSystem gets the city's mesh (from the cache in the player's data folder when it is there).
// `layout`, if given, receives the layout that was built.
GameObject* buildCity(World& world, const CityParams& params, CityLayout* layout = nullptr);

// Layer of a name from data/layers.json, or `fallback` (with one warning) when the name is unknown.
int cityLayer(const char* name, int fallback = 0);

}  // namespace sky::city
