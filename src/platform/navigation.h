// Navigation: a walkable mesh built by Recast from static geometry (tile by tile, on every core) or loaded
// from a cache file, path and nearest-point queries on Detour, and agents moved by a Detour crowd.
//
//   auto& nav = world.system<NavigationSystem>();
//   nav.loadOrBuild(geometry, NavMeshBuildSettings{}, "city");   // cached in the player's data folder
//   agent->setDestination(target);                               // NavMeshAgent on a scene object
//   NavMeshHit hit;
//   if (NavMesh::samplePosition(p, hit, 5, navAreaMask(NavArea::Sidewalk))) ...
//
// Everything runs on the game thread; only the mesh build uses worker threads, and it joins them before
// it returns.
#pragma once

#include "platform/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sky {

// Kinds of walkable surface. An area mask has bit (1 << area) set for each area it admits; Sidewalk (bit 0,
// mask 1) is also the area of any plain walkable ground (plazas, yards, open country).
enum class NavArea : uint8_t { Sidewalk = 0, Street = 1, Park = 2, Roof = 3, None = 255 };
constexpr int kNavAreaCount = 4;
constexpr int kNavAllAreas = -1;
constexpr int navAreaMask(NavArea a) { return 1 << static_cast<int>(a); }
const char* navAreaName(NavArea a);

// Axis-aligned box.
struct NavBounds {
  Vec3 min{0};
  Vec3 max{0};
};

// Static input geometry: solid boxes (filled, so nothing inside them is walkable; their top takes the box's
// area), surface triangles (a walkable face takes the triangle's area; faces steeper than the agent's slope
// never do) and area marks that repaint the walkable surface inside a box.
class NavMeshGeometry {
 public:
  void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavArea area);
  // A solid box between min and max; its top takes `topArea`.
  void addBox(const Vec3& min, const Vec3& max, NavArea topArea);
  // A solid box of half extents `half` turned by `rotation` about `center`. An upright box (turned about Y
  // only) is filled; any other is added as its six faces.
  void addOrientedBox(const Vec3& center, const Vec3& half, const Quat& rotation, NavArea topArea);
  // Triangles given by index triples into `vertices`, placed by `toWorld`.
  void addMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const Mat4& toWorld,
               NavArea area);
  // Walkable surface inside [min, max] takes `area` (None removes it). Marks apply in the order added,
  // after every triangle, and never make an unwalkable surface walkable.
  void markArea(const Vec3& min, const Vec3& max, NavArea area);

  bool empty() const { return areas_.empty() && boxes_.empty(); }
  int triangleCount() const { return static_cast<int>(areas_.size()); }
  int boxCount() const { return static_cast<int>(boxes_.size()); }
  NavBounds bounds() const;
  // Stable hash of every vertex, triangle, area and mark (the cache key's geometry part).
  uint64_t hash() const;

  struct Mark {
    Vec3 min, max;
    NavArea area;
  };
  struct Box {
    Vec3 center, half;  // half extents along the box's own axes
    float cosYaw, sinYaw;
    NavArea top;
  };
  const std::vector<float>& vertexData() const { return verts_; }  // x, y, z per vertex
  const std::vector<int>& triangleData() const { return tris_; }   // three vertex indices per triangle
  const std::vector<NavArea>& triangleAreas() const { return areas_; }
  const std::vector<Mark>& marks() const { return marks_; }
  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  int addVertex(const Vec3& v);
  std::vector<float> verts_;
  std::vector<int> tris_;
  std::vector<NavArea> areas_;
  std::vector<Mark> marks_;
  std::vector<Box> boxes_;
};

