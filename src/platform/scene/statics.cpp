// Process-wide services: time facade, application settings and paths, random numbers, layer names, the
// log, and the scene and template registries.
#include "platform/scene/log.h"
#include "platform/scene/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <system_error>

namespace sky {

// ---- Time -------------------------------------------------------------------------------------------

static const TimeState& ts() { return World::current().time(); }
// Inside a fixed step this reads the fixed clock, and deltaTime() below switches in the same way,
// so code called from both kinds of update sees the clock of the step it runs in. The unscaled and
// fixed getters ignore the switch.
float Time::time() { return static_cast<float>(ts().inFixedStep ? ts().fixedTime : ts().time); }
float Time::deltaTime() { return ts().inFixedStep ? ts().fixedDeltaTime : ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().unscaledDeltaTime; }
float Time::unscaledTime() { return static_cast<float>(ts().unscaledTime); }
float Time::fixedDeltaTime() { return ts().fixedDeltaTime; }
float Time::fixedTime() { return static_cast<float>(ts().fixedTime); }
float Time::timeScale() { return ts().timeScale; }
// A negative scale is stored as 0, so time can be stopped but not run backwards through this
// setter.
void Time::setTimeScale(float s) { World::current().time().timeScale = s < 0 ? 0 : s; }
uint64_t Time::frameCount() { return ts().frameCount; }
float Time::realtimeSinceStartup() { return static_cast<float>(ts().realtime); }

// ---- Application --------------------------------------------------------------------------------------

namespace {
struct AppState {
  int targetFrameRate = -1;
  bool quit = false;
  bool headless = false;
  // Both folders stay empty until first asked for; their getters then work them out and keep the
  // result.
  std::string dataRoot;
  std::string persistent;
};
// Built on first use, so it is ready even for a caller that runs during static initialization.
AppState& app() {
  static AppState a;
  return a;
}
}  // namespace

int Application::targetFrameRate() { return app().targetFrameRate; }
void Application::setTargetFrameRate(int fps) { app().targetFrameRate = fps; }
// Only raises a flag; nothing stops here. It stays up until clearQuit(), so whoever runs the loop
// has to poll quitRequested().
void Application::quit() { app().quit = true; }
bool Application::quitRequested() { return app().quit; }
void Application::clearQuit() { app().quit = false; }
bool Application::headless() { return app().headless; }
void Application::setHeadless(bool h) { app().headless = h; }

namespace {
// The game's data beside the running binary: <bin>/data (a build folder links it there),
// <bin>/../data (the tests one folder down), <bin>/../share/skylash/data (an install). "data" in the
// working folder when none of them holds scenes.
std::string findDataRoot() {
  namespace fs = std::filesystem;
  // The error_code overloads keep a failed lookup from throwing: a missing folder just moves the
  // search on to the next candidate.
  std::error_code ec;
  // This link exists on Linux; where it cannot be read, the search is skipped. For
  // /opt/sky/bin/game the candidates are /opt/sky/bin/data, /opt/sky/data and
  // /opt/sky/share/skylash/data, in that order.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec)
    for (const fs::path& dir : {exe.parent_path() / "data", exe.parent_path().parent_path() / "data",
                                exe.parent_path().parent_path() / "share" / "skylash" / "data"})
      if (fs::is_directory(dir / "scenes", ec)) return dir.lexically_normal().string();
  return "data";
}
}  // namespace

// The environment variable beats the search, and an empty one counts as unset. It is read only
// while no root is stored, so a setDataRoot() made earlier wins over both. The reference is to the
// stored string itself, so a later setDataRoot() changes what its holders see.
const std::string& Application::dataRoot() {
  auto& a = app();
  if (a.dataRoot.empty()) {
    const char* env = std::getenv("SKYLASH_DATA_ROOT");
    a.dataRoot = env && *env ? env : findDataRoot();
  }
  return a.dataRoot;
}
void Application::setDataRoot(std::string dir) { app().dataRoot = std::move(dir); }

const std::string& Application::persistentDataPath() {
  auto& a = app();
  if (a.persistent.empty()) {
    // The first non-empty variable decides: SKYLASH_DATA_DIR is taken as it is, while the other
    // two are shared folders and get a subfolder of their own.
    const char* env = std::getenv("SKYLASH_DATA_DIR");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (env && *env) a.persistent = env;
    else if (xdg && *xdg) a.persistent = std::string(xdg) + "/skylash";
    else if (home && *home) a.persistent = std::string(home) + "/.local/share/skylash";
    else a.persistent = "./skylash-data";
    std::error_code ec;
    std::filesystem::create_directories(a.persistent, ec);
    // The path is kept even when the folder could not be made, so the error is logged once and
    // later calls return the same path without trying again.
    if (ec) Log::errorf("cannot create the player's data folder '{}': {}", a.persistent, ec.message());
  }
  return a.persistent;
}

void Application::setPersistentDataPath(std::string dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) Log::errorf("cannot create the player's data folder '{}': {}", dir, ec.message());
  // Moved from last, because the lines above still read `dir`.
  app().persistent = std::move(dir);
}

