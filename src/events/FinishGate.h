#pragma once
// Keeps the finish volume switched off until the car has driven the run: the run's distance
// is counted along the centre line in the direction of travel (driving backwards counts
// down), and the car has to pass the run's checkpoints in order. Each checkpoint is a line
// across the road at a point of the driving line; the volume's trigger is switched on only
// in the last stretch before the finish and only once every checkpoint has been passed. So
// a lap has to be driven round the road to end a one-lap run (a cut across the infield
// misses the checkpoints of the bend), two for two laps, and turning round at the start
// never reaches the line from behind.
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/Physics.h"

namespace cs {

class Spline;

// A line across the road the car has to drive through.
struct Checkpoint {
  Vec3 centre{0, 0, 0};   // on the road, world position (y is ignored)
  Vec3 across{1, 0, 0};   // unit, flat: the line runs from centre - across*halfWidth to centre + across*halfWidth
  float halfWidth = 10;   // world units either side of the centre
  bool endsLap = false;   // it stands on the finish line: passing it counts a lap
};

class FinishGate : public Component {
public:
  Ref<Spline> track;              // the centre line distances are measured along
  BoxCollider* volume = nullptr;  // the finish trigger (with the EndTrigger)
  float direction = 1;            // +1 along the line's points, -1 against them
  float requiredDistance = 0;     // world units of travel from the start to the finish line
  float armDistance = 30;         // world units before the line at which the trigger goes on
  float disarmMargin = 10;        // world units further back at which it goes off again
  std::vector<Checkpoint> checkpoints; // in the order they are driven through; none: distance alone
  int laps = 1;                   // crossings of the finish line that end the run
  Transform* target = nullptr;    // the car (tag "Player"), found on the first frame

  float travelled = 0;            // world units along the line in the direction of travel
  bool armed = false;             // the trigger is on
  int nextCheckpoint = 0;         // index of the checkpoint to pass next
  int lapsDone = 0;               // laps counted: finish-line checkpoints passed
  bool missedCheckpoint = false;  // the car went through a later checkpoint than the next one

  // World units still to go to the finish line.
  float Remaining() const { return requiredDistance - travelled; }
  bool AllCheckpointsPassed() const { return nextCheckpoint >= int(checkpoints.size()); }
  // A run that goes round the loop (more than one lap, or most of one), as opposed to a
  // sprint through a few bends: its laps are worth counting on screen.
  static constexpr float kLapShare = 0.75f;
  bool IsLapRun() const;
  // The lap being driven, 1..laps.
  int CurrentLap() const { return lapsDone + 1 < laps ? lapsDone + 1 : laps; }

  // The checkpoints of a run from `start` to `finish` over `laps` crossings of the finish
  // line: at most `spacing` world units apart along `drivingLine` (which runs the way the
  // run is driven), each across the road of `centreLine`, reaching `insideReach` from it
  // towards the inside of a bend and `outsideReach` to the outside (both on a straight),
  // and one on the finish line at the end of each lap but the last, which the finish volume
  // itself closes. Each stretch between crossings is cut into equal steps.
  static std::vector<Checkpoint> Place(const Spline& drivingLine, const Spline& centreLine, Vec3 start, Vec3 finish,
                                       int laps, float spacing, float insideReach, float outsideReach);

  void Awake() override;  // the trigger starts off
  void Start() override;
  void Update() override;

private:
  void SetArmed(bool on);
  void PassCheckpoints(Vec3 from, Vec3 to);
  Ref<GameObject> targetObject_;
  float lastDistance_ = 0;
  Vec3 lastPosition_{0, 0, 0};
};

} // namespace cs
