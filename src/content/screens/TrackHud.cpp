#include "content/screens/TrackHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driving/CarController.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/FinishGate.h"
#include "platform/TextTable.h"

namespace cs {

namespace {
long Tenths(float seconds) { return seconds > 0 ? long(std::floor(double(seconds) * 10.0)) : 0; }
} // namespace

std::string TrackHud::FormatRunTime(float seconds) {
  const long tenths = Tenths(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60, tenths % 10);
  return buf;
}

std::string TrackHud::GateText() { return std::to_string(int(kScoringGate)); }

void TrackHud::Start() {
  if (!finishGate) finishGate = engine().FindObjectOfType<FinishGate>();
  // A sprint through a few bends has no laps to count.
  if (lapText && !(finishGate && finishGate->IsLapRun())) lapText->gameObject().SetActive(false);
}

void TrackHud::JudgeMeters() {
  const EventManager& em = *eventManager;
  RunJudgement j = em.JudgeNow();
  meterJudged = j.judged;
  for (int c = 0; c < kCategoryCount; ++c) {
    meterEarned[size_t(c)] = j.Earned(Category(c));
    meterReached[size_t(c)] = j.reached[size_t(c)];
    for (int s = 0; s < 3; ++s) {
      Image* star = meterStars[size_t(c)][size_t(s)];
      if (!star) continue;
      star->color = s < meterEarned[size_t(c)]    ? theme::kEarnedStar
                    : s < meterReached[size_t(c)] ? theme::kHeldStar
                                                  : theme::kUnearnedStar;
    }
  }
}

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

  // The meters: a few times a second while the run is live, and once more as it stops (the
  // controls leave at that very moment), so the last figures shown are the results' own.
  const bool started = em->eventStarted;
  sinceJudged_ += engine().time.unscaledDeltaTime();
  if ((started && sinceJudged_ >= meterInterval) || (wasStarted_ && !started)) {
    JudgeMeters();
    sinceJudged_ = 0;
  }
  wasStarted_ = started;

  const bool missed = controlsShown && started && finishGate && finishGate->missedCheckpoint;
  if (missedCheckpointSign && missedCheckpointSign->activeSelf() != missed) missedCheckpointSign->SetActive(missed);

  if (liveRoot && liveRoot->activeSelf() != controlsShown) liveRoot->SetActive(controlsShown);
  if (!controlsShown) return;
  // The captions are made again only when what they show changes (a tenth, a lap, a whole
  // percent): formatting them every frame was a good part of a headless frame.
  const long tenths = Tenths(em->timer);
  if (runTimeText && tenths != lastTenths_) {
    runTimeText->text = FormatRunTime(em->timer);
    lastTenths_ = tenths;
  }

  if (lapText && finishGate) {
    const int lap = finishGate->CurrentLap(), laps = finishGate->laps;
    if (lap != lastLap_ || laps != lastLaps_ || lapFormat != lastLapFormat_) {
      lapText->text = FillText(lapFormat, {{"lap", std::to_string(lap)}, {"laps", std::to_string(laps)}});
      lastLap_ = lap;
      lastLaps_ = laps;
      lastLapFormat_ = lapFormat;
    }
  }

  const float driftTime = em->carController ? em->carController->driftTime : 0.0f;
  float percent = DriftPercentage(driftTime, em->timer);
  if (!(percent >= 0)) percent = 0; // no run time yet
  percent = std::min(percent, 100.0f);
  // Whole percent, rounded down: 44.9 never reads as the 45 it has not reached.
  const int wholePercent = int(percent);
  if (driftText && (wholePercent != lastPercent_ || driftFormat != lastDriftFormat_)) {
    driftText->text = FillText(driftFormat, {{"percent", std::to_string(wholePercent)}, {"gate", GateText()}});
    lastPercent_ = wholePercent;
    lastDriftFormat_ = driftFormat;
  }
  if (driftFill) driftFill->sizeDelta.x = driftBarWidth * percent / 100.0f;
  if (driftFillImage) driftFillImage->color = IsJudged(percent) ? theme::kGo : theme::kReady;
}

} // namespace cs