// ---- Random -------------------------------------------------------------------------------------------

// mt19937 is specified bit for bit, so a seed gives the same numbers on every machine; the mapping to
// ranges is ours for the same reason (std distributions differ between libraries).
static std::mt19937& rng() {
  // The fixed starting seed makes a run that never calls seed() repeat the same numbers. The
  // generator is shared by all the functions below, so an extra draw anywhere shifts every later
  // result.
  static std::mt19937 r(12345u);
  return r;
}
// Folds the upper half into the lower, so both halves of the seed count: 0x100000002 becomes 2 ^ 1
// = 3. A seed below 2^32 is used unchanged.
void Random::seed(uint64_t s) { rng().seed(static_cast<uint32_t>(s ^ (s >> 32))); }
uint32_t Random::next() { return rng()(); }
// The upper bound is excluded, and an empty or reversed range returns `a` without drawing a
// number. With range(2, 5) the span is 3, and a draw of 10 gives 2 + 10 % 3 = 3.
int Random::range(int a, int b) {
  if (b <= a) return a;
  // Widened to 64 bits first, since b - a can overflow an int when the bounds lie far apart.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return static_cast<int>(a + static_cast<int64_t>(next() % span));
}
// The divisor is the largest draw, so 0 and 1 can both come out. The float range() below can
// therefore return `b`, unlike the int one.
float Random::value() { return static_cast<float>(next() / 4294967295.0); }
float Random::range(float a, float b) { return a + (b - a) * value(); }
// Draws points in the enclosing cube until one falls inside the sphere, which keeps the spread
// even. About 52% of tries succeed, so the count of numbers drawn varies from call to call, always
// in threes.
Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 v(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (math::sqrLength(v) <= 1.0f) return v;
  }
}
Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 v(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
    if (v.x * v.x + v.y * v.y <= 1.0f) return v;
  }
}

// ---- Layers -------------------------------------------------------------------------------------------

static std::string* layerNames() {
  // One name for each bit of a 32-bit mask; slots not listed start out empty, meaning unnamed.
  static std::string names[32] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return names;
}
const std::string& Layers::name(int layer) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  return layer >= 0 && layer < 32 ? layerNames()[layer] : none;
}
int Layers::fromName(const std::string& name) {
  // Without this check an empty name would match the first unnamed slot.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (layerNames()[i] == name) return i;
  return -1;
}
void Layers::setName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layerNames()[layer] = std::move(name);
}
// Sets one bit per known name: "Default" (0) and "UI" (5) give 1 + 32 = 33. An unknown name is
// logged and adds no bit, so the rest of the mask still holds.
uint32_t Layers::mask(std::initializer_list<const char*> names) {
  uint32_t m = 0;
  for (const char* n : names) {
    int l = fromName(n);
    if (l >= 0) m |= 1u << l;
    else Log::errorf("unknown layer '{}'", n);
  }
  return m;
}

// ---- Log ----------------------------------------------------------------------------------------------

