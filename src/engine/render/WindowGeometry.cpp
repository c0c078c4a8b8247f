#include "engine/render/WindowGeometry.h"

#include <cmath>

// Last: the GLX header brings Xlib's macros with it.
#include <epoxy/egl.h>
#include <epoxy/glx.h>

namespace cs {

WindowGeometry WindowGeometry::From(int sdlWindowW, int sdlWindowH, int sdlDrawableW, int sdlDrawableH, int surfaceW,
                                    int surfaceH) {
  WindowGeometry g;
  const bool surfaceKnown = surfaceW > 0 && surfaceH > 0;
  g.drawableW = surfaceKnown ? surfaceW : sdlDrawableW;
  g.drawableH = surfaceKnown ? surfaceH : sdlDrawableH;
  // The scale is a ratio of SDL's two sizes, which stays right when both are wrong alike.
  float scale = sdlWindowW > 0 && sdlDrawableW > 0 ? float(sdlDrawableW) / float(sdlWindowW) : 1.0f;
  g.pixelsPerPoint = std::isfinite(scale) && scale > 0 ? scale : 1.0f;
  g.pointsW = sdlWindowW > 0 ? sdlWindowW : g.drawableW;
  g.pointsH = sdlWindowH > 0 ? sdlWindowH : g.drawableH;
  return g;
}

Vec2 WindowGeometry::PointToScreen(float x, float y) const {
  return {x * pixelsPerPoint, float(drawableH) - y * pixelsPerPoint};
}

Vec2 WindowGeometry::TouchToScreen(float x, float y) const {
  // SDL divides a touch by the window size it believes in; multiplying back by the same
  // size gives window points, whatever that size is.
  return PointToScreen(x * float(pointsW), y * float(pointsH));
}

bool CurrentSurfaceSize(bool glx, int& w, int& h) {
  if (glx) {
    ::Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return false;
    unsigned qw = 0, qh = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &qw);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &qh);
    if (qw == 0 || qh == 0 || qw > 65536 || qh > 65536) return false;
    w = int(qw);
    h = int(qh);
    return true;
  }
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE) return false;
  EGLint qw = 0, qh = 0;
  if (!eglQuerySurface(display, surface, EGL_WIDTH, &qw) || !eglQuerySurface(display, surface, EGL_HEIGHT, &qh))
    return false;
  if (qw <= 0 || qh <= 0) return false;
  w = qw;
  h = qh;
  return true;
}

} // namespace cs
