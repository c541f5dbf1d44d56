// Recast build of a tiled navigation mesh. Tiles are independent, so worker threads take them one at a time
// from a shared counter; the finished tile data is added to the Detour mesh on the calling thread.
// Tiles whose voxels are alike (open ground, a lake, one wide roof, the city's edge) share the costly
// voxel steps.
#include "platform/navigation/navmesh_impl.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <thread>

namespace sky {

NavMeshData::Impl::~Impl() { dtFreeNavMesh(mesh); }

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()) {}
NavMeshData::~NavMeshData() = default;

std::shared_ptr<NavMeshData> NavMeshData::Impl::wrap(dtNavMesh* mesh, const NavMeshBuildSettings& settings,
                                                     const NavBounds& bounds) {
  std::shared_ptr<NavMeshData> data(new NavMeshData());
  data->impl_->mesh = mesh;
  data->impl_->settings = settings;
  data->impl_->bounds = bounds;
  return data;
}

int NavMeshData::tileCount() const {
  const dtNavMesh* m = impl_->mesh;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t->header) ++n;
  return n;
}

int NavMeshData::polygonCount() const {
  const dtNavMesh* m = impl_->mesh;
  int n = 0;
  for (int i = 0; i < m->getMaxTiles(); ++i)
    if (const dtMeshTile* t = m->getTile(i); t->header) n += t->header->polyCount;
  return n;
}

int NavMeshData::sharedTileCount() const { return impl_->sharedTiles; }
NavBounds NavMeshData::bounds() const { return impl_->bounds; }
const NavMeshBuildSettings& NavMeshData::settings() const { return impl_->settings; }

const NavMeshTriangulation& NavMeshData::triangulation() const {
  std::call_once(impl_->triangulationOnce, [this] {
    NavMeshTriangulation& out = impl_->triangulation;
    const dtNavMesh* m = impl_->mesh;
    std::vector<int> remap;
    for (int ti = 0; ti < m->getMaxTiles(); ++ti) {
      const dtMeshTile* tile = m->getTile(ti);
      if (!tile->header) continue;
      // Polygon vertices are shared within a tile; detail vertices belong to one polygon.
      remap.assign(tile->header->vertCount, -1);
      for (int pi = 0; pi < tile->header->polyCount; ++pi) {
        const dtPoly& poly = tile->polys[pi];
        if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
        const dtPolyDetail& pd = tile->detailMeshes[pi];
        for (int j = 0; j < pd.triCount; ++j) {
          const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
          for (int k = 0; k < 3; ++k) {
            int index;
            if (t[k] < poly.vertCount) {
              int v = poly.verts[t[k]];
              if (remap[v] < 0) {
                remap[v] = static_cast<int>(out.vertices.size());
                const float* p = &tile->verts[v * 3];
                out.vertices.emplace_back(p[0], p[1], p[2]);
              }
              index = remap[v];
            } else {
              const float* p = &tile->detailVerts[(pd.vertBase + t[k] - poly.vertCount) * 3];
              index = static_cast<int>(out.vertices.size());
              out.vertices.emplace_back(p[0], p[1], p[2]);
            }
            out.indices.push_back(index);
          }
          out.areas.push_back(poly.getArea());
        }
      }
    }
  });
  return impl_->triangulation;
}

namespace {

struct TileResult {
  int x = 0, y = 0;
  unsigned char* data = nullptr;
  int size = 0;
};

// Recast context that keeps the first error so that a failed tile can say why.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(false) { enableLog(true); }
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, static_cast<size_t>(len));
  }
};

// What a tile's heightfield holds when each column has at most one span and all spans are alike (the
// same bottom, top and area): that span and which columns have it. Open ground, a lake bed, a wide roof,
// or the city's edge running through a row of tiles at the same place in each.
struct ColumnPattern {
  uint32_t span = 0;
  std::vector<uint64_t> filled;  // one bit per column
  bool operator==(const ColumnPattern& o) const { return span == o.span && filled == o.filled; }
};

