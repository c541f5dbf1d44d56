// Placeholder entry point until the runner lands: runs an empty world for a moment.
#include "platform/scene.h"

int main() {
  sky::World world;
  world.advance(1.0f);
  sky::Log::info("Skylash engine runtime ready");
  return 0;
}
