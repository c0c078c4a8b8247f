#pragma once
// The event run of a track scene. For now only the flag the car reads; the run flow
// (spawn, countdown, finish, results) grows here.
#include "engine/core/Object.h"

namespace cs {

class EventManager : public Component {
public:
  bool eventStarted = false; // the run is live (from the go caption to the finish)
};

} // namespace cs
