/*
 * Turns scene objects that carry a PathNode into numbered, linked nodes and answers distance
 * queries on them. Both factories gather objects for build(), which fills the node list, the
 * object index and a grid of square x/z cells. within() reads the cells around a point, and
 * nearest() calls it with a growing radius.
 */
#include "platform/kits/traffic/road_graph.h"

#include "platform/navigation.h"

#include <cmath>

namespace sky {

namespace {
void collect(GameObject& o, std::vector<GameObject*>& out) {
  if (o.getComponent<PathNode>()) out.push_back(&o);
  for (Transform* t : o.transform().children()) collect(t->gameObject(), out);
}
}  // namespace

RoadGraph RoadGraph::fromTag(World& w, const std::string& tag) {
  std::vector<GameObject*> objs;
  for (GameObject* o : w.findAllWithTag(tag))
    if (o->getComponent<PathNode>()) objs.push_back(o);
  RoadGraph g;
  g.build(objs);
  return g;
}

RoadGraph RoadGraph::fromRoot(GameObject& root) {
  std::vector<GameObject*> objs;
  collect(root, objs);
  RoadGraph g;
  g.build(objs);
  return g;
}

long long RoadGraph::cellOf(float x, float z) const {
  long long cx = static_cast<long long>(std::floor(x / cell_)), cz = static_cast<long long>(std::floor(z / cell_));
  // within() repeats this formula, so the two must change together. With 50 m cells, x 120 and z
  // -30 give cells 2 and -1, key 2000005; floor keeps -30 out of cell 0.
  return cx * 1000003LL + cz;
}

void RoadGraph::build(const std::vector<GameObject*>& objects) {
  nodes_.clear();
  index_.clear();
  grid_.clear();
  nodes_.reserve(objects.size());
  for (GameObject* o : objects) {
    index_[o] = static_cast<int>(nodes_.size());
    Node n;
    n.position = o->transform().position();
    n.direction = o->transform().forward();
    n.speedLimit = o->getComponent<PathNode>()->speedLimit;
    n.object = o;
    nodes_.push_back(n);
  }
  // Links need a second pass, since a node may lead to one numbered after it.
  for (size_t i = 0; i < objects.size(); ++i) {
    for (const Ref<GameObject>& r : objects[i]->getComponent<PathNode>()->next) {
      GameObject* o = r.get();
      auto it = o ? index_.find(o) : index_.end();
      // Drops null links, links out of the set and links to itself.
      if (it == index_.end() || it->second == static_cast<int>(i)) continue;
      nodes_[i].next.push_back(it->second);
      nodes_[static_cast<size_t>(it->second)].previous.push_back(static_cast<int>(i));
    }
  }
  for (size_t i = 0; i < nodes_.size(); ++i)
    grid_[cellOf(nodes_[i].position.x, nodes_[i].position.z)].push_back(static_cast<int>(i));
}

std::vector<int> RoadGraph::within(const Vec3& p, float radius) const {
  std::vector<int> out;
  // Rounded up so the square of cells covers the circle wherever p lies in its cell: radius 60
  // gives 2, so 5 by 5 cells.
  int r = static_cast<int>(std::ceil(radius / cell_));
  long long cx = static_cast<long long>(std::floor(p.x / cell_)), cz = static_cast<long long>(std::floor(p.z / cell_));
  for (long long dx = -r; dx <= r; ++dx)
    for (long long dz = -r; dz <= r; ++dz) {
      auto it = grid_.find((cx + dx) * 1000003LL + (cz + dz));
      if (it == grid_.end()) continue;
      for (int i : it->second) {
        const Vec3& q = nodes_[static_cast<size_t>(i)].position;
        float ddx = q.x - p.x, ddz = q.z - p.z;
        if (ddx * ddx + ddz * ddz <= radius * radius) out.push_back(i);
      }
    }
  return out;
}

int RoadGraph::nearest(const Vec3& p, float maxDistance) const {
  int best = -1;
  float bestD = maxDistance * maxDistance;
  // Grow the search ring until something is found (or the limit is passed).
  for (float radius = cell_; best < 0; radius *= 2) {
    for (int i : within(p, std::min(radius, maxDistance))) {
      const Vec3& q = nodes_[static_cast<size_t>(i)].position;
      float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
      // Equality lets a node exactly at maxDistance count; between equally near nodes the later
      // one wins.
      if (d <= bestD) {
        bestD = d;
        best = i;
      }
    }
    // Ends the search on an empty graph too: radii double from 50, so the ring of 102400 m is the
    // last.
    if (radius >= maxDistance || radius > 1e5f) break;
  }
  return best;
}

int RoadGraph::indexOf(const GameObject& o) const {
  auto it = index_.find(&o);
  return it == index_.end() ? -1 : it->second;
}

}  // namespace sky
