#pragma once
// The ghost of the event's best judged run: a see-through body drives the kept run beside the
// player, from the same start, on the run's own clock (it sets off when the run is begun, as
// the recording did, and a pause holds it). It has no collider and no rigid body, so nothing
// touches it and it touches nothing: not the player's car, not the finish.
//
// No ghost shows when the player turned ghosts off (the stored "ghosts" is 0), when the event
// has no kept run, or when the kept run does not belong here (recorded on another event, or
// starting further than startTolerance from this event's start); the last two are logged.
#include <functional>

#include "engine/core/Engine.h"
#include "platform/RecordedRun.h"

namespace cs {

class GhostCar : public Component {
public:
  Transform* startPos = nullptr; // this event's start, where the kept run must begin
  float startTolerance = 3;      // world units between the run's first placement and startPos
  RecordedRun run;               // the kept best run; empty: no ghost
  float time = 0;                // seconds of game time since the run was begun
  bool running = false;          // set by Begin
  // Builds the see-through body under the ghost's object once a run is accepted: the car and
  // look the run was driven with (set by the scene builder; unset, the object's children are
  // the body).
  std::function<void(Engine&, Transform& parent, const RecordedRun&)> buildBody;

  // Reads the setting and the kept run; the object hides itself when there is no ghost.
  void Awake() override;
  void Update() override;
  // The run is begun: the ghost sets off (EventManager::Begin).
  void Begin();
  bool HasRun() const { return !run.placements.empty(); }

  // Whether the stored setting lets ghosts show (absent: on).
  static bool Enabled(Engine& engine);

private:
  void Place();
};

} // namespace cs
