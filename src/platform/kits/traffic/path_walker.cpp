/*
 * Keeps a navigation agent walking a graph, one destination at a time. start() settles the graph
 * and the first node; update() then waits until the agent is close to its target and has headTo()
 * set the next one. pause() holds back that choice as well as the agent.
 */
#include "platform/kits/traffic/path_walker.h"

#include "platform/animation.h"
#include "platform/kits/traffic/traffic_spawner.h"
#include "platform/navigation.h"

namespace sky {

void PathWalker::reflect(Reflector<PathWalker>& r) {
  r.field("paths", &PathWalker::paths);
  r.field("startNode", &PathWalker::startNode);
  r.field("walkSpeed", &PathWalker::walkSpeed);
  r.field("nodeRadius", &PathWalker::nodeRadius);
  r.bind("pause", &PathWalker::pause);
  r.bind("resume", &PathWalker::resume);
}
SKY_REGISTER(PathWalker)

NavMeshAgent* PathWalker::agent() const { return gameObject().getComponent<NavMeshAgent>(); }

void PathWalker::start() {
  // A graph handed over by setGraph() before this runs is kept; taking the spawner's saves
  // building another from paths.
  if (!graph_) {
    auto* s = gameObject().world().findObjectOfType<TrafficSpawner>();
    if (s && s->walks() && !s->walks()->empty())
      graph_ = s->walks();
    else if (paths)
      graph_ = std::make_shared<RoadGraph>(RoadGraph::fromRoot(*paths));
  }
  if (NavMeshAgent* a = agent()) a->speed = walkSpeed;
  else Log::errorf("the walker '{}' has no navigation agent", gameObject().path());
  if (!graph_ || graph_->empty()) return;
  int n = startNode ? graph_->indexOf(*startNode) : -1;
  if (n < 0) n = graph_->nearest(transform().position());
  headTo(n);
}

void PathWalker::headTo(int node) {
  if (!graph_ || node < 0 || node >= graph_->size()) return;
  // Saved before the overwrite so that update() can avoid turning straight back; on the first leg
  // it is -1, which matches no node.
  previous_ = target_;
  target_ = node;
  if (NavMeshAgent* a = agent()) a->setDestination(graph_->node(node).position);
}

void PathWalker::pause() {
  paused_ = true;
  if (NavMeshAgent* a = agent()) a->isStopped = true;
  if (Animator* an = gameObject().getComponent<Animator>()) an->setBool("walk", false);
}

void PathWalker::resume() {
  paused_ = false;
  if (NavMeshAgent* a = agent()) a->isStopped = false;
}

void PathWalker::update() {
  if (paused_ || !graph_ || target_ < 0) return;
  NavMeshAgent* a = agent();
  if (!a) return;
  const RoadGraph::Node& n = graph_->node(target_);
  Vec3 d = n.position - transform().position();
  d.y = 0;
  if (math::length(d) < nodeRadius) {
    std::vector<int> ways;
    for (int k : n.next)
      if (k != previous_) ways.push_back(k);
    // At a dead end, say next {2} reached from node 2, the filter leaves nothing, so turning round
    // is allowed. With no next at all the target stays as it is.
    if (ways.empty()) ways = n.next;
    if (!ways.empty()) headTo(ways[static_cast<size_t>(Random::range(0, static_cast<int>(ways.size())))]);
  }
  if (Animator* an = gameObject().getComponent<Animator>())
    an->setBool("walk", math::length(a->velocity()) > 0.2f);
}

}  // namespace sky
