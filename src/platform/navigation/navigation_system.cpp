// The navigation system of a world: the active mesh, queries, and the Detour crowd behind NavMeshAgent.
#include "platform/navigation/navmesh_impl.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstring>

namespace sky {
namespace {

// Size of the A* node pool. A search that runs out of nodes ends at the best polygon found so far,
// which calculatePath() reports as a partial path.
constexpr int kQueryNodes = 8192;
constexpr int kMaxPathPolys = 2048;
constexpr float kMaxAgentRadius = 3.0f;  // cars are the widest agents
// Gap between an agent's feet and lastWritten above which update() takes the transform as moved by
// other code. Smaller gaps, such as float rounding through the transform, are ignored.
constexpr float kTeleportThreshold = 0.05f;

// The build gives a polygon of area n the flag 1 << n, so an area mask works directly as include
// flags: mask 5 (binary 101) accepts areas 0 and 2. Flags are 16 bits wide, so higher mask bits
// are dropped.
dtQueryFilter makeFilter(int areaMask) {
  dtQueryFilter f;
  f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  f.setExcludeFlags(0);
  return f;
}

float toF(const Vec3& v, int i) { return v[i]; }
void toArr(const Vec3& v, float* out) {
  out[0] = toF(v, 0);
  out[1] = toF(v, 1);
  out[2] = toF(v, 2);
}
Vec3 fromArr(const float* p) { return Vec3(p[0], p[1], p[2]); }

// States in which the crowd has taken a target but has no finished path for it. The none, failed
// and velocity states do not count.
bool pendingState(unsigned char s) {
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// State shared by the system and its agents. An agent's slot_ indexes `entries`, and the entry's
// crowdIdx indexes the crowd. The crowd and the query both point into `mesh`, so they are freed
// before it is let go.
struct NavigationSystem::Impl {
  struct Entry {
    Ref<NavMeshAgent> agent;
    NavMeshAgent* raw = nullptr;  // for clean-up when the handle has already died
    int crowdIdx = -1;            // -1: not on the mesh yet
    Vec3 lastWritten{0};          // feet position last given to the transform
    bool braking = false;         // within stopping distance
    // False for slots waiting in freeEntries.
    bool live = false;
  };

  World& world;
  std::shared_ptr<NavMeshData> mesh;
  uint64_t meshKey = 0;
  std::shared_ptr<NavMeshData> kept;  // the last mesh, reused when a scene asks for the same key again
  uint64_t keptKey = 0;
  // Searches write to the query's node pool, and const methods also fill the mutable buffers
  // below, so calls from several threads must not overlap.
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int crowdCapacity = 0;
  // Number of entries with crowdIdx >= 0. Each addAgent() or removeAgent() on the crowd must be
  // matched here, because ensureCrowd() sizes the crowd from it.
  int placedCount = 0;
  std::vector<Entry> entries;
  std::vector<int> freeEntries;
  std::vector<int> filterMasks;  // area mask of each crowd filter slot
  // Reused by remaining(), so that polling the distance does not allocate each time.
  mutable std::vector<float> straightBuffer;
  // The last answers of nearest() on this mesh (cleared with the mesh).
  struct Nearest {
    float c[3], e[3];
    int mask;
    dtPolyRef ref;
    bool found;
    float n[3];
  };
  // A ring of four answers: nearestNext is the slot to overwrite, so a fifth different question
  // replaces the first.
  mutable std::array<Nearest, 4> nearestKept{};
  mutable int nearestCount = 0, nearestNext = 0;

  explicit Impl(World& w) : world(w) {}
  ~Impl() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
  }

  dtNavMesh* nav() const { return mesh ? mesh->impl().mesh : nullptr; }

  // Entries are unplaced while the old crowd still exists, since unplace() lowers placedCount only
  // when there is a crowd. Agents keep their destinations and are placed on the new mesh by later
  // update() calls.
  void setMesh(std::shared_ptr<NavMeshData> m, uint64_t key) {
    for (auto& e : entries) unplace(e);
    dtFreeCrowd(crowd);
    crowd = nullptr;
    crowdCapacity = 0;
    dtFreeNavMeshQuery(query);
    query = nullptr;
    // The kept answers hold polygon references, which mean nothing on another mesh.
    nearestCount = nearestNext = 0;
    mesh = std::move(m);
    meshKey = key;
    // A null mesh leaves `kept` alone, so loadOrBuild() can bring the last mesh back after a scene
    // is unloaded.
    if (!mesh) return;
    kept = mesh;
    keptKey = key;
    query = dtAllocNavMeshQuery();
    query->init(nav(), kQueryNodes);
  }

  // Crowd with room for `needed` agents; growing re-creates it and re-places every agent.
  bool ensureCrowd(int needed) {
    if (!mesh) return false;
    if (crowd && needed <= crowdCapacity) return true;
    // Every agent leaves the old crowd and is placed again in the new one at its current position.
    std::vector<std::pair<Entry*, Vec3>> replace;
    for (auto& e : entries) {
      // Takes the crowd's own position, not the transform's, as the two differ when updatePosition
      // is off. It has to be read before unplace() removes the agent.
      if (e.crowdIdx >= 0 && crowd) replace.emplace_back(&e, fromArr(crowd->getAgent(e.crowdIdx)->npos));
      unplace(e);
    }
    dtFreeCrowd(crowd);
    int live = 0;
    for (const auto& e : entries) live += e.live ? 1 : 0;
    // Growing from 64 with needed = 65 gives 128. The live + 1 term leaves room for every
    // registered agent, so the place() calls below find enough capacity and do not re-create the
    // crowd again from inside this loop.
    int cap = std::max({64, needed, crowdCapacity * 2, live + 1});
    crowd = dtAllocCrowd();
    // On failure the entries stay unplaced, so the next update() tries to make the crowd again.
    if (!crowd->init(cap, kMaxAgentRadius, nav())) {
      dtFreeCrowd(crowd);
      crowd = nullptr;
      crowdCapacity = 0;
      Log::error("navigation: cannot make a crowd");
      return false;
    }
    crowdCapacity = cap;
    // The new crowd has fresh filter slots. Masks left from the old one would make filterFor()
    // return slots that are not set up here.
    filterMasks.assign(1, kNavAllAreas);
    configureCrowd();
    for (auto& [e, at] : replace) place(*e, at);
    return true;
  }

  void configureCrowd() {
    *crowd->getEditableFilter(0) = makeFilter(kNavAllAreas);
    // Avoidance qualities 1 to 4 (slot 0 is unused: quality 0 turns avoidance off).
    const struct {
      // Directions per ring, rings, and refinement passes of the velocity sampling. Quality 1
      // tries 5 x 2 points in one pass, quality 4 tries 7 x 3 in each of three, so the cost rises
      // quickly.
      unsigned char divs, rings, depth;
    } q[5] = {{5, 2, 1}, {5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
    for (int i = 0; i < 5; ++i) {
      // The remaining weights come from slot 0. Slot 0 is itself overwritten first, but the four
      // fields changed here are set again for each slot.
      dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
      p.velBias = 0.5f;
      p.adaptiveDivs = q[i].divs;
      p.adaptiveRings = q[i].rings;
      p.adaptiveDepth = q[i].depth;
      crowd->setObstacleAvoidanceParams(i, &p);
    }
  }

  // Returns the crowd filter slot for a mask and sets up a new one on first use. Slots are not
  // given back until the crowd is re-created; when all are taken, a new mask falls back to slot 0,
  // which accepts all areas.
  int filterFor(int mask) {
    for (size_t i = 0; i < filterMasks.size(); ++i)
      if (filterMasks[i] == mask) return static_cast<int>(i);
    if (filterMasks.size() >= DT_CROWD_MAX_QUERY_FILTER_TYPE) return 0;
    filterMasks.push_back(mask);
    *crowd->getEditableFilter(static_cast<int>(filterMasks.size() - 1)) = makeFilter(mask);
    return static_cast<int>(filterMasks.size() - 1);
  }

  // Turns the agent's settings into crowd parameters, clamped to what the crowd was made for. A
  // radius of 0.5 gives a neighbour range of 6 and a path optimisation range of 15. Needs a crowd,
  // because filterFor() may write a filter slot.
  dtCrowdAgentParams paramsFor(const NavMeshAgent& a, bool braking) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.0f, a.acceleration);
    // Stopping by zero speed instead of dropping the target keeps the path, so the agent can go on
    // at once when isStopped is cleared.
    p.maxSpeed = (a.isStopped || braking) ? 0.0f : std::max(0.0f, a.speed);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    int quality = std::clamp(a.obstacleAvoidance, 0, 4);
    if (quality > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = static_cast<unsigned char>(quality);
    p.queryFilterType = static_cast<unsigned char>(filterFor(a.areaMask));
    return p;
  }

  // The transform sits baseOffset above the mesh. This is the inverse of the offset added in
  // place() and update(), and the two must stay in step.
  Vec3 feet(const NavMeshAgent& a) const {
    return a.transform().position() - Vec3(0, a.baseOffset, 0);
  }

  // Finds the closest mesh point inside a box of half size `ext` around p. `out` is written only
  // on success.
  bool nearest(const Vec3& p, const Vec3& ext, int mask, dtPolyRef& ref, Vec3& out) const {
    if (!query) return false;
    float c[3], e[3], n[3];
    toArr(p, c);
    toArr(ext, e);
    // The same question on the same mesh has the same answer: many agents ask for one point in a frame
    // (the officers chasing the hero), and each search walks the trees of the tiles it touches.
    for (int i = 0; i < nearestCount; ++i) {
      const Nearest& k = nearestKept[i];
      // Bitwise comparison: only exactly equal input counts as the same question. Values such as
      // 0.0 and -0.0 differ here, which costs no more than another search.
      if (k.mask == mask && std::memcmp(k.c, c, sizeof c) == 0 && std::memcmp(k.e, e, sizeof e) == 0) {
        ref = k.ref;
        // Failed searches are kept too, so asking again for a point off the mesh is as cheap as a
        // hit.
        if (!k.found) return false;
        out = fromArr(k.n);
        return true;
      }
    }
    dtQueryFilter f = makeFilter(mask);
    ref = 0;
    // Detour reports success with a zero reference when the box holds no polygon, so both tests
    // are needed.
    const bool found = !dtStatusFailed(query->findNearestPoly(c, e, &f, &ref, n)) && ref;
    Nearest& k = nearestKept[nearestNext];
    nearestNext = (nearestNext + 1) % static_cast<int>(nearestKept.size());
    nearestCount = std::min(nearestCount + 1, static_cast<int>(nearestKept.size()));
    std::memcpy(k.c, c, sizeof c);
    std::memcpy(k.e, e, sizeof e);
    k.mask = mask;
    k.ref = ref;
    k.found = found;
    // `n` is not set by a failed search.
    if (found) std::memcpy(k.n, n, sizeof n);
    if (!found) return false;
    out = fromArr(n);
    return true;
  }

  // Takes the entry out of the crowd but keeps the agent's goal: marking it as wanted makes the
  // next placement send it again. Does no harm to an entry that is not placed.
  void unplace(Entry& e) {
    if (e.crowdIdx >= 0 && crowd) {
      crowd->removeAgent(e.crowdIdx);
      --placedCount;
    }
    e.crowdIdx = -1;
    e.braking = false;
    if (NavMeshAgent* a = e.agent.get(); a && a->hasDestination_) a->wantsDestination_ = true;
  }

  // Puts the agent on the mesh near `at`; true when it is on the mesh afterwards.
  bool place(Entry& e, const Vec3& at) {
    NavMeshAgent* a = e.agent.get();
    if (!a || !ensureCrowd(placedCount + 1)) return false;
    // Tested after ensureCrowd(), which may have rebuilt the crowd and given this entry a new
    // index. The agent is removed and added again at the new point, which drops its path; the goal
    // is sent again below.
    if (e.crowdIdx >= 0) {
      crowd->removeAgent(e.crowdIdx);
      --placedCount;
      e.crowdIdx = -1;
    }
    // Half size of the search box: a radius of 0.3 gives the minimum of 2, a radius of 3 gives 12.
    float reach = std::max(2.0f, a->radius * 4.0f);
    dtPolyRef ref;
    Vec3 pos;
    // From here a failure leaves the agent out of the crowd with crowdIdx -1, and update() tries
    // again from the transform's position.
    if (!nearest(at, Vec3(reach, std::max(2.5f, a->height), reach), a->areaMask, ref, pos)) return false;
    dtCrowdAgentParams p = paramsFor(*a, false);
    float pa[3];
    toArr(pos, pa);
    int idx = crowd->addAgent(pa, &p);
    if (idx < 0) return false;
    e.crowdIdx = idx;
    ++placedCount;
    e.braking = false;
    // Set together with the transform, so that update() does not mistake this snap to the mesh for
    // a move by other code.
    e.lastWritten = pos;
    if (a->updatePosition) a->transform().setPosition(pos + Vec3(0, a->baseOffset, 0));
    if (a->hasDestination_) a->wantsDestination_ = true;
    // The result is ignored on purpose of the return value: placement counts as done even when the
    // goal cannot be reached from the mesh.
    requestTarget(e);
    return true;
  }

  // Sends a placed agent to its destination; false when no mesh point is near it.
  bool requestTarget(Entry& e) {
    NavMeshAgent* a = e.agent.get();
    if (!a || e.crowdIdx < 0 || !a->wantsDestination_) return false;
    // Cleared before the search, so a goal with no mesh near it is not tried again every frame. A
    // new setDestination() or a new placement sets it again.
    a->wantsDestination_ = false;
    dtPolyRef ref;
    Vec3 pos;
    const float reach = std::max(2.0f, a->radius * 4.0f);
    if (!nearest(a->destination_, Vec3(reach, 4.0f, reach), a->areaMask, ref, pos)) {
      // Without this the agent would go on walking to its previous goal.
      crowd->resetMoveTarget(e.crowdIdx);
      return false;
    }
    float pa[3];
    toArr(pos, pa);
    // The same target again (a chaser re-aiming every frame at a hero who stands still) keeps the path.
    const dtCrowdAgent* ag = crowd->getAgent(e.crowdIdx);
    // Asking again would throw away the current path or pending request and start planning anew.
    // Goals less than 1 cm apart on the same polygon count as the same; the comparison uses
    // squared distances.
    if (ag->targetRef == ref && (ag->targetState == DT_CROWDAGENT_TARGET_VALID || pendingState(ag->targetState)) &&
        dtVdistSqr(ag->targetPos, pa) < 0.01f * 0.01f)
      return true;
    e.braking = false;
    return crowd->requestMoveTarget(e.crowdIdx, ref, pa);
  }

  // Null while the agent is unregistered or not on the mesh. The pointer belongs to the crowd and
  // must not be held across place() or setMesh(), which can free it.
  const dtCrowdAgent* crowdAgent(const NavMeshAgent& a) const {
    if (a.slot_ < 0 || a.slot_ >= static_cast<int>(entries.size())) return nullptr;
    const Entry& e = entries[a.slot_];
    if (e.crowdIdx < 0 || !crowd) return nullptr;
    return crowd->getAgent(e.crowdIdx);
  }

  // Distance to the goal along the steering corners, or infinity when the goal is beyond them.
  static float cornerDistance(const dtCrowdAgent& ag) {
    if (ag.ncorners == 0) return dtVdist(ag.npos, ag.targetPos);
    // The crowd keeps only the next few corners, and the last one carries the end flag only when
    // the list reaches the goal. Infinity keeps update() from braking for a goal that is further
    // along the path.
    if (!(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) return math::kInfinity;
    float d = dtVdist(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i) d += dtVdist(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
    return d;
  }

  // Path length from the agent to its goal. It is 0 without a placement or a destination, and
  // infinity while the path is pending or has failed, so a waiting agent does not look as if it
  // had arrived.
  float remaining(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowdAgent(a);
    if (!ag || !a.hasDestination_) return 0;
    if (a.wantsDestination_ || pendingState(ag->targetState)) return math::kInfinity;
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return math::kInfinity;
    const dtPathCorridor& corridor = ag->corridor;
    const int n = corridor.getPathCount();
    if (n == 0) return 0;
    std::vector<float>& pts = straightBuffer;
    pts.resize(kMaxPathPolys * 3);
    int count = 0;
    dtStatus st = query->findStraightPath(ag->npos, corridor.getTarget(), corridor.getPath(), n, pts.data(),
                                          nullptr, nullptr, &count, kMaxPathPolys);
    // With no corners to add up, the straight line is the best estimate left.
    if (dtStatusFailed(st) || count == 0) return dtVdist(ag->npos, ag->targetPos);
    float d = 0;
    for (int i = 1; i < count; ++i) d += dtVdist(&pts[(i - 1) * 3], &pts[i * 3]);
    // A partial corridor ends short of the goal; count the rest as a straight line.
    d += dtVdist(corridor.getTarget(), ag->targetPos);
    return d;
  }
};

NavigationSystem::NavigationSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}

NavigationSystem::~NavigationSystem() {
  // Agents can outlive the system. Clearing their link makes their later calls take the branch for
  // an agent without a system. The comparison with `raw` skips agents that are already destroyed.
  for (auto& e : impl_->entries)
    if (e.live && e.raw && e.agent.get() == e.raw) {
      e.raw->system_ = nullptr;
      e.raw->slot_ = -1;
    }
}

std::string NavigationSystem::cachePath(const std::string& cacheName) {
  std::string safe;
  // "city/main 1" becomes "city_main_1". The cast is needed because isalnum() is undefined for
  // negative char values.
  for (char c : cacheName) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return Application::persistentDataPath() + "/navmesh/" + safe + ".navmesh";
}

// Tries the cheapest source first: the active mesh, the kept one, the cache file, then a full
// build. Each return goes through finish(), which fills the report. When the build fails, the mesh
// that was active stays active.
bool NavigationSystem::loadOrBuild(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                   const std::string& cacheName, NavMeshLoadReport* report,
                                   const std::function<void(float)>& progress) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  NavMeshLoadReport r;
  const uint64_t key = NavMeshData::cacheKey(geometry, settings);
  auto finish = [&](bool ok) {
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (report) *report = r;
    return ok;
  };
  // Returning without setMesh() lets the agents keep their places and paths.
  if (impl_->mesh && impl_->meshKey == key) {
    r.fromCache = true;
    r.cacheStatus = NavCacheStatus::Loaded;
    return finish(true);
  }
  if (impl_->kept && impl_->keptKey == key) {
    impl_->setMesh(impl_->kept, key);
    r.fromCache = true;
    r.cacheStatus = NavCacheStatus::Loaded;
    return finish(true);
  }
  if (!cacheName.empty()) {
    r.cachePath = cachePath(cacheName);
    std::string why;
    if (auto loaded = NavMeshData::load(r.cachePath, key, &r.cacheStatus, &why)) {
      impl_->setMesh(std::move(loaded), key);
      r.fromCache = true;
      return finish(true);
    }
    // A missing file is normal on a first run, so only other causes are logged.
    if (r.cacheStatus != NavCacheStatus::Missing)
      Log::warningf("navigation cache {} is {} ({}); building it again", r.cachePath,
                    navCacheStatusName(r.cacheStatus), why);
  }
  std::string error;
  auto built = NavMeshData::build(geometry, settings, &error, progress);
  if (!built) {
    r.error = error;
    Log::errorf("navigation mesh build failed: {}", error);
    return finish(false);
  }
  if (!cacheName.empty()) {
    std::string why;
    // Saved before the mesh is moved into setMesh(). A failed save only costs a rebuild next time,
    // so the call still succeeds.
    r.cacheWritten = built->save(r.cachePath, key, &why);
    if (!r.cacheWritten) Log::warningf("navigation cache not written: {}", why);
  }
  impl_->setMesh(std::move(built), key);
  return finish(true);
}

void NavigationSystem::setNavMesh(std::shared_ptr<NavMeshData> mesh) {
  impl_->setMesh(std::move(mesh), 0);
}

const std::shared_ptr<NavMeshData>& NavigationSystem::navMesh() const { return impl_->mesh; }

bool NavigationSystem::samplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) const {
  hit = NavMeshHit{};
  // Written as a negation so that NaN is rejected as well.
  if (!impl_->query || !(maxDistance > 0)) return false;
  dtPolyRef ref;
  Vec3 p;
  if (!impl_->nearest(source, Vec3(maxDistance), areaMask, ref, p)) return false;
  float d = math::distance(source, p);
  // The search covers a box, whose corners lie beyond maxDistance. With a limit of 2, a point
  // offset by (1.8, 0, 1.8) is inside the box but about 2.55 away, so it is refused.
  if (d > maxDistance) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  // The reference was found on this same mesh, so Detour's unchecked lookup is enough.
  impl_->nav()->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  hit.position = p;
  hit.distance = d;
  // One bit in the same form as an area mask: area 3 gives 8.
  hit.mask = 1 << poly->getArea();
  hit.hit = true;
  return true;
}

// Snaps both ends to the mesh, finds the polygon corridor, then pulls it straight into corners. A
// goal that cannot be reached still returns true, with a partial path to the polygon nearest to
// it. On false, `path` has no corners.
bool NavigationSystem::calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) const {
  path = NavMeshPath{};
  dtPolyRef startRef, endRef;
  Vec3 s, e;
  const Vec3 ext(2, 4, 2);
  if (!impl_->nearest(from, ext, areaMask, startRef, s) || !impl_->nearest(to, ext, areaMask, endRef, e))
    return false;
  dtQueryFilter f = makeFilter(areaMask);
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int npolys = 0;
  float sa[3], ea[3];
  toArr(s, sa);
  toArr(e, ea);
  if (dtStatusFailed(impl_->query->findPath(startRef, endRef, sa, ea, &f, polys.data(), &npolys, kMaxPathPolys)) ||
      npolys == 0)
    return false;
  // A partial path ends at the polygon nearest the goal; aim at the closest point there.
  if (polys[npolys - 1] != endRef) impl_->query->closestPointOnPoly(polys[npolys - 1], ea, ea, nullptr);
  std::vector<float> pts(kMaxPathPolys * 3);
  int count = 0;
  if (dtStatusFailed(impl_->query->findStraightPath(sa, ea, polys.data(), npolys, pts.data(), nullptr, nullptr,
                                                     &count, kMaxPathPolys)))
    return false;
  for (int i = 0; i < count; ++i) path.corners.push_back(fromArr(&pts[i * 3]));
  path.status = polys[npolys - 1] == endRef ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
  return true;
}

NavMeshTriangulation NavigationSystem::calculateTriangulation() const {
  if (!impl_->mesh) return {};
  // The mesh builds its triangulation on the first call and keeps it; the caller gets a copy.
  return impl_->mesh->triangulation();
}

int NavigationSystem::agentCount() const { return impl_->placedCount; }

// Registers the agent in a free or new slot. Placement may fail, for instance when no mesh is set
// yet; the agent stays registered and update() tries again.
void NavigationSystem::addAgent(NavMeshAgent& agent) {
  if (agent.system_ == this) return;
  int slot;
  if (!impl_->freeEntries.empty()) {
    slot = impl_->freeEntries.back();
    impl_->freeEntries.pop_back();
  } else {
    slot = static_cast<int>(impl_->entries.size());
    impl_->entries.emplace_back();
  }
  Impl::Entry& e = impl_->entries[slot];
  e = Impl::Entry{};
  e.agent = &agent;
  e.raw = &agent;
  e.live = true;
  agent.system_ = this;
  agent.slot_ = slot;
  impl_->place(e, impl_->feet(agent));
}

// Does not touch the agent's destination, so an agent that is enabled again heads for its old goal
// once placed.
void NavigationSystem::removeAgent(NavMeshAgent& agent) {
  if (agent.system_ != this || agent.slot_ < 0) return;
  Impl::Entry& e = impl_->entries[agent.slot_];
  if (e.crowdIdx >= 0 && impl_->crowd) {
    impl_->crowd->removeAgent(e.crowdIdx);
    --impl_->placedCount;
  }
  e = Impl::Entry{};
  // Must come before slot_ is reset below.
  impl_->freeEntries.push_back(agent.slot_);
  agent.system_ = nullptr;
  agent.slot_ = -1;
}

// Works in two passes around the crowd step. The first brings the crowd in line with the agents:
// dead entries, placement, outside moves, goals and parameters. The second writes the simulated
// positions and headings back to the transforms.
void NavigationSystem::update(World&, float dt) {
  Impl& m = *impl_;
  if (!m.mesh) return;
  for (size_t i = 0; i < m.entries.size(); ++i) {
    Impl::Entry& e = m.entries[i];
    if (!e.live) continue;
    NavMeshAgent* a = e.agent.get();
    if (!a) {  // destroyed without being disabled
      if (e.crowdIdx >= 0 && m.crowd) {
        m.crowd->removeAgent(e.crowdIdx);
        --m.placedCount;
      }
      e = Impl::Entry{};
      m.freeEntries.push_back(static_cast<int>(i));
      continue;
    }
    if (e.crowdIdx < 0) {
      if (!m.place(e, m.feet(*a))) continue;
    } else if (a->updatePosition && math::distance(m.feet(*a), e.lastWritten) > kTeleportThreshold) {
      // Someone else moved the object: the agent follows it.
      if (!m.place(e, m.feet(*a))) continue;
    }
    if (a->wantsDestination_) m.requestTarget(e);
    // Fetched only after place(), which may have replaced the crowd.
    const dtCrowdAgent* ag = m.crowd->getAgent(e.crowdIdx);
    // Worked out anew each frame, so an agent pushed back beyond its stopping distance starts
    // moving again. A stoppingDistance of 0 turns braking off.
    e.braking = a->stoppingDistance > 0 && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                Impl::cornerDistance(*ag) <= a->stoppingDistance;
    dtCrowdAgentParams p = m.paramsFor(*a, e.braking);
    const dtCrowdAgentParams& cur = ag->params;
    // The two ranges follow from the radius and the separation weight is constant, so they need no
    // test of their own.
    if (p.radius != cur.radius || p.height != cur.height || p.maxAcceleration != cur.maxAcceleration ||
        p.maxSpeed != cur.maxSpeed || p.updateFlags != cur.updateFlags ||
        p.obstacleAvoidanceType != cur.obstacleAvoidanceType || p.queryFilterType != cur.queryFilterType)
      m.crowd->updateAgentParameters(e.crowdIdx, &p);
  }
  // With no time passed the crowd does not step, but the placement and goals above have still been
  // handled.
  if (!m.crowd || dt <= 0) return;
  m.crowd->update(dt, nullptr);
  for (Impl::Entry& e : m.entries) {
    if (!e.live || e.crowdIdx < 0) continue;
    NavMeshAgent* a = e.agent.get();
    if (!a) continue;
    const dtCrowdAgent* ag = m.crowd->getAgent(e.crowdIdx);
    if (ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
    Vec3 pos = fromArr(ag->npos);
    if (a->updatePosition) {
      a->transform().setPosition(pos + Vec3(0, a->baseOffset, 0));
      // Records the system's own move; otherwise the next update would see it as a teleport and
      // place the agent again, losing its path.
      e.lastWritten = pos;
    }
    Vec3 vel = fromArr(ag->vel);
    // Only the heading counts, so agents stay upright on slopes.
    vel.y = 0;
    // A very slow agent has no dependable direction, and a zero vector has none at all.
    if (a->updateRotation && math::length(vel) > 0.1f) {
      Quat target = math::lookRotation(vel);
      a->transform().setRotation(math::rotateTowards(a->transform().rotation(), target, a->angularSpeed * dt));
    }
  }
}

// Detaches the agents and drops the crowd and mesh. The entries are cleared before setMesh(),
// which then has none to unplace, so placedCount has to be reset by hand.
void NavigationSystem::sceneUnloaded(World&) {
  for (size_t i = 0; i < impl_->entries.size(); ++i) {
    Impl::Entry& e = impl_->entries[i];
    if (!e.live) continue;
    if (NavMeshAgent* a = e.agent.get()) {
      a->system_ = nullptr;
      a->slot_ = -1;
    }
  }
  impl_->entries.clear();
  impl_->freeEntries.clear();
  impl_->placedCount = 0;
  // The mesh belongs to the scene; keep it in memory in case the next scene asks for it again.
  impl_->setMesh(nullptr, 0);
}

// --- NavMesh -------------------------------------------------------------------------------------------

bool NavMesh::samplePosition(const Vec3& source, NavMeshHit& hit, float maxDistance, int areaMask) {
  World* w = World::currentOrNull();
  // Reset before the world test, so a caller does not read an old result after a failure.
  hit = NavMeshHit{};
  if (!w) return false;
  auto* s = w->findSystem<NavigationSystem>();
  return s && s->samplePosition(source, hit, maxDistance, areaMask);
}

bool NavMesh::calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) {
  World* w = World::currentOrNull();
  path = NavMeshPath{};
  if (!w) return false;
  auto* s = w->findSystem<NavigationSystem>();
  return s && s->calculatePath(from, to, areaMask, path);
}

NavMeshTriangulation NavMesh::calculateTriangulation() {
  World* w = World::currentOrNull();
  if (!w) return {};
  auto* s = w->findSystem<NavigationSystem>();
  return s ? s->calculateTriangulation() : NavMeshTriangulation{};
}

// --- PathNode -----------------------------------------------------------------------------------------

void PathNode::reflect(Reflector<PathNode>& r) {
  r.field("next", &PathNode::next);
  r.field("speedLimit", &PathNode::speedLimit);
}
SKY_REGISTER(PathNode)

// --- NavMeshAgent --------------------------------------------------------------------------------------

void NavMeshAgent::reflect(Reflector<NavMeshAgent>& r) {
  r.field("speed", &NavMeshAgent::speed);
  r.field("angularSpeed", &NavMeshAgent::angularSpeed);
  r.field("acceleration", &NavMeshAgent::acceleration);
  r.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  r.field("radius", &NavMeshAgent::radius);
  r.field("height", &NavMeshAgent::height);
  r.field("baseOffset", &NavMeshAgent::baseOffset);
  r.field("areaMask", &NavMeshAgent::areaMask);
  r.field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance);
  r.field("isStopped", &NavMeshAgent::isStopped);
  r.field("updatePosition", &NavMeshAgent::updatePosition);
  r.field("updateRotation", &NavMeshAgent::updateRotation);
  r.bind("ResetPath", &NavMeshAgent::resetPath);
}
SKY_REGISTER(NavMeshAgent)

