/*
 * Paints signed-distance shapes into a float RGBA buffer, each Fill blending over what earlier
 * ones left, so call order is stacking order. ToSprite rounds a copy to bytes and leaves the
 * canvas usable for more fills. The distance functions at the end work in the canvas's picture
 * units and are meant to be called from the function handed to Fill.
 */
#include "engine/ui/SpriteCanvas.h"

#include <algorithm>
#include <cmath>

namespace cs {

SpriteCanvas::SpriteCanvas(int width, int height)
    : width_(std::max(width, 8)), height_(std::max(height, 8)), px_(size_t(width_) * size_t(height_) * 4, 0.0f) {}

void SpriteCanvas::Fill(const std::function<float(Vec2)>& sdf, Color c) {
  const float toPx = float(height_) * 0.5f;
  const float a = aspect();
  // A block of pixels whose centre lies farther from the shape than the block's half-diagonal
  // plus the antialiased edge cannot be touched (the distances change by at most the distance
  // moved), so it is skipped whole: the same picture from a fraction of the evaluations.
  constexpr int kBlock = 8;
  // At 64 pixels high toPx is 32, so reach is (5.657 + 0.5) / 32, about 0.192 picture units.
  // Blocks cut short at the border have a smaller half-diagonal, so the same reach covers them.
  const float reach = (float(kBlock) * 0.70711f + 0.5f) / toPx;
  for (int by = 0; by < height_; by += kBlock)
    for (int bx = 0; bx < width_; bx += kBlock) {
      const int ey = std::min(by + kBlock, height_), ex = std::min(bx + kBlock, width_);
      const Vec2 centre(float(bx + ex) * 0.5f / toPx - a, 1.0f - float(by + ey) * 0.5f / toPx);
      if (sdf(centre) > reach) continue;
      for (int row = by; row < ey; ++row)
        for (int col = bx; col < ex; ++col) {
          Vec2 p((float(col) + 0.5f) / toPx - a, 1.0f - (float(row) + 0.5f) / toPx);
          // Coverage falls linearly over one pixel: 1 from half a pixel inside, 0.5 on the
          // outline, 0 from half a pixel outside.
          float cover = std::clamp(0.5f - sdf(p) * toPx, 0.0f, 1.0f);
          if (cover <= 0) continue;
          float* d = &px_[(size_t(row) * size_t(width_) + size_t(col)) * 4];
          float as = c.a * cover, ad = d[3];
          float ao = as + ad * (1 - as);
          if (ao <= 0) continue;
          // Stored colour is not premultiplied, so the weighted sum is divided by the new alpha.
          // White at alpha 0.5 over opaque black gives ao = 1 and channels of 0.5.
          d[0] = (c.r * as + d[0] * ad * (1 - as)) / ao;
          d[1] = (c.g * as + d[1] * ad * (1 - as)) / ao;
          d[2] = (c.b * as + d[2] * ad * (1 - as)) / ao;
          d[3] = ao;
        }
    }
}

Sprite SpriteCanvas::ToSprite(std::string name) const {
  Sprite s;
  s.name = std::move(name);
  s.width = width_;
  s.height = height_;
  s.rgba.resize(px_.size());
  for (size_t i = 0; i < px_.size(); ++i)
    s.rgba[i] = static_cast<unsigned char>(std::lround(std::clamp(px_[i], 0.0f, 1.0f) * 255.0f));
  s.version = 1;
  return s;
}

namespace sdf {

float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }

float Ring(Vec2 p, Vec2 c, float r, float halfWidth) { return std::abs(glm::length(p - c) - r) - halfWidth; }

float RoundRect(Vec2 p, Vec2 c, Vec2 half, float radius) {
  // Measures from the box shrunk by `radius`, then subtracts `radius` to grow it back with round
  // corners; `radius` must therefore not exceed the smaller half size.
  Vec2 q = glm::abs(p - c) - half + Vec2(radius);
  return glm::length(glm::max(q, Vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Segment(Vec2 p, Vec2 a, Vec2 b, float halfWidth) {
  Vec2 pa = p - a, ba = b - a;
  // The floor on the divisor covers a == b: h becomes 0 and the result is the distance to that
  // point.
  float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - halfWidth;
}

float Star(Vec2 p, Vec2 c, float outer, float inner) {
  constexpr float kPi = 3.14159265359f;
  Vec2 v[10];
  for (int i = 0; i < 10; ++i) {
    float r = (i & 1) ? inner : outer;
    float a = kPi * 0.5f + float(i) * kPi / 5.0f;
    v[i] = c + Vec2(std::cos(a), std::sin(a)) * r;
  }
  float d = 1e9f;
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++) {
    d = std::min(d, Segment(p, v[j], v[i], 0));
    // Even-odd test: each edge crossed to the right of p flips `inside`. The y comparison comes
    // first and rejects horizontal edges, which would divide by zero.
    if (((v[i].y > p.y) != (v[j].y > p.y)) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -d : d;
}

} // namespace sdf

} // namespace cs
