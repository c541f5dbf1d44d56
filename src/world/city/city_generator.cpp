// The city generator: a deterministic layout from a seed (see city_layout.h for the shape of the city).
#include "world/city/city_layout.h"
#include "world/city/city_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace sky::city {
namespace {

// Builds the whole city as plain data from a seed. A Generator lays out the grid of blocks and
// roads, fills the blocks, adds the outskirts and named places, and then derives the driving and
// walking networks, street props and parked cars. The stages append to one shared CityLayout and
// read what earlier stages put there, so their order in run() matters. Random choices come from a
// seeded generator and from forks of it with fixed keys. The lookups and the building hash at the
// end work on the finished layout.
constexpr float kWalkInset = 2.4f;    // walking loops, from the kerb
constexpr float kPlaceInset = 2.6f;   // people waiting on a sidewalk, from the kerb
// Garages stand in midtown and residential blocks, where the building strip is at least 18 m deep.
// A garage 18 m deep therefore does not stick out behind the strip.
constexpr float kGarageWidth = 16, kGarageDepth = 18, kGarageHeight = 6;

// Sorts the two corners on each axis, so callers may pass them in any order. frameBox depends on
// this, because three of the four sides run against the x or z axis.
Box box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return {Vec3(std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)),
          Vec3(std::max(x0, x1), std::max(y0, y1), std::max(z0, z1))};
}
// A rectangle with no height at y = 0, used for ground patches and for areas that matter in x and
// z alone.
Box flat(float x0, float z0, float x1, float z1) { return box(x0, 0, z0, x1, 0, z1); }

Color rgb(float r, float g, float b) { return {r, g, b, 1}; }

// Colour sets per kind of building.
const Color kOfficeWalls[] = {rgb(0.78f, 0.76f, 0.72f), rgb(0.62f, 0.66f, 0.72f), rgb(0.55f, 0.60f, 0.66f),
                              rgb(0.85f, 0.82f, 0.74f), rgb(0.48f, 0.52f, 0.58f), rgb(0.70f, 0.64f, 0.58f)};
const Color kTowerWalls[] = {rgb(0.35f, 0.48f, 0.60f), rgb(0.42f, 0.55f, 0.62f), rgb(0.60f, 0.64f, 0.68f),
                             rgb(0.30f, 0.38f, 0.46f), rgb(0.52f, 0.58f, 0.52f)};
const Color kShopWalls[] = {rgb(0.66f, 0.38f, 0.30f), rgb(0.78f, 0.60f, 0.42f), rgb(0.85f, 0.78f, 0.62f),
                            rgb(0.60f, 0.50f, 0.42f), rgb(0.72f, 0.70f, 0.66f), rgb(0.55f, 0.42f, 0.36f)};
const Color kHouseWalls[] = {rgb(0.92f, 0.86f, 0.70f), rgb(0.80f, 0.88f, 0.90f), rgb(0.95f, 0.80f, 0.75f),
                             rgb(0.85f, 0.90f, 0.78f), rgb(0.90f, 0.90f, 0.88f), rgb(0.88f, 0.78f, 0.90f)};
const Color kWindows[] = {rgb(0.20f, 0.28f, 0.38f), rgb(0.28f, 0.36f, 0.44f), rgb(0.16f, 0.20f, 0.26f),
                          rgb(0.40f, 0.50f, 0.58f)};
const Color kRoofs[] = {rgb(0.35f, 0.35f, 0.37f), rgb(0.42f, 0.40f, 0.38f), rgb(0.30f, 0.32f, 0.34f)};
const Color kHouseRoofs[] = {rgb(0.62f, 0.30f, 0.24f), rgb(0.45f, 0.28f, 0.22f), rgb(0.36f, 0.36f, 0.40f)};

// The set's size comes from the array type. The pick is a valid index because range() excludes its
// upper bound. Adding a colour to a set can change what existing seeds choose from it.
template <size_t N>
const Color& pick(CityRandom& r, const Color (&set)[N]) {
  return set[r.range(0, static_cast<int>(N))];
}

// Rectangles of `r` outside `hole` (at most four).
std::vector<Box> subtract(const Box& r, const Box& hole) {
  // A hole that merely touches an edge counts as outside, so no strips of zero width come out. A
  // hole that covers all of `r` gives an empty list.
  if (hole.min.x >= r.max.x || hole.max.x <= r.min.x || hole.min.z >= r.max.z || hole.max.z <= r.min.z) return {r};
  std::vector<Box> out;
  // The south and north pieces take the full width, so the west and east pieces are limited to the
  // hole's depth to avoid overlap. A 10 by 10 square with a hole from 4 to 6 on both axes gives
  // areas 40, 40, 8 and 8, which is 96, or 100 less the hole's 4.
  float hz0 = std::max(r.min.z, hole.min.z), hz1 = std::min(r.max.z, hole.max.z);
  if (hole.min.z > r.min.z) out.push_back({r.min, Vec3(r.max.x, r.max.y, hole.min.z)});
  if (hole.max.z < r.max.z) out.push_back({Vec3(r.min.x, r.min.y, hole.max.z), r.max});
  if (hole.min.x > r.min.x) out.push_back({Vec3(r.min.x, r.min.y, hz0), Vec3(hole.min.x, r.max.y, hz1)});
  if (hole.max.x < r.max.x) out.push_back({Vec3(hole.max.x, r.min.y, hz0), Vec3(r.max.x, r.max.y, hz1)});
  return out;
}

// Holds the state shared by all stages: the layout being built, the random source and the garage
// areas. An instance is good for one run(), since that moves the layout out.
class Generator {
 public:
  explicit Generator(const CityParams& p) : rng_(p.seed) {
    L.params = p;
    // Setting the lowest bit turns an even count into the next odd one, so there is a middle
    // block: 8 becomes 9, with c = 4. The limits are odd too, so clamping keeps this. The minimum
    // of 7 keeps indices such as c - 3 and c + 3 inside the grid.
    L.params.blocks = std::clamp(p.blocks | 1, 7, 15);
    L.params.blockPitch = std::clamp(p.blockPitch, 90.0f, 200.0f);
    // The outskirts need room beyond the city's edge. The farm fields reach furthest, 185 m past
    // L.limit, so 200 m keeps them on the ground slab.
    L.params.outskirts = std::max(200.0f, p.outskirts);
    N = L.params.blocks;
    c = N / 2;
    P = L.params.blockPitch;
    L.half = N * P * 0.5f;
    L.limit = L.half + kRoadWidth * 0.5f;
    // The ground is a slab 1 m thick with its top at y = 0, reaching the same distance from the
    // origin in all four directions.
    const float g = L.limit + L.params.outskirts;
    L.ground = box(-g, -1, -g, g, 0, g);
  }

  // makeBlocks must come first, since later stages index L.blocks. Props and parked cars come last
  // because they keep clear of the named places and garage driveways recorded before them. Moving
  // a stage can change the city that a seed gives.
  CityLayout run() {
    makeBlocks();
    makeRoads();
    for (Block& b : L.blocks) fillBlock(b);
    makeArmyBase();
    makeFarm();
    makeLake();
    addPlace(places::kOutsideCityLimits, "", Vec3(0, 0, -(L.limit + 110)), 0, PlaceSurface::Walkable);
    makeFreeModePlaces();
    makeWaypoints();
    makeWalkLoops();
    makeProps();
    makeParkedCars();
    // L is a member, so a plain return would copy the whole layout. After the move it must not be
    // used again.
    return std::move(L);
  }

 private:
  CityLayout L;
  CityRandom rng_;
  int N = 9, c = 4;
  float P = 110;
  std::vector<Box> garageDriveways_;  // sidewalk strips in front of garages (kept free of props)
  std::vector<Box> garageFloors_;     // garages of the block being filled
  // Counts through the whole city and does not restart per block, so the last number in a
  // generated building name is unique. Named buildings do not use it up.
  int buildingSerial_ = 0;

  float road(int k) const { return L.roadLine(k); }
  // Blocks are stored row by row, with i running fastest, as makeBlocks pushes them. The same j *
  // N + i formula serves as the block index elsewhere, and % N and / N turn it back into i and j.
  Block& blockAt(int i, int j) { return L.blocks[static_cast<size_t>(j * N + i)]; }

  void addPlace(const std::string& name, const std::string& parent, Vec3 pos, float yaw, PlaceSurface s,
                bool group = false) {
    L.places.push_back({name, parent, pos, yaw, s, group});
  }

