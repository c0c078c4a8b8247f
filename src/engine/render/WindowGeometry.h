#pragma once
// Where the window's pixels are, and how the window system's pointer coordinates reach them.
//
// SDL's own idea of the window's size can be wrong. Without a window manager a fullscreen
// request is never carried out, yet SDL reports the display's size from then on (and keeps
// it after leaving fullscreen); laying the screen out for that size put every button off
// the place a click lands. So the drawable size is the GL surface's own, asked of the window
// system (the runtime does that), and SDL's sizes only give the high-DPI scale between its
// window points and pixels, which they keep right whatever the size.
#include "engine/core/Math.h"

namespace cs {

struct WindowGeometry {
  int drawableW = 0, drawableH = 0; // pixels of the surface that is drawn and shown
  float pixelsPerPoint = 1;         // high-DPI scale of mouse coordinates
  int pointsW = 0, pointsH = 0;     // the size SDL measures touch positions against

  // From SDL's window size (points) and drawable size (pixels), and the surface's size as
  // the window system reports it (0 or less: unknown, SDL's drawable size is taken).
  static WindowGeometry From(int sdlWindowW, int sdlWindowH, int sdlDrawableW, int sdlDrawableH, int surfaceW,
                             int surfaceH);

  // A mouse position in window points (origin top-left, y down) to engine screen pixels
  // (origin bottom-left, y up).
  Vec2 PointToScreen(float x, float y) const;
  // A finger position, 0..1 across the size SDL measures it against, to screen pixels.
  Vec2 TouchToScreen(float x, float y) const;

  bool operator==(const WindowGeometry&) const = default;
};

// The size of the current GL context's draw surface, asked of the window system: GLX when
// `glx` (SDL's X11 driver), else EGL (Wayland, the offscreen driver). False when there is no
// current context or the query fails; w and h are then untouched.
bool CurrentSurfaceSize(bool glx, int& w, int& h);

} // namespace cs
