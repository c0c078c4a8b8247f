#pragma once
// The test ground: a wide closed loop with straights and bends of several radii on open
// ground, walls around it and cones inside the bends, from data/tracks/testground.json on
// the one track format; the driving controls, the chase camera, a stand-in run starter, and
// car 0 at the start, ready to drive.
#include "content/ContentLibrary.h"
#include "content/TrackLayout.h"
#include "engine/core/Engine.h"

namespace cs {

inline constexpr const char* kTestGroundFile = "tracks/testground.json"; // under the data folder

// The loop used when the test ground's file cannot be read: a plain oval.
TrackLayout DefaultTestTrack();

// The scene builder.
void BuildTestGround(Engine& engine, ContentLibrary& content);

} // namespace cs
