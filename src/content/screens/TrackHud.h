#pragma once
// The live part of the track screen, redrawn from the run as it goes: the run time, the lap
// being driven, the share of the run spent drifting against the line a run must reach to be
// judged, and one meter per category with the stars the run would earn if it ended now
// (judged by the results' own JudgeRun, a few times a second, and once more the moment the
// run stops, so at the finish the meters show what the results give). A sign says when a
// checkpoint was missed, and one while key A has stopped the game clock. It also keeps the
// bits that must follow the run's own switches: the wheel's ring hides with the wheel, and
// the countdown captions hide under the pause overlay. It only reads the run; it changes no
// rule of it.
#include <array>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/UI.h"
#include "events/Scoring.h"

namespace cs {

class EventManager;
class FinishGate;

class TrackHud : public Component {
public:
  Ref<EventManager> eventManager;
  Ref<FinishGate> finishGate;       // laps and checkpoints; found on the first frame when unset
  Image* wheelBackground = nullptr; // shown exactly while the wheel's own picture is
  float wheelRingAlpha = 1;         // its alpha while shown
  GameObject* liveRoot = nullptr;   // the live figures; shown while the controls are
  Text* runTimeText = nullptr;
  Text* lapText = nullptr;          // lap events only
  Text* driftText = nullptr;
  RectTransform* driftFill = nullptr; // its width is the drift share of `driftBarWidth`
  Image* driftFillImage = nullptr;
  float driftBarWidth = 400;
  std::array<std::array<Image*, 3>, kCategoryCount> meterStars{}; // per category, in the results' order
  float meterInterval = 0.25f;      // seconds of real time between two judgements
  GameObject* clockStoppedSign = nullptr;
  GameObject* missedCheckpointSign = nullptr;
  std::string driftFormat = "{percent}%"; // the text table's, with {percent} and {gate}
  std::string lapFormat = "{lap}/{laps}"; // with {lap} and {laps}

  // What the meters show (tools, tests): stars earned now per category, the stars each
  // category reaches before the drift gate, and whether the run is judged yet.
  std::array<int, kCategoryCount> meterEarned{};
  std::array<int, kCategoryCount> meterReached{};
  bool meterJudged = false;

  void Start() override;
  void LateUpdate() override;

  // "1:05.3": minutes, seconds and tenths of a run.
  static std::string FormatRunTime(float seconds);
  // The share a run must reach to be judged, as the captions show it ("45").
  static std::string GateText();

private:
  void JudgeMeters();
  // What the captions show now (-1: nothing yet).
  long lastTenths_ = -1;
  int lastLap_ = -1, lastLaps_ = -1, lastPercent_ = -1;
  std::string lastLapFormat_, lastDriftFormat_;
  float sinceJudged_ = 0;
  bool wasStarted_ = false;
};

} // namespace cs
