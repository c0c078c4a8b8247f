#pragma once
// The pictures of the track screen's controls and results, drawn in code (antialiased signed-distance
// shapes) so the game ships no image files. Pixels are RGBA, row 0 is the top row.
//
// Each picture is drawn once per size and kept: the pictures never change, so the cache is
// a lazily filled table of constants shared by every scene load.
#include <memory>

#include "engine/ui/UI.h"

namespace cs {

enum class SpriteKind {
  SteeringWheel,   // the turning wheel, its knob at the top
  WheelBackground, // the disc the wheel turns on
  BrakeButton,     // the brake button as normally shown
  BrakeButtonHeld, // the brake button after a long press (foot brake)
  PauseButton,     // two bars in a disc
  ResultStar,      // a result category's star, white (tinted when earned)
  Medal,           // the results' medal, white and light greys (tinted per tier)
};

// Draws a picture of the given kind, size x size pixels (not cached).
Sprite DrawSprite(SpriteKind kind, int size);
// The cached picture of the given kind and size (default 256 pixels square); its pixels are
// drawn the first time they are asked for (Sprite::Pixels).
std::shared_ptr<const Sprite> GetSprite(SpriteKind kind, int size = 256);

} // namespace cs