  // The reference points into L.buildings and is invalid once another building is added. Callers
  // set their extra fields before the next addBuilding call.
  Building& addBuilding(std::string name, std::string parent, int block, const Box& b, BuildingStyle style) {
    Building bd;
    bd.name = std::move(name);
    bd.parent = std::move(parent);
    bd.block = block;
    bd.box = b;
    bd.style = style;
    L.buildings.push_back(bd);
    return L.buildings.back();
  }

  // --- Blocks and roads --------------------------------------------------------------------------------

  BlockKind kindOf(int i, int j, int extraPark) const {
    // The first match wins, so the fixed places take precedence over the zones below. With N = 9
    // and c = 4 the plaza is block 4-4, the landmarks are 5-5, 3-4 and 1-7, and the fixed parks
    // are 4-6 and 2-2.
    if (i == c && j == c) return BlockKind::Plaza;
    if ((i == c + 1 && j == c + 1) || (i == c - 1 && j == c) || (i == 1 && j == N - 2)) return BlockKind::Landmark;
    if ((i == c && j == c + 2) || (i == 2 && j == 2) || j * N + i == extraPark) return BlockKind::Park;
    if (i >= N - 3 && j <= 2) return BlockKind::Residential;
    // Distance in blocks with diagonals counted as one step, which makes square rings round the
    // plaza: the 3 by 3 core is downtown, the next ring midtown and the rest outer.
    int d = std::max(std::abs(i - c), std::abs(j - c));
    return d <= 1 ? BlockKind::Downtown : d == 2 ? BlockKind::Midtown : BlockKind::Outer;
  }

