// Glyph lookup through the font stack, the atlas and text layout, without a GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"

namespace cs {
namespace {

// The languages' own names, as their speakers write them.
const char* kLanguageNames[] = {"ENGLISH", "中文", "日本語", "DEUTSCH", "한국어", "FRANÇAIS", "ESPAÑOL"};

struct FontAtlasTest : ::testing::Test {
  Log log;
  FontAtlas atlas{&log};
  void SetUp() override { atlas.Load(FontStackPaths::Default()); }

  // Covered atlas pixels under every quad of a layout.
  long Coverage(const std::vector<TextQuad>& quads) {
    long n = 0;
    for (const TextQuad& q : quads) {
      int x0 = int(q.uv0.x * FontAtlas::kSize), x1 = int(q.uv1.x * FontAtlas::kSize);
      int y0 = int(q.uv1.y * float(atlas.height())), y1 = int(q.uv0.y * float(atlas.height()));
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += atlas.pixels()[size_t(y) * FontAtlas::kSize + size_t(x)] > 127;
    }
    return n;
  }
  std::vector<TextQuad> Lay(const std::string& text, float size = 32, Rect rect = {0, 0, 1000, 100},
                            TextAnchor a = TextAnchor::MiddleCenter, bool bold = false) {
    TextLayoutRequest req;
    req.text = text;
    req.fontSize = size;
    req.rect = rect;
    req.alignment = a;
    req.bold = bold;
    std::vector<TextQuad> out;
    EXPECT_TRUE(atlas.Layout(req, out));
    return out;
  }
};

TEST_F(FontAtlasTest, EveryLanguageNameHasRealGlyphs) {
  ASSERT_GE(atlas.faceCount(), 3) << "DejaVu Sans, Droid Sans Fallback and Nanum Gothic are installed by setup";
  for (bool bold : {false, true})
    for (const char* name : kLanguageNames) {
      SCOPED_TRACE(std::string(name) + (bold ? " bold" : ""));
      std::u32string cps = DecodeUtf8(name);
      for (char32_t c : cps) EXPECT_TRUE(atlas.HasCharacter(c, bold)) << "U+" << std::hex << unsigned(c);
      auto quads = Lay(name, 32, {0, 0, 1000, 100}, TextAnchor::MiddleCenter, bold);
      EXPECT_EQ(quads.size(), cps.size());
      EXPECT_TRUE(std::none_of(quads.begin(), quads.end(), [](const TextQuad& q) { return q.missing; }));
      EXPECT_GT(Coverage(quads), long(cps.size()) * 20);
    }
}

TEST_F(FontAtlasTest, DistinctStringsCoverDifferentPixelsAndMissingCharactersShowBoxes) {
  std::set<long> coverages;
  for (const char* name : kLanguageNames) coverages.insert(Coverage(Lay(name)));
  EXPECT_EQ(coverages.size(), std::size(kLanguageNames));

  auto boxes = Lay("\U0010FFFD\U0010FFFD\U0010FFFD");
  ASSERT_EQ(boxes.size(), 3u);
  for (const TextQuad& q : boxes) EXPECT_TRUE(q.missing);
  // Three boxes are drawn the same, and unlike the three glyphs of a real word.
  long box = Coverage(boxes);
  EXPECT_GT(box, 0);
  EXPECT_NE(box, Coverage(Lay("한국어")));
  EXPECT_NE(box, Coverage(Lay("日本語")));
}

TEST_F(FontAtlasTest, MissingFontFileIsLoggedOnceAndTextUsesTheRest) {
  Log own;
  FontAtlas partial(&own);
  FontStackPaths p = FontStackPaths::Default();
  p.regular.insert(p.regular.begin(), "/nonexistent/font.ttf");
  p.bold.insert(p.bold.begin(), "/nonexistent/font.ttf"); // named twice, reported once
  partial.Load(p);
  int warnings = 0;
  for (const LogLine& l : own.Lines()) warnings += l.text.find("/nonexistent/font.ttf") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(partial.HasCharacter(U'A', false));
  EXPECT_TRUE(partial.HasCharacter(U'한', false));

  Log none;
  FontAtlas empty(&none);
  empty.Load({{"/nonexistent/a.ttf"}, {}});
  EXPECT_EQ(empty.faceCount(), 0);
  TextLayoutRequest req;
  req.text = "AB";
  req.rect = {0, 0, 100, 50};
  std::vector<TextQuad> out;
  ASSERT_TRUE(empty.Layout(req, out));
  ASSERT_EQ(out.size(), 2u); // boxes, not nothing
  EXPECT_TRUE(out[0].missing);
}

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  const Case cases[] = {
      {"A", U"A"},
      {"\xC3\x87", U"\u00C7"},                // Ç, two bytes
      {"\xE4\xB8\xAD", U"\u4E2D"},            // 中, three bytes
      {"\xF0\x9F\x98\x80", U"\U0001F600"},    // four bytes
      {"\x80" "A", U"\uFFFDA"},               // stray continuation byte
      {"\xC3", U"\uFFFD"},                    // cut short at the end
      {"\xC3" "A", U"\uFFFDA"},               // cut short by a plain byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
      {"\xFF", U"\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << "input of " << c.in.size() << " bytes";
}

TEST_F(FontAtlasTest, AlignmentPlacesTheLineInsideTheRect) {
  const Rect r{100, 200, 600, 300};
  struct Case {
    TextAnchor a;
    int col, row; // 0 left/upper, 1 centre, 2 right/lower
  };
  const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::UpperRight, 2, 0},
                        {TextAnchor::MiddleLeft, 0, 1},  {TextAnchor::MiddleCenter, 1, 1}, {TextAnchor::MiddleRight, 2, 1},
                        {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerCenter, 1, 2}, {TextAnchor::LowerRight, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.a));
    auto q = Lay("HEH", 40, r, c.a);
    ASSERT_EQ(q.size(), 3u);
    float left = q.front().p0.x, right = q.back().p1.x;
    float bottom = q[0].p0.y, top = q[0].p1.y;
    EXPECT_GE(left, r.x - 1);
    EXPECT_LE(right, r.x + r.width + 1);
    EXPECT_GE(bottom, r.y - 1);
    EXPECT_LE(top, r.y + r.height + 1);
    float mid = (left + right) / 2;
    if (c.col == 0) {
      EXPECT_LT(left - r.x, 10);
    }
    if (c.col == 1) {
      EXPECT_NEAR(mid, r.x + r.width / 2, 6);
    }
    if (c.col == 2) {
      EXPECT_LT(r.x + r.width - right, 10);
    }
    float vmid = (bottom + top) / 2;
    if (c.row == 0) {
      EXPECT_LT(r.y + r.height - top, 20);
    }
    if (c.row == 1) {
      EXPECT_NEAR(vmid, r.y + r.height / 2, 8);
    }
    if (c.row == 2) {
      EXPECT_LT(bottom - r.y, 20);
    }
  }
}

