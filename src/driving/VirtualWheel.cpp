#include "driving/VirtualWheel.h"

#include <cmath>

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
  float z = std::fmod(EulerAngles(wheelImg->transform().rotation()).z, 360.0f);
  if (z < 0) z += 360.0f;
  if (z >= 360.0f) z = 0; // rounding can land exactly on the excluded end
  return z;
}

void VirtualWheel::PointAt(Vec2 d) {
  if (!wheelImg) FindImages();
  if (!wheelImg) return;
  float angle = std::atan2(d.y, d.x) * 57.29578f;
  // World rotation, not local: the knob must point at the finger whatever the parents do.
  wheelImg->transform().SetRotation(AngleAxis(angle - 90.0f, vec3::forward));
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
}

} // namespace cs