  void makeBlocks() {
    // One of three spots becomes an extra park. For N = 9 they are blocks 1-3, 7-6 and 3-1. None
    // of the three falls on the plaza, a landmark, a garage block or the police block.
    const int candidates[3][2] = {{c - 3, c - 1}, {c + 3, c + 2}, {c - 1, c - 3}};
    const int* pk = candidates[rng_.range(0, 3)];
    const int extraPark = pk[1] * N + pk[0];
    const float hw = kRoadWidth * 0.5f;
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < N; ++i) {
        Block b;
        b.i = i;
        b.j = j;
        b.kind = kindOf(i, j, extraPark);
        b.name = "Block " + std::to_string(i) + "-" + std::to_string(j);
        // Block bounds lie half a road width in from the road lines, so they mark the kerbs. The
        // lots are the same square less the sidewalk on all sides.
        b.bounds = flat(road(i) + hw, road(j) + hw, road(i + 1) - hw, road(j + 1) - hw);
        b.lots = flat(b.bounds.min.x + kSidewalkWidth, b.bounds.min.z + kSidewalkWidth,
                      b.bounds.max.x - kSidewalkWidth, b.bounds.max.z - kSidewalkWidth);
        L.blocks.push_back(b);
        // Sidewalk ring.
        const Box& o = b.bounds;
        const Box& n = b.lots;
        // The south and north strips include the corners, and the west and east strips fill in
        // between them, so the four do not overlap.
        L.patches.push_back({flat(o.min.x, o.min.z, o.max.x, n.min.z), Surface::Sidewalk});
        L.patches.push_back({flat(o.min.x, n.max.z, o.max.x, o.max.z), Surface::Sidewalk});
        L.patches.push_back({flat(o.min.x, n.min.z, n.min.x, n.max.z), Surface::Sidewalk});
        L.patches.push_back({flat(n.max.x, n.min.z, o.max.x, n.max.z), Surface::Sidewalk});
      }
    }
  }

  void makeRoads() {
    const float hw = kRoadWidth * 0.5f;
    // N blocks need N + 1 road lines, since a road also runs round the outside of the city. With N
    // = 9 that is 10 lines each way.
    for (int k = 0; k <= N; ++k) {
      // A north-south and an east-west road on line k, each one street strip kerb to kerb.
      // North-south roads run kerb to kerb of the city; east-west ones stop at them, so no two overlap.
      L.patches.push_back({flat(road(k) - hw, -L.limit, road(k) + hw, L.limit), Surface::Street});
      for (int s = 0; s < N; ++s) {
        L.patches.push_back({flat(road(s) + hw, road(k) - hw, road(s + 1) - hw, road(k) + hw), Surface::Street});
        // Roads are centre lines cut at the junctions, one segment per block side, while the
        // patches are the visible street. makeWaypoints joins segments by comparing end points, so
        // these must meet at the same junction centres.
        L.roads.push_back({Vec2(road(k), road(s)), Vec2(road(k), road(s + 1)), false});
        L.roads.push_back({Vec2(road(s), road(k)), Vec2(road(s + 1), road(k)), false});
      }
    }
    // Spur roads out to the Army Base (west) and the Farm Area (east).
    const float west = -(L.limit + 60), east = L.limit + 70;
    // The spur's centre line starts on the outermost road line so that its lanes join the junction
    // there, but its patch starts at L.limit, as the street up to that kerb is already laid. The
    // final `true` marks end b as a dead end.
    L.roads.push_back({Vec2(-L.half, road(c)), Vec2(west, road(c)), true});
    L.patches.push_back({flat(west - hw, road(c) - hw, -L.limit, road(c) + hw), Surface::Street});
    L.roads.push_back({Vec2(L.half, road(c + 1)), Vec2(east, road(c + 1)), true});
    L.patches.push_back({flat(L.limit, road(c + 1) - hw, east + hw, road(c + 1) + hw), Surface::Street});
  }

  // --- Block frames ------------------------------------------------------------------------------------
  // Each side of a block has a frame: u runs along the side (counter-clockwise seen from above), v runs
  // inward from the side's edge. Side 0 south, 1 east, 2 north, 3 west; side s owns the corner at u = 0.

  static Vec3 frame(const Box& r, int side, float u, float v, float y = 0) {
    // On a block from (0, 0) to (96, 96), u = 10 and v = 2 give (10, 2) on side 0, (94, 10) on
    // side 1, (86, 94) on side 2 and (2, 86) on side 3. A negative v lies outside the rectangle,
    // which is how parkingPoint gets onto the road.
    switch (side) {
      case 0: return Vec3(r.min.x + u, y, r.min.z + v);
      case 1: return Vec3(r.max.x - v, y, r.min.z + u);
      case 2: return Vec3(r.max.x - u, y, r.max.z - v);
      default: return Vec3(r.min.x + v, y, r.max.z - u);
    }
  }
  static Box frameBox(const Box& r, int side, float u0, float u1, float v0, float v1, float y0, float y1) {
    // Opposite corners are enough because the frames turn by multiples of 90 degrees, so the
    // result stays parallel to the axes.
    Vec3 a = frame(r, side, u0, v0, y0), b = frame(r, side, u1, v1, y1);
    return box(a.x, a.y, a.z, b.x, b.y, b.z);
  }
  static float sideLength(const Box& r, int side) {
    return (side % 2 == 0) ? r.max.x - r.min.x : r.max.z - r.min.z;
  }
  // Yaw of a person on side `side` looking out at the street.
  static float outwardYaw(int side) {
    // Yaw 0 looks along +z (north) and 90 along +x (east), the same convention as the waypoints.
    // Someone on the south side therefore looks out at 180.
    static const float yaw[4] = {180, 90, 0, 270};
    return yaw[side];
  }

  // A point on block b's sidewalk: fraction t along side `side`, `inset` metres in from the kerb.
  Vec3 sidewalkPoint(const Block& b, int side, float t, float inset) const {
    float len = sideLength(b.bounds, side);
    // Keeps 10 m from both corners for t from 0 to 1. On a 96 m side t = 0, 0.5 and 1 give u = 10,
    // 48 and 86.
    float u = 10 + t * (len - 20);
    return frame(b.bounds, side, u, inset);
  }

  // The parking lane beside side `side` of block b, fraction t along the block; yaw is the traffic's.
  Vec3 parkingPoint(const Block& b, int side, float t, float& yaw) const {
    float len = sideLength(b.bounds, side);
    // Like sidewalkPoint but 8 m from the corners. On a 96 m side t = 0.5 gives u = 48 and t = 0.8
    // gives u = 72.
    float u = 8 + t * (len - 16);
    // Kerb at v = 0; the parking lane is 7 - 5.25 = 1.75 m out into the road.
    Vec3 p = frame(b.bounds, side, u, -(kRoadWidth * 0.5f - kParkingOffset));
    // Right-hand traffic: the lane beside the block runs with the block on its right, that is
    // counter-clockwise round the block is against the traffic; the traffic runs clockwise.
    static const float trafficYaw[4] = {270, 180, 90, 0};
    yaw = trafficYaw[side];
    return p;
  }

  // --- Filling blocks ----------------------------------------------------------------------------------

  struct Zone {
    // Ranges in metres: depth is that of the building strip along the street, width that of a lot
    // along it.
    float depthMin, depthMax, widthMin, widthMax;
    // setbackMax limits the random distance from the sidewalk; residential blocks use a fixed 4 m
    // instead. The gap comes off both neighbouring lots, so buildings stand twice that far apart:
    // 1 m for 0.5.
    float setbackMax, gap;
  };

  void fillBlock(Block& b) {
    // The fork's key differs per block, and everything below draws from `r`. Drawing more or fewer
    // numbers in one block therefore leaves the random choices of the others alone, though the
    // serial numbers in building names may shift.
    CityRandom r = rng_.fork(static_cast<uint64_t>(b.j * N + b.i) + 17);
    const int index = b.j * N + b.i;
    switch (b.kind) {
      case BlockKind::Plaza: return makeCityCenter(b, r);
      case BlockKind::Park: return makePark(b, r);
      case BlockKind::Landmark:
        if (b.i == c + 1 && b.j == c + 1) return makeShanti(b, r);
        if (b.i == c - 1 && b.j == c) return makeHospital(b, r);
        return makeCastle(b, r);
      default: break;
    }
    // Plaza, parks and landmarks have returned by now, so garages and the police station need
    // blocks of the ordinary kinds. With N = 9 the garages are in 2-3, 6-5 and 7-1 and the police
    // station in 5-3.
    int garageSide = -1;
    std::string garageName;
    if (b.i == c - 2 && b.j == c - 1) garageSide = 1, garageName = "Garage 1";
    if (b.i == c + 2 && b.j == c + 1) garageSide = 3, garageName = "Garage 2";
    if (b.i == N - 2 && b.j == 1) garageSide = 2, garageName = "Garage 3";
    const bool police = b.i == c + 1 && b.j == c - 1;

    Zone z;
    switch (b.kind) {
      case BlockKind::Downtown: z = {24, 32, 18, 30, 0, 0.5f}; break;
      case BlockKind::Midtown: z = {18, 28, 13, 24, 1, 0.5f}; break;
      case BlockKind::Residential: z = {18, 24, 13, 17, 0, 1.0f}; break;
      default: z = {15, 24, 10, 20, 2, 0.5f}; break;
    }
    const Box& lots = b.lots;
    // Blocks have the same pitch on both axes, so the lots are square and one length serves for
    // all four sides.
    const float side = lots.max.x - lots.min.x;
    // One depth for the whole block, so that the corners are D by D squares that fit both
    // adjoining sides. With a side of 86 and D = 24, a side has its corner at 0 to 24 and its
    // strip at 24 to 62; the last 24 m belong to the next side's corner.
    const float D = r.steps(z.depthMin, z.depthMax, 2);
    int alley = r.range(0, 4);
    // A garage already opens its side, so the alley moves on to the next one. The second alley,
    // opposite the first, may still fall on the garage side; the garage is tested first below and
    // wins.
    if (alley == garageSide) alley = (alley + 1) % 4;
    const int alley2 = r.chance(0.5f) ? (alley + 2) % 4 : -1;
    const bool residential = b.kind == BlockKind::Residential;

    for (int s = 0; s < 4; ++s) {
      // Lots along this side: the corner, then the strip up to the next side's corner.
      struct Lot {
        float u0, u1;
        bool corner;
        std::string name;
        BuildingStyle style;
      };
      std::vector<Lot> lots_;
      lots_.push_back({0, D, true, "", BuildingStyle::Office});
      std::vector<std::pair<float, float>> spans{{D, side - D}};
      float garageU = -1;
      if (s == garageSide) {
        float mid = side * 0.5f;
        // Leaves an 18 m opening in the middle of the side for the 16 m garage, which is placed 1
        // m in from garageU. The initial -1 means that this side has no garage.
        garageU = mid - (kGarageWidth + 2) * 0.5f;
        spans = {{D, garageU}, {garageU + kGarageWidth + 2, side - D}};
      } else if (s == alley || s == alley2) {
        // An alley is a 6 m gap, moved up to 6 m from the middle and rounded down to a whole
        // metre.
        float mid = std::floor(side * 0.5f + r.range(-6.0f, 6.0f));
        spans = {{D, mid - 3}, {mid + 3, side - D}};
      }
      for (auto [a, e] : spans) {
        float u = a;
        // Decides whether a span is used at all: with widthMin 13, anything under 7.8 m stays
        // empty. Once begun, a span is filled to its end by the rule below.
        while (e - u >= z.widthMin * 0.6f) {
          float w = r.steps(z.widthMin, z.widthMax, 1);
          // A remainder too narrow for another lot goes to this one. With widthMin 13 and 34 m
          // left, a draw of 22 would leave 12, so the lot takes all 34 and may exceed widthMax. A
          // draw longer than the span is cut back here too, as the difference is then negative.
          if (e - u - w < z.widthMin) w = e - u;
          lots_.push_back({u, u + w, false, "", BuildingStyle::Office});
          u += w;
        }
      }
      if (police && s == 2) {
        // The strip lot nearest the middle of the north side is the police station.
        size_t best = 1;
        // Index 0 is the corner lot, so the search starts at 1. The size check after it covers a
        // side without strip lots, which gets no police station.
        for (size_t k = 1; k < lots_.size(); ++k)
          if (std::abs((lots_[k].u0 + lots_[k].u1) * 0.5f - side * 0.5f) <
              std::abs((lots_[best].u0 + lots_[best].u1) * 0.5f - side * 0.5f))
            best = k;
        if (best < lots_.size()) {
          lots_[best].name = "Police Station";
          lots_[best].style = BuildingStyle::Civic;
        }
      }
      for (const Lot& lot : lots_) {
        const float front = residential ? 4.0f : r.steps(0, z.setbackMax, 0.5f);
        const float back = residential ? r.steps(3, 6, 1) : r.steps(0, 4, 1);
        // The u = 0 end of a corner lot faces the previous side's street, so it gets the front
        // setback there as well. Other lots have a neighbour or an opening at that end and need
        // just the gap.
        const float u0 = lot.u0 + (lot.corner ? front : z.gap);
        const float u1 = lot.u1 - z.gap;
        const float v0 = front, v1 = D - back;
        // Lots that end up less than 6 m wide or deep stay empty.
        if (u1 - u0 < 6 || v1 - v0 < 6) continue;
        makeLotBuilding(b, index, r, lots, s, u0, u1, v0, v1, lot.corner, lot.name, lot.style);
      }
      if (garageU >= 0) makeGarage(b, s, garageU + 1, garageName);
    }
    // Everything between the buildings: gardens in a residential block, a paved yard (reached through the
    // alleys) elsewhere.
    std::vector<Box> rest{lots};
    // Garage floors get patches of their own, so they are cut out of the block's surface to
    // prevent overlap. Other buildings are not cut out; the surface runs on beneath them.
    for (const Box& floor : garageFloors_) {
      std::vector<Box> next;
      for (const Box& piece : rest)
        for (const Box& g : subtract(piece, floor)) next.push_back(g);
      rest = std::move(next);
      L.patches.push_back({floor, Surface::Yard});
    }
    for (const Box& piece : rest) L.patches.push_back({piece, residential ? Surface::Park : Surface::Yard});
    // The list is a member that makeGarage fills, so it must be emptied here or the next block
    // would have this block's garages cut from its ground.
    garageFloors_.clear();
  }

  void makeLotBuilding(const Block& b, int index, CityRandom& r, const Box& lots, int s, float u0, float u1,
                       float v0, float v1, bool corner, const std::string& name, BuildingStyle style) {
    float h = 10, floorH = 3.5f;
    BuildingStyle st = BuildingStyle::Office;
    Color wall;
    // Height is the number of floors times the floor height plus a little on top. A downtown tower
    // has 16 to 24 floors, 57 to 85 m, and a downtown office 8 to 17 floors, 29 to 60.5 m, so all
    // stay below the 120 m Shanti Tower.
    switch (b.kind) {
      case BlockKind::Downtown: {
        const bool tower = corner ? r.chance(0.5f) : r.chance(0.2f);
        floorH = 3.5f;
        int floors = tower ? r.range(16, 25) : r.range(8, 18);
        h = floors * floorH + 1;
        st = tower ? BuildingStyle::Tower : BuildingStyle::Office;
        wall = tower ? pick(r, kTowerWalls) : pick(r, kOfficeWalls);
        break;
      }
      case BlockKind::Midtown: {
        floorH = 3.25f;
        h = r.range(4, 12) * floorH + 1;
        st = BuildingStyle::Office;
        wall = r.chance(0.5f) ? pick(r, kOfficeWalls) : pick(r, kShopWalls);
        break;
      }
      case BlockKind::Residential: {
        floorH = 3.0f;
        h = r.range(1, 3) * floorH + 1;
        st = BuildingStyle::House;
        wall = pick(r, kHouseWalls);
        break;
      }
      default: {
        floorH = 3.25f;
        h = r.range(2, 7) * floorH + 0.5f;
        st = BuildingStyle::Shop;
        wall = pick(r, kShopWalls);
        break;
      }
    }
    // A named building overrides style, height and wall colour after the switch has made its
    // draws. The floor height stays that of the zone.
    if (!name.empty()) {
      st = style;
      h = 14.5f;
      wall = rgb(0.45f, 0.55f, 0.72f);
    }
    std::string n = name.empty() ? "Building " + std::to_string(b.i) + "-" + std::to_string(b.j) + "-" +
                                       std::to_string(++buildingSerial_)
                                 : name;
    Building& bd = addBuilding(n, b.name, index, frameBox(lots, s, u0, u1, v0, v1, 0, h), st);
    bd.wall = wall;
    bd.window = pick(r, kWindows);
    bd.roof = st == BuildingStyle::House ? pick(r, kHouseRoofs) : pick(r, kRoofs);
    bd.floorHeight = floorH;
  }

  // A garage on side s of block b: open to the street, a vehicle place inside and a cooling volume.
  void makeGarage(const Block& b, int s, float u0, const std::string& name) {
    const Box& lots = b.lots;
    const float u1 = u0 + kGarageWidth, d = kGarageDepth, h = kGarageHeight, t = 0.5f;
    const int index = b.j * N + b.i;
    // The garage and its vehicle place share the centre of the floor and face the street. The
    // second is a child of the first.
    Vec3 inside = frame(lots, s, (u0 + u1) * 0.5f, d * 0.5f);
    addPlace(name, places::kGarages, inside, outwardYaw(s), PlaceSurface::Walkable);
    addPlace(name + " Vehicle Place", name, inside, outwardYaw(s), PlaceSurface::Walkable);
    // Garage parts cannot be crawled on, and of the four only the roof has a walkable top.
    auto part = [&](const char* what, const Box& bx, bool top) {
      Building& bd = addBuilding(name + " " + what, name, index, bx, BuildingStyle::Garage);
      bd.wall = rgb(0.58f, 0.56f, 0.52f);
      bd.roof = rgb(0.32f, 0.32f, 0.34f);
      bd.crawlable = false;
      bd.walkableTop = top;
    };
    part("Left Wall", frameBox(lots, s, u0, u0 + t, 0, d, 0, h - t), false);
    part("Right Wall", frameBox(lots, s, u1 - t, u1, 0, d, 0, h - t), false);
    // The back wall fits between the side walls, and the roof rests on top at 5.5 to 6 m, so the
    // boxes do not overlap. No part closes v = 0, which leaves the front open.
    part("Back Wall", frameBox(lots, s, u0 + t, u1 - t, d - t, d, 0, h - t), false);
    part("Roof", frameBox(lots, s, u0, u1, 0, d, h - t, h), true);
    L.volumes.push_back({name, places::kGarages, "garage", frameBox(lots, s, u0 + t, u1 - t, 0, d - t, 0, h - t)});
    garageFloors_.push_back(frameBox(lots, s, u0, u1, 0, d, 0, 0));
    // The strip uses the block's frame while u0 and u1 are in the frame of the lots, hence the
    // added sidewalk width. It runs 2 m past the garage on both sides and from 1 m out on the road
    // to 1 m beyond the sidewalk.
    garageDriveways_.push_back(frameBox(b.bounds, s, u0 + kSidewalkWidth - 2, u1 + kSidewalkWidth + 2, -1,
                                        kSidewalkWidth + 1, 0, 0));
  }

  void makeCityCenter(Block& b, CityRandom& r) {
    const int index = b.j * N + b.i;
    const Vec3 m = b.lots.center();
    L.patches.push_back({b.lots, Surface::Plaza});
    // The place lies 16 m south of the middle and faces north, towards the fountain.
    addPlace(places::kCityCenter, "", Vec3(m.x, 0, m.z - 16), 0, PlaceSurface::Walkable);
    Building& f = addBuilding("Fountain", places::kCityCenter, index, box(m.x - 5, 0, m.z - 5, m.x + 5, 1.0f, m.z + 5),
                              BuildingStyle::Civic);
    f.wall = rgb(0.80f, 0.78f, 0.74f);
    f.roof = rgb(0.35f, 0.55f, 0.75f);
    f.crawlable = false;
    f.walkableTop = false;
    // The statue's y of 1.0 is the top of the fountain box, so the two heights must change
    // together. The planter trees at 0.8 depend on their boxes in the same way.
    L.props.push_back({PropKind::Statue, Vec3(m.x, 1.0f, m.z), r.steps(0, 270, 90), 1});
    // Planters with trees in the four quarters, benches facing the fountain.
    for (int q = 0; q < 4; ++q) {
      // The two bits of q select the quarter: bit 0 west or east, bit 1 south or north. The castle
      // towers use the same scheme.
      float sx = (q & 1) ? 1.0f : -1.0f, sz = (q & 2) ? 1.0f : -1.0f;
      Vec3 p(m.x + sx * 24, 0, m.z + sz * 24);
      Building& pl = addBuilding("Planter " + std::to_string(q + 1), places::kCityCenter, index,
                                 box(p.x - 2, 0, p.z - 2, p.x + 2, 0.8f, p.z + 2), BuildingStyle::Civic);
      pl.wall = rgb(0.62f, 0.60f, 0.56f);
      pl.roof = rgb(0.30f, 0.50f, 0.25f);
      pl.crawlable = false;
      pl.walkableTop = false;
      L.props.push_back({PropKind::Tree, Vec3(p.x, 0.8f, p.z), 0, 1.2f});
      L.props.push_back({PropKind::Bench, Vec3(m.x + sx * 9, 0, m.z + sz * 3), sx > 0 ? 270.0f : 90.0f, 1});
    }
  }

  void makeShanti(Block& b, CityRandom& r) {
    const int index = b.j * N + b.i;
    const Vec3 m = b.lots.center();
    const float hs = 18, h = 120;
    const Box& lt = b.lots;
    // The paving is one full-depth strip in the middle and two shorter ones beside it, leaving a
    // 16 m square free at each corner. The loop below fills those with grass, so nothing is
    // covered twice.
    L.patches.push_back({flat(lt.min.x + 16, lt.min.z, lt.max.x - 16, lt.max.z), Surface::Plaza});
    L.patches.push_back({flat(lt.min.x, lt.min.z + 16, lt.min.x + 16, lt.max.z - 16), Surface::Plaza});
    L.patches.push_back({flat(lt.max.x - 16, lt.min.z + 16, lt.max.x, lt.max.z - 16), Surface::Plaza});
    for (int q = 0; q < 4; ++q) {
      float x = (q & 1) ? b.lots.max.x - 16 : b.lots.min.x, z = (q & 2) ? b.lots.max.z - 16 : b.lots.min.z;
      L.patches.push_back({flat(x, z, x + 16, z + 16), Surface::Park});
      L.props.push_back({PropKind::Tree, Vec3(x + 8, 0.05f, z + 8), r.range(0.0f, 360.0f), 1.3f});
    }
    // This point is inside the tower's footprint, hence Solid. The entrance and roof places added
    // below are the ones to stand on.
    addPlace(places::kShantiBuilding, "", Vec3(m.x, 0, m.z), 0, PlaceSurface::Solid);
    Building& t = addBuilding("Shanti Tower", places::kShantiBuilding, index,
                              box(m.x - hs, 0, m.z - hs, m.x + hs, h, m.z + hs), BuildingStyle::Tower);
    t.wall = rgb(0.30f, 0.42f, 0.56f);
    t.window = rgb(0.62f, 0.78f, 0.90f);
    t.roof = rgb(0.28f, 0.28f, 0.30f);
    t.floorHeight = 4;
    // A stair hut in one corner of the roof; the rest is open, flat roof.
    Building& hut = addBuilding("Shanti Roof Access", places::kShantiBuilding, index,
                                box(m.x + hs - 9, h, m.z + hs - 8, m.x + hs - 2, h + 3.5f, m.z + hs - 2),
                                BuildingStyle::Civic);
    // From here on the reference `t` is no longer valid, as adding the hut may have moved the
    // buildings.
    hut.wall = rgb(0.62f, 0.64f, 0.66f);
    hut.roof = rgb(0.30f, 0.30f, 0.32f);
    hut.crawlable = false;
    hut.walkableTop = false;
    // The height must equal the tower's, 120 m. The hut starts 9 m east and 10 m north of the
    // centre, so this spot is open roof.
    addPlace(places::kShantiRoof, places::kShantiBuilding, Vec3(m.x, h, m.z), 0, PlaceSurface::Roof);
    addPlace(places::kShantiEntrance, places::kShantiBuilding, Vec3(m.x, 0, m.z - hs - 5), 180,
             PlaceSurface::Walkable);
  }

  void makeHospital(Block& b, CityRandom&) {
    const int index = b.j * N + b.i;
    const Box& lt = b.lots;
    const float cx = lt.center().x;
    float yaw;
    // The hospital's own place is in the parking lane at the middle of its south side, facing with
    // the traffic, so it is a Street place and not one at the door.
    Vec3 front = parkingPoint(b, 0, 0.5f, yaw);
    addPlace(places::kHospital, "", front, yaw, PlaceSurface::Street);
    Building& h = addBuilding("Hospital Building", places::kHospital, index,
                              box(cx - 30, 0, lt.min.z + 2, cx + 30, 24, lt.min.z + 30), BuildingStyle::Hospital);
    h.wall = rgb(0.93f, 0.93f, 0.91f);
    h.window = rgb(0.38f, 0.55f, 0.66f);
    h.roof = rgb(0.70f, 0.70f, 0.70f);
    h.floorHeight = 4;
    L.patches.push_back({flat(lt.min.x, lt.min.z, lt.max.x, lt.min.z + 34), Surface::Plaza});
    const Vec3 pad(cx, 0, lt.max.z - 20);
    L.patches.push_back({flat(pad.x - 11, pad.z - 11, pad.x + 11, pad.z + 11), Surface::Helipad});
    L.patches.push_back({flat(lt.min.x, lt.min.z + 34, pad.x - 13, lt.max.z), Surface::Park});
    L.patches.push_back({flat(pad.x + 13, lt.min.z + 34, lt.max.x, lt.max.z), Surface::Park});
    // Paves what is left of the 26 m wide middle strip round the 22 m helipad, which already has a
    // patch.
    for (const Box& g : subtract(flat(pad.x - 13, lt.min.z + 34, pad.x + 13, lt.max.z),
                                 flat(pad.x - 11, pad.z - 11, pad.x + 11, pad.z + 11)))
      L.patches.push_back({g, Surface::Plaza});
    addPlace(places::kHelipad, places::kHospital, pad, 0, PlaceSurface::Walkable);
    addPlace(places::kHelicopterPlace, places::kHelipad, pad, 180, PlaceSurface::Walkable);
  }

  void makeCastle(Block& b, CityRandom& r) {
    const int index = b.j * N + b.i;
    const Vec3 m = b.lots.center();
    const float hw = 32, th = 3, wh = 10;
    const Box square = flat(m.x - hw, m.z - hw, m.x + hw, m.z + hw);
    for (const Box& g : subtract(b.lots, square)) L.patches.push_back({g, Surface::Park});
    L.patches.push_back({square, Surface::Yard});
    addPlace(places::kOldCastle, "", Vec3(m.x, 0, m.z - 16), 0, PlaceSurface::Walkable);
    auto stone = [&](const std::string& name, const Box& bx) {
      Building& w = addBuilding(name, places::kOldCastle, index, bx, BuildingStyle::Castle);
      w.wall = rgb(0.58f, 0.56f, 0.52f);
      w.window = rgb(0.22f, 0.20f, 0.18f);
      w.roof = rgb(0.48f, 0.46f, 0.42f);
      w.floorHeight = 5;
    };
    // Half the width of the gateway: the two south walls stop 5 m either side of the middle and
    // leave a 10 m opening.
    const float gate = 5;
    // Walls run between the corner towers (5 m either side of each corner).
    const float in = hw - 5;
    stone("Castle Wall South West", box(m.x - in, 0, m.z - hw, m.x - gate, wh, m.z - hw + th));
    stone("Castle Wall South East", box(m.x + gate, 0, m.z - hw, m.x + in, wh, m.z - hw + th));
    stone("Castle Wall North", box(m.x - in, 0, m.z + hw - th, m.x + in, wh, m.z + hw));
    stone("Castle Wall West", box(m.x - hw, 0, m.z - in, m.x - hw + th, wh, m.z + in));
    stone("Castle Wall East", box(m.x + hw - th, 0, m.z - in, m.x + hw, wh, m.z + in));
    for (int q = 0; q < 4; ++q) {
      float sx = (q & 1) ? 1.0f : -1.0f, sz = (q & 2) ? 1.0f : -1.0f;
      float x = m.x + sx * hw, z = m.z + sz * hw;
      // Towers are 10 m squares centred on the corners of the yard, so they stick out 5 m beyond
      // the walls.
      stone("Castle Tower " + std::to_string(q + 1), box(x - 5, 0, z - 5, x + 5, 15, z + 5));
    }
    stone("Castle Keep", box(m.x - 9, 0, m.z + 3, m.x + 9, 22, m.z + 21));
    // The trees stand in a band along the south edge of the lots, 2 to 9 m in.
    for (int k = 0; k < 10; ++k) {
      Vec3 p = Vec3(r.range(b.lots.min.x + 2, b.lots.max.x - 2), 0.05f, r.range(b.lots.min.z + 2, b.lots.min.z + 9));
      L.props.push_back({PropKind::Tree, p, r.range(0.0f, 360.0f), r.range(0.8f, 1.3f)});
    }
  }

  void makePark(Block& b, CityRandom& r) {
    const Box& lt = b.lots;
    const Vec3 m = lt.center();
    const float pw = 2.5f;  // half width of the paths
    // Grass in four quarters between two crossing paths.
    L.patches.push_back({flat(lt.min.x, lt.min.z, m.x - pw, m.z - pw), Surface::Park});
    L.patches.push_back({flat(m.x + pw, lt.min.z, lt.max.x, m.z - pw), Surface::Park});
    L.patches.push_back({flat(lt.min.x, m.z + pw, m.x - pw, lt.max.z), Surface::Park});
    L.patches.push_back({flat(m.x + pw, m.z + pw, lt.max.x, lt.max.z), Surface::Park});
    // The north-south path takes the full length, including the crossing. The other path is split
    // in two halves so that the crossing is not covered twice.
    L.patches.push_back({flat(m.x - pw, lt.min.z, m.x + pw, lt.max.z), Surface::Plaza});
    L.patches.push_back({flat(lt.min.x, m.z - pw, m.x - pw, m.z + pw), Surface::Plaza});
    L.patches.push_back({flat(m.x + pw, m.z - pw, lt.max.x, m.z + pw), Surface::Plaza});
    // Trees on a jittered grid, off the paths.
    for (float x = lt.min.x + 6; x < lt.max.x - 4; x += 11) {
      for (float z = lt.min.z + 6; z < lt.max.z - 4; z += 11) {
        Vec3 p(x + r.range(-3.0f, 3.0f), 0.05f, z + r.range(-3.0f, 3.0f));
        if (std::abs(p.x - m.x) < pw + 3 || std::abs(p.z - m.z) < pw + 3) continue;
        if (r.chance(0.3f)) continue;
        L.props.push_back({PropKind::Tree, p, r.range(0.0f, 360.0f), r.range(0.8f, 1.4f)});
      }
    }
    for (int k = 0; k < 4; ++k) {
      // Benches stand 16 m from the crossing, one on each arm of the paths. They are 1 m off the
      // paving and turned to face it.
      float along = (k < 2 ? -1.0f : 1.0f) * 16;
      bool onX = k % 2 == 0;
      Vec3 p = onX ? Vec3(m.x + along, 0, m.z + pw + 1) : Vec3(m.x + pw + 1, 0, m.z + along);
      L.props.push_back({PropKind::Bench, p, onX ? 180.0f : 270.0f, 1});
    }
  }

  // --- Outskirts ---------------------------------------------------------------------------------------

  void makeArmyBase() {
    // x1 is the side facing the city. The spur road ends 10 m inside it, so traffic turns round
    // within the base.
    const float x1 = -(L.limit + 50), x0 = x1 - 120, gz = road(c);
    const float z0 = gz - 100, z1 = gz + 100, th = 1, h = 3.5f, gate = 8;
    const Vec3 centre(x0 + 85, 0, gz + 15);
    addPlace(places::kArmyBase, "", centre, 90, PlaceSurface::Walkable);
    const Vec3 tank(x0 + 65, 0, gz - 45);
    const Box tankPark = flat(tank.x - 15, tank.z - 15, tank.x + 15, tank.z + 15);
    // The yard round the tank park and the end of the spur road that comes in through the gate.
    const float hw = kRoadWidth * 0.5f;
    // Repeats the extent of the spur's street patch. If either changes alone, the yard overlaps
    // the road or leaves a gap.
    const Box spur = flat(x1 - 10 - hw, gz - hw, x1, gz + hw);  // as far as the spur's street (makeRoads)
    for (const Box& a : subtract(flat(x0, z0, x1, z1), tankPark))
      for (const Box& g : subtract(a, spur)) L.patches.push_back({g, Surface::Yard});
    L.patches.push_back({tankPark, Surface::Plaza});
    auto part = [&](const std::string& name, const Box& bx, BuildingStyle st, bool crawl) {
      // Block -1 means that the building stands outside the grid; the farm does the same.
      Building& w = addBuilding(name, places::kArmyBase, -1, bx, st);
      w.wall = st == BuildingStyle::Wall ? rgb(0.55f, 0.55f, 0.50f) : rgb(0.40f, 0.45f, 0.34f);
      w.window = rgb(0.18f, 0.22f, 0.20f);
      w.roof = rgb(0.34f, 0.38f, 0.30f);
      w.crawlable = crawl;
      w.floorHeight = 4;
    };
    part("Base Wall West", box(x0, 0, z0, x0 + th, h, z1), BuildingStyle::Wall, false);
    part("Base Wall North", box(x0 + th, 0, z1 - th, x1, h, z1), BuildingStyle::Wall, false);
    part("Base Wall South", box(x0 + th, 0, z0, x1, h, z0 + th), BuildingStyle::Wall, false);
    // The east wall is in two parts with a 16 m gateway between them, centred on the spur road.
    part("Base Wall East North", box(x1 - th, 0, gz + gate, x1, h, z1 - th), BuildingStyle::Wall, false);
    part("Base Wall East South", box(x1 - th, 0, z0 + th, x1, h, gz - gate), BuildingStyle::Wall, false);
    part("Hangar 1", box(x0 + 8, 0, gz + 20, x0 + 38, 11, gz + 44), BuildingStyle::Military, true);
    part("Hangar 2", box(x0 + 8, 0, gz - 44, x0 + 38, 11, gz - 20), BuildingStyle::Military, true);
    // Barracks are 28 m long and repeat every 34 m, which leaves 6 m between them.
    for (int k = 0; k < 3; ++k)
      part("Barracks " + std::to_string(k + 1), box(x0 + 10 + k * 34, 0, gz + 70, x0 + 38 + k * 34, 5, gz + 80),
           BuildingStyle::Military, true);
    const float tw[4][2] = {{x0 + 3, z0 + 3}, {x1 - 7, z0 + 3}, {x0 + 3, z1 - 7}, {x1 - 7, z1 - 7}};
    for (int k = 0; k < 4; ++k)
      part("Watch Tower " + std::to_string(k + 1), box(tw[k][0], 0, tw[k][1], tw[k][0] + 4, 9, tw[k][1] + 4),
           BuildingStyle::Military, true);
    addPlace(places::kTankPark, places::kArmyBase, tank, 90, PlaceSurface::Walkable);
    addPlace(places::kTankPlace, places::kTankPark, tank + Vec3(0, 0, 5), 90, PlaceSurface::Walkable);
  }

  void makeFarm() {
    // The east spur ends at x0 + 10, where the farmyard begins. The yard starts 8 m north of the
    // road's centre line, clear of the street.
    const float x0 = L.limit + 60, x1 = x0 + 130, fz = road(c + 1);
    addPlace(places::kFarmArea, "", Vec3(x0 + 35, 0, fz + 20), 0, PlaceSurface::Walkable);
    L.patches.push_back({flat(x0 + 10, fz + 8, x0 + 60, fz + 58), Surface::Yard});
    auto part = [&](const std::string& name, const Box& bx, Color wall, bool crawl, bool top) {
      Building& w = addBuilding(name, places::kFarmArea, -1, bx, BuildingStyle::Farm);
      w.wall = wall;
      w.window = rgb(0.25f, 0.22f, 0.20f);
      w.roof = rgb(0.45f, 0.26f, 0.20f);
      w.crawlable = crawl;
      w.walkableTop = top;
      w.floorHeight = 3.5f;
    };
    part("Farmhouse", box(x0 + 14, 0, fz + 40, x0 + 28, 7, fz + 50), rgb(0.92f, 0.88f, 0.78f), true, true);
    part("Barn", box(x0 + 36, 0, fz + 36, x0 + 58, 10, fz + 50), rgb(0.64f, 0.22f, 0.18f), true, true);
    part("Silo", box(x0 + 50, 0, fz + 20, x0 + 57, 16, fz + 27), rgb(0.75f, 0.75f, 0.72f), true, true);
    addPlace(places::kFarmFireSite, places::kFarmArea, Vec3(x0 + 47, 0, fz + 31), 0, PlaceSurface::Walkable);
    const Box fields[3] = {flat(x0 + 70, fz - 50, x1 - 5, fz + 60), flat(x0 + 70, fz + 70, x1 - 5, fz + 165),
                           flat(x0 + 10, fz + 70, x0 + 60, fz + 165)};
    // Runs on over the three fields, so the fences are numbered 1 to 6 without repeating a name.
    int fence = 0;
    for (const Box& f : fields) {
      L.patches.push_back({f, Surface::Field});
      // A low fence along the field's long sides, with the ends left open.
      const float fh = 1.2f, ft = 0.2f;
      part("Fence " + std::to_string(++fence), box(f.min.x, 0, f.min.z - 1, f.max.x, fh, f.min.z - 1 + ft),
           rgb(0.55f, 0.42f, 0.30f), false, false);
      part("Fence " + std::to_string(++fence), box(f.min.x, 0, f.max.z + 1 - ft, f.max.x, fh, f.max.z + 1),
           rgb(0.55f, 0.42f, 0.30f), false, false);
    }
  }

  void makeLake() {
    // Moves the lake west by about 16 percent of the half width, rounded to 10 m. A half width of
    // 495 gives 7.92, rounded to 8, so the centre is at x = -80.
    const float x0 = -std::round(L.half * 0.016f) * 10, z0 = L.limit + 50;
    const Box lake = box(x0 - 160, -3, z0, x0 + 160, 0, z0 + 100);
    L.groundHoles.push_back(lake);
    // The bed is a slab 1 m thick whose top meets the bottom of the hole at -3. The water volume
    // fills the hole up to -0.4, a little below the shore.
    L.lakeBed = box(lake.min.x, -4, lake.min.z, lake.max.x, -3, lake.max.z);
    addPlace(places::kLake, "", Vec3(lake.center().x, 0, lake.center().z), 0, PlaceSurface::Water);
    L.volumes.push_back({"Water", places::kLake, "Water",
                         box(lake.min.x, -3, lake.min.z, lake.max.x, -0.4f, lake.max.z)});
    const float shore = 12;
    const Box ring = box(lake.min.x - shore, 0, lake.min.z - shore, lake.max.x + shore, 0, lake.max.z + shore);
    // Cutting the lake out of the larger rectangle leaves a shore 12 m wide all round.
    for (const Box& g : subtract(ring, lake)) L.patches.push_back({g, Surface::Shore});
  }

  // --- Free-mode places --------------------------------------------------------------------------------

  bool ordinary(const Block& b) const {
    return b.kind == BlockKind::Downtown || b.kind == BlockKind::Midtown || b.kind == BlockKind::Outer ||
           b.kind == BlockKind::Residential;
  }

  // Measures in x and z alone and sees just the places added so far. Groups are skipped because
  // their position at the origin is a placeholder.
  bool clearOfPlaces(const Vec3& p, float gap) const {
    for (const Place& pl : L.places)
      if (!pl.group && math::distance(Vec3(pl.position.x, 0, pl.position.z), Vec3(p.x, 0, p.z)) < gap) return false;
    return true;
  }

  void makeFreeModePlaces() {
    CityRandom r = rng_.fork(9001);
    const Block& centre = blockAt(c, c);
    addPlace(places::kHeroStart, "", sidewalkPoint(centre, 0, 0.35f, kPlaceInset), 0, PlaceSurface::Walkable);
    addPlace(places::kFireSite, "", sidewalkPoint(blockAt(c - 2, c + 1), 0, 0.5f, kPlaceInset), 180,
             PlaceSurface::Walkable);
    {
      // Mid-way along a north-south road, in the northbound driving lane.
      float x = road(c + 2) + kLaneOffset, z = road(c - 2) + P * 0.5f;
      addPlace(places::kAccidentSite, "", Vec3(x, 0, z), 0, PlaceSurface::Street);
    }
    // Parking places for the job vehicles.
    addPlace(places::kParking, "", Vec3(0), 0, PlaceSurface::Walkable, true);
    auto parking = [&](const char* name, const Block& b, int side, float t) {
      float yaw;
      Vec3 p = parkingPoint(b, side, t, yaw);
      addPlace(name, places::kParking, p, yaw, PlaceSurface::Street);
    };
    parking(places::kTaxiParking, centre, 2, 0.5f);
    parking(places::kBusParking, blockAt(c, c + 2), 0, 0.3f);
    // The same kerb as the hospital's own place, further along: on a 96 m side they are at u = 72
    // and u = 48, 24 m apart.
    parking(places::kAmbulanceParking, blockAt(c - 1, c), 0, 0.8f);
    parking(places::kPoliceParking, blockAt(c + 1, c - 1), 2, 0.5f);
    parking(places::kGarbageTruckParking, blockAt(1, c - 2), 1, 0.5f);

    std::vector<int> candidates;
    for (const Block& b : L.blocks)
      if (ordinary(b)) candidates.push_back(b.j * N + b.i);

    // Mission givers, spread over the city: no two in neighbouring blocks while that can be kept.
    addPlace(places::kMissionStartPoints, "", Vec3(0), 0, PlaceSurface::Walkable, true);
    std::vector<int> order = candidates;
    // A Fisher-Yates shuffle: position k - 1 swaps with one from 0 to k - 1, possibly itself.
    // std::shuffle leaves the exact order to the library, so one seed could give different cities
    // on different platforms.
    for (size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[static_cast<size_t>(r.range(0, static_cast<int>(k)))]);
    std::vector<int> chosen;
    // The first pass wants at least two blocks between indices in i or j. With N = 9, blocks 20
    // (2-2) and 30 (3-3) differ by one and count as neighbours. Later passes accept any block not
    // yet chosen. With too few blocks the list ends up shorter than kMissionStartCount.
    for (int spread = 2; spread >= 0 && static_cast<int>(chosen.size()) < places::kMissionStartCount; --spread) {
      for (int idx : order) {
        if (static_cast<int>(chosen.size()) >= places::kMissionStartCount) break;
        if (std::find(chosen.begin(), chosen.end(), idx) != chosen.end()) continue;
        bool ok = true;
        for (int o : chosen)
          if (std::max(std::abs(o % N - idx % N), std::abs(o / N - idx / N)) < spread) ok = false;
        if (ok) chosen.push_back(idx);
      }
    }
    for (size_t k = 0; k < chosen.size(); ++k) {
      const Block& b = L.blocks[static_cast<size_t>(chosen[k])];
      int side = r.range(0, 4);
      addPlace("Mission Start " + std::to_string(k), places::kMissionStartPoints,
               sidewalkPoint(b, side, r.range(0.3f, 0.7f), kPlaceInset), outwardYaw(side), PlaceSurface::Walkable);
    }

    // Side jobs: a pick-up on a sidewalk and a drop-off in a parking lane, near for jobs 0 to 6 (200 to 450 m
    // apart) and far for jobs 7 to 10 (at least 650 m apart).
    addPlace(places::kJobPickups, "", Vec3(0), 0, PlaceSurface::Walkable, true);
    addPlace(places::kJobDropoffs, "", Vec3(0), 0, PlaceSurface::Walkable, true);
    // Jobs may also use the plaza and the parks, unlike mission starts; landmarks are left out.
    std::vector<int> all;
    for (const Block& b : L.blocks)
      if (b.kind != BlockKind::Landmark) all.push_back(b.j * N + b.i);
    for (int i = 0; i < places::kJobPointCount; ++i) {
      const bool far = i >= places::kFirstFarJob;
      Vec3 pick{0}, drop{0};
      float pickYaw = 0, dropYaw = 0;
      // Draws random pairs until one fits the distance and is 15 m clear of the named places,
      // including those of earlier jobs. If no try succeeds, the last pair drawn is kept, so the
      // distances are a goal and not a guarantee.
      for (int attempt = 0; attempt < 4000; ++attempt) {
        const Block& a = L.blocks[static_cast<size_t>(all[static_cast<size_t>(r.range(0, static_cast<int>(all.size())))])];
        const Block& d = L.blocks[static_cast<size_t>(all[static_cast<size_t>(r.range(0, static_cast<int>(all.size())))])];
        int sa = r.range(0, 4), sd = r.range(0, 4);
        pick = sidewalkPoint(a, sa, r.range(0.2f, 0.8f), kPlaceInset);
        pickYaw = outwardYaw(sa);
        drop = parkingPoint(d, sd, r.range(0.2f, 0.8f), dropYaw);
        float dist = math::distance(pick, drop);
        bool ok = far ? dist >= 650 : (dist >= 200 && dist <= 450);
        if (ok && clearOfPlaces(pick, 15) && clearOfPlaces(drop, 15)) break;
      }
      addPlace("Pick-up " + std::to_string(i), places::kJobPickups, pick, pickYaw, PlaceSurface::Walkable);
      addPlace("Drop-off " + std::to_string(i), places::kJobDropoffs, drop, dropYaw, PlaceSurface::Street);
    }
    // The garages that name this group as parent were added earlier, while blocks were filled.
    // Code that reads L.places cannot rely on a parent coming before its children.
    addPlace(places::kGarages, "", Vec3(0), 0, PlaceSurface::Walkable, true);
    const Block& andi = blockAt(N - 2, 1);
    // The south-west corner of the block that holds Garage 3, looking diagonally into it.
    addPlace(places::kAndiville, "", Vec3(andi.bounds.min.x + kPlaceInset, 0, andi.bounds.min.z + kPlaceInset), 45,
             PlaceSurface::Walkable);
  }

  // --- Traffic -----------------------------------------------------------------------------------------

  void makeWaypoints() {
    // Each road carries one lane each way. A lane starts 1 m past its junction and ends 1 m before the next.
    struct Lane {
      Vec2 from, to;  // junction centres
      // Indices into L.waypoints of the lane's two end nodes, set while its nodes are made and
      // used to join lanes at junctions.
      int first = -1, last = -1;
    };
    std::vector<Lane> lanes;
    const float hw = kRoadWidth * 0.5f;
    for (const Road& rd : L.roads) {
      lanes.push_back({rd.a, rd.b});
      lanes.push_back({rd.b, rd.a});
    }
    // Compares with a tolerance, as all junction matching here does. Only the b end of a road can
    // be marked as dead.
    auto isDeadEnd = [&](const Vec2& p) {
      for (const Road& rd : L.roads)
        if (rd.deadEndB && glm::distance(rd.b, p) < 0.5f) return true;
      return false;
    };
    for (Lane& ln : lanes) {
      Vec2 d = glm::normalize(ln.to - ln.from);
      // Heading north, d = (0, 1), gives (1, 0), which is east. The two directions of a road
      // therefore land on opposite sides of its centre line.
      Vec2 right(d.y, -d.x);  // right-hand side seen from above, x right and z forward
      float start = isDeadEnd(ln.from) ? 3.0f : hw + 1;
      float end = glm::distance(ln.from, ln.to) - (isDeadEnd(ln.to) ? 3.0f : hw + 1);
      // Splits the lane into equal parts of at most 25 m. A 110 m road runs from 8 to 102, so 94 m
      // become 4 parts of 23.5 m with 5 nodes.
      int segments = std::max(1, static_cast<int>(std::ceil((end - start) / 25.0f)));
      // The arguments are x and then z, so 0 is north and 90 is east. Negative angles are brought
      // into 0 to 360.
      float yaw = std::atan2(d.x, d.y) * math::kRad2Deg;
      if (yaw < 0) yaw += 360;
      for (int s = 0; s <= segments; ++s) {
        float along = start + (end - start) * static_cast<float>(s) / static_cast<float>(segments);
        Vec2 p = ln.from + d * along + right * kLaneOffset;
        int idx = static_cast<int>(L.waypoints.size());
        L.waypoints.push_back({Vec3(p.x, 0.5f, p.y), yaw, {}});
        // A lane's nodes are pushed one after another, so its previous node is at idx - 1. The
        // first node has no predecessor yet; the junction step below supplies those.
        if (s == 0) ln.first = idx;
        else L.waypoints[static_cast<size_t>(idx - 1)].next.push_back(idx);
        ln.last = idx;
      }
    }
    // At each junction a lane's last node leads to the first node of every lane leaving it, except straight
    // back; at a dead end the only way on is back.
    for (const Lane& in : lanes) {
      for (const Lane& out : lanes) {
        if (glm::distance(out.from, in.to) > 0.5f) continue;
        // An outgoing lane that ends where the incoming one began is the way back. A lane entering
        // a four-way junction so gets three exits, and one entering a corner of the city gets one.
        bool uTurn = glm::distance(out.to, in.from) < 0.5f;
        if (uTurn && !isDeadEnd(in.to)) continue;
        L.waypoints[static_cast<size_t>(in.last)].next.push_back(out.first);
      }
    }
  }

  // --- Walking -----------------------------------------------------------------------------------------

  void makeWalkLoops() {
    // For each block, the first node of each side. These sit at the corners and are where the
    // crossings attach.
    std::vector<std::array<int, 4>> corners(L.blocks.size());
    for (size_t bi = 0; bi < L.blocks.size(); ++bi) {
      const Block& b = L.blocks[bi];
      WalkLoop loop;
      loop.name = "Walk " + std::to_string(b.i) + "-" + std::to_string(b.j);
      for (int s = 0; s < 4; ++s) {
        float len = sideLength(b.bounds, s);
        float span = len - 2 * kWalkInset;
        // A side's last node stops one step short, because the next side's first node is at the
        // corner. With 96 m the span is 91.2 m, giving 4 steps of 22.8 m and 16 nodes for the
        // loop.
        int steps = std::max(1, static_cast<int>(std::ceil(span / 24.0f)));
        for (int k = 0; k < steps; ++k) {
          float u = kWalkInset + span * static_cast<float>(k) / static_cast<float>(steps);
          int idx = static_cast<int>(L.walkNodes.size());
          L.walkNodes.push_back({frame(b.bounds, s, u, kWalkInset), {}});
          if (k == 0) corners[bi][static_cast<size_t>(s)] = idx;  // 0 SW, 1 SE, 2 NE, 3 NW
          // The order in this list is what defines the loop. The nodes' own links receive just the
          // crossings added below.
          loop.nodes.push_back(idx);
        }
      }
      L.walkLoops.push_back(loop);
    }
    auto link = [&](int a, int b) {
      L.walkNodes[static_cast<size_t>(a)].links.push_back(b);
      L.walkNodes[static_cast<size_t>(b)].links.push_back(a);
    };
    // Crossings at every junction corner: east to the next block's west corners, north likewise.
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i < N; ++i) {
        const auto& here = corners[static_cast<size_t>(j * N + i)];
        // Looking east and north alone covers each pair of neighbours once, since link() adds both
        // directions. Blocks at the outer edge have no neighbour to cross to.
        if (i + 1 < N) {
          const auto& east = corners[static_cast<size_t>(j * N + i + 1)];
          link(here[1], east[0]);
          link(here[2], east[3]);
        }
        if (j + 1 < N) {
          const auto& north = corners[static_cast<size_t>((j + 1) * N + i)];
          link(here[3], north[0]);
          link(here[2], north[1]);
        }
      }
    }
  }

  // --- Parked cars ------------------------------------------------------------------------------------

  // About one side in four of the ordinary blocks has a car at the kerb, clear of the named places and of
  // the garage entries.
  void makeParkedCars() {
    CityRandom r = rng_.fork(5151);
    for (const Block& b : L.blocks) {
      if (!ordinary(b)) continue;
      for (int side = 0; side < 4; ++side) {
        // Draws happen in a fixed order per side and are not skipped by the clearance test, so a
        // newly blocked spot removes one car and leaves the others where they were.
        if (r.range(0, 4) != 0) continue;
        float yaw;
        Vec3 p = parkingPoint(b, side, r.range(0.15f, 0.85f), yaw);
        // The distance to named places also keeps the job vehicles' parking places free, which is
        // why this runs after makeFreeModePlaces.
        bool clear = clearOfPlaces(p, 14);
        for (const Box& d : garageDriveways_) clear = clear && !d.containsXZ(p, 4);
        if (clear) L.parkedCars.push_back({p, yaw});
      }
    }
  }

  // --- Street furniture --------------------------------------------------------------------------------

  bool clearForProp(const Vec3& p) const {
    // Used for lights, trees and hydrants, so that none stands on a named place or blocks a garage
    // entry.
    if (!clearOfPlaces(p, 4)) return false;
    for (const Box& d : garageDriveways_)
      if (d.containsXZ(p, 0.5f)) return false;
    return true;
  }

  void makeProps() {
    // All blocks share this stream, and a tree that is rejected skips its draws. Adding a place
    // can therefore change the props of every block after it.
    CityRandom r = rng_.fork(4242);
    for (const Block& b : L.blocks) {
      // Downtown, plaza and landmark blocks get no street trees.
      const bool leafy = b.kind == BlockKind::Outer || b.kind == BlockKind::Residential ||
                         b.kind == BlockKind::Midtown || b.kind == BlockKind::Park;
      for (int s = 0; s < 4; ++s) {
        float len = sideLength(b.bounds, s);
        const int lights = 3;
        for (int k = 0; k < lights; ++k) {
          // Lights go at both ends and the middle, and trees halfway between them. On a 96 m side
          // the lights are at 12, 48 and 84 and the trees at 30 and 66.
          float u = 12 + (len - 24) * static_cast<float>(k) / static_cast<float>(lights - 1);
          Vec3 p = frame(b.bounds, s, u, 0.7f);
          if (clearForProp(p)) L.props.push_back({PropKind::StreetLight, p, outwardYaw(s), 1});
          if (leafy && k + 1 < lights) {
            float ut = u + (len - 24) / static_cast<float>(2 * (lights - 1));
            Vec3 t = frame(b.bounds, s, ut, 1.2f);
            if (clearForProp(t)) L.props.push_back({PropKind::Tree, t, r.range(0.0f, 360.0f), r.range(0.8f, 1.1f)});
          }
        }
        if (r.chance(0.25f)) {
          Vec3 h = frame(b.bounds, s, r.range(20.0f, len - 20), 0.6f);
          if (clearForProp(h)) L.props.push_back({PropKind::FireHydrant, h, 0, 1});
        }
      }
    }
  }
};

}  // namespace

