/*
 * Spins its object; at speed 300 a turn takes 1.2 seconds.
 */
#include "driving/RotateWheel.h"

#include "engine/core/Engine.h"

namespace cs {

void RotateWheel::Update() { transform().Rotate(vec3::right, speed * engine().time.deltaTime(), true); }

} // namespace cs
