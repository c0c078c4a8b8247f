#pragma once
// The finish volume: the player's car (layer 8) entering it ends the run.
#include "engine/core/Object.h"

namespace cs {

class EventManager;

class EndTrigger : public Component {
public:
  Ref<EventManager> eventManager; // found on the first frame

  void Start() override;
  void OnTriggerEnter(Collider& other) override;
};

} // namespace cs
