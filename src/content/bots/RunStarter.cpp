/*
 * Begins the scene's event run on start, looking the manager up only when unset; without one, it
 * warns and returns.
 */
#include "content/bots/RunStarter.h"

#include "engine/core/Engine.h"
#include "events/EventManager.h"

namespace cs {

void RunStarter::Start() {
  if (!eventManager) eventManager = engine().FindObjectOfType<EventManager>();
  if (!eventManager) {
    engine().log.Warning("[content] RunStarter: no EventManager in the scene");
    return;
  }
  eventManager->Begin();
}

} // namespace cs
