#pragma once
// Builds a track's own objects from its layout, for every track scene alike:
//   CentreLine        Spline along the middle of the road (distances, the finish gate)
//   DrivingLine       Spline of the racing line, run the way the scene drives it;
//                     "LinePaint" shows it faintly on the road
//   LineNode          the marker the car's projector keeps on the racing line
//   TrackSurface      layer 12: ribbon mesh + MeshCollider;  Kerbs on the bends
//   Ground            layer 13: off-track slab
//   Barrier_N, Wall_* layer 14: the barrier beyond the outer edge and the boundary walls
//   Cone_N            layer 15: light bodies beyond the inner edge of the bends
//   Trees, Stand_N, Block_N, Directional Light, and the sky, fog and ambient light
// The scene adds its own pieces (start, finish, cameras, the run and its screen).
#include <memory>

#include "content/TrackLayout.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {

class Spline;

// Heights above the ground at which the flat layers lie, so that each draws over the last.
inline constexpr float kSurfaceLift = 0.05f;
inline constexpr float kKerbLift = 0.07f;
inline constexpr float kPaintLift = 0.08f;

// At most this many cross sections along a line, whatever its length.
inline constexpr int kMaxTrackSamples = 12000;

struct BuiltTrack {
  GameObject* root = nullptr;       // "Track": parent of everything the track is made of
  Spline* centreLine = nullptr;     // on "CentreLine"
  Spline* drivingLine = nullptr;    // on "DrivingLine"
  GameObject* lineNode = nullptr;   // "LineNode"
  float length = 0;                 // world units round the centre line
  float outside = 1;                // +1 when the loop's outside lies right of the centre line's direction
  Bounds extent;                    // the centre line's extent
  Light* sun = nullptr;
};

// What BuildTrack works out from the layout alone (the centre line's cross sections and the
// meshes laid along the lines), kept between loads by the scene that registered the layout,
// so a reload builds the same objects from it instead of working it all out again. One cache
// belongs to one layout for its whole life (a file read again is a new layout, a new cache).
struct TrackBuildCache {
  struct Geometry;
  std::shared_ptr<const Geometry> centre;   // by the centre line
  std::shared_ptr<const Mesh> paint[2];     // the racing line's paint: as given, reversed
};

// `reverse`: the racing line runs against the centre line's points (an event driven the
// other way round). `cache`: the layout's cache (filled on the first build), or none.
BuiltTrack BuildTrack(Engine& engine, const TrackLayout& track, bool reverse = false, TrackBuildCache* cache = nullptr);

// Plan-view helpers in the game's axes (x right, z forward, yaw clockwise from +z).
inline float YawOf(Vec3 d) { return std::atan2(d.x, d.z) * kRad2Deg; }
inline Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }
inline Vec3 RightOf(Vec3 t) { return glm::normalize(Vec3(t.z, 0, -t.x)); }

} // namespace cs
