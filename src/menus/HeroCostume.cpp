/*
 * Replaces the first material of a hero figure with the active hero's costume, leaving the other
 * slots as they were.
 */
#include "menus/HeroCostume.h"

#include "platform/render_components.h"
#include "state/GameConstants.h"

namespace sky {

void applyActiveHeroCostume(SkinnedMeshRenderer* mesh, const std::vector<std::string>& costumes) {
  const int index = GameConstants::activeCharacter - 1;
  if (!mesh || index < 0 || index >= static_cast<int>(costumes.size())) return;
  std::vector<std::string> list = mesh->materials;
  // A mesh without materials gets one slot, so that list[0] exists.
  if (list.empty()) list.resize(1);
  list[0] = costumes[static_cast<size_t>(index)];
  mesh->materials = list;
}

}  // namespace sky
