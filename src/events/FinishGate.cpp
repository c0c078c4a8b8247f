#include "events/FinishGate.h"

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"

namespace cs {

void FinishGate::Awake() { SetArmed(false); }

void FinishGate::Start() {
  SetArmed(armed); // the volume may have been wired after Awake
  if (GameObject* car = engine().FindWithTag("Player")) {
    target = &car->transform();
    targetObject_ = car;
  } else {
    engine().log.Warning("[content] FinishGate: no object tagged Player; the finish stays closed");
  }
  if (!track) engine().log.Warning("[content] FinishGate: no centre line; the finish stays closed");
  if (track && target) lastDistance_ = track->Project(target->position()).distance;
}

void FinishGate::SetArmed(bool on) {
  armed = on;
  if (volume) volume->SetEnabled(on);
}

void FinishGate::Update() {
  if (!track || !targetObject_) return;
  const Spline& line = *track;
  float length = line.Length();
  if (length <= 0) return;
  float d = line.Project(target->position()).distance;
  // The car moves far less than half a lap between two frames, so the shorter way round
  // is the way it went, also across the line's seam.
  float step = d - lastDistance_;
  if (step > length * 0.5f) step -= length;
  if (step < -length * 0.5f) step += length;
  lastDistance_ = d;
  travelled += step * direction;

  if (!armed && travelled >= requiredDistance - armDistance)
    SetArmed(true);
  else if (armed && travelled < requiredDistance - armDistance - disarmMargin)
    SetArmed(false);
}

} // namespace cs
