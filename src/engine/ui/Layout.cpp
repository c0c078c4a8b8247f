#include "engine/ui/Layout.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/Engine.h"

namespace cs {

UIFrame CanvasFrame(const GameObject& canvasObject, float s, int screenWidth, int screenHeight) {
  Vec2 screen{float(screenWidth), float(screenHeight)};
  const RectTransform* rt = canvasObject.GetComponent<RectTransform>();
  Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
  Vec2 size = screen / s;
  UIFrame f;
  f.toScreen = glm::scale(glm::translate(Mat4(1.0f), Vec3(pivot * screen, 0.0f)), Vec3(s, s, 1.0f));
  f.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  return f;
}

UIFrame ChildFrame(const UIFrame& parent, const GameObject& child) {
  const Transform& t = child.transform();
  Mat4 rs = glm::mat4_cast(t.localRotation) * glm::scale(Mat4(1.0f), t.localScale);
  UIFrame f;
  if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
    Vec2 pmin{parent.rect.x, parent.rect.y};
    Vec2 psize{parent.rect.width, parent.rect.height};
    Vec2 amin = pmin + rt->anchorMin * psize;
    Vec2 amax = pmin + rt->anchorMax * psize;
    Vec2 size = (amax - amin) + rt->sizeDelta;
    // anchoredPosition is measured from the point of the anchor box that sits at the pivot's
    // fraction, so stretched and point anchors read the same way.
    Vec2 pivotAt = amin + (amax - amin) * rt->pivot + rt->anchoredPosition;
    f.toScreen = parent.toScreen * glm::translate(Mat4(1.0f), Vec3(pivotAt, 0.0f)) * rs;
    f.rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
  } else {
    Vec2 at{t.localPosition.x, t.localPosition.y};
    f.toScreen = parent.toScreen * glm::translate(Mat4(1.0f), Vec3(at, 0.0f)) * rs;
    f.rect = {0, 0, 0, 0}; // no rectangle: children anchor to the object's origin
  }
  return f;
}

UIFrame FrameOf(const GameObject& o) {
  // The chain from o (first) up to the root; UI trees are shallow, so it lives on the stack
  // (a deeper one takes the heap). The drag and the bot ask for frames every frame.
  constexpr size_t kShallow = 16;
  const GameObject* shallow[kShallow];
  std::vector<const GameObject*> deep;
  size_t n = 0;
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    if (n == kShallow) deep.assign(shallow, shallow + kShallow);
    if (n >= kShallow) deep.push_back(&t->gameObject());
    else shallow[n] = &t->gameObject();
    ++n;
  }
  const GameObject* const* chain = n > kShallow ? deep.data() : shallow;
  // Everything above the top-most canvas is ignored: an overlay canvas is the screen.
  size_t top = n;
  const Canvas* topCanvas = nullptr;
  for (size_t i = 0; i < n; ++i)
    if (const Canvas* c = chain[i]->GetComponent<Canvas>()) {
      top = i;
      topCanvas = c;
    }
  const Screen& screen = o.engine().screen;
  UIFrame f;
  size_t next;
  if (topCanvas) {
    f = CanvasFrame(*chain[top], topCanvas->scaleFactor(), screen.width, screen.height);
    next = top;
  } else {
    f.rect = {0, 0, float(screen.width), float(screen.height)};
    next = n;
  }
  while (next-- > 0) f = ChildFrame(f, *chain[next]);
  return f;
}

bool ScreenToRect(const Mat4& m, Vec2 screen, Vec2& local) {
  // Overlay canvases project straight along z, so only the x/y rows matter: solve the
  // 2x2 system of the rect's x and y axes as seen on screen.
  float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  float det = a * d - b * c;
  // Degenerate: an axis shrunk to nothing (zero scale; a quarter turn about x or y leaves
  // float noise of ~1e-8), or the two axes folded onto one line.
  float lx = std::hypot(a, c), ly = std::hypot(b, d);
  if (!std::isfinite(det) || lx < 1e-6f || ly < 1e-6f || std::abs(det) < 1e-6f * lx * ly) return false;
  float rx = screen.x - m[3][0], ry = screen.y - m[3][1];
  Vec2 p{(d * rx - b * ry) / det, (a * ry - c * rx) / det};
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  local = p;
  return true;
}

} // namespace cs
