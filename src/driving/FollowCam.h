#pragma once
// The chase camera rig: follows its target at a fixed altitude on the -z side and never
// turns, so the on-screen wheel can name world headings.
#include "engine/core/Object.h"

namespace cs {

class FollowCam : public Component {
public:
  Transform* target = nullptr; // what is followed: the car's first child, set by the event run
  float height = 10;           // world units, the camera's altitude (world y)
  float speed = 5;             // per second, rate of the follow interpolation
  float offset = 10;           // world units the camera stays on the -z side of the target

  // The screen's diagonal in inches; infinite when the platform reports 0 pixels per inch.
  float DeviceDiagonalSizeInInches() const;

  void Awake() override;       // raises the camera on large screens (height and offset)
  void FixedUpdate() override;
};

} // namespace cs
