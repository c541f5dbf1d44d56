// The local analytics log: records in memory for this run, one JSON line each in analytics.jsonl.
#include "platform/analytics.h"

#include "platform/scene.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

namespace sky {

const char* progressionStatusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  // Reached only by a value outside the enum, such as one cast from an integer; the two functions
  // below end the same way.
  return "start";
}

const char* adEventActionName(AdEventAction a) {
  switch (a) {
    case AdEventAction::Clicked: return "clicked";
    case AdEventAction::Show: return "show";
    case AdEventAction::FailedShow: return "failed_show";
    case AdEventAction::RewardReceived: return "reward_received";
    case AdEventAction::Request: return "request";
    case AdEventAction::Loaded: return "loaded";
  }
  return "show";
}

const char* adEventTypeName(AdEventType t) {
  switch (t) {
    case AdEventType::Video: return "video";
    case AdEventType::RewardedVideo: return "rewarded_video";
    case AdEventType::Playable: return "playable";
    case AdEventType::Interstitial: return "interstitial";
    case AdEventType::OfferWall: return "offer_wall";
    case AdEventType::Banner: return "banner";
  }
  return "video";
}

std::string AnalyticsRecord::toJson(bool withSession) const {
  // The ordered variant keeps insertion order, so the order of the assignments below is the key
  // order in the log line.
  nlohmann::ordered_json j;
  j["time"] = time;
  if (withSession) j["session"] = session;
  switch (kind) {
    case Kind::Design:
      j["kind"] = "design";
      j["name"] = name;
      break;
    case Kind::Progression:
      j["kind"] = "progression";
      j["status"] = progressionStatusName(status);
      j["names"] = names;
      j["score"] = score;
      break;
    case Kind::Ad:
      j["kind"] = "ad";
      j["action"] = adEventActionName(action);
      j["type"] = adEventTypeName(adType);
      j["network"] = network;
      j["placement"] = placement;
      break;
    case Kind::SessionEnd:
      j["kind"] = "session_end";
      break;
  }
  // Replace, never throw, on text that is not valid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Everything the service remembers, held in one object so that reset() can replace it whole.
struct State {
  bool initialized = false;
  bool suspended = false;
  std::string session;
  std::vector<AnalyticsRecord> records;
  uint64_t maxBytes = AnalyticsService::kDefaultMaxFileBytes;
  std::ofstream file;
  std::string openPath;  // the path `file` was opened at
  // Running size of the open file: read from disk in openLog(), then raised by each written line,
  // so no size query is needed per event.
  uint64_t fileBytes = 0;
  // Limits the write warning to one until reset(); the flag below is also cleared by initialize().
  bool warnedWrite = false;
  bool warnedUninitialised = false;
};

State& st() {
  static State s;
  return s;
}

std::string newSessionId() {
  std::random_device rd;
  uint64_t a = (static_cast<uint64_t>(rd()) << 32) ^ rd();
  // Mixing in the clock keeps ids apart between runs even where random_device yields a repeatable
  // sequence.
  a ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Sixteen hex digits, zero-padded, plus the terminating null.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(a));
  return buf;
}

double gameTime() {
  World* w = World::currentOrNull();
  return w ? static_cast<double>(Time::time()) : 0.0;
}

bool openLog(State& s, const std::string& path) {
  s.file.close();
  // Closing a stream that was not open, or an earlier failed write, leaves error bits set; they
  // are cleared before the reopen.
  s.file.clear();
  std::error_code ec;
  // The error code is not checked here, because a missing folder shows up as the failed open
  // below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Append mode keeps the lines of earlier runs. Binary mode writes the newline as one byte on
  // Windows too, which the `+ 1` in writeLine() counts on.
  s.file.open(path, std::ios::app | std::ios::binary);
  s.openPath = path;
  if (!s.file) return false;
  auto size = std::filesystem::file_size(path, ec);
  s.fileBytes = ec ? 0 : size;
  return true;
}

// Moves the full log aside (replacing an older one) and starts an empty file.
bool rotate(State& s, const std::string& path) {
  // Closed before the rename, since Windows normally refuses to move a file that is open.
  s.file.close();
  std::filesystem::path p(path);
  std::filesystem::path rotated = p.parent_path() / AnalyticsService::kRotatedFileName;
  std::error_code ec;
  std::filesystem::rename(p, rotated, ec);
  if (ec) Log::warningf("analytics: cannot move '{}' to '{}': {}", p.string(), rotated.string(), ec.message());
  // If the rename failed, this reopens the same full file and appends to it, so events are still
  // logged; the next line then tries to rotate again.
  return openLog(s, path);
}

