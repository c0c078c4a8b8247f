#pragma once
// Keeps the finish volume switched off until the car has travelled far enough to finish:
// the run's distance is counted along the centre line in the direction of travel (driving
// backwards counts down), and the volume's trigger is switched on only in the last stretch
// before the finish. So a lap has to be driven to end a one-lap run, two for two laps, and
// turning round at the start never reaches the line from behind.
#include "engine/core/Object.h"
#include "engine/physics/Physics.h"

namespace cs {

class Spline;

class FinishGate : public Component {
public:
  Ref<Spline> track;              // the centre line distances are measured along
  BoxCollider* volume = nullptr;  // the finish trigger (with the EndTrigger)
  float direction = 1;            // +1 along the line's points, -1 against them
  float requiredDistance = 0;     // world units of travel from the start to the finish line
  float armDistance = 30;         // world units before the line at which the trigger goes on
  float disarmMargin = 10;        // world units further back at which it goes off again
  Transform* target = nullptr;    // the car (tag "Player"), found on the first frame

  float travelled = 0;            // world units along the line in the direction of travel
  bool armed = false;             // the trigger is on

  // World units still to go to the finish line.
  float Remaining() const { return requiredDistance - travelled; }

  void Awake() override;  // the trigger starts off
  void Start() override;
  void Update() override;

private:
  void SetArmed(bool on);
  Ref<GameObject> targetObject_;
  float lastDistance_ = 0;
};

} // namespace cs
