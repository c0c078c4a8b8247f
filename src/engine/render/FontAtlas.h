#pragma once
// Text for the UI: a stack of TrueType fonts tried in order for each character (Latin first,
// then CJK, then Hangul), glyphs rasterised on demand into one 8-bit atlas (it starts a few
// shelves tall and doubles when full: Latin menus need a tenth of what CJK text does), and the layout
// of a UTF-8 string inside a rectangle. No GL here: the UI renderer uploads the atlas rows
// that changed, so layout and coverage can be checked without a context.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/UI.h"

namespace cs {

struct FontStackPaths {
  std::vector<std::string> regular; // tried in order for each character
  std::vector<std::string> bold;    // tried first for bold text, then the regular stack
  static FontStackPaths Default();  // the system fonts the setup script installs
};

// One glyph in the atlas. Box in pixels about the pen on the baseline, y up.
struct AtlasGlyph {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // v0 is the top edge
  float advance = 0;                    // pixels
  bool hasPixels = false;               // false: blank (a space)
  bool missing = false;                 // no font has the character: the box is drawn
};

// A glyph quad in the text's own units (the rect's space), bottom-left p0, top-right p1.
struct TextQuad {
  Vec2 p0, p1;
  Vec2 uv0, uv1; // uv0 at p0 (bottom-left), uv1 at p1
  bool missing = false;
};

struct TextLayoutRequest {
  std::string_view text;  // UTF-8; invalid bytes show as U+FFFD
  float fontSize = 36;    // text units (canvas units)
  float pixelsPerUnit = 1; // screen pixels per text unit: glyphs are rasterised at this size
  bool bold = false;
  Rect rect;               // where the text goes, in text units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;        // break lines at the rect's width (spaces, or between CJK characters)
};

class FontAtlas {
public:
  static constexpr int kSize = 2048;      // atlas width and largest height, pixels
  static constexpr int kFirstHeight = 256; // height before the first glyph that does not fit
  static constexpr int kMaxPixelSize = 256;

  explicit FontAtlas(Log* log = nullptr);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Loads the stack; a file that cannot be read is logged once and skipped.
  void Load(const FontStackPaths& paths);
  int faceCount() const { return int(faces_.size()); }

  // The glyph of a character at a pixel size, rasterised on first use; null only when the
  // atlas is full (Reset and lay out again).
  const AtlasGlyph* GetGlyph(char32_t cp, bool bold, int pixelSize);
  bool HasCharacter(char32_t cp, bool bold) const; // some font of the stack has it
  // Ascent, descent (negative) and line height of the stack's first font, in pixels.
  void LineMetrics(bool bold, int pixelSize, float& ascent, float& descent, float& lineHeight) const;

  // Lays the text out into quads; false when the atlas filled up on the way.
  bool Layout(const TextLayoutRequest& req, std::vector<TextQuad>& out);

  // The 8-bit coverage bitmap, kSize x height(), row 0 at v = 0.
  const unsigned char* pixels() const { return pixels_.data(); }
  // Rows of the bitmap now. It grows (doubling, up to kSize) when a glyph does not fit: the
  // rows kept their pixels but every v changed, so generation() moves on as after a Reset.
  int height() const { return height_; }
  // Rows written since the last ClearDirty (empty range when dirtyEnd <= dirtyBegin).
  int dirtyBegin() const { return dirtyBegin_; }
  int dirtyEnd() const { return dirtyEnd_; }
  void ClearDirty() { dirtyBegin_ = kSize; dirtyEnd_ = 0; }
  // Forgets every glyph (the atlas is full at its largest); bumps generation so cached layouts
  // are redone. The height stays.
  void Reset();
  unsigned generation() const { return generation_; }

private:
  struct Face;
  struct GlyphKey {
    int face, glyph, px;
    bool operator==(const GlyphKey&) const = default;
  };
  struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
      return (size_t(k.face + 1) * 0x9E3779B1u) ^ (size_t(k.glyph) << 9) ^ size_t(k.px);
    }
  };
  struct Found {
    int face = -1;
    int glyph = 0;
  };
  Found Find(char32_t cp, bool bold) const;
  bool Allocate(int w, int h, int& x, int& y);
  void Grow(int rows); // to at least `rows`, by doubling
  void MarkDirty(int y0, int y1);

  Log* log_ = nullptr;
  std::vector<std::unique_ptr<Face>> faces_;
  std::vector<int> regular_, bold_; // face indices
  std::vector<std::string> failed_; // reported once each
  mutable std::unordered_map<uint64_t, Found> charCache_;
  std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs_;
  int height_ = kFirstHeight;
  std::vector<unsigned char> pixels_ = std::vector<unsigned char>(size_t(kSize) * kFirstHeight, 0);
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  int dirtyBegin_ = 0, dirtyEnd_ = kFirstHeight;
  unsigned generation_ = 0;
};

// UTF-8 to code points; a malformed sequence gives U+FFFD and decoding goes on.
std::u32string DecodeUtf8(std::string_view s);

} // namespace cs
