#include "driving/VirtualWheel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"

namespace cs {

void VirtualWheel::FindImages() {
  if (!bgImg) bgImg = GetComponent<Image>();
  if (!wheelImg)
    if (Transform* child = transform().GetChild(0)) wheelImg = child->gameObject().GetComponent<Image>();
}

void VirtualWheel::Awake() { FindImages(); }

float VirtualWheel::Rotation() const {
  if (!wheelImg) return 0;
  // The car asks every frame and every physics step, the picture turns only under a finger:
  // the last answer is kept with the rotation it came from (compared as bits, as -0 and +0
  // can read differently).
  const Quat q = wheelImg->transform().rotation();
  if (rotationKnown_ && std::memcmp(&q, &rotationOf_, sizeof q) == 0) return rotation_;
  float z = std::fmod(EulerAngleZ(q), 360.0f);
  if (z < 0) z += 360.0f;
  if (z >= 360.0f) z = 0; // rounding can land exactly on the excluded end
  rotationOf_ = q;
  rotation_ = z;
  rotationKnown_ = true;
  return z;
}

void VirtualWheel::PointAt(Vec2 d) {
  if (!wheelImg) FindImages();
  if (!wheelImg) return;
  float angle = std::atan2(d.y, d.x) * 57.29578f;
  // World rotation, not local: the knob must point at the finger whatever the parents do.
  wheelImg->transform().SetRotation(AngleAxis(angle - 90.0f, vec3::forward));
}

void VirtualWheel::TurnBy(float degrees) {
  if (!wheelImg) FindImages();
  if (!wheelImg || !std::isfinite(degrees)) return;
  wheelImg->transform().SetRotation(AngleAxis(Rotation() + degrees, vec3::forward));
}

void VirtualWheel::OnPointerDown(PointerEventData& e) { OnDrag(e); } // a tap already turns it

void VirtualWheel::OnDrag(PointerEventData& e) {
  if (!bgImg) FindImages();
  RectTransform* area = bgImg ? bgImg->rectTransform() : nullptr;
  if (!area) return;
  Vec2 local;
  if (!area->ScreenPointToLocalPoint(e.position, local)) return;
  PointAt(local);
}

void VirtualWheel::OnPointerUp(PointerEventData&) {} // the wheel stays where it was let go

void VirtualWheel::Update() {
  // A pad's stick points the knob the way a finger in that direction would.
  Vec2 s = engine().input.stick;
  if (glm::length(s) > 0.5f) PointAt(s);
  StepWithArrows();
}

void VirtualWheel::StepWithArrows() {
  // Only while the wheel shows: no turning behind the start panel, the pause overlay or
  // the results.
  if (!wheelImg || !wheelImg->isActiveAndEnabled()) {
    arrowHeld_ = 0;
    return;
  }
  const Input& in = engine().input;
  const int direction = (in.GetKey(Key::Left) ? 1 : 0) - (in.GetKey(Key::Right) ? 1 : 0); // left: counter-clockwise
  if (in.GetKeyDown(Key::Left) || in.GetKeyDown(Key::Right)) {
    // A fresh press steps at once and starts the hold over (both held: they cancel out).
    arrowHeld_ = 0;
    nextStepAt_ = keyRepeatDelay;
    TurnBy(float(direction) * keyStep);
    return;
  }
  if (direction == 0) {
    arrowHeld_ = 0;
    return;
  }
  // Held: steps at a steady pace of game time, so a stopped clock stops them too.
  arrowHeld_ += engine().time.deltaTime();
  const float every = std::max(keyRepeatEvery, 0.01f);
  for (int steps = 0; arrowHeld_ >= nextStepAt_ && steps < 8; ++steps) {
    TurnBy(float(direction) * keyStep);
    nextStepAt_ += every;
  }
}

} // namespace cs