// False for a heightfield with a column of several spans, spans that differ, or no span at all.
bool columnPattern(const rcHeightfield& hf, ColumnPattern& out) {
  const int columns = hf.width * hf.height;
  out.filled.assign(static_cast<size_t>((columns + 63) / 64), 0);
  const rcSpan* first = nullptr;
  for (int i = 0; i < columns; ++i) {
    const rcSpan* s = hf.spans[i];
    if (!s) continue;
    if (s->next) return false;
    if (!first) first = s;
    else if (s->smin != first->smin || s->smax != first->smax || s->area != first->area) return false;
    out.filled[static_cast<size_t>(i) / 64] |= uint64_t{1} << (i % 64);
  }
  if (!first) return false;
  out.span = (static_cast<uint32_t>(first->smin) << (RC_SPAN_HEIGHT_BITS + 6)) |
             (static_cast<uint32_t>(first->smax) << 6) | static_cast<uint32_t>(first->area);
  return true;
}

// Tiles with the same column pattern (and no area mark) give the same compact heightfield, distance field
// and regions wherever they lie: those are voxel data, and only the field's bounds place them in the
// world. The first tile of each pattern is built in full and kept; the others take a copy of its regions
// with their own bounds and run only the steps that read the bounds (contours, polygons, detail), so
// every tile comes out exactly as a full build makes it.
class AlikeTiles {
 public:
  std::atomic<int> shared{0};  // tiles that took a kept tile's regions

  AlikeTiles() = default;
  AlikeTiles(const AlikeTiles&) = delete;
  AlikeTiles& operator=(const AlikeTiles&) = delete;
  ~AlikeTiles() {
    for (auto& k : kept_) rcFreeCompactHeightfield(k.second);
  }
  const rcCompactHeightfield* find(const ColumnPattern& p) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& k : kept_)
      if (k.first == p) return k.second;
    return nullptr;
  }
  bool full() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size() >= kMaxKept;
  }
  // Keeps `chf` (read-only from now on) when its pattern has none yet and there is room; false leaves it
  // with the caller.
  bool keep(const ColumnPattern& p, rcCompactHeightfield* chf) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kMaxKept) return false;
    for (const auto& k : kept_)
      if (k.first == p) return false;
    kept_.emplace_back(p, chf);
    return true;
  }

 private:
  static constexpr size_t kMaxKept = 64;  // a kept tile is a few hundred kB
  std::mutex mutex_;
  std::vector<std::pair<ColumnPattern, rcCompactHeightfield*>> kept_;
};

// A copy of a compact heightfield with the given bounds across the ground (every tile spans the same
// heights). nullptr when out of memory.
rcCompactHeightfield* placedCopy(const rcCompactHeightfield& kept, const rcConfig& cfg) {
  rcCompactHeightfield* f = rcAllocCompactHeightfield();
  if (!f) return nullptr;
  f->width = kept.width;
  f->height = kept.height;
  f->spanCount = kept.spanCount;
  f->walkableHeight = kept.walkableHeight;
  f->walkableClimb = kept.walkableClimb;
  f->borderSize = kept.borderSize;
  f->maxDistance = kept.maxDistance;
  f->maxRegions = kept.maxRegions;
  f->bmin[0] = cfg.bmin[0];
  f->bmin[1] = kept.bmin[1];
  f->bmin[2] = cfg.bmin[2];
  f->bmax[0] = cfg.bmax[0];
  f->bmax[1] = kept.bmax[1];
  f->bmax[2] = cfg.bmax[2];
  f->cs = kept.cs;
  f->ch = kept.ch;
  auto copy = [](auto*& to, const auto* from, size_t n) {
    using T = std::remove_const_t<std::remove_pointer_t<std::remove_reference_t<decltype(to)>>>;
    to = static_cast<T*>(rcAlloc(sizeof(T) * n, RC_ALLOC_PERM));
    if (to) std::memcpy(to, from, sizeof(T) * n);
    return to != nullptr;
  };
  const size_t cells = static_cast<size_t>(kept.width) * static_cast<size_t>(kept.height);
  const size_t spans = static_cast<size_t>(kept.spanCount);
  if (!copy(f->cells, kept.cells, cells) || !copy(f->spans, kept.spans, spans) ||
      !copy(f->dist, kept.dist, spans) || !copy(f->areas, kept.areas, spans)) {
    rcFreeCompactHeightfield(f);
    return nullptr;
  }
  return f;
}

