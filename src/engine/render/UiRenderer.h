#pragma once
// Draws every active canvas over the 3-D scene: canvases by sorting order, then hierarchy
// order; inside a canvas, objects in hierarchy order (later siblings on top). Images are
// sprite textures (cached by pointer and version) or plain rectangles; texts come from the
// glyph atlas. Rotation and scale of rect transforms are honoured by mapping every corner
// through the element's rect-to-screen transform.
//
// Build walks the scene and fills the quad list (CPU only); Submit uploads what changed and
// draws. The split lets the benchmark tell CPU work from time spent in GL.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/GlShader.h"
#include "engine/render/ShaderWarmup.h"

namespace cs {

class Engine;

class UiRenderer {
public:
  explicit UiRenderer(Log* log);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool Load(std::string& error, ShaderDialect dialect = ShaderDialect::Desktop); // needs a current context
  void Unload();

  void Build(Engine& engine);
  void Submit(int width, int height);
  // The UI program's draws in the states and texture kinds the frame uses, for a worker.
  cs::WarmupJob WarmupJob();
  size_t programHash() const { return program_.sourceHash(); }

  FontAtlas& fonts() { return fonts_; }
  int quadCount() const { return int(vertices_.size() / 4); }
  size_t cachedSpriteCount() const { return sprites_.size(); }

private:
  struct UiVertex {
    Vec2 pos;
    Vec2 uv;
    Color color;
    float mode; // 0: RGBA texture, 1: coverage from the red channel (glyphs)
  };
  enum class Source { White, Glyphs, Sprite };
  struct Batch {
    Source source;
    std::shared_ptr<const Sprite> sprite;
    int firstQuad, quadCount;
  };
  struct TextCache {
    std::weak_ptr<const char> life;
    std::string text;
    float fontSize = 0, ppu = 0;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    Rect rect;
    unsigned generation = 0;
    long long frame = 0;
    std::vector<TextQuad> quads;
  };
  struct SpriteTexture {
    std::weak_ptr<const Sprite> sprite;
    unsigned version = 0;
    GLuint texture = 0;
    long long frame = 0;
  };

  // Shared by the frame and the warm-up: what the program is compiled for must be the same.
  static void Attributes();    // the vertex layout, into the bound vertex array
  static void StateForDraw();  // blending, no depth, both sides
  static void WhiteTexture();  // into the bound texture
  static void SmoothClamped(); // the atlas's and sprites' sampling
  bool BuildOnce(Engine& engine); // false: the atlas filled up, reset and build again
  void AddQuad(Source source, const std::shared_ptr<const Sprite>& sprite, const Vec2 corners[4], const Vec2 uv[4],
               const Color& color, float mode);
  GLuint SpriteTextureFor(const std::shared_ptr<const Sprite>& s);

  Log* log_;
  FontAtlas fonts_;
  std::vector<UiVertex> vertices_;
  std::vector<Batch> batches_;
  std::unordered_map<const Text*, TextCache> textCache_;
  std::unordered_map<const Sprite*, SpriteTexture> sprites_;
  std::vector<uint32_t> indices_;
  long long frame_ = 0;

  GlProgram program_;
  GLint uProjection_ = -1, uTexture_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0, atlas_ = 0;
  int atlasHeight_ = 0; // rows of the atlas texture (the atlas grows)
  size_t vboBytes_ = 0, iboQuads_ = 0;
};

} // namespace cs
