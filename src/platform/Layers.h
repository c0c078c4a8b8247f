#pragma once
// The collision layers: fixed numbers shared by the scene builders and the components that
// test them. The physics filter bit of a layer is LayerBit(layer) (engine/physics/Physics.h).
namespace cs::layers {

inline constexpr int kFinish = 2;        // the finish volume: outside every ray mask, so no suspension lands on it
inline constexpr int kUi = 5;            // canvases and their widgets
inline constexpr int kPlayerCar = 8;     // the player's car; the finish trigger reacts to it
inline constexpr int kTrackSurface = 12; // road, kerbs, paint: a suspension ray here is "on track"
inline constexpr int kOffTrack = 13;     // the ground beside the road: a ray here is off track
inline constexpr int kObstacle = 14;     // barriers and walls: the car takes an impact
inline constexpr int kLooseObstacle = 15; // cones and props a car knocks over: an impact too

// Layers whose contact counts as an impact on the car.
constexpr bool IsObstacle(int layer) { return layer == kObstacle || layer == kLooseObstacle; }

} // namespace cs::layers