// How the mesh is voxelised and simplified. Lengths in metres, angles in degrees.
struct NavMeshBuildSettings {
  float cellSize = 0.3f;        // horizontal voxel size
  float cellHeight = 0.2f;      // vertical voxel size
  float agentHeight = 2.0f;     // clearance needed above a walkable surface
  float agentRadius = 0.4f;     // walkable surface keeps this far from walls
  float agentMaxClimb = 0.5f;   // highest step
  float agentMaxSlope = 45.0f;  // steepest walkable slope
  float regionMinSize = 6.0f;   // islands smaller than this (side, in cells) are dropped
  float regionMergeSize = 20.0f;
  float edgeMaxLength = 12.0f;
  float edgeMaxError = 1.3f;
  int vertsPerPoly = 6;
  float detailSampleDistance = 6.0f;  // in cells; below 1 means no detail sampling
  float detailSampleMaxError = 1.0f;  // in cell heights
  int tileSize = 128;                 // cells per tile side
  int threads = 0;                    // worker threads for a build; 0 uses every core
  // Tiles whose voxels are all alike share the costly voxel steps; the mesh is the same either way.
  bool shareAlikeTiles = true;
  // Hash of everything that changes the mesh (threads and sharing excluded).
  uint64_t hash() const;
};

// One triangle list of the whole mesh: three indices per triangle, one area per triangle.
struct NavMeshTriangulation {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
  std::vector<int> areas;
};

enum class NavCacheStatus { Loaded, Missing, Stale, Corrupt };
const char* navCacheStatusName(NavCacheStatus s);

// A built navigation mesh (Detour tiles). Shared by the system, its queries and its crowd.
class NavMeshData {
 public:
  ~NavMeshData();
  NavMeshData(const NavMeshData&) = delete;
  NavMeshData& operator=(const NavMeshData&) = delete;

  // Builds every tile, in parallel on `settings.threads` threads. nullptr with `error` when the geometry is
  // empty or Recast fails. `progress` (0..1, the share of tiles built) is called on the calling thread.
  static std::shared_ptr<NavMeshData> build(const NavMeshGeometry& geometry,
                                            const NavMeshBuildSettings& settings,
                                            std::string* error = nullptr,
                                            const std::function<void(float)>& progress = {});
  // Writes the tiles to `path` (via a temporary file) under `key`. False with `error` on an I/O failure.
  bool save(const std::string& path, uint64_t key, std::string* error = nullptr) const;
  // Reads a cache file. nullptr with `status` Missing (no file), Stale (another key or format) or Corrupt
  // (truncated, bad checksum, tiles Detour rejects).
  static std::shared_ptr<NavMeshData> load(const std::string& path, uint64_t key, NavCacheStatus* status,
                                           std::string* error = nullptr);
  // The key a geometry and settings give (hash of both and of the file format).
  static uint64_t cacheKey(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);

  int tileCount() const;
  int polygonCount() const;
  // Tiles of the build that took another tile's voxel steps (see NavMeshBuildSettings::shareAlikeTiles).
  int sharedTileCount() const;
  NavBounds bounds() const;
  const NavMeshBuildSettings& settings() const;
  // Every polygon's detail triangles, computed on first use.
  const NavMeshTriangulation& triangulation() const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  NavMeshData();
  std::unique_ptr<Impl> impl_;
};

struct NavMeshHit {
  Vec3 position{0};
  float distance = math::kInfinity;
  int mask = 0;  // area mask bit of the polygon found
  bool hit = false;
};

enum class NavMeshPathStatus { Complete, Partial, Invalid };

struct NavMeshPath {
  std::vector<Vec3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::Invalid;
  float length() const;
};

class NavMeshAgent;

// What loadOrBuild did.
struct NavMeshLoadReport {
  bool fromCache = false;
  NavCacheStatus cacheStatus = NavCacheStatus::Missing;
  bool cacheWritten = false;
  double seconds = 0;
  std::string cachePath;
  std::string error;
};

// The world's navigation: the active mesh, its queries and the crowd that moves every NavMeshAgent. The
// crowd steps in the system's update hook (after the behaviours' updates) with the scaled frame time.
class NavigationSystem : public EngineSystem {
 public:
  explicit NavigationSystem(World& world);
  ~NavigationSystem() override;

