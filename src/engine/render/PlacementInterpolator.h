#pragma once
// Draw placements between the last two physics states. Physics runs at a fixed 50 Hz step
// while frames come at 60 Hz or more, so drawing the raw placement would judder: each frame
// draws prev + (current - prev) * alpha, alpha being how far the accumulator is into the
// next step. The renderer samples every rigid body and the active camera once per frame;
// nothing is written back, so components keep reading the physics placement itself.
#include <memory>
#include <unordered_map>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"

namespace cs {

class PlacementInterpolator {
public:
  // A jump longer than this within one step is a teleport (spawn, restart): draw it at once.
  float teleportDistance = 8; // world units per step

  // Once per drawn frame, before Sample: reads the step count and alpha from the frame clock.
  void BeginFrame(const Time& time);
  // The placement to draw for one tracked thing (a body or the camera), given its placement
  // now. `velocity` and `angularVelocity` (radians per second, world axes) estimate the
  // earlier state when several steps ran since the last frame.
  Placement Sample(const void* key, const LifeToken& life, const Placement& now, Vec3 velocity = Vec3(0),
                   Vec3 angularVelocity = Vec3(0));
  // Drops what was not sampled this frame (destroyed bodies, a scene change).
  void EndFrame();
  void Clear() { entries_.clear(); }

  float alpha() const { return alpha_; }
  long long step() const { return step_; }
  size_t trackedCount() const { return entries_.size(); }

private:
  struct Entry {
    std::weak_ptr<const char> life;
    Placement prev, cur;
    long long step = 0;
    long long frame = 0;
  };
  std::unordered_map<const void*, Entry> entries_;
  long long step_ = 0;
  long long frame_ = 0;
  float alpha_ = 0;
  float fixedDt_ = 0.02f;
};

} // namespace cs
