#pragma once
// Presses the event run's begin on the scene's first frame, for scenes without a start
// panel (the test ground, headless drives): the countdown runs and the run goes live.
#include "engine/core/Object.h"

namespace cs {

class EventManager;

class RunStarter : public Component {
public:
  EventManager* eventManager = nullptr; // the scene's event run; found on the first frame when unset

  void Start() override;
};

} // namespace cs
