#pragma once
// Shows an overlay canvas (a message) and fades it away: hidden from its scene's start; on
// request fully opaque, held for a second, faded to transparent and hidden again.
//
// Hiding disables the Canvas component rather than deactivating the object: the fade
// routines belong to this component, on the same object, and must keep running while the
// canvas is hidden (a deactivated object would stop them).
#include "engine/ui/UI.h"

namespace cs {

class CanvasManager : public Component {
public:
  float fadeOutDuration = 2;        // seconds of the fade to transparent
  Canvas* canvas = nullptr;         // the canvas on this object, found on the first frame
  CanvasGroup* canvasGroup = nullptr; // the group on the canvas's object; its alpha fades

  // Show the canvas at full opacity, hold it a second, then fade it out and hide it.
  void fadeOutCanvas();
  // Fade the group's alpha to targetAlpha over duration seconds of game time; hide the
  // canvas at the end when isVanish is set.
  Routine FadeOutThreeD(float targetAlpha, bool isVanish, float duration);

  void Start() override;

private:
  Routine HoldAndFade();
};

} // namespace cs
