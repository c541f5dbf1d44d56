/*
 * Applies the chosen hero once at start, through a skin or a body-part variant. A skin change
 * reads the whole material list with materials(), replaces one entry and hands the list to
 * setMaterials(), so both must agree on what an index means. They share the same two cases: a
 * SkinnedMeshRenderer's own list, or figure parts in slot order.
 */
#include "hero/LoadPlayer.h"

#include "platform/animation.h"
#include "platform/render_components.h"
#include "state/GameConstants.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace sky {

void LoadPlayer::reflect(Reflector<LoadPlayer>& r) {
  r.field("firstSkin", &LoadPlayer::firstSkin);
  r.field("secondSkin", &LoadPlayer::secondSkin);
  r.field("thirdSkin", &LoadPlayer::thirdSkin);
  r.field("fourthSkin", &LoadPlayer::fourthSkin);
  r.field("fifthSkin", &LoadPlayer::fifthSkin);
  r.field("MaterialLayerNumber", &LoadPlayer::MaterialLayerNumber);
  r.field("firstObj", &LoadPlayer::firstObj);
  r.field("secondObj", &LoadPlayer::secondObj);
  r.field("thirdSObj", &LoadPlayer::thirdSObj);
  r.field("fourthObj", &LoadPlayer::fourthObj);
  r.field("isMaterial", &LoadPlayer::isMaterial);
  r.bind("loadMaterial", &LoadPlayer::loadMaterial);
  r.bind("loadObject", &LoadPlayer::loadObject);
}
SKY_REGISTER(LoadPlayer)

const std::vector<std::string>& LoadPlayer::kFigureSlots() {
  static const std::vector<std::string> slots = {"suit", "skin", "trim", "pants", "shoes", "cape", "eyes"};
  return slots;
}

void LoadPlayer::start() {
  if (isMaterial) loadMaterial();
  else loadObject();
}

void LoadPlayer::loadMaterial() {
  const std::string* skin = nullptr;
  switch (GameConstants::activeCharacter) {
    case 1: skin = &firstSkin; break;
    case 2: skin = &secondSkin; break;
    case 3: skin = &thirdSkin; break;
    case 4: skin = &fourthSkin; break;
    case 5: skin = &fifthSkin; break;
    default: Log::info("def mat"); return;
  }
  // An instance that only switches body parts has no skins to give.
  if (MaterialLayerNumber < 0 || skin->empty()) return;
  std::vector<std::string> list = materials();
  // A slot past the end lengthens the list with empty entries: slot 4 in a list of 2 makes it 5
  // long. On a figure, setMaterials() skips the empty ones.
  if (list.size() <= static_cast<size_t>(MaterialLayerNumber)) list.resize(MaterialLayerNumber + 1);
  list[MaterialLayerNumber] = *skin;
  setMaterials(list);
}

void LoadPlayer::loadObject() {
  int hero = GameConstants::activeCharacter;
  if (hero == 1) return;  // the scene's own arrangement is hero 1's look
  // Hero 5 has a skin but no variant, so he ends here and the scene's arrangement stays.
  if (hero < 2 || hero > 4) {
    Log::info("def obj");
    return;
  }
  GameObject* variants[] = {firstObj.get(), secondObj.get(), thirdSObj.get(), fourthObj.get()};
  // Hero 3 shows index 2 and hides the other variants. Unset ones are passed over.
  for (int i = 0; i < 4; ++i)
    if (variants[i]) variants[i]->setActive(i == hero - 1);
}

namespace {

std::string hexColor(const Color& c) {
  // Clamps before scaling so that a channel fits two hex digits: 0.5 becomes 127.5, rounds to 128
  // and prints as 80.
  auto byte = [](float v) { return static_cast<int>(std::lround(math::clamp01(v) * 255.0f)); };
  return fmt::format("#{:02x}{:02x}{:02x}{:02x}", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

std::vector<FigurePart*> figureParts(const GameObject& o) {
  return o.getComponentsInChildren<FigurePart>(/*includeInactive=*/true);
}

}  // namespace

std::vector<std::string> LoadPlayer::materials() const {
  if (auto* mesh = gameObject().getComponent<SkinnedMeshRenderer>()) return mesh->materials;
  std::vector<std::string> list;
  std::vector<FigurePart*> parts = figureParts(gameObject());
  for (const std::string& slot : kFigureSlots()) {
    // The first part found speaks for its slot. A slot without parts still adds an empty string,
    // which keeps the later indexes in place.
    auto it = std::find_if(parts.begin(), parts.end(), [&](FigurePart* p) { return p->slot == slot; });
    list.push_back(it == parts.end() ? std::string() : hexColor((*it)->color));
  }
  return list;
}

void LoadPlayer::setMaterials(const std::vector<std::string>& list) {
  if (auto* mesh = gameObject().getComponent<SkinnedMeshRenderer>()) {
    mesh->materials = list;
    return;
  }
  std::vector<std::string> now = materials();
  std::vector<FigurePart*> parts = figureParts(gameObject());
  const auto& slots = kFigureSlots();
  for (size_t i = 0; i < list.size() && i < slots.size(); ++i) {
    // Unchanged slots are skipped because the list holds just the first part's colour, and writing
    // it back would level out parts of one slot that differ.
    if (list[i].empty() || (i < now.size() && list[i] == now[i])) continue;
    Color c = Materials::resolve(list[i]).color;
    for (FigurePart* p : parts) {
      if (p->slot != slots[i]) continue;
      // materials() reads this field, so it has to follow the drawn material.
      p->color = c;
      // The part's drawing is its "mesh" child.
      if (Transform* m = p->transform().find("mesh"))
        if (auto* r = m->gameObject().getComponent<MeshRenderer>()) r->setMaterial(0, list[i]);
    }
  }
}

}  // namespace sky