  // Makes the mesh for `geometry` active: the one already in memory if its key matches, else the cache
  // file cachePath(cacheName) if it holds that key, else a fresh build that is then written to the cache.
  // An empty cacheName never touches a file. False (with the reason logged) only if no mesh could be made.
  // `progress` follows a build as NavMeshData::build reports it.
  bool loadOrBuild(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                   const std::string& cacheName, NavMeshLoadReport* report = nullptr,
                   const std::function<void(float)>& progress = {});
  // Replaces the active mesh (nullptr removes it); agents are placed on the new mesh.
  void setNavMesh(std::shared_ptr<NavMeshData> mesh);
  const std::shared_ptr<NavMeshData>& navMesh() const;
  // <persistentDataPath>/navmesh/<cacheName>.navmesh
  static std::string cachePath(const std::string& cacheName);

  // Nearest point of the mesh within maxDistance of `source` on the areas in `areaMask`.
  bool samplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) const;
  // Straight path (corners) between the mesh points nearest to `from` and `to`.
  bool calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) const;
  // The whole mesh as triangles (empty without a mesh).
  NavMeshTriangulation calculateTriangulation() const;

  int agentCount() const;  // agents placed in the crowd

  void update(World& world, float dt) override;
  void sceneUnloaded(World& world) override;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class NavMeshAgent;
  void addAgent(NavMeshAgent& agent);
  void removeAgent(NavMeshAgent& agent);
  std::unique_ptr<Impl> impl_;
};

// Queries on the current world's navigation.
class NavMesh {
 public:
  static bool samplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask);
  static bool calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path);
  static NavMeshTriangulation calculateTriangulation();
};

// A node of a traffic or walking network (the city's road nodes are tagged "ways"): the nodes one may go
// on to from here, in driving or walking order.
class PathNode : public Component {
  SKY_TYPE(PathNode, Component)
 public:
  std::vector<Ref<GameObject>> next;
  float speedLimit = 0;  // m/s on the way out of this node; 0 for no limit
};

// Moves its object along the navigation mesh towards a destination, around walls and other agents. While
// disabled (or its object inactive) it is out of the crowd and does not move.
class NavMeshAgent : public Component {
  SKY_TYPE(NavMeshAgent, Component)
 public:
  float speed = 3.5f;            // m/s
  float angularSpeed = 120.0f;   // deg/s, turning of the object towards its motion
  float acceleration = 8.0f;     // m/s^2
  float stoppingDistance = 0;    // m; the agent brakes once this close to its destination
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0;          // height of the object's origin above the mesh
  int areaMask = kNavAllAreas;   // areas the agent may walk on
  int obstacleAvoidance = 3;     // 0 none, 1 low, 2 medium, 3 good, 4 high quality
  bool isStopped = false;        // stop (keeping the path) and resume
  bool updatePosition = true;    // the agent moves the object
  bool updateRotation = true;    // the agent turns the object towards its motion

  // Sends the agent to the mesh point nearest `target`. False when the agent is not on a mesh or no mesh
  // point lies near the target; an agent not yet on a mesh keeps the target for when it gets there.
  bool setDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  void resetPath();
  // Moves the agent (and, with updatePosition, its object) to the mesh point nearest `position`.
  bool warp(const Vec3& position);

  bool pathPending() const;
  bool hasPath() const;
  // Distance along the path to the destination; 0 without a path, infinity while the path is pending.
  float remainingDistance() const;
  // remainingDistance() > d, without walking the path while the goal is farther than d in a straight line
  // (the path is never shorter than that).
  bool remainingDistanceAbove(float d) const;
  Vec3 velocity() const;
  Vec3 nextPosition() const;  // the agent's simulated position on the mesh
  bool isOnNavMesh() const;

  void onEnable() override;
  void onDisable() override;

 private:
  friend class NavigationSystem;
  friend struct NavigationSystem::Impl;
  NavigationSystem* system_ = nullptr;  // set while registered
  int slot_ = -1;                       // index in the system's agent table
  Vec3 destination_{0};
  bool wantsDestination_ = false;       // a destination waits to be requested
  bool hasDestination_ = false;
};

}  // namespace sky
