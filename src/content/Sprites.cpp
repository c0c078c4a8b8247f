#include "content/Sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "engine/ui/SpriteCanvas.h"

namespace cs {

namespace {

constexpr float kPi = 3.14159265359f;

using sdf::Circle;
using sdf::RoundRect;
using sdf::Ring;
using sdf::Segment;

// An arc of a ring: the part whose direction from c lies within `halfAngle` of `dir` degrees.
float Arc(Vec2 p, Vec2 c, float r, float halfWidth, float dirDeg, float halfAngleDeg) {
  Vec2 d = p - c;
  float a = std::atan2(d.y, d.x) * 57.29578f;
  float off = std::abs(std::remainder(a - dirDeg, 360.0f));
  if (off <= halfAngleDeg) return Ring(p, c, r, halfWidth);
  // Outside the span: distance to the nearer rounded end.
  float e1 = (dirDeg + halfAngleDeg) * kPi / 180.0f, e2 = (dirDeg - halfAngleDeg) * kPi / 180.0f;
  Vec2 p1 = c + r * Vec2(std::cos(e1), std::sin(e1)), p2 = c + r * Vec2(std::cos(e2), std::sin(e2));
  return std::min(glm::length(p - p1), glm::length(p - p2)) - halfWidth;
}

void DrawSteeringWheel(SpriteCanvas& cv) {
  const Vec2 o(0, 0);
  Color shadow{0, 0, 0, 0.35f}, rim{0.13f, 0.13f, 0.15f, 1}, rimHi{0.32f, 0.33f, 0.36f, 1};
  Color hub{0.2f, 0.2f, 0.22f, 1}, knob{1.0f, 0.45f, 0.08f, 1}, knobHi{1.0f, 0.78f, 0.45f, 1};
  cv.Fill([&](Vec2 p) { return Ring(p, o + Vec2(0.015f, -0.02f), 0.8f, 0.13f); }, shadow);
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.8f, 0.12f); }, rim);
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.86f, 0.025f); }, rimHi);
  // Three spokes: left, right and down; the top stays open under the knob.
  for (float a : {180.0f, 0.0f, 270.0f}) {
    float r = a * kPi / 180.0f;
    Vec2 end = 0.72f * Vec2(std::cos(r), std::sin(r));
    cv.Fill([&](Vec2 p) { return Segment(p, o, end, 0.085f); }, rim);
  }
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.25f); }, hub);
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.25f, 0.02f); }, rimHi);
  // The knob: a bright marker on the rim at the top, so the pointing direction reads at once.
  cv.Fill([&](Vec2 p) { return RoundRect(p, Vec2(0, 0.8f), Vec2(0.1f, 0.17f), 0.08f); }, knob);
  cv.Fill([&](Vec2 p) { return RoundRect(p, Vec2(0, 0.85f), Vec2(0.045f, 0.08f), 0.04f); }, knobHi);
}

void DrawWheelBackground(SpriteCanvas& cv) {
  const Vec2 o(0, 0);
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.97f); }, Color{0.05f, 0.06f, 0.08f, 0.38f});
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.94f, 0.018f); }, Color{1, 1, 1, 0.45f});
  // Ticks every 30 degrees, a longer one at the top (straight ahead).
  for (int i = 0; i < 12; ++i) {
    float a = float(i) * 30.0f * kPi / 180.0f + kPi * 0.5f;
    Vec2 d(std::cos(a), std::sin(a));
    float inner = i == 0 ? 0.76f : 0.84f;
    cv.Fill([&](Vec2 p) { return Segment(p, d * inner, d * 0.9f, 0.014f); }, Color{1, 1, 1, 0.5f});
  }
}

