#pragma once
// The driving-line sampler. It sits on "LineNode", the object the car's projector keeps at
// the driving line's point nearest the car, so its distance to the car is the car's
// distance from the line. Every 3 s of game time while the run is live it takes a sample.
#include <vector>

#include "engine/core/Object.h"

namespace cs {

class EventManager;

class LineManager : public Component {
public:
  Transform* target = nullptr;     // the car ("Player"), found on the first frame
  Ref<EventManager> eventManager;  // found on the first frame
  std::vector<float> records;      // metres, one sample a tick; never cleared

  void RecordDistance();
  float GetAverageDist() const;    // NaN with no samples

  void Start() override;

private:
  Ref<GameObject> targetObject_;
};

} // namespace cs
