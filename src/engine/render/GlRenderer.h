#pragma once
// The OpenGL renderer of the 3-D scene and, over it, the UI.
//
// Each frame is built in two halves so the cost of each can be measured:
//   Build   (CPU only) camera, interpolated placements, visible meshes, shadow casters,
//           particle billboards, trail ribbons, UI quads
//   Submit  (GL) uploads new meshes, draws the shadow map, the scene, effects and the UI
//
// Game axes are x right, y up, z forward (left-handed); OpenGL's view space looks down -z,
// so the view matrix flips z here and nowhere else.
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Effects.h"
#include "engine/core/Render.h"
#include "engine/render/GlShader.h"
#include "engine/render/PlacementInterpolator.h"
#include "engine/render/ShaderWarmup.h"
#include "engine/render/UiRenderer.h"

namespace cs {

class Engine;

struct RenderStats {
  int meshesDrawn = 0;   // after frustum culling
  int shadowCasters = 0;
  int particles = 0;
  int trailSegments = 0;
  int uiQuads = 0;
  bool shadowMapDrawn = false; // false when nothing that casts moved and the last map was kept
  float sceneScale = 1;  // the share of the target's size the 3-D scene was drawn at
  double buildMs = 0;    // CPU: gathering the scene into draw lists (no GL calls)
  double submitMs = 0;   // issuing GL commands (llvmpipe also rasterises inside some of them)
};

class GlRenderer {
public:
  // Settings, read every frame.
  bool shadows = true;
  int shadowMapSize = 1024;   // texels per side: 2048 costs twice the frame in software GL
  float shadowDistance = 60;  // world units covered by the shadow map around the view
  bool cullBackFaces = true;  // of closed, outward-wound meshes only (checked per mesh on upload)
  // The 3-D scene is drawn at this share of the target's size (kept within 0.5..1) and
  // scaled up; the UI is drawn over it at full size.
  float renderScale = 1.0f;

  explicit GlRenderer(Log* log);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  bool Load(std::string& error, ShaderDialect dialect = ShaderDialect::Desktop); // needs a current context
  void Unload();

  // The first frame's draws of each program, for workers to do ahead (ShaderWarmup), at the
  // scene scale the frame will use; the programs are lent to the workers that take them.
  std::vector<WarmupJob> WarmupJobs(float sceneScale, int width, int height); // the window's size
  size_t ProgramsHash() const; // of every program's sources

  // Draws the engine's active camera and canvases into the bound framebuffer.
  void Draw(Engine& engine, int width, int height);
  // Whether the window has a depth buffer of its own (read on Load). Without one the scene is
  // always drawn into its own target, at full size too.
  bool windowHasDepth() const { return windowDepth_; }

  const RenderStats& stats() const { return stats_; }
  PlacementInterpolator& interpolator() { return interpolator_; }
  UiRenderer& ui() { return ui_; }
  size_t cachedMeshCount() const { return meshes_.size(); }

private:
  struct MeshDraw {
    std::shared_ptr<const Mesh> mesh;
    Mat4 model;
    Color color, priColor;
    bool hasPri, unlit, transparent, castShadows, visible;
    float viewDepth;
  };
  struct FxVertex {
    Vec3 pos;
    Vec2 uv;
    Color color;
  };
  struct GpuMesh {
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = true;
    bool closed = false; // closed and wound outward: back faces may be culled
  };

  int ShadowSizeAt(float scale) const; // the shadow map's side for a scene scale
  void Build(Engine& engine, int width, int height);
  void Submit(int width, int height);
  bool BindSceneTarget(int width, int height); // false: draw straight into the window
  const GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  void DrawFx(const std::vector<FxVertex>& verts, GLuint vao, GLuint vbo, size_t& vboBytes, float softStart);
  void EnsureQuadIndices(size_t quads);
  bool SameShadowCasters(const std::vector<const GpuMesh*>& gpu) const;
  void RememberShadowCasters(const std::vector<const GpuMesh*>& gpu);

  Log* log_;
  UiRenderer ui_;
  PlacementInterpolator interpolator_;
  RenderStats stats_;

  // Built each frame.
  bool haveCamera_ = false;
  Color clearColor_{0, 0, 0, 1};
  Mat4 view_{1.0f}, projection_{1.0f}, lightViewProj_{1.0f};
  Vec3 cameraPos_{0, 0, 0};
  bool haveLight_ = false, shadowsOn_ = false;
  Vec3 lightDir_{0, -1, 0};
  Color lightColor_{1, 1, 1, 1};
  Color ambient_{0.4f, 0.4f, 0.4f, 1};
  bool fog_ = false;
  Color fogColor_{0.6f, 0.7f, 0.8f, 1};
  float fogStart_ = 100, fogEnd_ = 500;
  std::vector<MeshDraw> draws_;
  std::vector<FxVertex> blended_, additive_, trails_;

  // GL objects.
  GlProgram meshProgram_, depthProgram_, fxProgram_, upscaleProgram_;
  struct {
    GLint model, normalMat, viewProj, lightViewProj, matColor, priColor, hasPri, unlit, lightDir, lightColor, ambient,
        cameraPos, fogColor, fogRange, fogOn, shadowMap, shadowOn, shadowTexel;
  } mu_{};
  GLint depthModel_ = -1, depthViewProj_ = -1;
  GLint upscaleScene_ = -1;
  GLuint upscaleVao_ = 0;
  struct {
    GLint viewProj, cameraPos, fogColor, fogRange, fogOn, softStart;
  } fu_{};
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  long long frame_ = 0;
  GLuint shadowFbo_ = 0, shadowTex_ = 0;
  int shadowTexSize_ = 0;
  // What the shadow map holds: the light's view and each caster as drawn. A frame where all of
  // it reads the same keeps the map (a paused or waiting screen redraws no shadows).
  struct ShadowCaster {
    std::weak_ptr<const Mesh> mesh;
    Mat4 model;
    bool culled;
  };
  std::vector<ShadowCaster> shadowCasters_;
  Mat4 shadowViewProj_{1.0f};
  bool shadowMapValid_ = false;
  GLuint fxVao_ = 0, fxVbo_ = 0, fxIbo_ = 0;
  // The scene's own target when renderScale < 1 (or the window has no depth); its colour is a
  // texture the upscale pass samples.
  GLuint sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneW_ = 0, sceneH_ = 0;
  GLuint sceneTarget_ = 0; // what Submit draws the scene into this frame
  bool windowDepth_ = true;
  int shadowSize_ = 1024;  // the shadow map's side this frame (shadowMapSize, reduced with the scene)
  size_t fxVboBytes_ = 0, fxIboQuads_ = 0;
};

} // namespace cs
