/*
 * Turns UTF-8 text into textured quads, rasterising glyphs with stb_truetype into one atlas of
 * single-byte pixels as they are first needed. Layout decodes the text, asks GetGlyph for each
 * character, breaks lines and emits quads; GetGlyph picks a font through Find and room through
 * Allocate, which may call Grow. Fonts are set up by Load, and before that characters come out as
 * boxes. Changed rows gather in a dirty range, and generation_ rises whenever texture coordinates
 * handed out earlier stop being valid. When the atlas is full, GetGlyph returns null and Layout
 * false, until Reset empties it.
 */
#include "engine/render/FontAtlas.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// stb comes in as a system header, so its own warnings stay out of ours.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace cs {

// --- fonts -------------------------------------------------------------------------------

// The font file is mapped read-only, not read: the CJK and Hangul faces are some 13 MB, of
// which a game touches only the tables and the glyphs it shows, and only those pages count.
struct FontAtlas::Face {
  std::string path;
  const unsigned char* data = nullptr;
  size_t size = 0;
  // Keeps pointers into the mapping at data, so the mapping has to live as long as this struct.
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0; // font units
  ~Face() {
    if (data) munmap(const_cast<unsigned char*>(data), size);
  }
};

FontStackPaths FontStackPaths::Default() {
  // Order is priority: Find takes the first face that has the character, and bold text missing
  // from every bold face falls back to the regular list.
  FontStackPaths p;
  p.regular = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
               "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
               "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"};
  p.bold = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
            "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"};
  return p;
}

FontAtlas::FontAtlas(Log* log) : log_(log) {}

FontAtlas::~FontAtlas() = default;

namespace {
// On failure data and size are left untouched, so a Face that failed to map has nothing to unmap.
bool MapFile(const std::string& path, const unsigned char*& data, size_t& size) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // An empty file is refused here because mmap rejects a zero length.
  bool ok = fstat(fd, &st) == 0 && st.st_size > 0;
  void* p = ok ? mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  // The mapping outlives its descriptor, so this can close on success and failure alike.
  close(fd);
  if (p == MAP_FAILED) return false;
  data = static_cast<const unsigned char*>(p);
  size = size_t(st.st_size);
  return true;
}

bool IsCjk(char32_t c) {
  // Layout allows a line break on either side of these characters, since such text has no spaces
  // to break at.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}
// Closing punctuation that a line must not begin with (Chinese, Japanese and Korean text
// keeps it at the end of the line before): full stops, commas, colons, closing brackets,
// small kana and the prolonged-sound mark.
bool NoLineStart(char32_t c) {
  switch (c) {
  case U'\u3001': case U'\u3002': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B':
  case U'\uFF01': case U'\uFF1F': case U'\uFF09': case U'\u300D': case U'\u300F': case U'\u3011':
  case U'\u201D': case U'\u2019': case U'\u30FC': case U'\u30FB': case U'\u3063': case U'\u30C3':
  case U'\u3083': case U'\u3085': case U'\u3087': case U'\u30E3': case U'\u30E5': case U'\u30E7':
  case U'\uFF05': case U'%': case U'.': case U',': case U':': case U';': case U'!': case U'?': case U')':
    return true;
  default:
    return false;
  }
}
} // namespace

void FontAtlas::Load(const FontStackPaths& paths) {
  auto loadStack = [this](const std::vector<std::string>& files, std::vector<int>& stack) {
    // A file named in both lists, or in a later Load, is mapped once and shared by index; indices
    // stay valid because faces_ only grows.
    for (const std::string& path : files) {
      int index = -1;
      for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->path == path) index = int(i);
      if (index < 0) {
        auto face = std::make_unique<Face>();
        face->path = path;
        bool ok = MapFile(path, face->data, face->size);
        if (ok) {
          // Index 0 picks the first font of a collection file; a negative offset means the data is
          // no font.
          int offset = stbtt_GetFontOffsetForIndex(face->data, 0);
          ok = offset >= 0 && stbtt_InitFont(&face->info, face->data, offset) != 0;
        }
        if (!ok) {
          if (log_ && std::find(failed_.begin(), failed_.end(), path) == failed_.end())
            log_->Warning("Font file '" + path + "' could not be loaded; text uses the other fonts");
          // The failed path is remembered so that a second mention stays silent in the log;
          // leaving this iteration destroys the Face and unmaps whatever was mapped.
          failed_.push_back(path);
          continue;
        }
        stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
        faces_.push_back(std::move(face));
        index = int(faces_.size()) - 1;
      }
      if (std::find(stack.begin(), stack.end(), index) == stack.end()) stack.push_back(index);
    }
  };
  loadStack(paths.regular, regular_);
  loadStack(paths.bold, bold_);
  if (faces_.empty() && log_) log_->Warning("No font could be loaded: text shows as boxes");
  // Misses are cached too, so a character looked up before this call might otherwise never reach
  // the new fonts.
  charCache_.clear();
}

