#include "driving/CameraShake.h"

#include "engine/core/Engine.h"

namespace cs {

void CameraShake::Awake() { camTransform = &transform(); }

void CameraShake::OnEnable() { originalPos = transform().localPosition; }

void CameraShake::ShakeCamera(float time, float amount) {
  // A weaker request never cuts a stronger shake short.
  if (shakeAmount <= amount) {
    shakeTimer = time;
    shakeAmount = amount;
  }
}

void CameraShake::Update() {
  Engine& e = engine();
  if (e.time.timeScale != 1.0f) return; // paused: the shake freezes where it is
  Transform& t = camTransform ? *camTransform : transform();
  if (shakeTimer > 0) {
    t.localPosition = originalPos + e.random.InsideUnitSphere() * shakeAmount;
    shakeTimer -= e.time.deltaTime() * decreaseFactor;
  } else {
    shakeTimer = 0;
    shakeAmount = 0;
    t.localPosition = originalPos;
  }
  t.Touch();
}

} // namespace cs
