// The active hero's costume on a menu's hero figure: shared by the main menu and the hero shop.
#pragma once

#include <string>
#include <vector>

namespace sky {

class SkinnedMeshRenderer;

// Puts costume (active hero - 1) of `costumes` into the first material slot of `mesh`; does nothing when
// the mesh is missing or the active hero has no costume in the list.
void applyActiveHeroCostume(SkinnedMeshRenderer* mesh, const std::vector<std::string>& costumes);

}  // namespace sky
