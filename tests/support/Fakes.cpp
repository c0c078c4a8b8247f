/*
 * Logs what a component asks of its device services and answers from fields the test sets
 * beforehand. Adverts and deferred sign-ins also queue their callback, which runs when the test
 * calls Deliver or AnswerSignIn, oldest first. The motion double logs a request before checking
 * whether the current state allows it, and Finish completes the motion.
 */
#include "Fakes.h"

#include <algorithm>

namespace cs {

int FakeHaptics::Count(HapticPulse kind) const {
  return int(std::count(pulses.begin(), pulses.end(), kind));
}

void FakeRecorder::StartRecording() {
  calls.push_back(RecorderCall::StartRecording);
  recording = true;
}

void FakeRecorder::StopRecording() {
  calls.push_back(RecorderCall::StopRecording);
  recording = false;
}

void FakeRecorder::SetMetadata(std::string_view key, std::string_view value) {
  // Setting one key twice leaves one entry here, the later value, but two in metadataCalls.
  metadata[std::string(key)] = std::string(value);
  metadataCalls.emplace_back(key, value);
}

std::optional<RecordedRun> FakeRecorder::BestRun(std::string_view event) {
  auto it = bestRuns.find(std::string(event));
  if (it == bestRuns.end()) return std::nullopt;
  return it->second;
}

int FakeRecorder::Count(RecorderCall call) const {
  return int(std::count(calls.begin(), calls.end(), call));
}

bool FakeAds::IsReady(std::string_view placement) const {
  // Recorded even when ready is false, so a test can tell a refused query from one never made.
  asked.emplace_back(placement);
  return ready;
}

void FakeAds::Show(std::string_view placement, std::function<void(AdResult)> onResult) {
  shown.emplace_back(placement);
  pending_.push_back(std::move(onResult));
}

bool FakeAds::Deliver(AdResult result) {
  if (pending_.empty()) return false;
  // The callback leaves the queue before it runs, so one that calls Show again simply adds a new
  // advert, which waits for the next Deliver.
  auto fn = std::move(pending_.front());
  pending_.pop_front();
  if (fn) fn(result);
  return true;
}

void FakeGameServices::Authenticate(std::function<void(bool)> onDone) {
  ++authenticateCount;
  if (!answerAtOnce) {
    pendingSignIns_.push_back(std::move(onDone));
    return;
  }
  // Set before the callback runs, so IsAuthenticated is already true inside it. A refused sign-in
  // leaves the flag as it was.
  if (signInAnswer) authenticated = true;
  if (onDone) onDone(signInAnswer);
}

bool FakeGameServices::AnswerSignIn(bool success) {
  if (pendingSignIns_.empty()) return false;
  auto fn = std::move(pendingSignIns_.front());
  pendingSignIns_.pop_front();
  if (success) authenticated = true;
  if (fn) fn(success);
  return true;
}

void FakeGameServices::ReportScore(int64_t score, std::string_view leaderboardId,
                                   std::function<void(bool)> onDone) {
  scores.push_back({score, std::string(leaderboardId)});
  if (onDone) onDone(scoreAnswer);
}

void FakeGameServices::ReportProgress(std::string_view achievementId, double percent) {
  progress.push_back({std::string(achievementId), percent});
}

void FakeGameServices::ShowLeaderboard(std::string_view leaderboardId) {
  screens.push_back({GameScreen::Leaderboard, std::string(leaderboardId)});
}

int FakeGameServices::ProgressCount(std::string_view achievementId) const {
  return int(std::count_if(progress.begin(), progress.end(),
                           [&](const Progress& p) { return p.achievementId == achievementId; }));
}

void FakeUiMotion::Open() {
  calls.push_back(UiMotionCall::Open);
  // Two Open calls from Closed give two entries in calls but opensPlayed is 1.
  if (state != UiMotionState::Closed) return;
  state = UiMotionState::Opening;
  ++opensPlayed;
}

void FakeUiMotion::Close() {
  calls.push_back(UiMotionCall::Close);
  // Open then Close without Finish counts one opening and one closing, and Finish then lands on
  // Closed.
  if (state != UiMotionState::Open && state != UiMotionState::Opening) return;
  state = UiMotionState::Closing;
  ++closesPlayed;
}

void FakeUiMotion::SetStateOpen() {
  calls.push_back(UiMotionCall::SetStateOpen);
  // Jumps here from any state without counting an opening as played.
  state = UiMotionState::Open;
}

void FakeUiMotion::SetStateClosed() {
  calls.push_back(UiMotionCall::SetStateClosed);
  state = UiMotionState::Closed;
}

void FakeUiMotion::Finish() {
  if (state == UiMotionState::Opening) state = UiMotionState::Open;
  else if (state == UiMotionState::Closing) state = UiMotionState::Closed;
}

} // namespace cs