// Searches in order, so the first of several equal names wins, and returns null when there is
// none. The pointer is valid as long as the layout's list is not changed.
const Place* CityLayout::place(const std::string& name) const {
  for (const Place& p : places)
    if (p.name == name) return &p;
  return nullptr;
}

// Works like place(): first match or null, pointing into the layout.
const Building* CityLayout::building(const std::string& name) const {
  for (const Building& b : buildings)
    if (b.name == name) return &b;
  return nullptr;
}

// Uses the block count stored in the layout, which the generator may have adjusted: a request for
// 8 blocks gives 9, so indices up to 8 are valid. Indices outside the grid give null.
const Block* CityLayout::block(int i, int j) const {
  const int n = params.blocks;
  if (i < 0 || j < 0 || i >= n || j >= n) return nullptr;
  return &blocks[static_cast<size_t>(j * n + i)];
}

// Uses a new Generator for each call, so no random state carries over from one city to the next.
CityLayout generateCity(const CityParams& params) { return Generator(params).run(); }

// A 64-bit FNV-1a hash over the corner coordinates, in building order. Names, colours and styles
// do not affect it, but reordering the buildings does.
uint64_t hashBuildings(const CityLayout& layout) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](float f) {
    uint32_t bits;
    // Hashes the exact bits of the float, so even the smallest change in a coordinate counts.
    // Taking the bytes by shifting gives the same result on little- and big-endian machines.
    std::memcpy(&bits, &f, 4);
    for (int k = 0; k < 4; ++k) {
      h ^= (bits >> (8 * k)) & 0xffu;
      h *= 0x100000001b3ull;
    }
  };
  for (const Building& b : layout.buildings) {
    for (int i = 0; i < 3; ++i) mix(b.box.min[i]);
    for (int i = 0; i < 3; ++i) mix(b.box.max[i]);
  }
  return h;
}

}  // namespace sky::city
