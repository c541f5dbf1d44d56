/*
 * Saves a recorded play as JSON, loads it back, and reduces a data folder to one hash. eventJson
 * and eventFrom mirror each other: both take the kind letters from one table, and an element's
 * position must agree between them. write builds the whole document in memory before it opens the
 * file. read checks section by section in a fixed order, because the frame count bounds the frame
 * times, events and checks, and the name list bounds the indices in the checks. It fills the
 * object as it goes, so a failed read can leave it partly changed.
 */
#include "bot/ReplayFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sky::bot {
namespace fs = std::filesystem;
using nlohmann::json;
using K = Input::Event::Kind;

namespace {

// One row per event kind, searched in both directions. Case matters: "r" is ReleaseSource while
// "R" is ReleaseKeys.
struct KindName {
  K kind;
  const char* name;
};
// Short names keep the file small: most of it is input and checks.
constexpr KindName kKinds[] = {{K::Button, "b"},      {K::Press, "p"},       {K::Axis, "a"},
                               {K::ReleaseSource, "r"}, {K::Key, "k"},         {K::RawAxis, "x"},
                               {K::ReleaseKeys, "R"},  {K::PointerDown, "d"}, {K::PointerMove, "m"},
                               {K::PointerUp, "u"},    {K::CancelPointers, "c"}, {K::ScreenSize, "s"}};

// A kind without a row becomes "?", which kindOf does not find, so read would refuse that entry.
const char* kindName(K k) {
  for (auto& e : kKinds)
    if (e.kind == k) return e.name;
  return "?";
}

bool kindOf(const std::string& n, K& out) {
  for (auto& e : kKinds)
    if (n == e.name) {
      out = e.kind;
      return true;
    }
  return false;
}

// After the frame and the letter, the elements depend on the kind. A Button named "Jump" from
// source 1 with x = 1, before frame 12, becomes [12,"b",1,"Jump",1.0]. A change of layout here
// needs the same change in eventFrom.
json eventJson(long long frame, const Input::Event& e) {
  json a = json::array({frame, kindName(e.kind)});
  switch (e.kind) {
    case K::Button:
    case K::Axis: a.push_back(static_cast<int>(e.source)), a.push_back(e.name), a.push_back(e.x); break;
    case K::Press: a.push_back(static_cast<int>(e.source)), a.push_back(e.name); break;
    case K::ReleaseSource: a.push_back(static_cast<int>(e.source)); break;
    case K::Key:
    case K::RawAxis: a.push_back(e.name), a.push_back(e.x); break;
    case K::ReleaseKeys:
    case K::CancelPointers: break;
    case K::PointerDown:
    case K::PointerMove:
    case K::PointerUp: a.push_back(e.id), a.push_back(e.x), a.push_back(e.y); break;
    case K::ScreenSize: a.push_back(e.x), a.push_back(e.y); break;
  }
  return a;
}

// Reads one input entry; false when its shape is wrong.
bool eventFrom(const json& a, ReplayFile::TimedEvent& out) {
  if (!a.is_array() || a.size() < 2 || !a[0].is_number_integer() || !a[1].is_string()) return false;
  out.frame = a[0].get<long long>();
  Input::Event& e = out.event;
  if (!kindOf(a[1].get<std::string>(), e.kind)) return false;
  // The index test has to come first: indexing a const json array past its end is undefined. Whole
  // numbers pass too, so 1 reads as 1.0.
  auto num = [&](size_t i, float& v) {
    if (i >= a.size() || !a[i].is_number()) return false;
    v = a[i].get<float>();
    return true;
  };
  auto str = [&](size_t i) {
    if (i >= a.size() || !a[i].is_string()) return false;
    e.name = a[i].get<std::string>();
    return true;
  };
  // Count is the first value out of range; the test comes before the cast so that no number
  // outside the enum gets into the event.
  auto source = [&](size_t i) {
    if (i >= a.size() || !a[i].is_number_integer()) return false;
    int s = a[i].get<int>();
    if (s < 0 || s >= static_cast<int>(Input::Source::Count)) return false;
    e.source = static_cast<Input::Source>(s);
    return true;
  };
  float id = 0;
  switch (e.kind) {
    case K::Button:
    case K::Axis: return source(2) && str(3) && num(4, e.x);
    case K::Press: return source(2) && str(3);
    case K::ReleaseSource: return source(2);
    case K::Key:
    case K::RawAxis: return str(2) && num(3, e.x);
    case K::ReleaseKeys:
    case K::CancelPointers: return true;
    case K::PointerDown:
    case K::PointerMove:
    case K::PointerUp:
      // The id goes through a float because num fills floats; the cast then makes it an integer
      // again.
      if (!num(2, id) || !num(3, e.x) || !num(4, e.y)) return false;
      e.id = static_cast<int>(id);
      return true;
    case K::ScreenSize: return num(2, e.x) && num(3, e.y);
  }
  // Not reached while every kind in the table has a case above; a kind added to the table alone
  // would be refused here.
  return false;
}

}  // namespace

