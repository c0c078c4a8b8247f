#include "content/screens/TrackHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driving/CarController.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/Scoring.h"
#include "platform/TextTable.h"

namespace cs {

std::string TrackHud::FormatRunTime(float seconds) {
  if (!(seconds > 0)) seconds = 0;
  const long tenths = long(std::floor(double(seconds) * 10.0));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return buf;
}

std::string TrackHud::GateText() { return std::to_string(int(kScoringGate)); }

void TrackHud::LateUpdate() {
  EventManager* em = eventManager.get();
  if (!em) return;
  const bool controlsShown = em->wheelImage && em->wheelImage->enabled();
  // Shown by its alpha, not switched off: it is what takes the finger on the wheel.
  if (wheelBackground) wheelBackground->color.a = controlsShown ? wheelRingAlpha : 0.0f;

  // The overlay is translucent: the countdown captions would read through it.
  for (Text* t : {em->readyText, em->goText, em->finishText})
    if (t && t->enabled() == em->isPaused) t->SetEnabled(!em->isPaused);

  // Key A stops the clock without the overlay; say so while it does.
  const bool clockStopped = !em->isPaused && engine().time.timeScale == 0.0f;
  if (clockStoppedSign && clockStoppedSign->activeSelf() != clockStopped) clockStoppedSign->SetActive(clockStopped);

  if (liveRoot && liveRoot->activeSelf() != controlsShown) liveRoot->SetActive(controlsShown);
  if (!controlsShown) return;
  const std::string time = FormatRunTime(em->timer);
  if (runTimeText && time != lastTime_) runTimeText->text = lastTime_ = time;

  const float driftTime = em->carController ? em->carController->driftTime : 0.0f;
  float percent = DriftPercentage(driftTime, em->timer);
  if (!(percent >= 0)) percent = 0; // no run time yet
  percent = std::min(percent, 100.0f);
  // Whole percent, rounded down: 44.9 never reads as the 45 it has not reached.
  const std::string drift = FillText(driftFormat, {{"percent", std::to_string(int(percent))}, {"gate", GateText()}});
  if (driftText && drift != lastDrift_) driftText->text = lastDrift_ = drift;
  if (driftFill) driftFill->sizeDelta.x = driftBarWidth * percent / 100.0f;
  if (driftFillImage) driftFillImage->color = IsJudged(percent) ? theme::kGo : theme::kReady;
}

} // namespace cs