FontAtlas::Found FontAtlas::Find(char32_t cp, bool bold) const {
  // The low bit holds the weight: bold 'A' (0x41) gives 0x83, regular 'A' 0x82.
  uint64_t key = (uint64_t(cp) << 1) | (bold ? 1u : 0u);
  auto it = charCache_.find(key);
  if (it != charCache_.end()) return it->second;
  Found f;
  auto search = [&](const std::vector<int>& stack) {
    for (int i : stack) {
      int g = stbtt_FindGlyphIndex(&faces_[size_t(i)]->info, int(cp));
      // Glyph 0 is a font's own "not defined" shape, so it counts as absent and the next face is
      // tried.
      if (g != 0) {
        f = {i, g};
        return true;
      }
    }
    return false;
  };
  if (!(bold && search(bold_))) search(regular_);
  charCache_.emplace(key, f);
  return f;
}

bool FontAtlas::HasCharacter(char32_t cp, bool bold) const { return Find(cp, bold).face >= 0; }

void FontAtlas::LineMetrics(bool bold, int px, float& ascent, float& descent, float& lineHeight) const {
  // Only the first face of the list sets the metrics, so line spacing stays even when some glyphs
  // come from fallback fonts. With no face at all, fixed proportions serve: 20 px gives ascent 16,
  // descent -4 and line height 23.
  const std::vector<int>& stack = (bold && !bold_.empty()) ? bold_ : regular_;
  if (stack.empty()) {
    ascent = 0.8f * float(px);
    descent = -0.2f * float(px);
    lineHeight = 1.15f * float(px);
    return;
  }
  const Face& f = *faces_[size_t(stack[0])];
  float s = stbtt_ScaleForMappingEmToPixels(&f.info, float(px));
  ascent = float(f.ascent) * s;
  descent = float(f.descent) * s;
  lineHeight = float(f.ascent - f.descent + f.lineGap) * s;
}

// --- atlas -------------------------------------------------------------------------------

void FontAtlas::MarkDirty(int y0, int y1) {
  // The range is half-open, and one span covers all changes, including untouched rows between
  // them.
  dirtyBegin_ = std::min(dirtyBegin_, y0);
  dirtyEnd_ = std::max(dirtyEnd_, y1);
}

bool FontAtlas::Allocate(int w, int h, int& x, int& y) {
  if (w > kSize || h > kSize) return false;
  // Works on copies and stores them only after both size checks, so a refused box leaves the shelf
  // as it was and a smaller one may still fit.
  int shelfY = shelfY_, shelfX = shelfX_, shelfH = shelfH_;
  if (shelfX + w > kSize) { // next shelf
    // A shelf is as tall as its tallest box: if the shelf at row 0 reached 20 rows, the next
    // begins at row 20.
    shelfY += shelfH;
    shelfX = 0;
    shelfH = 0;
  }
  if (shelfY + h > kSize) return false;
  if (shelfY + h > height_) Grow(shelfY + h);
  shelfY_ = shelfY;
  x = shelfX;
  y = shelfY;
  shelfX_ = shelfX + w;
  shelfH_ = std::max(shelfH, h);
  return true;
}

void FontAtlas::Grow(int rows) {
  int height = height_;
  while (height < rows) height *= 2;
  height = std::min(height, kSize);
  // Powers of two both: the v of a glyph's edge scales exactly, so it samples the same texels.
  const float scale = float(height_) / float(height);
  // Going from 256 to 512 rows halves v, so 0.25 becomes 0.125 and still means row 64. Entries are
  // changed in place, which pointers held by Layout rely on.
  for (auto& [key, g] : glyphs_) {
    g.v0 *= scale;
    g.v1 *= scale;
  }
  // The row width stays kSize, so existing pixels keep their positions and the new rows start
  // blank.
  pixels_.resize(size_t(kSize) * size_t(height), 0);
  height_ = height;
  MarkDirty(0, height_);
  ++generation_;
}

void FontAtlas::Reset() {
  // Pointers returned by GetGlyph die here. The fonts, the character cache and the grown height
  // remain.
  glyphs_.clear();
  // GetGlyph does not write the border around a glyph, so old pixels would otherwise show up
  // there.
  std::fill(pixels_.begin(), pixels_.end(), 0);
  shelfX_ = shelfY_ = shelfH_ = 0;
  dirtyBegin_ = 0;
  dirtyEnd_ = height_;
  ++generation_;
}