struct BuildInput {
  const NavMeshGeometry* geometry = nullptr;
  NavMeshBuildSettings settings;
  rcConfig base{};          // everything but the tile bounds
  float origin[3] = {0, 0, 0};
  float top = 0;            // highest y of the geometry
  float tileWorld = 0;      // tile side in metres
  int tilesX = 0, tilesZ = 0;
  int maxPolys = 0;         // polygons a tile may hold (bits of the polygon reference)
  std::vector<unsigned char> triAreas;  // Recast area per triangle after the slope test
  std::vector<std::vector<int>> tileTris;
  std::vector<std::vector<int>> tileBoxes;
  AlikeTiles* alike = nullptr;
};

// Fills the cells of a solid box inside the tile's heightfield with one span each.
void rasterizeBox(rcContext& ctx, rcHeightfield& hf, const NavMeshGeometry::Box& box, int mergeThreshold) {
  const float cs = hf.cs, ch = hf.ch;
  const float ex = std::abs(box.cosYaw) * box.half.x + std::abs(box.sinYaw) * box.half.z;
  const float ez = std::abs(box.sinYaw) * box.half.x + std::abs(box.cosYaw) * box.half.z;
  int x0 = std::max(0, static_cast<int>(std::floor((box.center.x - ex - hf.bmin[0]) / cs)));
  int x1 = std::min(hf.width - 1, static_cast<int>(std::floor((box.center.x + ex - hf.bmin[0]) / cs)));
  int z0 = std::max(0, static_cast<int>(std::floor((box.center.z - ez - hf.bmin[2]) / cs)));
  int z1 = std::min(hf.height - 1, static_cast<int>(std::floor((box.center.z + ez - hf.bmin[2]) / cs)));
  if (x0 > x1 || z0 > z1) return;
  float lo = (box.center.y - box.half.y - hf.bmin[1]) / ch;
  float hi = (box.center.y + box.half.y - hf.bmin[1]) / ch;
  if (hi < 0) return;
  int smin = std::clamp(static_cast<int>(std::floor(lo)), 0, RC_SPAN_MAX_HEIGHT);
  int smax = std::clamp(static_cast<int>(std::ceil(hi)), smin + 1, RC_SPAN_MAX_HEIGHT);
  const unsigned char area = navdetail::recastArea(box.top);
  const bool axisAligned = box.sinYaw == 0.0f;
  if (axisAligned) {
    // The cells whose centres lie inside are one run of columns and one of rows: trim the ends by the
    // same centre test, then fill without testing each cell.
    auto inside = [cs](int i, float start, float centre, float half) {
      float p = start + (i + 0.5f) * cs;
      return !(std::abs(p - centre) > half);
    };
    while (x0 <= x1 && !inside(x0, hf.bmin[0], box.center.x, box.half.x)) ++x0;
    while (x1 >= x0 && !inside(x1, hf.bmin[0], box.center.x, box.half.x)) --x1;
    while (z0 <= z1 && !inside(z0, hf.bmin[2], box.center.z, box.half.z)) ++z0;
    while (z1 >= z0 && !inside(z1, hf.bmin[2], box.center.z, box.half.z)) --z1;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), area,
                  mergeThreshold);
    return;
  }
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      float px = hf.bmin[0] + (x + 0.5f) * cs, pz = hf.bmin[2] + (z + 0.5f) * cs;
      float dx = px - box.center.x, dz = pz - box.center.z;
      float lx = box.cosYaw * dx - box.sinYaw * dz;
      float lz = box.sinYaw * dx + box.cosYaw * dz;
      if (std::abs(lx) > box.half.x || std::abs(lz) > box.half.z) continue;
      rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax), area,
                mergeThreshold);
    }
  }
}

