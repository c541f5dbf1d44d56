// The render registry's list of mesh renderers: what the renderer draws, in the order it draws them.
#include "platform/render_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace sky {
namespace {

// Renderers switched off and on, their objects deactivated or destroyed, in a given order: the list holds
// each enabled renderer once, in the order of a list that adds at the end and fills a gap with its last
// entry (the order the drawing has always had).
struct SwitchCase {
  const char* steps;  // per step a renderer (a-h) and what happens: '-' off, '+' on, 'x' destroyed, '0'/'1' object
};
class RegistryOrder : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(RegistryOrder, EachEnabledRendererIsListedOnceInTheOrderOfItsSwitches) {
  Log::setEcho(false);
  World w;
  std::vector<MeshRenderer*> renderers;
  std::vector<const MeshRenderer*> model;
  for (int i = 0; i < 8; ++i) {
    renderers.push_back(w.createObject(std::string(1, static_cast<char>('a' + i)))->addComponent<MeshRenderer>());
    model.push_back(renderers.back());
  }
  w.step(1);
  auto drop = [&](const MeshRenderer* r) {
    auto it = std::find(model.begin(), model.end(), r);
    ASSERT_NE(it, model.end());
    *it = model.back();
    model.pop_back();
  };
  const std::string steps = GetParam().steps;
  for (size_t k = 0; k + 1 < steps.size(); k += 2) {
    MeshRenderer* r = renderers[static_cast<size_t>(steps[k] - 'a')];
    const bool listed = std::find(model.begin(), model.end(), r) != model.end();
    switch (steps[k + 1]) {
      case '-':
        r->setEnabled(false);
        if (listed) drop(r);
        break;
      case '+':
        r->setEnabled(true);
        if (!listed && r->gameObject().activeInHierarchy()) model.push_back(r);
        break;
      case '0':
        r->gameObject().setActive(false);
        if (listed) drop(r);
        break;
      case '1':
        r->gameObject().setActive(true);
        if (!listed && r->enabled()) model.push_back(r);
        break;
      case 'x':
        w.destroy(&r->gameObject());
        w.step(1);
        if (listed) drop(r);
        break;
    }
    const std::vector<MeshRenderer*>& now = w.system<RenderRegistry>().meshes;
    ASSERT_EQ(std::vector<const MeshRenderer*>(now.begin(), now.end()), model) << "after step " << k / 2;
  }
}
INSTANTIATE_TEST_SUITE_P(Switches, RegistryOrder,
                         ::testing::Values(SwitchCase{"a-"}, SwitchCase{"h-"}, SwitchCase{"c-d-c+e-d+"},
                                           SwitchCase{"a-b-c-d-e-f-g-h-a+h+d+"}, SwitchCase{"b0c-b1c+b-b+"},
                                           SwitchCase{"h-g-a-h+g+a+b-"}, SwitchCase{"dxa-hxa+ex"},
                                           SwitchCase{"a0a-a1a+a0a1"}));

}  // namespace
}  // namespace sky
