// The city as plain data: streets, blocks, buildings, parks, water, landmarks, the places the levels and the
// free mode use, the traffic and walking networks and the street furniture. generateCity makes it from a
// seed without touching a scene; buildCity (city_builder.h) turns it into scene objects.
//
// Layout: a square grid of blocks around the origin, roads on the block edges (the outer ring is the city
// limit), open country beyond with the Army Base to the west, the Farm Area to the east and the lake to the
// north. Every box is axis-aligned, so walls face the four compass directions.
#pragma once

#include "platform/math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sky::city {

struct CityParams {
  uint64_t seed = 1;
  int blocks = 9;              // blocks per side, odd, 7 to 15
  float blockPitch = 110;      // road centre to road centre, metres
  float outskirts = 200;       // open ground beyond the outer road's kerb (at least 200)
  bool navigation = true;      // buildCity makes the navigation mesh (from the cache when it can)
  std::string navCacheName = "city";
  bool visuals = true;         // buildCity adds meshes (off for headless tests that do not draw)
};

// Fixed street dimensions.
constexpr float kRoadWidth = 14;       // kerb to kerb: two driving lanes and two parking lanes
constexpr float kLaneOffset = 1.75f;   // driving lane centre from the road's centre line
constexpr float kParkingOffset = 5.25f;
constexpr float kSidewalkWidth = 4;

