// The "City" builder as a scene file names it.
#include "platform/scene/data/scene_data.h"
#include "platform/navigation.h"
#include "world/city/city_builder.h"

#include <gtest/gtest.h>

namespace sky::city {
namespace {

using scenedata::DataError;

// Follows the parameters from JSON text through parseScene and buildScene to the CityInfo on the
// root. The building count is then compared with a layout generated directly from the same seed
// and block count, which shows that both values reached the generator.
TEST(CitySceneBuilder, SceneFileBuildsTheCityWithItsParameters) {
  Log::setEcho(false);
  std::vector<DataError> errors;
  auto scene = scenedata::parseScene(SKY_TEST_DATA_DIR, "City.json", R"({
    "objects": [{"name": "Sun"}],
    "builders": [{"name": "City", "params": {"seed": 5, "blocks": 7, "navigation": false, "visuals": false}}]
  })", errors);
  ASSERT_TRUE(scene) << scenedata::joinErrors(errors);
  World w;
  scenedata::buildScene(w, *scene);
  GameObject* city = w.find("City");
  ASSERT_TRUE(city);
  EXPECT_TRUE(w.find("Sun"));
  auto* info = city->getComponent<CityInfo>();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->seed, 5);
  CityParams p;
  p.seed = 5;
  p.blocks = 7;
  EXPECT_EQ(info->buildings, static_cast<int>(generateCity(p).buildings.size()));
  EXPECT_TRUE(w.find(places::kShantiBuilding));
  // Either outcome passes: a world with no navigation system, or one whose system holds no mesh.
  // findSystem is tested for null before it is used.
  EXPECT_FALSE(w.findSystem<NavigationSystem>() && w.findSystem<NavigationSystem>()->navMesh());
}

// Pairs a JSON params object with the key that the reported error path must contain.
struct BadParams {
  const char* params;
  const char* key;
};

TEST(CitySceneBuilder, BadParametersAreReportedBeforeAnythingIsBuilt) {
  Log::setEcho(false);
  // Some values have the right type but are refused, such as 8 blocks or a seed of -1; others have
  // the wrong type, such as the text "nine" or the number 3 for a name.
  const BadParams cases[] = {
      {R"({"blocks": 8})", "blocks"},          {R"({"blocks": "nine"})", "blocks"},
      {R"({"seed": -1})", "seed"},             {R"({"seed": 1.5})", "seed"},
      {R"({"blockPitch": 20})", "blockPitch"}, {R"({"navigation": 1})", "navigation"},
      {R"({"colour": "red"})", "colour"},      {R"({"navCacheName": 3})", "navCacheName"},
  };
  for (const BadParams& c : cases) {
    std::vector<DataError> errors;
    std::string text = std::string(R"({"objects": [], "builders": [{"name": "City", "params": )") + c.params + "}]}";
    auto scene = scenedata::parseScene(SKY_TEST_DATA_DIR, "Bad.json", text, errors);
    EXPECT_FALSE(scene) << c.params;
    // This has to be an ASSERT, since the lines after it read errors[0].
    ASSERT_FALSE(errors.empty()) << c.params;
    EXPECT_NE(errors[0].path.find(c.key), std::string::npos) << errors[0].text();
    EXPECT_FALSE(errors[0].reason.empty());
  }
  // Here params is an array instead of an object, so there is no key to look for and only the
  // refusal is checked.
  std::vector<DataError> errors;
  EXPECT_FALSE(scenedata::parseScene(SKY_TEST_DATA_DIR, "Bad.json",
                                     R"({"objects": [], "builders": [{"name": "City", "params": [1]}]})", errors));
}

}  // namespace
}  // namespace sky::city
