#pragma once
// Rect layout shared by the rect transforms and the event system's raycast: a UI element's
// frame is the map from its own rect space (origin at its pivot, canvas units) to screen
// pixels, together with its rectangle in that space. Frames compose parent to child, so a
// walk down the tree builds each one from its parent's in constant time.
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace cs {

struct UIFrame {
  Mat4 toScreen{1.0f}; // rect space -> screen pixels (x, y; z carries no meaning)
  Rect rect;           // in rect space
};

// The frame of a root canvas: the whole screen, in canvas units, about the canvas's pivot.
UIFrame CanvasFrame(const GameObject& canvasObject, float scaleFactor, int screenWidth, int screenHeight);
// A child's frame from its parent's. An object without a rect transform is placed by its
// Transform's local position, rotation and scale and has an empty rectangle at its origin.
UIFrame ChildFrame(const UIFrame& parent, const GameObject& child);
// Any object's frame, from its top-most canvas down (or from the screen when no canvas
// holds it).
UIFrame FrameOf(const GameObject& o);
// The inverse of toScreen for a screen point; false when the map is degenerate.
bool ScreenToRect(const Mat4& toScreen, Vec2 screen, Vec2& local);

} // namespace cs
