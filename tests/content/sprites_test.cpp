// The control pictures: sizes, transparency where nothing is drawn, the wheel's knob at the
// top, the held brake distinct from the normal one, and the cache.
#include <gtest/gtest.h>

#include "content/Sprites.h"

namespace cs {
namespace {

struct Pixel {
  int r, g, b, a;
};

Pixel At(const Sprite& s, int x, int y) { // y = 0 is the top row
  const unsigned char* p = &s.rgba[(size_t(y) * size_t(s.width) + size_t(x)) * 4];
  return {p[0], p[1], p[2], p[3]};
}

bool IsKnob(Pixel p) { return p.a > 200 && p.r > 200 && p.g > 80 && p.g < 210 && p.b < 130; }

TEST(Sprites, EveryKindHasItsSizeAndClearCorners) {
  for (SpriteKind k : {SpriteKind::SteeringWheel, SpriteKind::WheelBackground, SpriteKind::BrakeButton,
                       SpriteKind::BrakeButtonHeld, SpriteKind::PauseButton, SpriteKind::ResultStar, SpriteKind::Medal}) {
    Sprite s = DrawSprite(k, 128);
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.name.empty());
    ASSERT_EQ(s.width, 128);
    ASSERT_EQ(s.height, 128);
    ASSERT_EQ(s.rgba.size(), size_t(128 * 128 * 4));
    // Round pictures: the corners are fully transparent, the middle region is drawn.
    EXPECT_EQ(At(s, 0, 0).a, 0);
    EXPECT_EQ(At(s, 127, 127).a, 0);
    int opaque = 0;
    for (size_t i = 3; i < s.rgba.size(); i += 4) opaque += s.rgba[i] > 0;
    EXPECT_GT(opaque, 128 * 128 / 4);
  }
}

TEST(Sprites, EdgesAreAntialiased) {
  Sprite s = DrawSprite(SpriteKind::PauseButton, 256);
  int partial = 0;
  for (size_t i = 3; i < s.rgba.size(); i += 4) partial += s.rgba[i] > 10 && s.rgba[i] < 245 && s.rgba[i] != 140;
  EXPECT_GT(partial, 100) << "shape edges blend over about a pixel";
}

TEST(Sprites, TheWheelsKnobIsAtTheTop) {
  Sprite s = DrawSprite(SpriteKind::SteeringWheel, 256);
  long sumY = 0, sumX = 0, n = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (IsKnob(At(s, x, y))) {
        sumX += x;
        sumY += y;
        ++n;
      }
  ASSERT_GT(n, 100) << "a clear knob";
  EXPECT_LT(double(sumY) / double(n), 256 * 0.2) << "in the top fifth (row 0 is the top)";
  EXPECT_NEAR(double(sumX) / double(n), 127.5, 3.0) << "centred left to right";
}

TEST(Sprites, HeldBrakeLooksDifferent) {
  Sprite a = DrawSprite(SpriteKind::BrakeButton, 64), b = DrawSprite(SpriteKind::BrakeButtonHeld, 64);
  EXPECT_NE(a.name, b.name);
  EXPECT_NE(a.rgba, b.rgba);
  // Between the mark and the rim, straight above the centre: plain fill.
  Pixel mid = At(a, 32, 10), midHeld = At(b, 32, 10);
  EXPECT_GT(midHeld.g, mid.g + 60) << "the held picture is orange, the normal one red";
}

TEST(Sprites, CacheKeepsOnePicturePerKindAndSize) {
  auto a = GetSprite(SpriteKind::SteeringWheel, 64);
  auto b = GetSprite(SpriteKind::SteeringWheel, 64);
  auto c = GetSprite(SpriteKind::SteeringWheel, 32);
  auto d = GetSprite(SpriteKind::BrakeButton, 64);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, d);
  EXPECT_EQ(a->Pixels(), DrawSprite(SpriteKind::SteeringWheel, 64).rgba) << "drawing is deterministic";
}

// A cached picture is drawn when it is first asked for, not when a scene takes it.
TEST(Sprites, CachedPicturesAreDrawnWhenFirstAskedFor) {
  auto medal = GetSprite(SpriteKind::Medal, 48); // a size nothing else asks for
  EXPECT_EQ(medal->name, DrawSprite(SpriteKind::Medal, 48).name);
  EXPECT_EQ(medal->width, 48);
  EXPECT_EQ(medal->height, 48);
  EXPECT_TRUE(medal->rgba.empty());
  EXPECT_EQ(medal->Pixels(), DrawSprite(SpriteKind::Medal, 48).rgba);
  EXPECT_EQ(&medal->Pixels(), &medal->rgba) << "drawn once, then kept";
}

// Once uploaded, a drawn picture gives its pixels back and draws the same ones when asked
// again (a second renderer); a picture filled by hand has no recipe and keeps them.
TEST(Sprites, ReleasedPixelsAreDrawnAgainTheSame) {
  auto wheel = GetSprite(SpriteKind::SteeringWheel, 40); // a size nothing else asks for
  const std::vector<unsigned char> first = wheel->Pixels();
  ASSERT_EQ(first.size(), size_t(40 * 40 * 4));
  wheel->ReleasePixels();
  EXPECT_TRUE(wheel->rgba.empty());
  EXPECT_EQ(wheel->rgba.capacity(), 0u);
  EXPECT_EQ(wheel->Pixels(), first);

  Sprite filled = DrawSprite(SpriteKind::Medal, 16);
  const std::vector<unsigned char> pixels = filled.rgba;
  filled.ReleasePixels();
  EXPECT_EQ(filled.Pixels(), pixels);
}

} // namespace
} // namespace cs