struct Box {
  Vec3 min{0};
  Vec3 max{0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  bool contains(const Vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  bool containsXZ(const Vec3& p, float margin = 0) const {
    return p.x >= min.x - margin && p.x <= max.x + margin && p.z >= min.z - margin && p.z <= max.z + margin;
  }
};

enum class BuildingStyle { Shop, Office, Tower, House, Civic, Hospital, Garage, Castle, Military, Farm, Wall };

// A solid box: buildings, walls, garage parts, fountains. `crawlable` ones get "grap" volumes on their four
// faces; `walkableTop` ones have a roof the navigation mesh covers.
struct Building {
  std::string name;
  std::string parent;  // name of the group or place it belongs to ("" for its block)
  int block = -1;      // index into CityLayout::blocks, -1 outside the grid
  Box box;
  BuildingStyle style = BuildingStyle::Office;
  Color wall{0.8f, 0.8f, 0.8f, 1};
  Color window{0.3f, 0.4f, 0.5f, 1};
  Color roof{0.4f, 0.4f, 0.4f, 1};
  float floorHeight = 3.5f;  // window bands
  bool crawlable = true;
  bool walkableTop = true;
};

enum class BlockKind { Downtown, Midtown, Outer, Residential, Park, Plaza, Landmark };

struct Block {
  int i = 0, j = 0;    // grid column (x) and row (z)
  BlockKind kind = BlockKind::Outer;
  std::string name;    // "Block i-j"
  Box bounds;          // kerb to kerb, sidewalks included
  Box lots;            // inside the sidewalks
};

// Flat ground kinds. Streets and sidewalks are painted on the ground slab; Park, Field and Shore are their
// own raised grass slabs (tag "Grass").
enum class Surface { Street, Sidewalk, Plaza, Yard, Park, Field, Shore, Helipad };

struct GroundPatch {
  Box box;
  Surface surface;
};

// Centre line of a road between two junctions (or a junction and a dead end).
struct Road {
  Vec2 a, b;
  bool deadEndB = false;  // b is the end of a spur road
};

// A traffic node on a driving lane; `next` lists the nodes a car may drive to from here.
struct Waypoint {
  Vec3 position{0};
  float yaw = 0;
  std::vector<int> next;
};

// A walking loop round one block's sidewalk (or a park), nodes in walking order; `links` of a node are the
// other loops' nodes across the street.
struct WalkNode {
  Vec3 position{0};
  std::vector<int> links;
};
struct WalkLoop {
  std::string name;
  std::vector<int> nodes;  // indices into CityLayout::walkNodes, in walking order
};

enum class PropKind { Tree, StreetLight, Bench, Planter, Statue, FireHydrant };

struct Prop {
  PropKind kind;
  Vec3 position{0};
  float yaw = 0;
  float scale = 1;
};

// A car parked in the parking lane at the kerb, facing the traffic's way.
struct ParkedCar {
  Vec3 position{0};
  float yaw = 0;
};

// What a named place must stand on: walkable ground (sidewalk, plaza, yard, open country), a street, a
// park, a roof, or nothing walkable (the point is inside a solid building or over water).
enum class PlaceSurface { Walkable, Street, Park, Roof, Solid, Water };

// A named scene object: a landmark, a free-mode point or a group of them. `parent` names another place
// ("" for the city root); positions are world positions.
struct Place {
  std::string name;
  std::string parent;
  Vec3 position{0};
  float yaw = 0;
  PlaceSurface surface = PlaceSurface::Walkable;
  bool group = false;  // a grouping object whose position is not a place of its own
};

// A trigger volume: the lake's "Water", a garage's cooling zone ("garage").
struct Volume {
  std::string name;
  std::string parent;
  std::string tag;
  Box box;
};

struct CityLayout {
  CityParams params;
  float half = 0;       // centre line of the outer road
  float limit = 0;      // outer kerb: the city limits
  Box ground;           // the whole ground slab
  std::vector<Box> groundHoles;  // cut out of the ground slab (the lake)
  Box lakeBed;
  std::vector<Block> blocks;
  std::vector<Road> roads;
  std::vector<Building> buildings;
  std::vector<GroundPatch> patches;
  std::vector<Waypoint> waypoints;
  std::vector<WalkNode> walkNodes;
  std::vector<WalkLoop> walkLoops;
  std::vector<Prop> props;
  std::vector<ParkedCar> parkedCars;
  std::vector<Place> places;
  std::vector<Volume> volumes;

  // Road centre line k (0 to blocks), x for a north-south road, z for an east-west one.
  float roadLine(int k) const { return -half + params.blockPitch * static_cast<float>(k); }
  const Place* place(const std::string& name) const;
  const Building* building(const std::string& name) const;
  const Block* block(int i, int j) const;
};

// The city of `params.seed`; the same seed and parameters give the same city everywhere.
CityLayout generateCity(const CityParams& params);

// Hash of every building's box, in order (two layouts with the same hash have the same buildings).
uint64_t hashBuildings(const CityLayout& layout);

// Names of the free mode's and the levels' places, so that scene code spells them once.
namespace places {
inline constexpr const char* kShantiBuilding = "Shanti Building";
inline constexpr const char* kShantiRoof = "Shanti Roof";
inline constexpr const char* kShantiEntrance = "Shanti Entrance";
inline constexpr const char* kOldCastle = "Old Castle";
inline constexpr const char* kAndiville = "Andiville";
inline constexpr const char* kArmyBase = "Army Base";
inline constexpr const char* kFarmArea = "Farm Area";
inline constexpr const char* kFarmFireSite = "Farm Fire Site";
inline constexpr const char* kCityCenter = "City Center";
inline constexpr const char* kFireSite = "Fire Site";
inline constexpr const char* kAccidentSite = "Accident Site";
inline constexpr const char* kHospital = "Hospital";
inline constexpr const char* kOutsideCityLimits = "Outside City Limits";
inline constexpr const char* kLake = "Lake";
inline constexpr const char* kMissionStartPoints = "Mission Start Points";  // children "Mission Start 0".."9"
inline constexpr const char* kJobPickups = "Job Pick-ups";                  // children "Pick-up 0".."10"
inline constexpr const char* kJobDropoffs = "Job Drop-offs";                // children "Drop-off 0".."10"
inline constexpr const char* kGarages = "Garages";                          // children "Garage 1".."3"
inline constexpr const char* kHelipad = "Helipad";
inline constexpr const char* kHelicopterPlace = "Helicopter Place";
inline constexpr const char* kTankPark = "Tank Park";
inline constexpr const char* kTankPlace = "Tank Place";
inline constexpr const char* kParking = "Parking";
inline constexpr const char* kTaxiParking = "Taxi Parking";
inline constexpr const char* kBusParking = "Bus Parking";
inline constexpr const char* kAmbulanceParking = "Ambulance Parking";
inline constexpr const char* kPoliceParking = "Police Parking";
inline constexpr const char* kGarbageTruckParking = "Garbage Truck Parking";
inline constexpr const char* kHeroStart = "Hero Start";
constexpr int kMissionStartCount = 10;
constexpr int kJobPointCount = 11;
constexpr int kFirstFarJob = 7;  // pick-ups 7 to 10 are far from their drop-offs
constexpr int kGarageCount = 3;
}  // namespace places

}  // namespace sky::city
