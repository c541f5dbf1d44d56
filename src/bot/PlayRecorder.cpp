/*
 * Collects input events and per-frame fingerprints into a replay and writes it out. begin comes
 * first, then beforeFrame and afterFrame around each frame, then finish. The input observer holds
 * a pointer to this recorder, so the recorder must stay in place while observing.
 */
#include "bot/PlayRecorder.h"

namespace sky::bot {

void PlayRecorder::begin(ReplayFile header) {
  file_ = std::move(header);
  lastScreenW_ = file_.screenW;
  lastScreenH_ = file_.screenH;
  Input::setObserver([this](const Input::Event& e) {
    if (e.kind == Input::Event::Kind::ScreenSize) {
      // The renderer sets the size it draws at around every frame it draws; only changes count.
      const int w = static_cast<int>(e.x), h = static_cast<int>(e.y);
      if (w == lastScreenW_ && h == lastScreenH_) return;
      lastScreenW_ = w;
      lastScreenH_ = h;
    }
    pending_.push_back(e);
  });
  observing_ = true;
}

// The count goes up first, so the waiting events carry the number of the frame about to run. Frame
// times are stored only when the header gives no fixed rate.
void PlayRecorder::beforeFrame(float dt) {
  ++file_.frames;
  for (auto& e : pending_) file_.input.push_back({file_.frames, e});
  pending_.clear();
  if (file_.fps == 0) file_.dt.push_back(dt);
}

void PlayRecorder::afterFrame(World& world) {
  std::vector<CheckChange> changes = check_.take(world);
  if (!changes.empty()) file_.check.push_back({file_.frames, std::move(changes)});
}

bool PlayRecorder::finish(const std::string& file, std::string& error) {
  if (observing_) Input::setObserver({});
  observing_ = false;
  // Copied at the end because names are added as objects appear.
  file_.names = check_.names();
  return file_.write(file, error);
}

PlayRecorder::~PlayRecorder() {
  if (observing_) Input::setObserver({});
}

}  // namespace sky::bot