bool finishTile(const BuildInput& in, const rcConfig& cfg, BuildContext& ctx, rcCompactHeightfield& chf, int tx,
                int tz, TileResult& out, std::string& error);

// Builds one tile. Returns false only on a Recast failure; an empty tile succeeds with no data.
bool buildTile(const BuildInput& in, int tx, int tz, TileResult& out, std::string& error) {
  BuildContext ctx;
  rcConfig cfg = in.base;
  const float border = cfg.borderSize * cfg.cs;
  cfg.bmin[0] = in.origin[0] + tx * in.tileWorld - border;
  cfg.bmin[1] = in.origin[1];
  cfg.bmin[2] = in.origin[2] + tz * in.tileWorld - border;
  cfg.bmax[0] = in.origin[0] + (tx + 1) * in.tileWorld + border;
  cfg.bmax[1] = in.top;
  cfg.bmax[2] = in.origin[2] + (tz + 1) * in.tileWorld + border;

  const int bin = tz * in.tilesX + tx;
  const auto& tris = in.tileTris[bin];
  const auto& boxes = in.tileBoxes[bin];
  if (tris.empty() && boxes.empty()) return true;

  struct Cleanup {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    ~Cleanup() {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(chf);
    }
  } c;

  c.solid = rcAllocHeightfield();
  if (!c.solid || !rcCreateHeightfield(&ctx, *c.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    error = "out of memory for a heightfield";
    return false;
  }
  const auto& g = *in.geometry;
  if (!tris.empty()) {
    std::vector<int> idx;
    std::vector<unsigned char> areas;
    idx.reserve(tris.size() * 3);
    areas.reserve(tris.size());
    for (int t : tris) {
      idx.insert(idx.end(), g.triangleData().begin() + t * 3, g.triangleData().begin() + t * 3 + 3);
      areas.push_back(in.triAreas[t]);
    }
    if (!rcRasterizeTriangles(&ctx, g.vertexData().data(), static_cast<int>(g.vertexData().size() / 3),
                              idx.data(), areas.data(), static_cast<int>(areas.size()), *c.solid,
                              cfg.walkableClimb)) {
      error = "rasterization failed: " + ctx.firstError;
      return false;
    }
  }
  for (int b : boxes) rasterizeBox(ctx, *c.solid, g.boxes()[b], cfg.walkableClimb);

  auto marked = [&](const NavMeshGeometry::Mark& m) {
    return !(m.max.x < cfg.bmin[0] || m.min.x > cfg.bmax[0] || m.max.z < cfg.bmin[2] || m.min.z > cfg.bmax[2]);
  };
  // An area mark changes a tile's voxels by where it lies, so a marked tile is built in full.
  ColumnPattern pattern;
  const bool patterned = in.settings.shareAlikeTiles &&
                         std::none_of(g.marks().begin(), g.marks().end(), marked) &&
                         columnPattern(*c.solid, pattern);
  if (patterned) {
    if (const rcCompactHeightfield* kept = in.alike->find(pattern)) {
      c.chf = placedCopy(*kept, cfg);
      if (!c.chf) {
        error = "out of memory for a compact heightfield";
        return false;
      }
      in.alike->shared.fetch_add(1);
      return finishTile(in, cfg, ctx, *c.chf, tx, tz, out, error);
    }
  }

  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *c.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *c.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *c.solid);

  c.chf = rcAllocCompactHeightfield();
  if (!c.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *c.solid, *c.chf)) {
    error = "compact heightfield failed: " + ctx.firstError;
    return false;
  }
  rcFreeHeightField(c.solid);
  c.solid = nullptr;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *c.chf)) {
    error = "erosion failed: " + ctx.firstError;
    return false;
  }
  for (const auto& m : g.marks()) {
    if (!marked(m)) continue;
    float mn[3] = {m.min.x, m.min.y, m.min.z}, mx[3] = {m.max.x, m.max.y, m.max.z};
    rcMarkBoxArea(&ctx, mn, mx, navdetail::recastArea(m.area), *c.chf);
  }
  if (!rcBuildDistanceField(&ctx, *c.chf) ||
      !rcBuildRegions(&ctx, *c.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    error = "regions failed: " + ctx.firstError;
    return false;
  }
  // Kept for the tiles of its pattern only when its bounds are the tile's own, as a placed copy's are.
  const rcCompactHeightfield& chf = *c.chf;
  if (patterned && chf.bmin[0] == cfg.bmin[0] && chf.bmin[2] == cfg.bmin[2] && chf.bmax[0] == cfg.bmax[0] &&
      chf.bmax[2] == cfg.bmax[2] && !in.alike->full() && !in.alike->find(pattern)) {
    rcCompactHeightfield* kept = placedCopy(chf, cfg);
    if (kept && !in.alike->keep(pattern, kept)) rcFreeCompactHeightfield(kept);
  }
  return finishTile(in, cfg, ctx, *c.chf, tx, tz, out, error);
}

