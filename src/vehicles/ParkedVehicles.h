// Cars standing ready at named places of the city when the gameplay scene starts: the job vehicles at their
// parking places and ordinary cars to take. Entry i spawns template `vehicles[i]` at the place named
// `places[i]` (a city place, found by name), moved by `offsets[i]` along the place's own axes.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class ParkedVehicles : public Behaviour {
  SKY_TYPE(ParkedVehicles, Behaviour)

  std::vector<TemplateRef> vehicles;
  std::vector<std::string> places;
  std::vector<Vec3> offsets;
  bool freeModeOnly = true;

  // The spawned cars, in entry order (nullptr where an entry could not be placed).
  const std::vector<Ref<GameObject>>& spawned() const { return spawned_; }

  void start() override;

 private:
  std::vector<Ref<GameObject>> spawned_;
};

}  // namespace sky
