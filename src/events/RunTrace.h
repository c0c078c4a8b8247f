#pragma once
// The path the car drove through the live run, for the results map: the car's position and
// its drift flag a few times a second, from the go caption to the finish.
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace cs {

class CarController;
class EventManager;

struct TracePoint {
  Vec3 position{0, 0, 0};
  bool drifting = false; // the car's drift flag at that moment
};

class RunTrace : public Component {
public:
  Ref<EventManager> eventManager; // eventStarted says when to record; found on the first frame when unset
  float interval = 0.2f;          // seconds of game time between two points
  std::vector<TracePoint> points; // in the order driven

  void Start() override;
  void FixedUpdate() override;

private:
  float sinceLast_ = 0;
};

} // namespace cs
