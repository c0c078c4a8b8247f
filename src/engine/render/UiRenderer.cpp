/*
 * Turns the graphics under the scene's canvases into one list of screen-space quads and draws it
 * with a single program. Build runs BuildOnce up to three times, because laying out text can grow
 * or fill the glyph atlas; AddQuad groups neighbouring quads into batches. Submit brings the atlas
 * texture and buffers up to date and draws the batches in list order, which is the paint order.
 * Load must have succeeded before Submit or before a warm-up job is made. The static state helpers
 * serve both the frame and the warm-up.
 */
#include "engine/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"

namespace cs {

namespace {
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
  vUv = aUv;
  vColor = aColor;
  vMode = aMode;
  gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
}
)";
// A one-channel texture samples as (r, 0, 0, 1), so for glyphs the red value becomes the alpha of
// a white texel. The corners of a quad share one mode, so the interpolated value stays clear of
// the 0.5 threshold.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  vec4 c = vMode > 0.5 ? vec4(1.0, 1.0, 1.0, t.r) : t;
  fragColor = vColor * c;
}
)";

Vec2 Apply(const Mat4& m, Vec2 p) { return Vec2(m * Vec4(p, 0.0f, 1.0f)); }
} // namespace

// The locations match the layout numbers in kUiVertex. Each pointer call records the buffer bound
// to GL_ARRAY_BUFFER at that moment, so the vertex buffer has to be bound first.
void UiRenderer::Attributes() {
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, mode)));
}