TEST_F(FontAtlasTest, LongTextWrapsAtSpacesAndBetweenCjkCharacters) {
  struct Case {
    std::string text;
    float width;
  };
  const Case cases[] = {{"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", 200},
                        {"中文日本語中文日本語中文日本語", 120},
                        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 150}}; // one long word breaks anywhere
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto q = Lay(c.text, 24, {0, 0, c.width, 400}, TextAnchor::UpperLeft);
    std::vector<float> bottoms;
    for (const TextQuad& g : q) {
      EXPECT_LE(g.p1.x, c.width + 2);
      bottoms.push_back(g.p0.y);
    }
    std::sort(bottoms.begin(), bottoms.end());
    int lines = 1; // glyph bottoms on one line differ by a few units; lines by a line height
    for (size_t i = 1; i < bottoms.size(); ++i) lines += bottoms[i] - bottoms[i - 1] > 14;
    EXPECT_GE(lines, 2);
  }
  // A word is never split when a space lets the line break.
  auto q = Lay("AAAA BBBB", 24, {0, 0, 80, 400}, TextAnchor::UpperLeft);
  ASSERT_EQ(q.size(), 8u);
  EXPECT_EQ(q[0].p0.y, q[3].p0.y);
  EXPECT_GT(q[0].p0.y, q[4].p0.y);
  EXPECT_EQ(q[4].p0.y, q[7].p0.y);
  // A line never begins with closing punctuation: the full stop takes the last character
  // along to the next line instead of standing there alone.
  auto cjk = Lay("中文中文。", 24, {0, 0, 100, 400}, TextAnchor::UpperLeft);
  ASSERT_EQ(cjk.size(), 5u);
  EXPECT_EQ(cjk[0].p0.y > cjk[4].p0.y + 14, true) << "the text wraps";
  EXPECT_LT(std::abs(cjk[3].p0.y - cjk[4].p0.y), 14) << "the full stop stays with the character before it";
  EXPECT_GT(cjk[2].p0.y, cjk[3].p0.y + 14);
  // New lines are kept; without wrapping nothing else breaks.
  auto two = Lay("AB\nCD", 24, {0, 0, 1000, 400}, TextAnchor::UpperLeft);
  ASSERT_EQ(two.size(), 4u);
  EXPECT_GT(two[0].p0.y, two[2].p0.y);
}