const AtlasGlyph* FontAtlas::GetGlyph(char32_t cp, bool bold, int px) {
  px = std::clamp(px, 1, kMaxPixelSize);
  Found f = Find(cp, bold);
  // Keyed by glyph rather than character: bold text that fell back to a regular face shares that
  // entry, and all missing characters of one size share one box.
  GlyphKey key{f.face, f.face >= 0 ? f.glyph : 0, px};
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

  AtlasGlyph g;
  constexpr int pad = 1;
  if (f.face >= 0) {
    const stbtt_fontinfo& info = faces_[size_t(f.face)]->info;
    float s = stbtt_ScaleForMappingEmToPixels(&info, float(px));
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, f.glyph, &adv, &lsb);
    g.advance = float(adv) * s;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&info, f.glyph, s, s, &x0, &y0, &x1, &y1);
    int w = x1 - x0, h = y1 - y0;
    // A space has no outline: it is stored with its advance alone and takes no atlas room.
    if (w > 0 && h > 0 && !stbtt_IsGlyphEmpty(&info, f.glyph)) {
      int ax, ay;
      // Nothing is cached on failure, so the same request can succeed after Reset.
      if (!Allocate(w + 2 * pad, h + 2 * pad, ax, ay)) return nullptr;
      // Taken only after Allocate, because Grow may move pixels_; the v values below need the new
      // height_ for the same reason.
      unsigned char* dst = pixels_.data() + size_t(ay + pad) * kSize + size_t(ax + pad);
      stbtt_MakeGlyphBitmap(&info, dst, w, h, kSize, s, s, f.glyph);
      MarkDirty(ay, ay + h + 2 * pad);
      g.hasPixels = true;
      g.x0 = float(x0);
      g.x1 = float(x1);
      // A box from -12 to 3 in stb's terms becomes y0 = -3 and y1 = 12 above the baseline. v0
      // still belongs to the top row, so it pairs with y1.
      g.y0 = float(-y1); // stb's y runs down
      g.y1 = float(-y0);
      g.u0 = float(ax + pad) / kSize;
      g.u1 = float(ax + pad + w) / kSize;
      g.v0 = float(ay + pad) / float(height_);
      g.v1 = float(ay + pad + h) / float(height_);
    }
  } else {
    // No font has it: a hollow box, so a missing character is seen rather than skipped.
    g.missing = true;
    int w = std::max(3, int(std::lround(px * 0.5f)));
    int h = std::max(4, int(std::lround(px * 0.7f)));
    // At 28 px the box is 14 by 20 with walls 2 thick. The minimum of 3 by 4 with walls of 1 still
    // leaves a hollow middle.
    int t = std::max(1, px / 14);
    int ax, ay;
    if (!Allocate(w + 2 * pad, h + 2 * pad, ax, ay)) return nullptr;
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        bool edge = xx < t || yy < t || xx >= w - t || yy >= h - t;
        pixels_[size_t(ay + pad + yy) * kSize + size_t(ax + pad + xx)] = edge ? 255 : 0;
      }
    MarkDirty(ay, ay + h + 2 * pad);
    g.hasPixels = true;
    float margin = float(px) * 0.08f;
    g.x0 = margin;
    g.x1 = margin + float(w);
    g.y0 = 0;
    g.y1 = float(h);
    g.advance = float(w) + 2 * margin;
    g.u0 = float(ax + pad) / kSize;
    g.u1 = float(ax + pad + w) / kSize;
    g.v0 = float(ay + pad) / float(height_);
    g.v1 = float(ay + pad + h) / float(height_);
  }
  return &glyphs_.emplace(key, g).first->second;
}