void NavMeshAgent::onEnable() { gameObject().world().system<NavigationSystem>().addAgent(*this); }

void NavMeshAgent::onDisable() {
  // system_ is already null when the system was destroyed or the scene unloaded first.
  if (system_) system_->removeAgent(*this);
}

// Stores the goal even when it cannot be sent yet. False means that no request was made now; an
// agent that is not on the mesh sends its goal when place() succeeds.
bool NavMeshAgent::setDestination(const Vec3& target) {
  destination_ = target;
  hasDestination_ = true;
  wantsDestination_ = true;
  if (!system_ || slot_ < 0) return false;
  auto& e = system_->impl_->entries[slot_];
  if (e.crowdIdx < 0) return false;
  return system_->impl_->requestTarget(e);
}

void NavMeshAgent::resetPath() {
  // Clearing both flags also stops a later placement from sending the old goal again.
  hasDestination_ = false;
  wantsDestination_ = false;
  if (!system_ || slot_ < 0) return;
  auto& e = system_->impl_->entries[slot_];
  if (e.crowdIdx >= 0) system_->impl_->crowd->resetMoveTarget(e.crowdIdx);
  e.braking = false;
}

// `position` is a feet point. Off the system only the transform moves. Otherwise the agent is
// placed again and keeps its goal; if no mesh is near, the transform stays put and update() places
// the agent back from there.
bool NavMeshAgent::warp(const Vec3& position) {
  if (!system_ || slot_ < 0) {
    if (updatePosition) transform().setPosition(position + Vec3(0, baseOffset, 0));
    return false;
  }
  return system_->impl_->place(system_->impl_->entries[slot_], position);
}

