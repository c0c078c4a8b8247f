/*
 * Forwards the player car's entry to EventManager::EventFinished; the manager is cached at start
 * and looked up again on entry if that reference is empty.
 */
#include "events/EndTrigger.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "events/EventManager.h"
#include "platform/Layers.h"

namespace cs {

void EndTrigger::Start() { eventManager = engine().FindObjectOfType<EventManager>(); }

void EndTrigger::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer != layers::kPlayerCar) return;
  if (!eventManager) eventManager = engine().FindObjectOfType<EventManager>();
  if (eventManager) eventManager->EventFinished();
}

} // namespace cs
