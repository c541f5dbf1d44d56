// Samples input at the start of every frame of every world, before any behaviour runs.
#include "platform/input.h"
#include "platform/scene.h"

namespace sky {
namespace {

class InputSystem : public EngineSystem {
 public:
  void beginFrame(World&) override { Input::beginFrame(); }
};

const DefaultSystem<InputSystem> registerInputSystem;

}  // namespace
}  // namespace sky
