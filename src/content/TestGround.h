#pragma once
// The test ground: a wide closed loop with straights and bends of several radii on open
// ground, walls around it and cones inside the bends; the driving controls, the chase
// camera, a stand-in run starter, and car 0 at the start, ready to drive.
#include "content/ContentLibrary.h"
#include "content/TrackData.h"
#include "engine/core/Engine.h"

namespace cs {

inline constexpr const char* kTestGroundScene = "TestGround";

// The loop used when data/tracks/testground.json cannot be read: a plain oval.
TrackData DefaultTestTrack();

// The scene builder.
void BuildTestGround(Engine& engine, ContentLibrary& content);

} // namespace cs
