// The "City" scene builder: a scene file names it, with parameters, to get the generated city.
//   "builders": [{"name": "City", "params": {"seed": 1, "blocks": 9, "navigation": true}}]
#include "platform/scene_builders.h"
#include "world/city/city_builder.h"

namespace sky::city {
namespace {

using scenedata::DataErrors;
using scenedata::Json;

// Reads the parameters into `p`; every problem goes to `errors` and leaves that value at its default.
void readParams(const Json& params, const DataErrors& errors, CityParams& p) {
  // Null parameters are valid and leave `p` as the caller made it, so a scene can ask for the city
  // with all defaults.
  if (params.is_null()) return;
  if (!params.is_object()) {
    errors.add("", "city parameters must be an object");
    return;
  }
  // Goes by the keys present, not by a list of expected ones: an absent key keeps its default, and
  // a bad value doesn't stop the rest from being read.
  for (auto it = params.begin(); it != params.end(); ++it) {
    const std::string& key = it.key();
    const Json& v = it.value();
    const std::string path = "/" + scenedata::pointerKey(key);
    // Both bounds are allowed, and the test is made on the double before narrowing: a `blockPitch`
    // of 200 passes, 200.5 is reported and `out` stays untouched.
    auto number = [&](float lo, float hi, float& out) {
      if (!v.is_number()) return errors.add(path, "must be a number");
      double d = v.get<double>();
      if (d < lo || d > hi) return errors.add(path, fmt::format("must be between {} and {}", lo, hi));
      out = static_cast<float>(d);
    };
    auto flag = [&](bool& out) {
      if (!v.is_boolean()) return errors.add(path, "must be true or false");
      out = v.get<bool>();
    };
    if (key == "seed") {
      // The sign is tested on a signed read, because a negative number read straight into the
      // unsigned seed would wrap to a huge one.
      if (!v.is_number_integer() || v.get<int64_t>() < 0) errors.add(path, "must be a whole number, 0 or more");
      else p.seed = v.get<uint64_t>();
    } else if (key == "blocks") {
      if (!v.is_number_integer()) {
        errors.add(path, "must be a whole number");
      } else {
        int64_t n = v.get<int64_t>();
        // Checked at 64 bits, so a huge number can't wrap into the range when cast to int. 9
        // passes; 8 and 17 are reported.
        if (n < 7 || n > 15 || n % 2 == 0) errors.add(path, "must be an odd number from 7 to 15");
        else p.blocks = static_cast<int>(n);
      }
    } else if (key == "blockPitch") {
      number(90, 200, p.blockPitch);
    } else if (key == "outskirts") {
      number(200, 1000, p.outskirts);
    } else if (key == "navigation") {
      flag(p.navigation);
    } else if (key == "visuals") {
      flag(p.visuals);
    } else if (key == "navCacheName") {
      if (!v.is_string()) errors.add(path, "must be a string");
      else p.navCacheName = v.get<std::string>();
    } else {
      // Reported so that a misspelled key doesn't silently leave its default in force.
      errors.add(path, "unknown city parameter");
    }
  }
}

// Registered during static initialisation. The first function only reads the parameters to report
// problems; the second reads them afresh and builds, so they share no state.
const scenedata::RegisterBuilder kCityBuilder(
    "City", {[](const Json& params, const DataErrors& errors) {
               CityParams p;
               readParams(params, errors, p);
             },
             [](World& world, const Json& params, const DataErrors& errors) {
               CityParams p;
               readParams(params, errors, p);
               buildCity(world, p);
             }});

}  // namespace
}  // namespace sky::city