// The handbrake mark: a ring between two brackets with an exclamation mark inside.
void DrawBrakeButton(SpriteCanvas& cv, bool held) {
  const Vec2 o(0, 0);
  Color fill = held ? Color{1.0f, 0.62f, 0.1f, 0.95f} : Color{0.82f, 0.1f, 0.09f, 0.9f};
  Color edge = held ? Color{1.0f, 0.9f, 0.55f, 1} : Color{1, 1, 1, 0.85f};
  Color mark{1, 1, 1, 1};
  if (held) cv.Fill([&](Vec2 p) { return Circle(p, o, 0.98f); }, Color{1.0f, 0.7f, 0.2f, 0.35f});
  cv.Fill([&](Vec2 p) { return Circle(p, o + Vec2(0.015f, -0.025f), 0.9f); }, Color{0, 0, 0, 0.3f});
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.88f); }, fill);
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.85f, 0.03f); }, edge);
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.4f, 0.055f); }, mark);
  cv.Fill([&](Vec2 p) { return Arc(p, o, 0.58f, 0.05f, 0, 42); }, mark);
  cv.Fill([&](Vec2 p) { return Arc(p, o, 0.58f, 0.05f, 180, 42); }, mark);
  cv.Fill([&](Vec2 p) { return Segment(p, Vec2(0, 0.2f), Vec2(0, -0.06f), 0.05f); }, mark);
  cv.Fill([&](Vec2 p) { return Circle(p, Vec2(0, -0.19f), 0.055f); }, mark);
}

void DrawPauseButton(SpriteCanvas& cv) {
  const Vec2 o(0, 0);
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.9f); }, Color{0.05f, 0.06f, 0.08f, 0.55f});
  cv.Fill([&](Vec2 p) { return Ring(p, o, 0.86f, 0.035f); }, Color{1, 1, 1, 0.85f});
  for (float x : {-0.2f, 0.2f})
    cv.Fill([&](Vec2 p) { return RoundRect(p, Vec2(x, 0), Vec2(0.1f, 0.4f), 0.05f); }, Color{1, 1, 1, 1});
}

// The result star and the medal are white so the results' tint colours them; the medal's
// rim and dimple star are greys that the tint colours alike.
void DrawResultStar(SpriteCanvas& cv) {
  cv.Fill([](Vec2 p) { return sdf::Star(p, Vec2(0), 0.95f, 0.42f); }, Color{1, 1, 1, 1});
}

void DrawMedal(SpriteCanvas& cv) {
  const Vec2 o(0, 0);
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.95f); }, Color{0.82f, 0.82f, 0.82f, 1});
  cv.Fill([&](Vec2 p) { return Circle(p, o, 0.8f); }, Color{0.9f, 0.9f, 0.9f, 1});
  cv.Fill([&](Vec2 p) { return sdf::Star(p, o, 0.95f / 1.7f, 0.42f / 1.7f); }, Color{1, 1, 1, 1});
}

const char* SpriteName(SpriteKind k) {
  switch (k) {
  case SpriteKind::SteeringWheel: return "steering_wheel";
  case SpriteKind::WheelBackground: return "wheel_background";
  case SpriteKind::BrakeButton: return "brake_button";
  case SpriteKind::BrakeButtonHeld: return "brake_button_held";
  case SpriteKind::PauseButton: return "pause_button";
  case SpriteKind::ResultStar: return "result_star";
  case SpriteKind::Medal: return "medal";
  }
  return "sprite";
}

} // namespace

Sprite DrawSprite(SpriteKind kind, int size) {
  SpriteCanvas cv(size);
  switch (kind) {
  case SpriteKind::SteeringWheel: DrawSteeringWheel(cv); break;
  case SpriteKind::WheelBackground: DrawWheelBackground(cv); break;
  case SpriteKind::BrakeButton: DrawBrakeButton(cv, false); break;
  case SpriteKind::BrakeButtonHeld: DrawBrakeButton(cv, true); break;
  case SpriteKind::PauseButton: DrawPauseButton(cv); break;
  case SpriteKind::ResultStar: DrawResultStar(cv); break;
  case SpriteKind::Medal: DrawMedal(cv); break;
  }
  return cv.ToSprite(SpriteName(kind));
}

std::shared_ptr<const Sprite> GetSprite(SpriteKind kind, int size) {
  static std::mutex m;
  static std::map<std::pair<int, int>, std::shared_ptr<const Sprite>> cache;
  std::lock_guard<std::mutex> lock(m);
  auto key = std::make_pair(int(kind), size);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Drawn when first shown: headless runs and tests that never render draw none.
  Sprite owed;
  owed.name = SpriteName(kind);
  owed.width = owed.height = size;
  owed.owed = [kind, size](std::vector<unsigned char>& rgba) { rgba = DrawSprite(kind, size).rgba; };
  auto s = std::make_shared<const Sprite>(std::move(owed));
  cache.emplace(key, s);
  return s;
}

} // namespace cs
