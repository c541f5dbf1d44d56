// A pedestrian walking a network of path nodes on the navigation mesh (a NavMeshAgent on the same object).
//
// Contract: from the walking node nearest the start (or `startNode`) the agent walks to the next node, and
// on, picking a way at random where paths cross. pause() stops it where it stands (the animator bool "walk"
// false), resume() lets it walk on. The graph is the scene's TrafficSpawner's walking graph, or one read from
// the PathNodes below `paths`.
#pragma once

#include "platform/kits/traffic/road_graph.h"
#include "platform/scene.h"

#include <memory>

namespace sky {

class NavMeshAgent;

class PathWalker : public Behaviour {
  SKY_TYPE(PathWalker, Behaviour)

  Ref<GameObject> paths;
  Ref<GameObject> startNode;
  float walkSpeed = 1.4f;
  float nodeRadius = 1.5f;

  void pause();
  void resume();
  bool paused() const { return paused_; }
  int targetNode() const { return target_; }
  void setGraph(std::shared_ptr<const RoadGraph> g) { graph_ = std::move(g); }

  void start() override;
  void update() override;

 private:
  NavMeshAgent* agent() const;
  void headTo(int node);
  std::shared_ptr<const RoadGraph> graph_;
  int target_ = -1, previous_ = -1;
  bool paused_ = false;
};

}  // namespace sky