bool ReplayFile::write(const std::string& file, std::string& error) const {
  json j;
  j["replay"] = 1;
  j["scene"] = scene;
  j["mode"] = mode, j["level"] = level, j["hero"] = hero, j["power"] = power, j["car"] = car;
  j["seed"] = seed;
  j["fps"] = fps;
  // The frame times are stored only when there is no fixed rate; read asks for them under the same
  // condition.
  if (fps == 0) j["dt"] = dt;
  j["dataHash"] = dataHash;
  j["screen"] = {screenW, screenH};
  json s = json::object();
  for (auto& e : settings) {
    // The JSON type carries the setting's type: a number comes back as an integer, a string as a
    // text. If a key occurs twice, the later entry wins.
    if (auto* i = std::get_if<int32_t>(&e.value)) s[e.key] = *i;
    else s[e.key] = std::get<std::string>(e.value);
  }
  j["settings"] = s;
  j["frames"] = frames;
  json in = json::array();
  for (auto& t : input) in.push_back(eventJson(t.frame, t.event));
  j["input"] = in;
  j["names"] = names;
  json c = json::array();
  // Each entry is flat: the frame, then name index and hash in turn. Frame 7 with changes (3, 111)
  // and (5, 222) becomes [7,3,111,5,222], so the length is always odd, which read relies on.
  for (auto& f : check) {
    json a = json::array({f.frame});
    for (auto& ch : f.changes) a.push_back(ch.name), a.push_back(ch.hash);
    c.push_back(a);
  }
  j["check"] = c;
  // Opening truncates, so from here on the file's earlier content is gone even if the writing
  // fails.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = fmt::format("{}: cannot be written", file);
    return false;
  }
  // One entry a line: readable, and a change to a play shows as a change to a few lines.
  out << "{\n";
  bool firstKey = true;
  // This json type keeps its keys sorted, so the file starts with "car" and not with the key
  // assigned first above.
  for (auto& [key, value] : j.items()) {
    out << (firstKey ? "" : ",\n") << json(key).dump() << ": ";
    firstKey = false;
    if (value.is_array() && (key == "input" || key == "check" || key == "names")) {
      out << "[";
      for (size_t i = 0; i < value.size(); ++i) out << (i ? ",\n  " : "\n  ") << value[i].dump();
      out << "\n]";
    } else {
      out << value.dump();
    }
  }
  out << "\n}\n";
  // Closing flushes what is still buffered, so a full disk may show only now; testing the stream
  // before this would miss it.
  out.close();
  if (!out) {
    error = fmt::format("{}: cannot be written", file);
    return false;
  }
  return true;
}

