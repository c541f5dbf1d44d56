// --replay: feeds a recorded play's input events before the frames they came before and compares the
// play's fingerprints with the recording after every frame. The first frame where they differ is
// reported with the first object that differs there; the play then runs on to its end unchecked.
#pragma once

#include "bot/PlayCheck.h"
#include "bot/ReplayFile.h"

#include <string>

namespace sky::bot {

class PlayReplayer {
 public:
  bool load(const std::string& file, std::string& error);
  const ReplayFile& file() const { return file_; }
  // Frame time of a frame (1 = the first).
  float dt(long long frame) const;
  // Carries out the events recorded before `frame`.
  void beforeFrame(long long frame);
  // Compares `frame`'s fingerprints; false at the first difference, with `report` saying where.
  bool afterFrame(World& world, long long frame, std::string& report);
  bool parted() const { return parted_; }

 private:
  ReplayFile file_;
  PlayCheck check_;
  size_t nextInput_ = 0, nextCheck_ = 0;
  std::vector<uint32_t> recorded_;  // per recorded name, its hash now
  bool parted_ = false;
};

}  // namespace sky::bot
