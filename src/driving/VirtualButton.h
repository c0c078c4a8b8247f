#pragma once
// The on-screen brake button: reports whether a finger is on it, grows while pressed and,
// when it has a held picture, shows it after a long press.
#include <memory>

#include "engine/ui/UI.h"

namespace cs {

class VirtualButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
  RectTransform* rt = nullptr;                 // own rectangle, found at creation; scaled while pressed
  bool isPressed = false;                      // a pointer is down on the button
  Image* myImage = nullptr;                    // authored: the image whose picture changes
  std::shared_ptr<const Sprite> defaultSprite; // authored: the picture shown normally
  std::shared_ptr<const Sprite> heldSprite;    // authored, may be unset: shown after a long press
  float downTime = 0;                          // seconds the button has been held

  void Awake() override;
  void Update() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
};

} // namespace cs