namespace {
struct LogState {
  std::deque<LogLine> lines;
  // Only the variable's presence counts, not its value. It is read when the log is first used, and
  // setEcho() can override it later.
  bool echo = std::getenv("SKY_LOG_QUIET") == nullptr;
  LogLevel echoLevel = LogLevel::Info;
  std::function<void(const LogLine&)> sink;
  std::FILE* file = nullptr;
  std::string filePath;
  int keep = 3;
  long maxBytes = 0;
  ~LogState() {
    if (file) std::fclose(file);
  }
};

// path.(keep-1) -> path.keep, ..., path -> path.1.
void rotateLogFiles(const std::string& path, int keep) {
  std::error_code ec;
  // Counts down so that each target has already been moved away. With keep = 3, path.2 goes to
  // path.3, replacing the oldest, then path.1 to path.2. Missing files only set `ec`, which is
  // ignored.
  for (int i = keep - 1; i >= 1; --i)
    std::filesystem::rename(path + "." + std::to_string(i), path + "." + std::to_string(i + 1), ec);
  if (keep >= 1) std::filesystem::rename(path, path + ".1", ec);
}
LogState& logState() {
  static LogState s;
  return s;
}
}  // namespace

void Log::write(LogLevel level, std::string text) {
  auto& s = logState();
  // Logging has to work before a world exists; such lines are stamped 0. The stamp is the frame
  // clock even during a fixed step.
  World* w = World::currentOrNull();
  LogLine line{w ? static_cast<float>(w->time().time) : 0.0f, level, std::move(text)};
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  // The echo settings gate stderr alone; the file, the sink and the kept lines get every level.
  if (s.echo && level >= s.echoLevel) std::fprintf(stderr, "[%8.2f] %s%s\n", line.time, tag, line.text.c_str());
  if (s.file) {
    std::fprintf(s.file, "[%8.2f] %s%s\n", line.time, tag, line.text.c_str());
    // Flushed line by line so that a crash does not lose the last lines in the stdio buffer.
    std::fflush(s.file);
    // Tested after writing, so the line that crosses the limit stays in the old file. If the new
    // file cannot be opened, `file` is null and later lines skip this block.
    if (s.maxBytes > 0 && std::ftell(s.file) > s.maxBytes) {
      std::fclose(s.file);
      rotateLogFiles(s.filePath, s.keep);
      s.file = std::fopen(s.filePath.c_str(), "w");
    }
  }
  // Must come before the push, which moves the line away. The sink therefore runs while the line
  // is not yet in lines().
  if (s.sink) s.sink(line);
  s.lines.push_back(std::move(line));
  while (s.lines.size() > kKeep) s.lines.pop_front();
}
// The live container, not a copy: the next write() or clear() changes it, so don't log while
// iterating over it.
const std::deque<LogLine>& Log::lines() { return logState().lines; }
void Log::clear() { logState().lines.clear(); }
bool Log::contains(const std::string& text) {
  for (auto& l : logState().lines)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}
void Log::setEcho(bool echo) { logState().echo = echo; }
void Log::setEchoLevel(LogLevel least) { logState().echoLevel = least; }
bool Log::openFile(const std::string& path, int keep, long maxBytes) {
  auto& s = logState();
  // The previous file is closed before rotation, which may rename that very file.
  closeFile();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  rotateLogFiles(path, keep);
  s.file = std::fopen(path.c_str(), "w");
  s.filePath = path;
  s.keep = keep;
  s.maxBytes = maxBytes;
  return s.file != nullptr;
}
void Log::closeFile() {
  auto& s = logState();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}
void Log::setSink(std::function<void(const LogLine&)> sink) { logState().sink = std::move(sink); }

// ---- Scenes and templates -------------------------------------------------------------------------------

namespace {
// Builders registered by name, then providers tried in order (the data files).
template <class Build>
struct BuildRegistry {
  using Provider = std::function<bool(const std::string&, Build&, std::string&)>;
  std::map<std::string, Build> named;
  std::vector<Provider> providers;

