/*
 * Turns its object by elapsed time, so frame rate doesn't matter.
 */
#include "driving/RotateTrack.h"

#include "engine/core/Engine.h"

namespace cs {

void RotateTrack::Update() { transform().Rotate(vec3::up, speed * engine().time.deltaTime(), true); }

} // namespace cs
