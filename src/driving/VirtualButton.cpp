#include "driving/VirtualButton.h"

#include "engine/core/Engine.h"

namespace cs {

namespace {
constexpr float kPressedScale = 1.12f;
constexpr float kHeldAfter = 0.6f; // seconds; strictly longer shows the held picture
} // namespace

void VirtualButton::Awake() { rt = GetComponent<RectTransform>(); }

void VirtualButton::OnPointerDown(PointerEventData&) {
  isPressed = true;
  if (rt) rt->transform().localScale = Vec3(kPressedScale);
}

void VirtualButton::OnPointerUp(PointerEventData&) {
  isPressed = false;
  if (rt) rt->transform().localScale = Vec3(1.0f);
}

void VirtualButton::Update() {
  if (!heldSprite) return; // a button without a held picture never changes its picture
  if (isPressed) {
    downTime += engine().time.deltaTime();
    if (downTime > kHeldAfter && myImage) myImage->sprite = heldSprite;
  } else {
    downTime = 0;
    if (myImage && myImage->sprite != defaultSprite) myImage->sprite = defaultSprite;
  }
}

} // namespace cs