// Opens the log on first use, after a failure or when the data path has changed, then rotates if
// needed and appends one line.
void writeLine(State& s, const std::string& line) {
  std::string path = AnalyticsService::logFilePath();
  bool ok = true;
  if (!s.file.is_open() || s.openPath != path) ok = openLog(s, path);
  // The newline counts: with a limit of 100 and 80 bytes written, a 19-character line just fits
  // and a 20-character one rotates first. An empty file is never rotated, so a line longer than
  // the limit is still written.
  if (ok && s.fileBytes > 0 && s.fileBytes + line.size() + 1 > s.maxBytes) ok = rotate(s, path);
  if (ok) {
    s.file << line << '\n';
    // Flushed per line so that a failed write shows in the stream state checked next, and so a
    // crash of the game does not lose buffered lines.
    s.file.flush();
    ok = static_cast<bool>(s.file);
    if (ok) s.fileBytes += line.size() + 1;
  }
  if (!ok && !s.warnedWrite) {
    s.warnedWrite = true;
    Log::warningf("analytics: cannot write '{}'; events are kept in memory only", path);
  }
  // Closing makes the next event go through openLog() again, so logging recovers once the path is
  // writable.
  if (!ok) s.file.close();
}

// The single way in for all event kinds: it drops what may not be logged, stamps time and session,
// then writes to the file and keeps the record in memory, even if the write failed.
void record(AnalyticsRecord r) {
  State& s = st();
  if (!s.initialized) {
    if (!s.warnedUninitialised) {
      s.warnedUninitialised = true;
      Log::info("analytics: not initialised yet, events are dropped");
    }
    return;
  }
  // A session end passes even while suspended, so each session that is ended gets its closing
  // record.
  if (s.suspended && r.kind != AnalyticsRecord::Kind::SessionEnd) return;
  r.time = gameTime();
  r.session = s.session;
  // Has to come before the push_back, which moves the record's strings away.
  writeLine(s, r.toJson(true));
  s.records.push_back(std::move(r));
}

}  // namespace

void AnalyticsService::initialize() {
  State& s = st();
  if (s.initialized) return;
  s.initialized = true;
  s.session = newSessionId();
  // Lets the notice about dropped events appear once more if events arrive after this session has
  // ended.
  s.warnedUninitialised = false;
}

bool AnalyticsService::initialized() { return st().initialized; }
// Empty before the first session; after endSession() it still gives the old id until the next
// initialize().
const std::string& AnalyticsService::sessionId() { return st().session; }

void AnalyticsService::designEvent(const std::string& name) {
  AnalyticsRecord r;
  r.kind = AnalyticsRecord::Kind::Design;
  r.name = name;
  record(std::move(r));
}

void AnalyticsService::progressionEvent(ProgressionStatus status, const std::string& name1,
                                        const std::string& name2, int32_t score) {
  AnalyticsRecord r;
  r.kind = AnalyticsRecord::Kind::Progression;
  r.status = status;
  r.names.push_back(name1);
  // An empty second name is left out, so "names" then holds one entry rather than a blank second
  // one.
  if (!name2.empty()) r.names.push_back(name2);
  r.score = score;
  record(std::move(r));
}

void AnalyticsService::adEvent(AdEventAction action, AdEventType type, const std::string& network,
                               const std::string& placement) {
  AnalyticsRecord r;
  r.kind = AnalyticsRecord::Kind::Ad;
  r.action = action;
  r.adType = type;
  r.network = network;
  r.placement = placement;
  record(std::move(r));
}

void AnalyticsService::endSession() {
  State& s = st();
  if (!s.initialized) return;
  AnalyticsRecord r;
  r.kind = AnalyticsRecord::Kind::SessionEnd;
  // Recorded while `initialized` is still true; with the two steps swapped, record() would drop
  // it.
  record(std::move(r));
  s.initialized = false;
}

void AnalyticsService::setSuspended(bool suspended) { st().suspended = suspended; }
bool AnalyticsService::suspended() { return st().suspended; }

// Refers to the live list, which later events extend and may reallocate, so iterators into it
// should not be held across an event.
const std::vector<AnalyticsRecord>& AnalyticsService::records() { return st().records; }

// Built anew on each call, which is how writeLine() notices that the data folder has changed.
std::string AnalyticsService::logFilePath() {
  return (std::filesystem::path(Application::persistentDataPath()) / kFileName).string();
}

// Zero brings back the default limit. The new value applies from the next line written.
void AnalyticsService::setMaxFileBytes(uint64_t bytes) { st().maxBytes = bytes ? bytes : kDefaultMaxFileBytes; }

// Also restores the default size limit. The file on disk stays, and the next session appends to
// it.
void AnalyticsService::reset() {
  State& s = st();
  s.file.close();
  s = State{};
}

}  // namespace sky
