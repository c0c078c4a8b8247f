#pragma once
// Builds a track's objects from its data: the surface (layer 12), the off-track ground
// (layer 13), boundary walls (layer 14), cones inside the bends (layer 15), kerbs and the
// painted driving line, the "DrivingLine" spline with its "LineNode" marker, and the start
// point.
#include "content/TrackData.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {

class Spline;

inline constexpr int kTrackLayer = 12;
inline constexpr int kOffTrackLayer = 13;
inline constexpr int kWallLayer = 14;
inline constexpr int kConeLayer = 15;

struct BuiltTrack {
  GameObject* root = nullptr;       // "Track": parent of the scenery
  Spline* line = nullptr;           // on "DrivingLine"
  GameObject* lineNode = nullptr;   // "LineNode"
  Transform* startPoint = nullptr;  // "StartPoint": position and heading of the car's start
  float startHeading = 0;           // degrees of yaw at the start
  Bounds extent;                    // the centre line's extent (xz)
};

BuiltTrack BuildTrack(Engine& engine, const TrackData& track);

} // namespace cs
