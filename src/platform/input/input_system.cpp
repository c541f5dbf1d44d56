// Samples input at the start of every frame of every world, before any behaviour runs.
#include "platform/input.h"
#include "platform/scene.h"

namespace sky {
namespace {

class InputSystem : public EngineSystem {
 public:
  void beginFrame(World&) override {
    Input::setInFrame(true);
    Input::beginFrame();
  }
  void endFrame(World&) override { Input::setInFrame(false); }
};

const DefaultSystem<InputSystem> registerInputSystem;

}  // namespace
}  // namespace sky
