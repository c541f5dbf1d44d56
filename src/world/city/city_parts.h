// The pieces the city builder puts on its objects: colliders (physics) and meshes (renderer). Kept apart from
// the builder so that the scene tree is made in one place and its looks and bodies in another.
#pragma once

#include "platform/scene.h"
#include "world/city/city_layout.h"

#include <string>
#include <vector>

namespace sky::city {

class CityParts {
 public:
  // Before the first part: the world to make mesh objects in and the layout they belong to.
  void begin(World& world, const CityLayout& layout);

  // A static box collider covering `worldBox` (the object stands at the box centre, unturned).
  void solid(GameObject& o, const Box& worldBox);
  // A trigger box covering `worldBox`, wherever the object stands.
  void trigger(GameObject& o, const Box& worldBox);
  // A small trigger sphere that the traffic spawner's overlap query finds.
  void roadNode(GameObject& o);

  void grass(GameObject& o, const Box& box, Surface surface);
  void building(GameObject& o, const Building& b);
  void water(GameObject& o, const Box& box);
  void prop(GameObject& o, const Prop& p);
  void place(GameObject& o, const Place& p);
  // Roads, sidewalks, lane marks and crossings under `streets`.
  void streets(GameObject& streets);

 private:
  // A child of `parent` drawing `meshName` at a world position, turned by `yaw`, scaled by `scale`.
  GameObject* mesh(GameObject& parent, const char* name, const std::string& meshName, const Vec3& position,
                   const Vec3& scale, float yaw, std::vector<std::string> materials, bool shadows);
  // A thin painted layer over the footprint of `b` with its top at `top`.
  GameObject* slab(GameObject& parent, const char* name, const Box& b, float top, const std::string& material);

  World* world_ = nullptr;
  const CityLayout* layout_ = nullptr;
  bool visuals_ = true;
};

}  // namespace sky::city