// False for an agent off the mesh, even when a destination is waiting to be sent.
bool NavMeshAgent::pathPending() const {
  if (!system_) return false;
  const dtCrowdAgent* ag = system_->impl_->crowdAgent(*this);
  if (!ag) return false;
  return wantsDestination_ || pendingState(ag->targetState);
}

bool NavMeshAgent::hasPath() const {
  if (!system_ || !hasDestination_) return false;
  const dtCrowdAgent* ag = system_->impl_->crowdAgent(*this);
  return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

float NavMeshAgent::remainingDistance() const { return system_ ? system_->impl_->remaining(*this) : 0.0f; }

// The straight line is never longer than the path, so when it already exceeds d the answer is
// known without working out the corners. With d = 5 and a goal 8 away in a straight line, the path
// is at least 8. Other cases use the full distance, and a pending path counts as infinitely long.
bool NavMeshAgent::remainingDistanceAbove(float d) const {
  const dtCrowdAgent* ag = system_ ? system_->impl_->crowdAgent(*this) : nullptr;
  if (ag && hasDestination_ && !wantsDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
      ag->corridor.getPathCount() > 0 && dtVdist(ag->npos, ag->targetPos) > d)
    return true;
  return remainingDistance() > d;
}

Vec3 NavMeshAgent::velocity() const {
  const dtCrowdAgent* ag = system_ ? system_->impl_->crowdAgent(*this) : nullptr;
  return ag ? fromArr(ag->vel) : Vec3(0);
}

// The simulated feet position, which other code can follow when updatePosition is off.
Vec3 NavMeshAgent::nextPosition() const {
  const dtCrowdAgent* ag = system_ ? system_->impl_->crowdAgent(*this) : nullptr;
  return ag ? fromArr(ag->npos) : transform().position() - Vec3(0, baseOffset, 0);
}

bool NavMeshAgent::isOnNavMesh() const {
  const dtCrowdAgent* ag = system_ ? system_->impl_->crowdAgent(*this) : nullptr;
  // False while the agent crosses an off-mesh link, since that is a different crowd state.
  return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

}  // namespace sky
