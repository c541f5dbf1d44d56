// Fuzzes the runner's script reader: any text is read; a script that passes is laid out in time.
#include "app/script.h"
#include "platform/scene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::setEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sky::runner::Script script;
  std::vector<sky::runner::DataError> errors;
  if (sky::runner::parseScript("fuzz.json", text, script, errors)) {
    auto events = sky::runner::timeline(script);
    double last = -1;
    for (auto& e : events) {
      if (e.at < last) __builtin_trap();  // the timeline is in time order
      last = e.at;
    }
  }
  for (auto& e : errors) (void)e.text();
  return 0;
}
