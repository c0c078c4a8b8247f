#pragma once
// Turns the garage's display stand (and the car on it): a continuous spin, or a swing to
// one of three fixed views at 300 degrees per second along the shortest arc. The menu camera
// looks along +z at the stand, so a turn of 0 shows the car's rear, 90 its side, 180 its front.
//
//   RearView / SideView / FrontView   stop spinning and swing to 0 / 90 / 180 degrees
//   RotateView                        spin again from wherever the stand is now
#include "engine/core/Engine.h"

namespace cs {

class RotateCar : public Component {
public:
  bool doRotate = true;
  float rotateSpeed = 30; // degrees per second
  Quat targetRot{1, 0, 0, 0};

  static constexpr float kSwingSpeed = 300; // degrees per second

  void RearView();
  void SideView();
  void FrontView();
  void RotateView();

  void Update() override;
};

} // namespace cs