// The steps after the regions: contours, polygons, detail, and the Detour tile data.
bool finishTile(const BuildInput& in, const rcConfig& cfg, BuildContext& ctx, rcCompactHeightfield& chf, int tx,
                int tz, TileResult& out, std::string& error) {
  struct Cleanup {
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Cleanup() {
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
    }
  } c;
  c.cset = rcAllocContourSet();
  if (!c.cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *c.cset)) {
    error = "contours failed: " + ctx.firstError;
    return false;
  }
  if (c.cset->nconts == 0) return true;
  c.pmesh = rcAllocPolyMesh();
  if (!c.pmesh || !rcBuildPolyMesh(&ctx, *c.cset, cfg.maxVertsPerPoly, *c.pmesh)) {
    error = "polygon mesh failed: " + ctx.firstError;
    return false;
  }
  c.dmesh = rcAllocPolyMeshDetail();
  if (!c.dmesh || !rcBuildPolyMeshDetail(&ctx, *c.pmesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                                         *c.dmesh)) {
    error = "detail mesh failed: " + ctx.firstError;
    return false;
  }
  if (c.pmesh->npolys == 0) return true;
  if (c.pmesh->nverts >= 0xffff || c.pmesh->npolys > in.maxPolys) {
    error = "too many polygons in a tile; use smaller tiles";
    return false;
  }
  // Recast areas 1..n are our areas 0..n-1; each polygon's flag is its area's mask bit.
  for (int i = 0; i < c.pmesh->npolys; ++i) {
    unsigned char a = c.pmesh->areas[i];
    if (a == RC_NULL_AREA || a > kNavAreaCount) {
      c.pmesh->areas[i] = 0;
      c.pmesh->flags[i] = 0;
    } else {
      c.pmesh->areas[i] = static_cast<unsigned char>(a - 1);
      c.pmesh->flags[i] = static_cast<unsigned short>(1u << (a - 1));
    }
  }
  dtNavMeshCreateParams p{};
  p.verts = c.pmesh->verts;
  p.vertCount = c.pmesh->nverts;
  p.polys = c.pmesh->polys;
  p.polyAreas = c.pmesh->areas;
  p.polyFlags = c.pmesh->flags;
  p.polyCount = c.pmesh->npolys;
  p.nvp = c.pmesh->nvp;
  p.detailMeshes = c.dmesh->meshes;
  p.detailVerts = c.dmesh->verts;
  p.detailVertsCount = c.dmesh->nverts;
  p.detailTris = c.dmesh->tris;
  p.detailTriCount = c.dmesh->ntris;
  p.walkableHeight = in.settings.agentHeight;
  p.walkableRadius = in.settings.agentRadius;
  p.walkableClimb = in.settings.agentMaxClimb;
  p.tileX = tx;
  p.tileY = tz;
  p.tileLayer = 0;
  rcVcopy(p.bmin, c.pmesh->bmin);
  rcVcopy(p.bmax, c.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
    error = "Detour could not pack a tile";
    return false;
  }
  out.x = tx;
  out.y = tz;
  return true;
}

