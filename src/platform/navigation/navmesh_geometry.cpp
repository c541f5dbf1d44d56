// Input geometry of a navigation mesh, build settings and their hashes.
#include "platform/navigation/navmesh_impl.h"

#include <algorithm>
#include <cmath>

namespace sky {

// Collects the surfaces a navigation mesh is built from and reduces them, and the build settings,
// to 64-bit hashes. Upright boxes stay compact as centre, half size and yaw, while tilted boxes,
// meshes and single triangles go into shared flat vertex and index arrays with one area entry per
// triangle. bounds() and hash() read whatever has been added up to the call. The hashes follow the
// order of insertion, so the same pieces added in another order count as different input.
const char* navAreaName(NavArea a) {
  switch (a) {
    case NavArea::Sidewalk: return "Sidewalk";
    case NavArea::Street: return "Street";
    case NavArea::Park: return "Park";
    case NavArea::Roof: return "Roof";
    case NavArea::None: return "None";
  }
  return "?";
}

const char* navCacheStatusName(NavCacheStatus s) {
  switch (s) {
    case NavCacheStatus::Loaded: return "loaded";
    case NavCacheStatus::Missing: return "missing";
    case NavCacheStatus::Stale: return "stale";
    case NavCacheStatus::Corrupt: return "corrupt";
  }
  // A value that matches no case still yields a printable string instead of null.
  return "?";
}

int NavMeshGeometry::addVertex(const Vec3& v) {
  // Three floats make one vertex, so with 6 floats stored the new vertex gets index 2.
  int index = static_cast<int>(verts_.size() / 3);
  verts_.push_back(v.x);
  verts_.push_back(v.y);
  verts_.push_back(v.z);
  return index;
}

void NavMeshGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, NavArea area) {
  // Corners are not shared with earlier triangles: each call stores three new vertices, even at
  // equal positions.
  int ia = addVertex(a), ib = addVertex(b), ic = addVertex(c);
  tris_.insert(tris_.end(), {ia, ib, ic});
  areas_.push_back(area);
}

void NavMeshGeometry::addBox(const Vec3& mn, const Vec3& mx, NavArea topArea) {
  // The corners may come in any order; sorting them per axis keeps the half size from going
  // negative. Corners (4,0,0) and (0,2,2) give centre (2,1,1) and half size (2,1,1).
  Vec3 lo = glm::min(mn, mx), hi = glm::max(mn, mx);
  boxes_.push_back({(lo + hi) * 0.5f, (hi - lo) * 0.5f, 1.0f, 0.0f, topArea});
}

void NavMeshGeometry::addOrientedBox(const Vec3& center, const Vec3& half, const Quat& rotation,
                                     NavArea topArea) {
  Vec3 up = rotation * Vec3(0, 1, 0);
  // up.y is the cosine of the tilt, so this accepts boxes within about a quarter of a degree of
  // upright. An upside-down box has up.y near -1 and takes the triangle path.
  if (up.y > 0.99999f) {
    Vec3 fwd = rotation * Vec3(0, 0, 1);
    // Dividing by the horizontal length makes the cosine and sine a unit pair again despite the
    // small tilt allowed above.
    float len = std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z);
    // Yaw as a turn of the box's x axis: world = (cos * lx + sin * lz, -sin * lx + cos * lz).
    boxes_.push_back({center, glm::abs(half), fwd.z / len, fwd.x / len, topArea});
    return;
  }
  // Corners: bit 0 -> +x, bit 1 -> +y, bit 2 -> +z.
  int base = static_cast<int>(verts_.size() / 3);
  for (int i = 0; i < 8; ++i) {
    Vec3 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
    addVertex(center + rotation * local);
  }
  // Each face wound so that its normal points out of the box.
  static const int faces[6][4] = {
      {2, 6, 7, 3}, {0, 1, 5, 4}, {1, 3, 7, 5}, {0, 4, 6, 2}, {4, 5, 7, 6}, {0, 2, 3, 1},
  };
  for (const auto& q : faces) {
    // The quad is split along its q[0] to q[2] diagonal, and both halves keep its winding: the top
    // face gives 2, 6, 7 and 2, 7, 3.
    tris_.insert(tris_.end(), {base + q[0], base + q[1], base + q[2]});
    tris_.insert(tris_.end(), {base + q[0], base + q[2], base + q[3]});
    areas_.push_back(topArea);  // only faces that turn out flat enough become walkable
    areas_.push_back(topArea);
  }
}

