#pragma once
// The live part of the track screen, redrawn from the run as it goes: the run time and the
// share of the run spent drifting against the line a run must reach to be judged (computed
// by the results' own functions), a sign while key A has stopped the game clock, and the
// bits that must follow the run's own switches: the wheel's ring hides with the wheel, and
// the countdown captions hide under the pause overlay. It only reads the run; it changes
// no rule of it.
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/UI.h"

namespace cs {

class EventManager;

class TrackHud : public Component {
public:
  Ref<EventManager> eventManager;
  Image* wheelBackground = nullptr; // shown exactly while the wheel's own picture is
  float wheelRingAlpha = 1;         // its alpha while shown
  GameObject* liveRoot = nullptr;   // run time and drift meter; shown while the controls are
  Text* runTimeText = nullptr;
  Text* driftText = nullptr;
  RectTransform* driftFill = nullptr; // its width is the drift share of `driftBarWidth`
  Image* driftFillImage = nullptr;
  float driftBarWidth = 400;
  GameObject* clockStoppedSign = nullptr;
  std::string driftFormat = "{percent}%"; // the text table's, with {percent} and {gate}

  void LateUpdate() override;

  // "1:05.3": minutes, seconds and tenths of a run.
  static std::string FormatRunTime(float seconds);
  // The share a run must reach to be judged, as the captions show it ("45").
  static std::string GateText();

private:
  std::string lastTime_, lastDrift_;
};

} // namespace cs
