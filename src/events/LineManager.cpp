/*
 * Samples the distance between this object and the car while the event runs, and averages the
 * samples. Start finds both partners and sets up the repeating tick; a tick that passes its checks
 * appends to records.
 */
#include "events/LineManager.h"

#include "engine/core/Engine.h"
#include "events/EventManager.h"

namespace cs {

void LineManager::Start() {
  eventManager = engine().FindObjectOfType<EventManager>();
  if (GameObject* car = engine().FindWithTag("Player")) {
    target = &car->transform();
    targetObject_ = car;
  } else {
    engine().log.Warning("LineManager: no object tagged Player; no line samples will be taken");
  }
  InvokeRepeating([this] { RecordDistance(); }, 3.0f, 3.0f);
}

void LineManager::RecordDistance() {
  if (!eventManager || !eventManager->eventStarted) return;
  // Tested before `target`, a raw pointer to the car's transform, is used.
  if (!targetObject_) return; // the car is gone
  records.push_back(glm::distance(target->position(), transform().position()));
}

float LineManager::GetAverageDist() const {
  float sum = 0;
  for (float r : records) sum += r;
  return sum / float(records.size()); // 0 / 0 is NaN: no samples, no line star
}

} // namespace cs
