/*
 * Replays a recording in step with a live play and finds where the two part. After load, each
 * frame feeds the input due through beforeFrame, and afterFrame then compares the changes the
 * world shows with those recorded. Two cursors move forward through the recording's inputs and
 * checks. While the plays agree, the recorded changes add up to a full state per object, which is
 * what lets the first difference be traced to a name.
 */
#include "bot/PlayReplayer.h"

#include <fmt/format.h>

#include <unordered_map>

namespace sky::bot {

bool PlayReplayer::load(const std::string& file, std::string& error) {
  if (!file_.read(file, error)) return false;
  recorded_.assign(file_.names.size(), 0);
  return true;
}

float PlayReplayer::dt(long long frame) const {
  if (file_.fps > 0) return 1.0f / static_cast<float>(file_.fps);
  // Frames count from 1, so frame 1 reads entry 0; a frame outside the list gets 0.
  return frame >= 1 && frame <= static_cast<long long>(file_.dt.size()) ? file_.dt[frame - 1] : 0.0f;
}

void PlayReplayer::beforeFrame(long long frame) {
  // With events at frames 3, 3 and 5, frame 3 replays two and leaves the third waiting.
  while (nextInput_ < file_.input.size() && file_.input[nextInput_].frame <= frame)
    Input::replay(file_.input[nextInput_++].event);
}

bool PlayReplayer::afterFrame(World& world, long long frame, std::string& report) {
  if (parted_) return true;
  std::vector<CheckChange> now = check_.take(world);
  std::vector<CheckChange> then;
  // The match is exact, so frames must come one by one: an entry passed over would stay under the
  // cursor and block those after it.
  if (nextCheck_ < file_.check.size() && file_.check[nextCheck_].frame == frame)
    then = file_.check[nextCheck_++].changes;
  // Compared by path: the two plays number their objects alike only while they agree.
  const auto& names = check_.names();
  // Equal sizes are settled first, which keeps then[i] in range below.
  bool same = now.size() == then.size();
  for (size_t i = 0; same && i < now.size(); ++i)
    same = names[now[i].name] == file_.names[then[i].name] && now[i].hash == then[i].hash;
  if (same) {
    for (auto& c : then) recorded_[c.name] = c.hash;
    return true;
  }
  parted_ = true;
  // The recorded state of every object at this frame, by path.
  std::unordered_map<std::string, uint32_t> recorded;
  for (auto& c : then) recorded_[c.name] = c.hash;
  for (size_t n = 0; n < file_.names.size(); ++n)
    if (recorded_[n] != 0) recorded.emplace(file_.names[n], recorded_[n]);
  // The first object, in creation order, whose state differs from the recording's.
  std::string who, how;
  const auto& hashes = check_.hashes();
  for (size_t n = 0; n < names.size() && who.empty(); ++n) {
    auto it = recorded.find(names[n]);
    const uint32_t mine = hashes[n];
    // A hash of 0 stands for an object that is absent; absent on both sides is no difference.
    if (mine == 0 && it == recorded.end()) continue;
    if (it == recorded.end()) who = names[n], how = "is not in the recording";
    else if (mine == 0) who = names[n], how = "is gone here but not in the recording";
    else if (mine != it->second)
      who = names[n], how = names[n].find(" (static content)") != std::string::npos
                               ? "differs from the recording (the pose, active flag or text of one of its objects)"
                               : "has another position, rotation, active flag or text than in the recording";
    // What is left after a full pass exists only in the recording.
    if (it != recorded.end()) recorded.erase(it);
  }
  if (who.empty() && !recorded.empty()) {
    // Only in the recording: the first of those by the recording's own order.
    for (size_t n = 0; n < file_.names.size() && who.empty(); ++n)
      if (recorded.count(file_.names[n])) who = file_.names[n], how = "is in the recording but not here";
  }
  // The states can agree although the change lists did not, as when the same changes came in
  // another order.
  if (who.empty()) who = "(none found)", how = "cannot be named";
  std::string where;
  // A name without '#' is looked up whole.
  if (GameObject* o = world.find(who.substr(0, who.find('#')), true)) {
    const Vec3 p = o->transform().position();
    where = fmt::format(", now at [{:.3f}, {:.3f}, {:.3f}]", p.x, p.y, p.z);
  }
  const double seconds = file_.fps > 0 ? static_cast<double>(frame) / file_.fps : world.time().unscaledTime;
  report = fmt::format("the play parts from the recording at frame {} ({:.2f} s): the first object that differs is '{}', which {}{}",
                       frame, seconds, who, how, where);
  return false;
}

}  // namespace sky::bot
