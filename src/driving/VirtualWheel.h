#pragma once
// The on-screen steering wheel: a direction picker. Its knob points at the finger and the
// angle it points at names the world heading the car turns to. Letting go leaves it where
// it is, so the car keeps its heading. A gamepad's stick points it too, and for players on
// the keyboard the left and right arrow keys turn it in steps (held, they repeat) while the
// wheel shows.
#include "engine/ui/UI.h"

namespace cs {

class VirtualWheel : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
public:
  Image* bgImg = nullptr;    // background on this object; the finger's angle is measured about its pivot
  Image* wheelImg = nullptr; // the turning picture, the image on the first child
  float keyStep = 15;           // degrees the heading turns per step of an arrow key
  float keyRepeatDelay = 0.3f;  // seconds an arrow is held before it steps again
  float keyRepeatEvery = 0.08f; // seconds between the steps of a held arrow

  // The picture's rotation about the screen axis, degrees 0..360 (exclusive), counter-clockwise;
  // 0 with the knob at the top.
  float Rotation() const;

  // Turns the picture so that its knob points along a screen direction (x right, y up),
  // as a finger in that direction from the pivot would.
  void PointAt(Vec2 directionFromPivot);

  void Awake() override;
  // Turns the knob by `degrees`, counter-clockwise on screen (a turn to the left).
  void TurnBy(float degrees);

  void Update() override; // gamepad stick, arrow keys
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

private:
  void FindImages();
  void StepWithArrows();
  float arrowHeld_ = 0;   // seconds the arrow in use has been held
  float nextStepAt_ = 0;  // of arrowHeld_, when the held arrow steps again
  mutable Quat rotationOf_{1, 0, 0, 0}; // the picture's rotation Rotation() last read
  mutable float rotation_ = 0;          // and its answer
  mutable bool rotationKnown_ = false;
};

} // namespace cs