TEST_F(FontAtlasTest, GlyphsScaleWithThePixelDensity) {
  TextLayoutRequest req;
  req.text = "W";
  req.fontSize = 30;
  req.rect = {0, 0, 200, 100};
  std::vector<TextQuad> one, two;
  req.pixelsPerUnit = 1;
  ASSERT_TRUE(atlas.Layout(req, one));
  req.pixelsPerUnit = 2;
  ASSERT_TRUE(atlas.Layout(req, two));
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  // The same size in text units, rasterised from twice the atlas pixels.
  EXPECT_NEAR(one[0].p1.x - one[0].p0.x, two[0].p1.x - two[0].p0.x, 1.5f);
  float texOne = one[0].uv1.x - one[0].uv0.x, texTwo = two[0].uv1.x - two[0].uv0.x;
  EXPECT_NEAR(texTwo / texOne, 2.0f, 0.2f);
}

TEST_F(FontAtlasTest, TheAtlasGrowsWhenFullAndGlyphsKeepTheirPixels) {
  // It starts small: a Latin screen needs a few shelves, not the whole bitmap.
  EXPECT_EQ(atlas.height(), FontAtlas::kFirstHeight);
  const auto before = Lay("Hello, World", 40);
  const long covered = Coverage(before);
  const int firstHeight = atlas.height();
  const unsigned gen = atlas.generation();

  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 120; ++c) {
    char buf[4] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)), 0};
    many += buf;
  }
  EXPECT_EQ(Lay(many, 90, {0, 0, 100000, 300}).size(), 120u);
  ASSERT_GT(atlas.height(), firstHeight);
  EXPECT_LE(atlas.height(), FontAtlas::kSize);
  EXPECT_NE(atlas.generation(), gen) << "cached layouts hold the old texture coordinates";

  // The same glyphs, at the same texels: only v is measured against more rows.
  const auto after = Lay("Hello, World", 40);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].uv0.x, before[i].uv0.x);
    EXPECT_EQ(after[i].uv0.y * float(atlas.height()), before[i].uv0.y * float(firstHeight));
    EXPECT_EQ(after[i].uv1.y * float(atlas.height()), before[i].uv1.y * float(firstHeight));
  }
  EXPECT_EQ(Coverage(after), covered);
}

TEST_F(FontAtlasTest, FullAtlasAsksForAResetAndThenFits) {
  // Large CJK glyphs fill the atlas within a few dozen characters.
  std::string many;
  for (char32_t c = 0x4E00; c < 0x4E00 + 90; ++c) {
    char buf[4] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)), 0};
    many += buf;
  }
  TextLayoutRequest req;
  req.text = many;
  req.fontSize = 250;
  req.rect = {0, 0, 100000, 300};
  std::vector<TextQuad> out;
  EXPECT_FALSE(atlas.Layout(req, out));
  unsigned gen = atlas.generation();
  atlas.Reset();
  EXPECT_NE(atlas.generation(), gen);
  req.text = "中文";
  EXPECT_TRUE(atlas.Layout(req, out));
  EXPECT_EQ(out.size(), 2u);
}

} // namespace
} // namespace cs