void NavMeshGeometry::addMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                              const Mat4& toWorld, NavArea area) {
  // Taken before the vertices go in, because the mesh's indices count from 0: with 4 vertices
  // already stored, its triangle 0, 1, 2 becomes 4, 5, 6.
  int base = static_cast<int>(verts_.size() / 3);
  for (const Vec3& v : vertices) addVertex(Vec3(toWorld * Vec4(v, 1)));
  const int n = static_cast<int>(vertices.size());
  // One or two indices left over at the end are ignored, so 7 indices give two triangles.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // a bad index drops its triangle
    tris_.insert(tris_.end(), {base + a, base + b, base + c});
    areas_.push_back(area);
  }
}

// A mark adds no surface: bounds() leaves it out, but hash() includes it.
void NavMeshGeometry::markArea(const Vec3& mn, const Vec3& mx, NavArea area) {
  marks_.push_back({glm::min(mn, mx), glm::max(mn, mx), area});
}

NavBounds NavMeshGeometry::bounds() const {
  NavBounds b;
  if (empty()) return b;
  // Starting inside out lets the first vertex or box set both ends.
  b.min = Vec3(math::kInfinity);
  b.max = Vec3(-math::kInfinity);
  for (size_t i = 0; i < verts_.size(); i += 3) {
    Vec3 v(verts_[i], verts_[i + 1], verts_[i + 2]);
    b.min = glm::min(b.min, v);
    b.max = glm::max(b.max, v);
  }
  for (const Box& box : boxes_) {
    // Footprint extent of the turned box along x and z.
    float ex = std::abs(box.cosYaw) * box.half.x + std::abs(box.sinYaw) * box.half.z;
    // A box with half size (2,1,1) turned by 90 degrees has cosine 0 and sine 1, so ex is 1 and ez
    // is 2.
    float ez = std::abs(box.sinYaw) * box.half.x + std::abs(box.cosYaw) * box.half.z;
    b.min = glm::min(b.min, box.center - Vec3(ex, box.half.y, ez));
    b.max = glm::max(b.max, box.center + Vec3(ex, box.half.y, ez));
  }
  return b;
}

uint64_t NavMeshGeometry::hash() const {
  navdetail::Hasher h;
  h.add(static_cast<uint64_t>(verts_.size()));
  h.add(verts_.data(), verts_.size() * sizeof(float));
  h.add(static_cast<uint64_t>(tris_.size()));
  h.add(tris_.data(), tris_.size() * sizeof(int));
  // No count of its own is needed, since there is one area for every three indices.
  h.add(areas_.data(), areas_.size() * sizeof(NavArea));
  h.add(static_cast<uint64_t>(boxes_.size()));
  // Fields go in one by one rather than as raw struct bytes, so padding cannot change the result.
  for (const Box& b : boxes_) {
    for (int i = 0; i < 3; ++i) h.add(b.center[i]);
    for (int i = 0; i < 3; ++i) h.add(b.half[i]);
    h.add(b.cosYaw);
    h.add(b.sinYaw);
    h.add(static_cast<uint64_t>(b.top));
  }
  h.add(static_cast<uint64_t>(marks_.size()));
  for (const Mark& m : marks_) {
    for (int i = 0; i < 3; ++i) h.add(m.min[i]);
    for (int i = 0; i < 3; ++i) h.add(m.max[i]);
    h.add(static_cast<uint64_t>(m.area));
  }
  return h.value();
}

uint64_t NavMeshBuildSettings::hash() const {
  navdetail::Hasher h;
  // A setting missing from this list can change without changing the hash, so a new field has to
  // be added here as well.
  for (float f : {cellSize, cellHeight, agentHeight, agentRadius, agentMaxClimb, agentMaxSlope, regionMinSize,
                  regionMergeSize, edgeMaxLength, edgeMaxError, detailSampleDistance, detailSampleMaxError})
    h.add(f);
  h.add(static_cast<uint64_t>(vertsPerPoly));
  h.add(static_cast<uint64_t>(tileSize));
  return h.value();
}

float NavMeshPath::length() const {
  float d = 0;
  // Starting at 1 makes a path with no corner or a single one 0 long.
  for (size_t i = 1; i < corners.size(); ++i) d += math::distance(corners[i - 1], corners[i]);
  return d;
}

}  // namespace sky