// --- layout ------------------------------------------------------------------------------

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0) { // a stray continuation byte or an invalid lead byte
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The lead byte gives the top bits and each continuation byte six more: C3 A9 is 3 << 6 | 0x29
    // = 0xE9.
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + size_t(k) >= s.size()) {
        ok = false;
        break;
      }
      unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
      if ((cc >> 6) != 0x2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      // Only one byte is skipped, so decoding picks up again at the next valid lead byte; a
      // cut-off E2 82 yields two replacement characters.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

bool FontAtlas::Layout(const TextLayoutRequest& req, std::vector<TextQuad>& out) {
  out.clear();
  // Written as negated comparisons so that NaN is turned away too; having nothing to draw counts
  // as success.
  if (req.text.empty() || !(req.fontSize > 0) || !(req.pixelsPerUnit > 0)) return true;
  int px = std::clamp(int(std::lround(req.fontSize * req.pixelsPerUnit)), 1, kMaxPixelSize);
  // Taken from the rounded and clamped px, so text keeps its requested size: 20 units at 1.5
  // pixels each give 30 px and k = 2/3.
  float k = req.fontSize / float(px); // text units per atlas pixel

  struct Item {
    const AtlasGlyph* g;
    char32_t cp;
  };
  std::u32string cps = DecodeUtf8(req.text);
  std::vector<Item> items;
  items.reserve(cps.size());
  for (char32_t cp : cps) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      items.push_back({nullptr, cp});
      continue;
    }
    const AtlasGlyph* g = GetGlyph(cp == '\t' ? U' ' : cp, req.bold, px);
    // out is still empty here, so a full atlas never yields half a text.
    if (!g) return false;
    items.push_back({g, cp});
  }
  auto advance = [&](const Item& it) { return it.g ? it.g->advance * (it.cp == '\t' ? 4.0f : 1.0f) * k : 0.0f; };
  auto isSpace = [](char32_t c) { return c == ' ' || c == '\t'; };

  // Greedy line breaking: at the last space or CJK boundary that fits, else mid-word; never
  // so that a line begins with closing punctuation.
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Line> lines;
  float maxWidth = req.rect.width;
  size_t begin = 0;
  size_t lastBreak = 0; // index where a new line may start; 0 = none yet
  float x = 0;
  auto widthOf = [&](size_t b, size_t e) {
    while (e > b && isSpace(items[e - 1].cp)) --e; // trailing spaces take no room
    float w = 0;
    for (size_t i = b; i < e; ++i) w += advance(items[i]);
    return w;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.cp == '\n') {
      lines.push_back({begin, i, widthOf(begin, i)});
      begin = i + 1;
      lastBreak = 0;
      x = 0;
      continue;
    }
    if (IsCjk(it.cp) && i > begin && !NoLineStart(it.cp)) lastBreak = i;
    float adv = advance(it);
    // Requiring i > begin leaves at least one item on each wrapped line, however narrow the
    // rectangle. Spaces never trigger a wrap; they hang over the edge.
    if (req.wrap && i > begin && !isSpace(it.cp) && x + adv > maxWidth + 1e-3f) {
      // With every item 10 wide and room for 45, "ab cd" overflows at 'd'; the break noted after
      // the space cuts at 3, the first line measures 20, and x restarts at 10 for the 'c' carried
      // over.
      size_t cut = lastBreak > begin ? lastBreak : i;
      lines.push_back({begin, cut, widthOf(begin, cut)});
      begin = cut;
      while (begin < i && isSpace(items[begin].cp)) ++begin;
      lastBreak = 0;
      x = 0;
      for (size_t j = begin; j < i; ++j) x += advance(items[j]);
    }
    x += adv;
    if ((isSpace(it.cp) || IsCjk(it.cp)) && !(i + 1 < items.size() && NoLineStart(items[i + 1].cp))) lastBreak = i + 1;
  }
  // Always adds a line, so lines.size() - 1 below cannot wrap round; text ending in a newline gets
  // an empty last line that counts towards the height.
  lines.push_back({begin, items.size(), widthOf(begin, items.size())});

  float ascent, descent, lineHeight;
  LineMetrics(req.bold, px, ascent, descent, lineHeight);
  ascent *= k;
  descent *= k;
  lineHeight *= k;
  float block = lineHeight * float(lines.size() - 1) + (ascent - descent);
  const Rect& r = req.rect;
  int col = int(req.alignment) % 3, row = int(req.alignment) / 3; // 0 upper/left .. 2 lower/right
  // y runs up, so top is the block's upper edge: a rectangle from 0 to 100 with a block of 40
  // gives 100, 70 or 40.
  float top = row == 0 ? r.y + r.height : row == 1 ? r.y + (r.height + block) * 0.5f : r.y + block;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float baseline = top - ascent - lineHeight * float(li);
    float pen = col == 0 ? r.x : col == 1 ? r.x + (r.width - l.width) * 0.5f : r.x + r.width - l.width;
    for (size_t i = l.begin; i < l.end; ++i) {
      const Item& it = items[i];
      if (it.g && it.g->hasPixels) {
        TextQuad q;
        q.p0 = {pen + it.g->x0 * k, baseline + it.g->y0 * k};
        q.p1 = {pen + it.g->x1 * k, baseline + it.g->y1 * k};
        // The quad's lower corner takes v1 because atlas rows run downwards. Coordinates are
        // copied only after every glyph was fetched, so growth during this call is already
        // included; later growth makes them stale.
        q.uv0 = {it.g->u0, it.g->v1};
        q.uv1 = {it.g->u1, it.g->v0};
        q.missing = it.g->missing;
        out.push_back(q);
      }
      pen += advance(it);
    }
  }
  return true;
}

} // namespace cs
