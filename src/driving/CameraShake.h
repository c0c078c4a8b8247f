#pragma once
// Shakes its object about its rest position for a while. It writes the local position
// every frame, idle too, so it sits on the camera under the rig, never on the rig itself.
#include "engine/core/Object.h"

namespace cs {

class CameraShake : public Component {
public:
  Transform* camTransform = nullptr; // own transform, found at creation
  float shakeTimer = 0;              // seconds of shake left
  float shakeAmount = 0.7f;          // world units, radius of the current shake; cleared by the first idle frame
  float decreaseFactor = 1;          // how fast shakeTimer runs down
  Vec3 originalPos{0, 0, 0};         // local rest position, taken when enabled

  // Starts a shake of the given seconds and radius unless a stronger one is running.
  void ShakeCamera(float time, float amount);

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

} // namespace cs