  // A registered builder wins over the providers, which are asked in order until one accepts.
  // `error` is written only on failure.
  bool prepare(const std::string& name, Build& build, std::string& error, const char* what) const {
    auto it = named.find(name);
    if (it != named.end()) {
      build = it->second;
      return true;
    }
    std::string reasons;
    for (auto& p : providers) {
      // Fresh for each provider. One that leaves it empty adds nothing to the report, while two
      // reasons "a" and "b" are joined as "a; b".
      std::string e;
      if (p(name, build, e)) return true;
      if (!e.empty()) reasons += (reasons.empty() ? "" : "; ") + e;
    }
    error = reasons.empty() ? std::string("no ") + what + " of that name" : reasons;
    return false;
  }
  void clear() {
    named.clear();
    providers.clear();
  }
};
BuildRegistry<SceneBuild>& scenes() {
  static BuildRegistry<SceneBuild> r;
  return r;
}
BuildRegistry<TemplateBuild>& templates() {
  static BuildRegistry<TemplateBuild> r;
  return r;
}
}  // namespace

void SceneManager::load(const std::string& name) { World::current().requestScene(name); }

const std::string& SceneManager::activeSceneName() { return World::current().sceneName(); }
void SceneManager::registerScene(const std::string& name, SceneBuild build) {
  scenes().named[name] = std::move(build);
}
void SceneManager::addProvider(SceneProvider provider) { scenes().providers.push_back(std::move(provider)); }
// Runs the whole lookup, providers included, and drops the builder without calling it, so it costs
// as much as prepare().
bool SceneManager::hasScene(const std::string& name) {
  SceneBuild b;
  std::string e;
  return prepare(name, b, e);
}
bool SceneManager::prepare(const std::string& name, SceneBuild& build, std::string& error) {
  return scenes().prepare(name, build, error, "scene");
}
void SceneManager::clearRegistry() { scenes().clear(); }

namespace {
struct LoadProgress {
  float fraction = 1;
  std::function<void(float)> listener;
};
LoadProgress& loadState() {
  static LoadProgress p;
  return p;
}
}  // namespace

float SceneManager::loadProgress() { return loadState().fraction; }
// Reports 0.4 then 0.3 leave the figure at 0.4. After a finished load (1), a report of 0.2 counts
// as a new one and gives 0.2. A non-finite report keeps the old figure, and the listener is called
// even when nothing changed.
void SceneManager::reportLoadProgress(float fraction) {
  LoadProgress& p = loadState();
  float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : p.fraction;
  // A new load starts at 0; within a load the figure only grows.
  p.fraction = f == 0 ? 0 : std::max(p.fraction == 1 ? 0 : p.fraction, f);
  if (p.listener) p.listener(p.fraction);
}
void SceneManager::setLoadProgressListener(std::function<void(float)> listener) {
  loadState().listener = std::move(listener);
}

void Templates::registerTemplate(const std::string& name, TemplateBuild build) {
  templates().named[name] = std::move(build);
}
void Templates::addProvider(TemplateProvider provider) { templates().providers.push_back(std::move(provider)); }
bool Templates::exists(const std::string& name) {
  TemplateBuild b;
  std::string e;
  return prepare(name, b, e);
}
bool Templates::prepare(const std::string& name, TemplateBuild& build, std::string& error) {
  return templates().prepare(name, build, error, "template");
}
// Returns null, with a log line, when no builder is found, and null without one when the builder
// itself returns null.
GameObject* Templates::spawn(const std::string& name, const Vec3& position, const Quat& rotation,
                             Transform* parent) {
  TemplateBuild build;
  std::string error;
  if (!prepare(name, build, error)) {
    Log::errorf("template '{}' cannot be spawned: {}", name, error);
    return nullptr;
  }
  World& w = World::current();
  w.beginConstruction();
  GameObject* o = build(w);
  if (o) {
    // Parented before the pose is set, so the position and rotation are applied to the object in
    // its final place in the hierarchy.
    if (parent) o->transform().setParent(parent, false);
    o->transform().setPositionAndRotation(position, rotation);
  }
  // Reached for a null object too, which keeps the begin and end calls paired.
  w.endConstruction();
  return o;
}
void Templates::clearRegistry() { templates().clear(); }

}  // namespace sky
