/*
 * Looks up a figure's skinned mesh renderer on every enable and replaces the material in its slot
 * 0 with one of four colours drawn at random; a figure without such a renderer is left as it is.
 */
#include "weapons/ChangeColor.h"

#include "platform/render_components.h"

namespace sky {

void ChangeColor::reflect(Reflector<ChangeColor>& r) {
  r.field("mat", &ChangeColor::mat);
  r.bind("randomColor", &ChangeColor::randomColor);
}
SKY_REGISTER(ChangeColor)

const char* ChangeColor::colorOf(int pick) {
  static const char* colors[] = {"#0000ff", "#ff0000", "#00ff00", "#ffeb04"};  // blue, red, green, yellow
  // A pick outside 0..3 takes entry 0, so -1 or 4 gives "#0000ff" instead of reading past the
  // table.
  return colors[pick < 0 || pick > 3 ? 0 : pick];
}

void ChangeColor::onEnable() {
  mat = gameObject().getComponent<SkinnedMeshRenderer>();
  if (!mat) mat = gameObject().getComponentInChildren<SkinnedMeshRenderer>(true);
  randomColor();
}

void ChangeColor::randomColor() {
  int pick = Random::range(0, 4);
  // Slot 0 of a figure is its clothes.
  if (mat) mat->setMaterial(0, colorOf(pick));
}

}  // namespace sky
