#pragma once
// Pictures drawn in code (the game ships no image files): shapes given as signed distances
// are painted, antialiased over about a pixel, onto a float RGBA canvas and turned into a
// Sprite. Picture units: y from -1 (bottom) to +1 (top), x from -aspect to +aspect, so a
// square picture spans -1..1 both ways whatever its pixel size.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/UI.h"

namespace cs {

class SpriteCanvas {
public:
  SpriteCanvas(int width, int height);
  explicit SpriteCanvas(int size) : SpriteCanvas(size, size) {}

  float aspect() const { return float(width_) / float(height_); }

  // Paints where sdf(p) < 0 with straight-alpha "over". sdf must be a distance (or a lower
  // bound of one): it may change by no more than the distance moved, since blank blocks of
  // pixels are skipped on that promise.
  void Fill(const std::function<float(Vec2)>& sdf, Color c);
  // The pixels, row 0 at the top.
  Sprite ToSprite(std::string name) const;

private:
  int width_, height_;
  std::vector<float> px_;
};

// Signed distances in picture units, negative inside.
namespace sdf {
float Circle(Vec2 p, Vec2 centre, float radius);
float Ring(Vec2 p, Vec2 centre, float radius, float halfWidth);
float RoundRect(Vec2 p, Vec2 centre, Vec2 half, float radius);
float Segment(Vec2 p, Vec2 a, Vec2 b, float halfWidth);
// A five-pointed star, point up, its points at `outer` and its notches at `inner`.
float Star(Vec2 p, Vec2 centre, float outer, float inner);
} // namespace sdf

} // namespace cs
