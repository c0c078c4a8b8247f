#include "events/RunTrace.h"

#include "driving/CarController.h"
#include "engine/core/Engine.h"
#include "events/EventManager.h"

namespace cs {

void RunTrace::Start() {
  if (!eventManager) eventManager = engine().FindObjectOfType<EventManager>();
}

void RunTrace::FixedUpdate() {
  EventManager* em = eventManager.get();
  if (!em || !em->eventStarted || !em->carController) return;
  sinceLast_ += engine().time.deltaTime();
  // The first point at the go caption, then one every interval.
  if (!points.empty() && sinceLast_ < interval - 1e-4f) return;
  sinceLast_ = 0;
  const CarController& car = *em->carController;
  points.push_back({car.transform().position(), car.drift});
}

} // namespace cs
