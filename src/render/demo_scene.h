// A small scene that shows what the renderer and the UI draw: a few city blocks, a hero figure, the
// HUD controls, a panel with text, a radial fill, a greyed and a live button. Registered as "Demo".
#pragma once

namespace sky::render {

// Registers the scene "Demo" with the SceneManager (safe to call more than once).
void registerDemoScene();

}  // namespace sky::render
