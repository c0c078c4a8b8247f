#pragma once
// The on-screen steering wheel: a direction picker. Its knob points at the finger and the
// angle it points at names the world heading the car turns to. Letting go leaves it where
// it is, so the car keeps its heading.
#include "engine/ui/UI.h"

namespace cs {

class VirtualWheel : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
  Image* bgImg = nullptr;    // background on this object; the finger's angle is measured about its pivot
  Image* wheelImg = nullptr; // the turning picture, the image on the first child

  // The picture's rotation about the screen axis, degrees 0..360 (exclusive), counter-clockwise;
  // 0 with the knob at the top.
  float Rotation() const;

  // Turns the picture so that its knob points along a screen direction (x right, y up),
  // as a finger in that direction from the pivot would.
  void PointAt(Vec2 directionFromPivot);

  void Awake() override;
  void Update() override; // gamepad stick
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

private:
  void FindImages();
};

} // namespace cs
