/*
 * Sets the engine-wide frame rate target once, without reapplying it later.
 */
#include "frontend/FramerateManager.h"

#include "engine/core/Engine.h"

namespace cs {

void FramerateManager::Start() { engine().targetFrameRate = kTargetFrameRate; }

} // namespace cs
