// The settings panel, from the main menu and the pause menu: music and sound volume, look sensitivity,
// graphics (shadows, draw distance, render scale) and the layout editor of the on-screen controls (drag
// a control, size the chosen one, reset, the floating stick). Every change goes to the settings store
// at once and takes effect at once; the layout takes effect when the gameplay scene starts.
#pragma once

#include "platform/scene.h"

#include <string>
#include <vector>

namespace sky {

class Slider;
class Text;

class SettingsPanel : public Behaviour {
  SKY_TYPE(SettingsPanel, Behaviour)

  Ref<Slider> musicSlider, soundSlider, sensitivitySlider, drawDistanceSlider, renderScaleSlider;
  Ref<Text> musicValue, soundValue, sensitivityValue, drawDistanceValue, renderScaleValue;
  Ref<Text> shadowsLabel;
  Ref<Text> floatingLabel;
  Ref<GameObject> layoutEditor;            // the editor's full-screen panel
  std::vector<Ref<GameObject>> controls;   // stand-ins of the on-screen controls, named like them
  Ref<Text> selectedLabel;                 // the control the size buttons act on

  void setMusic(float percent);
  void setSound(float percent);
  void setSensitivity(float percent);
  void setDrawDistance(float percent);
  void setRenderScale(float percent);
  void toggleShadows();
  void toggleFloatingStick();
  void openLayout();
  void closeLayout();  // keeps where the controls were put
  void resetLayout();
  void selectControl(std::string name);
  void growControl();
  void shrinkControl();

  void awake() override;
  void onEnable() override;

 private:
  struct Home {
    Ref<GameObject> control;
    Vec2 position{0, 0};
    Vec2 size{0, 0};
  };
  void refresh();
  void placeControls();
  void storeControls();
  Home* homeOf(const std::string& name);

  std::vector<Home> homes_;
  std::string selected_;
};

}  // namespace sky
