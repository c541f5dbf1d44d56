// A network of path nodes (the city's road nodes tagged "ways", or its walking paths) read once into
// positions and links, with a nearest-node query.
//
// Contract: every node is a scene object with a PathNode whose `next` lists the nodes one may go on to, in
// driving (or walking) order; links to objects without a PathNode, or outside the set, are dropped. The
// graph keeps the nodes' positions as read; it does not follow them if they move.
#pragma once

#include "platform/scene.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace sky {

class RoadGraph {
 public:
  struct Node {
    Vec3 position{0};
    Vec3 direction{0, 0, 1};  // the node's forward axis (its lane's direction)
    float speedLimit = 0;     // m/s, 0 for none
    std::vector<int> next;
    std::vector<int> previous;
    Ref<GameObject> object;
  };

  // Every active object tagged `tag` that has a PathNode.
  static RoadGraph fromTag(World& w, const std::string& tag);
  // Every object with a PathNode at or below `root`.
  static RoadGraph fromRoot(GameObject& root);

  int size() const { return static_cast<int>(nodes_.size()); }
  bool empty() const { return nodes_.empty(); }
  const Node& node(int i) const { return nodes_[static_cast<size_t>(i)]; }
  // The nearest node to `p` within `maxDistance` (horizontal), or -1.
  int nearest(const Vec3& p, float maxDistance = 1e9f) const;
  // Nodes within `radius` of `p` (horizontal).
  std::vector<int> within(const Vec3& p, float radius) const;
  int indexOf(const GameObject& o) const;

 private:
  void build(const std::vector<GameObject*>& objects);
  long long cellOf(float x, float z) const;
  std::vector<Node> nodes_;
  std::unordered_map<const GameObject*, int> index_;
  std::unordered_map<long long, std::vector<int>> grid_;
  float cell_ = 50;
};

}  // namespace sky