int ceilLog2(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

}  // namespace

std::shared_ptr<NavMeshData> NavMeshData::build(const NavMeshGeometry& geometry,
                                                const NavMeshBuildSettings& s, std::string* error,
                                                const std::function<void(float)>& progress) {
  auto fail = [&](std::string why) -> std::shared_ptr<NavMeshData> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (geometry.empty()) return fail("the navigation geometry is empty");
  if (s.cellSize <= 0 || s.cellHeight <= 0 || s.tileSize < 8 || s.vertsPerPoly < 3 ||
      s.vertsPerPoly > DT_VERTS_PER_POLYGON)
    return fail("invalid navigation build settings");

  BuildInput in;
  AlikeTiles alike;
  in.alike = &alike;
  in.geometry = &geometry;
  in.settings = s;
  NavBounds b = geometry.bounds();
  // Walkable tops need head room above the highest surface.
  b.max.y += s.agentHeight + 1.0f;
  in.origin[0] = b.min.x;
  in.origin[1] = b.min.y - 1.0f;
  in.origin[2] = b.min.z;
  in.top = b.max.y;
  if ((in.top - in.origin[1]) / s.cellHeight >= RC_SPAN_MAX_HEIGHT)
    return fail("the geometry is too tall for the cell height");

  rcConfig& cfg = in.base;
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = s.vertsPerPoly;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

  in.tileWorld = s.tileSize * s.cellSize;
  in.tilesX = std::max(1, static_cast<int>(std::ceil((b.max.x - b.min.x) / in.tileWorld)));
  in.tilesZ = std::max(1, static_cast<int>(std::ceil((b.max.z - b.min.z) / in.tileWorld)));
  const int tileBits = std::max(1, ceilLog2(static_cast<unsigned>(in.tilesX * in.tilesZ)));
  if (tileBits > 14) return fail("too many navigation tiles; use bigger tiles or cells");
  const int polyBits = 22 - tileBits;
  in.maxPolys = 1 << polyBits;

  // Slope test once per triangle, then every triangle and box into the tiles its footprint touches.
  const auto& verts = geometry.vertexData();
  const auto& tris = geometry.triangleData();
  const int ntris = geometry.triangleCount();
  in.triAreas.resize(ntris);
  const float walkableY = std::cos(s.agentMaxSlope * math::kDeg2Rad);
  in.tileTris.resize(in.tilesX * in.tilesZ);
  in.tileBoxes.resize(in.tilesX * in.tilesZ);
  const float border = cfg.borderSize * cfg.cs;
  auto binRange = [&](float x0, float z0, float x1, float z1, auto&& put) {
    int a = std::max(0, static_cast<int>(std::floor((x0 - border - in.origin[0]) / in.tileWorld)));
    int bx = std::min(in.tilesX - 1, static_cast<int>(std::floor((x1 + border - in.origin[0]) / in.tileWorld)));
    int c = std::max(0, static_cast<int>(std::floor((z0 - border - in.origin[2]) / in.tileWorld)));
    int d = std::min(in.tilesZ - 1, static_cast<int>(std::floor((z1 + border - in.origin[2]) / in.tileWorld)));
    for (int z = c; z <= d; ++z)
      for (int x = a; x <= bx; ++x) put(z * in.tilesX + x);
  };
  for (int t = 0; t < ntris; ++t) {
    const float* v0 = &verts[tris[t * 3] * 3];
    const float* v1 = &verts[tris[t * 3 + 1] * 3];
    const float* v2 = &verts[tris[t * 3 + 2] * 3];
    Vec3 e0(v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]);
    Vec3 e1(v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]);
    Vec3 n = math::normalize(glm::cross(e0, e1));
    NavArea area = geometry.triangleAreas()[t];
    in.triAreas[t] = n.y > walkableY ? navdetail::recastArea(area) : RC_NULL_AREA;
    float x0 = std::min({v0[0], v1[0], v2[0]}), x1 = std::max({v0[0], v1[0], v2[0]});
    float z0 = std::min({v0[2], v1[2], v2[2]}), z1 = std::max({v0[2], v1[2], v2[2]});
    binRange(x0, z0, x1, z1, [&](int bin) { in.tileTris[bin].push_back(t); });
  }
  for (int i = 0; i < geometry.boxCount(); ++i) {
    const auto& box = geometry.boxes()[i];
    float ex = std::abs(box.cosYaw) * box.half.x + std::abs(box.sinYaw) * box.half.z;
    float ez = std::abs(box.sinYaw) * box.half.x + std::abs(box.cosYaw) * box.half.z;
    binRange(box.center.x - ex, box.center.z - ez, box.center.x + ex, box.center.z + ez,
             [&](int bin) { in.tileBoxes[bin].push_back(i); });
  }

  // Build every tile on the worker threads.
  const int tileCount = in.tilesX * in.tilesZ;
  unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  int threads = s.threads > 0 ? s.threads : static_cast<int>(hw);
  threads = std::clamp(threads, 1, tileCount);
  std::vector<TileResult> results(tileCount);
  std::vector<std::string> errors(threads);
  std::atomic<int> next{0}, done{0};
  std::atomic<bool> failed{false};
  auto work = [&](int worker) {
    for (;;) {
      int i = next.fetch_add(1);
      if (i >= tileCount || failed.load()) return;
      if (!buildTile(in, i % in.tilesX, i / in.tilesX, results[i], errors[worker])) {
        failed = true;
        return;
      }
      const int built = done.fetch_add(1) + 1;
      // Worker 0 is the calling thread: the only one that reports.
      if (worker == 0 && progress) progress(static_cast<float>(built) / static_cast<float>(tileCount));
    }
  };
  std::vector<std::thread> pool;
  for (int w = 1; w < threads; ++w) pool.emplace_back(work, w);
  work(0);
  for (auto& t : pool) t.join();
  if (progress && !failed) progress(1.0f);

  dtNavMesh* mesh = dtAllocNavMesh();
  auto freeResults = [&] {
    for (auto& r : results) {
      dtFree(r.data);
      r.data = nullptr;
    }
  };
  if (failed) {
    freeResults();
    dtFreeNavMesh(mesh);
    for (auto& e : errors)
      if (!e.empty()) return fail("navigation tile build failed: " + e);
    return fail("navigation tile build failed");
  }
  dtNavMeshParams params{};
  params.orig[0] = in.origin[0];
  params.orig[1] = in.origin[1];
  params.orig[2] = in.origin[2];
  params.tileWidth = in.tileWorld;
  params.tileHeight = in.tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    freeResults();
    dtFreeNavMesh(mesh);
    return fail("Detour could not make a navigation mesh");
  }
  for (auto& r : results) {
    if (!r.data) continue;
    if (dtStatusFailed(mesh->addTile(r.data, r.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      freeResults();
      dtFreeNavMesh(mesh);
      return fail("Detour rejected a navigation tile");
    }
    r.data = nullptr;  // the mesh owns it now
  }
  NavBounds nb{Vec3(in.origin[0], in.origin[1], in.origin[2]), b.max};
  auto data = Impl::wrap(mesh, s, nb);
  data->impl_->sharedTiles = alike.shared.load();
  return data;
}

}  // namespace sky