bool ReplayFile::read(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = fmt::format("{}: cannot be read", file);
    return false;
  }
  // With exceptions turned off, a syntax error gives a discarded value, which the next test turns
  // into an ordinary failure.
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = fmt::format("{}: not JSON", file);
    return false;
  }
  if (!j.contains("replay") || j["replay"] != 1) {
    error = fmt::format("{}: /replay: not a replay of this game (expected \"replay\": 1)", file);
    return false;
  }
  // Returns false itself, so that "return bad(...)" sets the message and fails in one step.
  auto bad = [&](const std::string& where, const std::string& why) {
    error = fmt::format("{}: {}: {}", file, where, why);
    return false;
  };
  // Checks the range on the wide integer and narrows afterwards, so an accepted value survives the
  // cast. A mode of 3 gives "/mode: 3 is not from 1 to 2".
  auto intKey = [&](const char* key, auto& out, long long lo, long long hi) {
    if (!j.contains(key) || !j[key].is_number_integer()) return bad(std::string("/") + key, "expected an integer");
    long long v = j[key].get<long long>();
    if (v < lo || v > hi) return bad(std::string("/") + key, fmt::format("{} is not from {} to {}", v, lo, hi));
    out = static_cast<std::remove_reference_t<decltype(out)>>(v);
    return true;
  };
  if (!j.contains("scene") || !j["scene"].is_string()) return bad("/scene", "expected a text");
  scene = j["scene"].get<std::string>();
  if (!intKey("mode", mode, 1, 2) || !intKey("level", level, 0, 13) || !intKey("hero", hero, 1, 5) ||
      !intKey("power", power, 1, 5) || !intKey("car", car, 1, 2) || !intKey("fps", fps, 0, 1000) ||
      !intKey("frames", frames, 0, 100000000))
    return false;
  // intKey has let 0 to 1000 through; this removes 1 to 9 and keeps 0, which stands for listed
  // frame times.
  if (fps != 0 && fps < 10) return bad("/fps", "expected 0 or 10 to 1000");
  // The seed uses all 64 bits, more than intKey's signed integer can hold, so it has its own test.
  // A negative or fractional number is refused.
  if (!j.contains("seed") || !j["seed"].is_number_unsigned()) return bad("/seed", "expected a whole number");
  seed = j["seed"].get<uint64_t>();
  // Only stored here; read does not compare it with the data in use.
  dataHash = j.value("dataHash", "");
  // A missing or misshapen size is no error: the members keep the values they had. Sizes out of
  // range are clamped, so 0 becomes 1 and 20000 becomes 16384.
  if (j.contains("screen") && j["screen"].is_array() && j["screen"].size() == 2 && j["screen"][0].is_number_integer() &&
      j["screen"][1].is_number_integer()) {
    screenW = std::clamp(j["screen"][0].get<int>(), 1, 16384);
    screenH = std::clamp(j["screen"][1].get<int>(), 1, 16384);
  }
  dt.clear();
  // At a fixed rate the list stays empty; otherwise it must have exactly one time for each frame.
  if (fps == 0) {
    if (!j.contains("dt") || !j["dt"].is_array() || j["dt"].size() != static_cast<size_t>(frames))
      return bad("/dt", "expected one frame time per frame");
    for (auto& v : j["dt"]) {
      if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 10) return bad("/dt", "expected seconds from 0 to 10");
      dt.push_back(v.get<float>());
    }
  }
  settings.clear();
  if (j.contains("settings") && j["settings"].is_object())
    for (auto& [k, v] : j["settings"].items()) {
      if (v.is_number_integer()) settings.push_back({k, static_cast<int32_t>(v.get<long long>())});
      else if (v.is_string()) settings.push_back({k, v.get<std::string>()});
      else return bad("/settings/" + k, "expected an integer or a text");
    }
  input.clear();
  if (!j.contains("input") || !j["input"].is_array()) return bad("/input", "expected a list");
  long long last = 0;
  for (size_t i = 0; i < j["input"].size(); ++i) {
    TimedEvent t;
    if (!eventFrom(j["input"][i], t)) return bad(fmt::format("/input/{}", i), "not an input event");
    // Equal frames are allowed, since several events can come before one frame. One frame past the
    // end is allowed as well, for events that came after the last one: with 100 frames, 101 passes
    // and 102 fails.
    if (t.frame < last || t.frame < 1 || t.frame > frames + 1)
      return bad(fmt::format("/input/{}", i), "frames must rise from 1 to the last frame");
    last = t.frame;
    input.push_back(std::move(t));
  }
  names.clear();
  if (!j.contains("names") || !j["names"].is_array()) return bad("/names", "expected a list");
  for (auto& n : j["names"]) {
    if (!n.is_string()) return bad("/names", "expected texts");
    names.push_back(n.get<std::string>());
  }
  check.clear();
  if (!j.contains("check") || !j["check"].is_array()) return bad("/check", "expected a list");
  last = 0;
  for (size_t i = 0; i < j["check"].size(); ++i) {
    const json& a = j["check"][i];
    const std::string where = fmt::format("/check/{}", i);
    // One frame plus whole pairs makes an odd length; [7] alone passes and means no changes.
    if (!a.is_array() || a.empty() || !a[0].is_number_integer() || a.size() % 2 != 1)
      return bad(where, "expected [FRAME, NAME, HASH, ...]");
    CheckFrame f;
    f.frame = a[0].get<long long>();
    // Stricter than for input: a frame may occur only once, and none may lie past the last.
    // Starting from 0 also rules out frame 0.
    if (f.frame <= last || f.frame > frames) return bad(where, "frames must rise from 1 to the last frame");
    last = f.frame;
    for (size_t k = 1; k + 1 < a.size(); k += 2) {
      if (!a[k].is_number_integer() || !a[k + 1].is_number_unsigned()) return bad(where, "expected NAME, HASH pairs");
      long long n = a[k].get<long long>();
      // The name is an index into the list read above, which is why names must be loaded before
      // the checks.
      if (n < 0 || n >= static_cast<long long>(names.size())) return bad(where, fmt::format("no name {}", n));
      f.changes.push_back({static_cast<int>(n), a[k + 1].get<uint32_t>()});
    }
    check.push_back(std::move(f));
  }
  return true;
}

std::string dataHash(const std::string& dataRoot) {
  std::vector<fs::path> files;
  std::error_code ec;
  // The error-code forms keep a missing or unreadable folder from throwing; the walk just ends.
  // Linked folders are followed, so their files count too.
  for (auto it = fs::recursive_directory_iterator(dataRoot, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  // The order in which a directory is listed is unspecified; without sorting, the same data could
  // give different hashes.
  std::sort(files.begin(), files.end());
  uint64_t h = 1469598103934665603ull;
  // Each byte is xored in and then multiplied, so order counts. The unsigned cast keeps bytes
  // above 127 from being sign-extended. Changing either constant changes the hashes, and older
  // recordings would no longer match.
  auto mix = [&](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  for (auto& f : files) {
    // A path relative to the root, with forward slashes, gives the same hash wherever the folder
    // lies.
    std::string rel = fs::relative(f, dataRoot, ec).generic_string();
    // The extra byte is the string's closing zero. It separates path from content, so that "ab"
    // holding "c" differs from "a" holding "bc".
    mix(rel.data(), rel.size() + 1);
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string body = s.str();
    mix(body.data(), body.size());
  }
  return fmt::format("{:016x}", h);
}

}  // namespace sky::bot
