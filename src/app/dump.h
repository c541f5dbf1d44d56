// The runner's dump: one JSON object with the scene, time, shared state, settings, every object, every
// behaviour's fields, the log and the analytics records (docs/runner.md).
#pragma once

#include "platform/scene.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sky::runner {

nlohmann::ordered_json makeDump(const World& world);
// Writes the dump; false with the reason when the file cannot be written.
bool writeDump(const World& world, const std::string& file, std::string& error);

}  // namespace sky::runner