void UiRenderer::StateForDraw() {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void UiRenderer::WhiteTexture() {
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without GL_LINEAR
// these textures would be incomplete. Clamping keeps an edge from blending with the opposite one.
void UiRenderer::SmoothClamped() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

UiRenderer::UiRenderer(Log* log) : log_(log), fonts_(log) { fonts_.Load(FontStackPaths::Default()); }

// The GL context must still be current here, because Unload deletes GL objects.
UiRenderer::~UiRenderer() { Unload(); }

bool UiRenderer::Load(std::string& error, ShaderDialect dialect) {
  if (!program_.Load(kUiVertex, kUiFragment, error, dialect)) return false;
  uProjection_ = program_.Uniform("uProjection");
  uTexture_ = program_.Uniform("uTexture");

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array remembers its element buffer, so this bind has to happen while vao_ is bound.
  // Submit relies on that and binds only vbo_ again.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  Attributes();
  glBindVertexArray(0);

  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  WhiteTexture();

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Atlas rows are single bytes packed without padding; the default alignment of 4 would misread
  // rows whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  atlasHeight_ = fonts_.height();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, atlasHeight_, 0, GL_RED, GL_UNSIGNED_BYTE, fonts_.pixels());
  SmoothClamped();
  fonts_.ClearDirty();
  glBindTexture(GL_TEXTURE_2D, 0);
  // The new buffers have no storage yet. Zero sizes make the next Submit that draws allocate both
  // and fill the indices, also after an Unload and a second Load.
  vboBytes_ = iboQuads_ = 0;
  return true;
}

void UiRenderer::Unload() {
  for (auto& [key, s] : sprites_)
    if (s.texture) glDeleteTextures(1, &s.texture);
  sprites_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (atlas_) glDeleteTextures(1, &atlas_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  // Zeroed names make a second Unload skip these deletes. The text cache stays, since it holds
  // only CPU layouts tied to fonts_.
  white_ = atlas_ = vbo_ = ibo_ = vao_ = 0;
  program_.Unload();
}

// --- build: walk the canvases -----------------------------------------------------------

void UiRenderer::AddQuad(Source source, const std::shared_ptr<const Sprite>& sprite, const Vec2 corners[4],
                         const Vec2 uv[4], const Color& color, float mode) {
  int quad = int(vertices_.size() / 4);
  // Only the last batch can be extended, since joining an earlier one would change the paint
  // order. White, white, glyph, white gives three batches of 2, 1 and 1 quads. Glyph and white
  // quads pass a null sprite, so they match on source alone.
  if (batches_.empty() || batches_.back().source != source || batches_.back().sprite != sprite)
    batches_.push_back({source, sprite, quad, 0});
  ++batches_.back().quadCount;
  for (int i = 0; i < 4; ++i) vertices_.push_back({corners[i], uv[i], color, mode});
}

void UiRenderer::Build(Engine& engine) {
  ++frame_;
  const unsigned generation = fonts_.generation();
  bool fitted = BuildOnce(engine);
  // The atlas grew on the way: texts laid out before that hold the old texture coordinates.
  if (fitted && fonts_.generation() != generation) fitted = BuildOnce(engine);
  // If the pass after the reset fails as well, the quads gathered before the failure stay in the
  // list and are drawn.
  if (!fitted) {
    // The atlas filled up part-way: start it afresh and lay everything out again.
    fonts_.Reset();
    if (!BuildOnce(engine) && log_) log_->Warning("UI: the glyph atlas is too small for this frame's text");
  }
  // Drops texts that were not drawn in this frame or no longer exist. The keys are plain pointers
  // that may dangle, so they are only compared and hashed. A text hidden for one frame is laid out
  // anew when it returns.
  std::erase_if(textCache_, [this](const auto& kv) { return kv.second.frame != frame_ || kv.second.life.expired(); });
}

bool UiRenderer::BuildOnce(Engine& engine) {
  vertices_.clear();
  batches_.clear();

  // Top-level canvases in hierarchy order, then by sorting order (stable).
  std::vector<Canvas*> canvases;
  // An explicit stack gives a depth-first walk. Siblings are pushed in reverse so that the first
  // one is popped first.
  std::vector<GameObject*> stack;
  for (GameObject* o : engine.objects())
    if (!o->transform().parent() && !o->IsDestroyed()) stack.push_back(o);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
    if (Canvas* c = o->GetComponent<Canvas>()) {
      // The walk stops at a canvas even when it is disabled, so a disabled canvas hides its whole
      // subtree, nested canvases included.
      if (c->enabled()) canvases.push_back(c);
      continue; // nested canvases draw as part of this one
    }
    const auto& kids = o->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  // Orders 0, 5, 0 come out as the first 0, the second 0, then 5.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  if (canvases.empty()) return true;

  std::unordered_map<const Graphic*, Color> tints;
  for (Button* b : engine.FindObjectsOfType<Button>()) {
    // A button without an explicit target tints a graphic on its own object. If two buttons share
    // a target, the later one in the list wins.
    const Graphic* target = b->targetGraphic ? b->targetGraphic : b->GetComponent<Graphic>();
    if (target) tints[target] = b->CurrentTint();
  }

  std::vector<TextQuad> scratch;
  for (Canvas* canvas : canvases) {
    stack.clear();
    stack.push_back(&canvas->gameObject());
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      // The object's own flag is enough: the walk starts at a canvas active in the hierarchy and
      // descends only through active objects.
      if (!o->activeSelf() || o->IsDestroyed()) continue;
      for (const auto& comp : o->components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !g->enabled()) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Color c = g->color;
        float alpha = g->EffectiveAlpha();
        if (auto it = tints.find(g); it != tints.end()) {
          c.r *= it->second.r;
          c.g *= it->second.g;
          c.b *= it->second.b;
          alpha *= Clamp01(it->second.a);
        }
        c.a = alpha;
        // Written as a negated comparison so that a NaN alpha is skipped too.
        if (!(alpha > 0.001f)) continue;
        Mat4 toScreen = rt->LocalToScreen();
        Rect r = rt->rect();

        if (auto* img = dynamic_cast<Image*>(g)) {
          const auto& sprite = img->sprite;
          bool textured = sprite && sprite->width > 0 && sprite->height > 0;
          if (textured && img->preserveAspect && r.width > 0 && r.height > 0) {
            // Fits the sprite inside the rectangle and centres it. A 200 x 100 sprite (aspect 2)
            // in a 100 x 100 rectangle keeps w = 100, gets h = 100 / 2 = 50 and moves up by 25.
            float aspect = float(sprite->width) / float(sprite->height);
            float w = r.width, h = r.height;
            if (w / h > aspect)
              w = h * aspect;
            else
              h = w / aspect;
            r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
          }
          // The corners go round the rectangle, as the index pattern in Submit expects: it splits
          // each quad along the diagonal from corner 0 to corner 2.
          const Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y}};
          Vec2 corners[4];
          for (int i = 0; i < 4; ++i) corners[i] = Apply(toScreen, local[i]);
          // Sprite rows run top to bottom, as in an image file.
          const Vec2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
          AddQuad(textured ? Source::Sprite : Source::White, textured ? sprite : nullptr, corners, uv, c, 0);
        } else if (auto* text = dynamic_cast<Text*>(g)) {
          if (text->text.empty()) continue;
          // The determinant is the factor by which the transform scales area, so its root is the
          // pixels per unit whatever the rotation or mirroring. A scale of 2 by 2 gives 4 and then
          // 2; a scale of 4 by 1 also gives 2.
          float det = toScreen[0][0] * toScreen[1][1] - toScreen[0][1] * toScreen[1][0];
          float ppu = std::sqrt(std::fabs(det));
          TextCache& tc = textCache_[text];
          // A layout is reused only while everything that shapes it is unchanged. The life token
          // tells a new Text at a reused address from the old one, and the generation catches
          // texture coordinates from before the atlas changed. Colour is not compared, because the
          // cached quads do not hold it.
          if (tc.life.expired() || tc.life.lock() != text->Life() || tc.text != text->text || tc.fontSize != text->fontSize ||
              tc.ppu != ppu || tc.bold != text->bold || tc.alignment != text->alignment || tc.rect.x != r.x ||
              tc.rect.y != r.y || tc.rect.width != r.width || tc.rect.height != r.height ||
              tc.generation != fonts_.generation()) {
            TextLayoutRequest req;
            req.text = text->text;
            req.fontSize = text->fontSize;
            req.pixelsPerUnit = ppu;
            req.bold = text->bold;
            req.rect = r;
            req.alignment = text->alignment;
            if (!fonts_.Layout(req, tc.quads)) {
              // The old key fields could still match while the quads no longer do, so the entry is
              // made to look expired and the next pass lays the text out again.
              tc.life.reset();
              return false;
            }
            tc.life = text->Life();
            tc.text = text->text;
            tc.fontSize = text->fontSize;
            tc.ppu = ppu;
            tc.bold = text->bold;
            tc.alignment = text->alignment;
            tc.rect = r;
            // Read after Layout, which may itself change the generation; the earlier value would
            // make this entry stale at once.
            tc.generation = fonts_.generation();
          }
          // Stamped on a cache hit too, or Build would erase the entry at the end of the frame.
          tc.frame = frame_;
          if (text->outline.a > 0.001f) {
            // Eight offset copies under the glyphs: about 6 % of the type's height in pixels.
            Color oc = text->outline;
            oc.a = Clamp01(oc.a) * alpha;
            // Size 24 at 1 pixel per unit gives 1.44 pixels; size 10 would give 0.6 and is raised
            // to 1. The factor 0.7071 is 1 / sqrt(2), so the diagonal copies lie as far out as the
            // straight ones.
            const float px = std::max(1.0f, text->fontSize * ppu * 0.06f);
            const float d = px * 0.7071f;
            const Vec2 offsets[8] = {{px, 0}, {-px, 0}, {0, px}, {0, -px}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
            // All copies come before any of the text's own glyphs, or one letter's outline would
            // cover its neighbour.
            for (const Vec2& off : offsets)
              for (const TextQuad& q : tc.quads) {
                const Vec2 local[4] = {q.p0, {q.p0.x, q.p1.y}, q.p1, {q.p1.x, q.p0.y}};
                const Vec2 uv[4] = {q.uv0, {q.uv0.x, q.uv1.y}, q.uv1, {q.uv1.x, q.uv0.y}};
                Vec2 corners[4];
                // The offset is added after the transform, so the outline is measured in screen
                // pixels and does not turn or stretch with the element.
                for (int i = 0; i < 4; ++i) corners[i] = Apply(toScreen, local[i]) + off;
                AddQuad(Source::Glyphs, nullptr, corners, uv, oc, 1);
              }
          }
          for (const TextQuad& q : tc.quads) {
            const Vec2 local[4] = {q.p0, {q.p0.x, q.p1.y}, q.p1, {q.p1.x, q.p0.y}};
            const Vec2 uv[4] = {q.uv0, {q.uv0.x, q.uv1.y}, q.uv1, {q.uv1.x, q.uv0.y}};
            Vec2 corners[4];
            for (int i = 0; i < 4; ++i) corners[i] = Apply(toScreen, local[i]);
            AddQuad(Source::Glyphs, nullptr, corners, uv, c, 1);
          }
        }
      }
      // Children are pushed after the object's own graphics were added, so they paint over their
      // parent.
      const auto& kids = o->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  }
  return true;
}

// --- submit ------------------------------------------------------------------------------

GLuint UiRenderer::SpriteTextureFor(const std::shared_ptr<const Sprite>& s) {
  SpriteTexture& e = sprites_[s.get()];
  // The key is a raw address that a new sprite may reuse after the old one is freed; the weak
  // pointer tells them apart. In that case the old GL texture is refilled instead of a new one
  // being made.
  bool same = !e.sprite.expired() && e.sprite.lock() == s;
  e.frame = frame_;
  if (same && e.version == s->version && e.texture) return e.texture;
  e.sprite = s;
  e.version = s->version;
  const std::vector<unsigned char>& pixels = s->Pixels();
  // Four bytes per pixel: a 2 x 2 sprite needs 16. A wrong size is checked again on each call, as
  // no texture is kept, but the warning is not repeated for the same sprite while it has none.
  if (pixels.size() != size_t(s->width) * size_t(s->height) * 4) {
    if (log_ && !(same && e.texture == 0))
      log_->Warning("UI: sprite '" + s->name + "' has " + std::to_string(pixels.size()) + " bytes for " +
                    std::to_string(s->width) + " x " + std::to_string(s->height) + " pixels; drawn plain");
    if (e.texture) glDeleteTextures(1, &e.texture);
    e.texture = 0;
    return white_;
  }
  if (!e.texture) glGenTextures(1, &e.texture);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s->width, s->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  s->ReleasePixels(); // the texture holds them now
  SmoothClamped();
  return e.texture;
}

void UiRenderer::Submit(int width, int height) {
  // Sprites no one holds any more give their textures back.
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    // The cache holds weak pointers, but batches_ holds shared ones until the next build, so a
    // sprite released between Build and Submit can still be drawn.
    if (it->second.sprite.expired()) {
      if (it->second.texture) glDeleteTextures(1, &it->second.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
  // Changed atlas rows stay marked and are uploaded by the next Submit that has quads.
  if (vertices_.empty()) return;

  // A texture cannot grow in place, so a new height means fresh storage and a full upload.
  // Otherwise only the changed rows go up: 10 to 14 sends 4 rows, starting 10 * kSize bytes in.
  if (fonts_.height() != atlasHeight_) {
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    atlasHeight_ = fonts_.height();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, atlasHeight_, 0, GL_RED, GL_UNSIGNED_BYTE, fonts_.pixels());
    fonts_.ClearDirty();
  } else if (fonts_.dirtyEnd() > fonts_.dirtyBegin()) {
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int y0 = fonts_.dirtyBegin(), y1 = fonts_.dirtyEnd();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, FontAtlas::kSize, y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                    fonts_.pixels() + size_t(y0) * FontAtlas::kSize);
    fonts_.ClearDirty();
  }

  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  size_t bytes = vertices_.size() * sizeof(UiVertex);
  if (bytes > vboBytes_) {
    // At least doubling keeps reallocations rare: with 1000 bytes of storage, a need of 1200
    // allocates 2000 and a need of 3000 allocates 3000.
    vboBytes_ = std::max(bytes, vboBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
  size_t quads = vertices_.size() / 4;
  // The indices depend only on a quad's number, so they are rewritten only on growth. Quad 1 gets
  // 4, 5, 6, 4, 6, 7.
  if (quads > iboQuads_) {
    iboQuads_ = std::max(quads, iboQuads_ * 2);
    indices_.resize(iboQuads_ * 6);
    for (size_t q = 0; q < iboQuads_; ++q) {
      uint32_t b = uint32_t(q * 4);
      const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
      std::copy(pattern, pattern + 6, indices_.begin() + std::ptrdiff_t(q * 6));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(),
                 GL_STATIC_DRAW);
  }

  glViewport(0, 0, width, height);
  StateForDraw();
  program_.Use();
  // One unit is one pixel with the origin at the bottom left: at 800 x 600 the point (400, 300)
  // lands in the centre of the view.
  SetUniform(uProjection_, glm::ortho(0.0f, float(width), 0.0f, float(height), -1.0f, 1.0f));
  SetUniform(uTexture_, 0);
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches_) {
    // Sprite textures are made or refreshed here, at first use. That may change the binding, so
    // the bind comes afterwards.
    GLuint tex = b.source == Source::Glyphs ? atlas_ : b.source == Source::Sprite ? SpriteTextureFor(b.sprite) : white_;
    glBindTexture(GL_TEXTURE_2D, tex);
    // The last argument is a byte offset into the index buffer: a batch starting at quad 3 begins
    // at 3 * 6 * 4 = 72.
    glDrawElements(GL_TRIANGLES, GLsizei(b.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(b.firstQuad) * 6 * sizeof(uint32_t)));
  }
  glBindVertexArray(0);
  // Clearing the depth buffer obeys the depth mask, so leaving it off would keep a later clear
  // from working. Blending and the disabled tests stay as set here.
  glDepthMask(GL_TRUE);
}

// --- warm-up -----------------------------------------------------------------------------

WarmupJob UiRenderer::WarmupJob() {
  // The worker gets copies, so it reads no renderer fields apart from the program. That is reached
  // by pointer, so the renderer must outlive the job.
  const GLint uProjection = uProjection_, uTexture = uTexture_;
  const GlProgram* program = &program_;
  const int atlasHeight = atlasHeight_;
  return {&program_, [=] {
            // One oversized triangle covers the whole clip square under the identity projection,
            // so the single pixel of the viewport is shaded.
            UiVertex v[3] = {{{-1, -1}, {0, 0}, {1, 1, 1, 1}, 0},
                             {{3, -1}, {1, 0}, {1, 1, 1, 1}, 1},
                             {{-1, 3}, {0, 1}, {1, 1, 1, 1}, 0}};
            const uint32_t idx[3] = {0, 1, 2};
            // Vertex arrays are not shared between GL contexts, so the worker builds its own
            // instead of using vao_.
            GLuint vao = 0, vbo = 0, ibo = 0;
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glGenBuffers(1, &ibo);
            glBindVertexArray(vao);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
            Attributes();
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, 1, 1);
            StateForDraw();
            glUseProgram(program->id());
            SetUniform(uProjection, Mat4(1.0f));
            SetUniform(uTexture, 0);
            glActiveTexture(GL_TEXTURE0);
            // The textures the UI samples: the white one, the glyph atlas, and sprites, whose
            // sizes (a power of two or not, each way) are part of what is compiled: the theme's
            // wide buttons and the square pictures.
            std::vector<GLuint> tex(4);
            glGenTextures(GLsizei(tex.size()), tex.data());
            glBindTexture(GL_TEXTURE_2D, tex[0]);
            WhiteTexture();
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
            glBindTexture(GL_TEXTURE_2D, tex[1]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Null data leaves the texels undefined, which is fine because the result is not used;
            // only the format, size class and sampling matter.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, WarmupTextureSide(FontAtlas::kSize), WarmupTextureSide(atlasHeight), 0,
                         GL_RED, GL_UNSIGNED_BYTE, nullptr);
            SmoothClamped();
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
            const int sizes[2][2] = {{3, 4}, {4, 4}};
            for (int i = 0; i < 2; ++i) {
              glBindTexture(GL_TEXTURE_2D, tex[size_t(2 + i)]);
              glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sizes[i][0], sizes[i][1], 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
              SmoothClamped();
              glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
            }
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(GLsizei(tex.size()), tex.data());
            glBindVertexArray(0);
            glDeleteBuffers(1, &vbo);
            glDeleteBuffers(1, &ibo);
            glDeleteVertexArrays(1, &vao);
            glDepthMask(GL_TRUE);
            FinishWarmupDraws();
          },
          3};
}

} // namespace cs
