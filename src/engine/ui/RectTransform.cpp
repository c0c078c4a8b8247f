/*
 * Answers geometry questions about one rect transform by asking FrameOf for its frame on every
 * call and keeping nothing here between calls.
 */
#include "engine/ui/Layout.h"
#include "engine/ui/UI.h"

namespace cs {

Rect RectTransform::rect() const { return FrameOf(gameObject()).rect; }

Mat4 RectTransform::LocalToScreen() const { return FrameOf(gameObject()).toScreen; }

bool RectTransform::ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const {
  return ScreenToRect(LocalToScreen(), screen, local);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  UIFrame f = FrameOf(gameObject());
  Vec2 local;
  // The inverse map is tried first, so on a degenerate frame `local` is not tested and the point
  // counts as outside.
  return ScreenToRect(f.toScreen, screen, local) && f.rect.Contains(local);
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  UIFrame f = FrameOf(gameObject());
  const Rect& r = f.rect;
  const Vec2 corners[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vec2(f.toScreen * Vec4(corners[i], 0.0f, 1.0f));
}

} // namespace cs
