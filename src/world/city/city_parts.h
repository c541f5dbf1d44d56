// The pieces the city builder puts on its objects: colliders (physics) and meshes (renderer). Kept apart from
// the builder so that the scene tree is made in one place and its looks and bodies in another.
#pragma once

#include "platform/scene.h"
#include "world/city/city_layout.h"

namespace sky::city {

class CityParts {
 public:
  void begin(World& world, GameObject& root, const CityLayout& layout);
  void end();

  // A static box collider covering `worldBox` (the object stands at the box centre, unturned).
  void solid(GameObject& o, const Box& worldBox);
  // A trigger box covering `worldBox`, wherever the object stands.
  void trigger(GameObject& o, const Box& worldBox);
  // A small trigger sphere that the traffic spawner's overlap query finds.
  void roadNode(GameObject& o);

  void grass(GameObject& o, const Box& box);
  void building(GameObject& o, const Building& b);
  void water(GameObject& o, const Box& box);
  void prop(GameObject& o, const Prop& p);
  void place(GameObject& o, const Place& p);
  // Roads, sidewalks, lane marks and crossings under `streets`.
  void streets(GameObject& streets);

 private:
  World* world_ = nullptr;
  GameObject* root_ = nullptr;
  const CityLayout* layout_ = nullptr;
  bool visuals_ = true;
};

}  // namespace sky::city
