// The scene renderer.
//
//   shaders         mesh (lit, fog, shadow lookup), depth-only, effects (soft billboards)
//   load / unload   programs, the shadow map, the effects buffers
//   build           camera and light, interpolated placements, draw lists (CPU only)
//   submit          mesh uploads, shadow pass, scene, trails, particles, UI
//   warm-up         the first frame's draws, done ahead on a worker (ShaderWarmup)
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace cs {

// --- shaders -----------------------------------------------------------------------------

namespace {
// Attribute locations 0, 1 and 2 must match MeshAttributes. The normal goes through its own matrix
// because a non-uniform scale in uModel would tilt it. uShadowTexel.x is a shadow texel in map
// coordinates, while y is the same texel in world units. The lookup moves 1.5 of the latter along
// the normal: a 100 unit map with 2048 texels gives about 0.07 units. A paintable corner takes
// uPriColor in place of aColor times uMatColor, not on top of it.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uMatColor;
uniform vec4 uPriColor;
uniform float uHasPri;
uniform vec2 uShadowTexel;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vec3 n = normalize(uNormalMat * aNormal);
  // Pure white corners are the paintable ones.
  bool paint = uHasPri > 0.5 && all(greaterThanEqual(aColor.rgb, vec3(0.999)));
  vColor = paint ? vec4(uPriColor.rgb, uPriColor.a * aColor.a) : aColor * uMatColor;
  vWorld = w.xyz;
  vNormal = n;
  // Looking the shadow up a little off the surface keeps flat ground free of acne.
  vLight = uLightViewProj * vec4(w.xyz + n * (uShadowTexel.y * 1.5), 1.0);
  gl_Position = uViewProj * w;
}
)";

// Light is ambient plus diffuse times shadow, and unlit materials skip that whole block but still
// receive fog. Points outside the shadow map count as lit, and within its outer twelfth the shadow
// fades: at 0.04 from the border the edge weight is 0.04 * 12 = 0.48, so about half the shadow is
// left. Faces turned from the light skip the lookup, since their diffuse term is already zero. The
// fog divisor has a floor of 0.001, so equal start and end distances do not divide by zero.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uUnlit;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
uniform highp sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform vec2 uShadowTexel;
layout(location = 0) out vec4 fragColor;

float ShadowFactor() {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float t = uShadowTexel.x;
  float z = p.z - 0.0004;
  // Four bilinear compare taps: a soft 4x4 filter.
  // Two bilinear compare taps, a texel apart: a soft edge of about three texels.
  float s = texture(uShadowMap, vec3(p.xy + vec2(-0.6, 0.35) * t, z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.6, -0.35) * t, z));
  s *= 0.5;
  vec2 e = min(p.xy, 1.0 - p.xy);
  float edge = clamp(min(e.x, e.y) * 12.0, 0.0, 1.0); // fade out towards the map's border
  return mix(1.0, s, edge);
}

void main() {
  vec3 color = vColor.rgb;
  if (uUnlit < 0.5) {
    vec3 n = normalize(vNormal);
    if (dot(n, uCameraPos - vWorld) < 0.0) n = -n; // one-sided parts seen from behind
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float shadow = (uShadowOn > 0.5 && diffuse > 0.0) ? ShadowFactor() : 1.0;
    color *= uAmbient + uLightColor * (diffuse * shadow);
  }
  if (uFogOn > 0.5) {
    float d = length(uCameraPos - vWorld);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, f);
  }
  fragColor = vec4(color, vColor.a);
}
)";

// Reads the position alone, so it draws from the same vertex arrays as the lit meshes. The normal
// and colour attributes enabled there are simply not used.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Empty because the shadow target has no colour attachment: the depth value is written by the
// fixed part of the pipeline.
const char* kDepthFragment = R"(
void main() {}
)";

// Positions arrive in world space, as Build has already placed every corner, so there is no model
// matrix and one draw can hold the quads of many emitters or trails.
const char* kFxVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
  vWorld = aPos;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Shapes a quad by the distance r from its centre, 1 at the middle of each side. Alpha is full up
// to uSoftStart and reaches zero at r = 1, so the corners (r about 1.41) are blank. With
// uSoftStart at 0, r = 0.5 gives half the alpha. Full fog also takes away half the alpha, so
// distant puffs thin out as well as change colour.
const char* kFxFragment = R"(
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uFogOn;
uniform float uSoftStart;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vUv * 2.0 - 1.0);
  float a = vColor.a * (1.0 - smoothstep(uSoftStart, 1.0, r));
  vec3 c = vColor.rgb;
  if (uFogOn > 0.5) {
    float d = length(uCameraPos - vWorld);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    c = mix(c, uFogColor, f);
    a *= 1.0 - f * 0.5;
  }
  fragColor = vec4(c, a);
}
)";

// The scaled scene over the whole window: a strip of four corners made from the vertex index.
const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = c;
  gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The scaling itself comes from the linear filter that SceneColorTexture sets on the texture.
const char* kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uScene, vUv); }
)";

using Clock = std::chrono::steady_clock;
// Uses the steady clock, so a change of the system time cannot give a negative duration.
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Rotates first, then translates, and carries no scale. Build relies on that: a correction made
// from two of these moves a model without changing its size.
Mat4 PlacementMatrix(const Placement& p) { return glm::translate(Mat4(1.0f), p.position) * glm::mat4_cast(p.rotation); }

// Six planes with normals pointing inwards, taken from a combined view and projection matrix. The
// same code serves the perspective camera and the orthographic light box.
struct Frustum {
  Vec4 planes[6];
  // A clip space point is inside when -w <= x <= w, and likewise for y and z. Written with matrix
  // rows, x >= -w becomes dot(row3 + row0, point) >= 0, which is the first plane, and the other
  // five follow the same way.
  explicit Frustum(const Mat4& m) {
    Vec4 row[4];
    // glm indexes by column first, so a row has to be gathered from the four columns.
    for (int i = 0; i < 4; ++i) row[i] = Vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    planes[0] = row[3] + row[0];
    planes[1] = row[3] - row[0];
    planes[2] = row[3] + row[1];
    planes[3] = row[3] - row[1];
    planes[4] = row[3] + row[2];
    planes[5] = row[3] - row[2];
    // With a unit normal the plane equation gives a distance in world units, which Sees compares
    // with a radius. The floor keeps a degenerate matrix from dividing by zero.
    for (Vec4& p : planes) p /= std::max(glm::length(Vec3(p)), 1e-12f);
  }
  // Rejects a sphere when it lies wholly behind one plane: a centre 3 units outside with radius 2
  // is rejected, with radius 4 it is kept. A sphere just off a corner of the volume can pass
  // although nothing of it shows, which costs a draw but loses no visible object.
  bool Sees(Vec3 c, float r) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

// Look and blending of each particle kind: a tint on the emitter's own colours.
struct FxLook {
  Color tint;
  // Additive kinds are drawn last and unsorted, the others far to near.
  bool additive;
};
// The switch has no default, so a compiler can warn when a new kind is left out. A value outside
// the list falls through to a white, blended look.
FxLook LookOf(ParticleLook look) {
  switch (look) {
  case ParticleLook::Smoke: return {{0.8f, 0.8f, 0.82f, 1}, false};
  case ParticleLook::Dirt: return {{0.46f, 0.34f, 0.22f, 1}, false};
  case ParticleLook::Flame: return {{1.0f, 0.62f, 0.2f, 1}, true};
  case ParticleLook::Spark: return {{1.0f, 0.85f, 0.45f, 1}, true};
  }
  return {{1, 1, 1, 1}, false};
}

// Vertex layouts, shared by the frame and the shader warm-up (a program is compiled for its layout).
void MeshAttributes() {
  // Records the layout into the bound vertex array and ties it to the buffer bound to
  // GL_ARRAY_BUFFER at this moment, so the caller must bind both first. Upload and WarmupTriangle
  // do so.
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
}

// The shadow map's texture and sampling, shared by the frame and the warm-up.
void ShadowMapTexture(int size) {
  // Works on the texture bound to the active unit. The null pointer allocates storage without
  // filling it, so the contents are undefined until a depth clear.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Comparison mode is what sampler2DShadow needs: a lookup returns the result of reference <=
  // stored depth instead of the depth. With linear filtering the results of neighbouring texels
  // are blended, which softens the shadow's edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
}

// The scaled scene's colour texture and how the upscale samples it, shared with the warm-up.
void SceneColorTexture(int w, int h) {
  // Storage only; the scene pass clears and fills it before the upscale samples it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps the filter at the window's border from blending in texels of the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

// Works per channel, alpha included, and does not clamp t: from 0.8 to 0.4 at t = 0.25 gives 0.7.
// Build passes a t already held within 0 and 1.
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Color Mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
} // namespace

// --- load / unload -----------------------------------------------------------------------

GlRenderer::GlRenderer(Log* log) : log_(log), ui_(log) {}

// Unload makes GL calls, so the context that owns the objects has to be current when a loaded
// renderer is destroyed.
GlRenderer::~GlRenderer() { Unload(); }

// Needs a current GL context. The chain stops at the first program that fails and returns before
// any uniform is looked up; programs loaded before it stay until Unload. On success the effects
// buffers exist but are empty, while the shadow map and the scaled scene target are made later,
// when a frame first needs them.
bool GlRenderer::Load(std::string& error, ShaderDialect dialect) {
  if (!meshProgram_.Load(kMeshVertex, kMeshFragment, error, dialect) ||
      !depthProgram_.Load(kDepthVertex, kDepthFragment, error, dialect) ||
      !fxProgram_.Load(kFxVertex, kFxFragment, error, dialect) ||
      !upscaleProgram_.Load(kUpscaleVertex, kUpscaleFragment, error, dialect) || !ui_.Load(error, dialect))
    return false;
  GLuint p = meshProgram_.id();
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  // Filled by position, so the order here must follow the fields of the struct. A uniform the
  // linker dropped gives -1, and GL ignores writes to that location.
  mu_ = {u("uModel"),      u("uNormalMat"),  u("uViewProj"), u("uLightViewProj"), u("uMatColor"),  u("uPriColor"),
         u("uHasPri"),     u("uUnlit"),      u("uLightDir"), u("uLightColor"),    u("uAmbient"),   u("uCameraPos"),
         u("uFogColor"),   u("uFogRange"),   u("uFogOn"),    u("uShadowMap"),     u("uShadowOn"),  u("uShadowTexel")};
  depthModel_ = depthProgram_.Uniform("uModel");
  depthViewProj_ = depthProgram_.Uniform("uViewProj");
  GLuint f = fxProgram_.id();
  auto v = [f](const char* n) { return glGetUniformLocation(f, n); };
  // The same rule of order holds for the effects uniforms.
  fu_ = {v("uViewProj"), v("uCameraPos"), v("uFogColor"), v("uFogRange"), v("uFogOn"), v("uSoftStart")};
  upscaleScene_ = upscaleProgram_.Uniform("uScene");
  // A core profile context refuses to draw without a vertex array bound, even when no attribute is
  // read.
  glGenVertexArrays(1, &upscaleVao_); // no attributes: the corners come from gl_VertexID

  glGenVertexArrays(1, &fxVao_);
  glGenBuffers(1, &fxVbo_);
  glGenBuffers(1, &fxIbo_);
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ARRAY_BUFFER, fxVbo_);
  // The index buffer binding is part of the vertex array's state, so it must be made while fxVao_
  // is bound; DrawFx then binds only the array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fxIbo_);
  const GLsizei stride = sizeof(FxVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FxVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FxVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(FxVertex, color)));
  glBindVertexArray(0);
  // The new buffers hold nothing. Without this reset a Load after an Unload would keep the old
  // quad count, EnsureQuadIndices would return early, and effects would be drawn from an empty
  // index buffer.
  fxVboBytes_ = fxIboQuads_ = 0;

  // A window opened for a reduced scene may come without depth (the scene has its own).
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Asked once here, with the window's framebuffer bound. Draw and WarmupJobs both read the result
  // to choose between the window and a separate scene target.
  GLint depthType = GL_NONE, depthBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
  // With no attachment there is no size to ask for, and the query would raise a GL error.
  if (depthType != GL_NONE)
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
  // Empties the error queue, so an error raised by these queries is not blamed on later code.
  // Errors left over from before Load are dropped too.
  while (glGetError() != GL_NO_ERROR) {
  }
  windowDepth_ = depthType != GL_NONE && depthBits > 0;
  return true;
}

// Handles are zeroed after deletion, so a second call, such as the destructor's after an explicit
// Unload, does not delete anything twice. The shadow bookkeeping is cleared with the texture;
// otherwise the next map could be taken for one already drawn.
void GlRenderer::Unload() {
  for (auto& [key, m] : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    glDeleteVertexArrays(1, &m.vao);
  }
  meshes_.clear();
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  shadowFbo_ = shadowTex_ = 0;
  shadowTexSize_ = 0;
  shadowMapValid_ = false;
  shadowCasters_.clear();
  if (fxVbo_) glDeleteBuffers(1, &fxVbo_);
  if (fxIbo_) glDeleteBuffers(1, &fxIbo_);
  if (fxVao_) glDeleteVertexArrays(1, &fxVao_);
  fxVbo_ = fxIbo_ = fxVao_ = 0;
  if (upscaleVao_) glDeleteVertexArrays(1, &upscaleVao_);
  upscaleVao_ = 0;
  if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
  if (sceneColor_) glDeleteTextures(1, &sceneColor_);
  if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
  sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
  meshProgram_.Unload();
  depthProgram_.Unload();
  fxProgram_.Unload();
  upscaleProgram_.Unload();
  ui_.Unload();
}

// A 2048 map at scale 0.5 becomes 1024, and a reduced map does not go below 256. At full scale the
// configured size is returned as it is, without that floor. WarmupJobs uses the same rule, so both
// agree on the size.
int GlRenderer::ShadowSizeAt(float scale) const {
  return scale < 1.0f ? std::max(256, int(std::lround(float(shadowMapSize) * scale))) : shadowMapSize;
}

// Runs a CPU phase and then a GL phase: Build and ui_.Build gather everything, Submit and
// ui_.Submit draw it. The shadow size must be settled before Build, which snaps the light's box to
// whole texels of that size.
void GlRenderer::Draw(Engine& engine, int width, int height) {
  ++frame_;
  // Back to the window for each frame; BindSceneTarget changes it when the scene needs a target of
  // its own.
  sceneTarget_ = 0;
  // NaN and infinity become full scale, and the rest is held to 0.5 to 1.
  const float scale = std::isfinite(renderScale) ? std::clamp(renderScale, 0.5f, 1.0f) : 1.0f;
  // A reduced scene gets a shadow map reduced alike, so its shadows keep their texel size on
  // screen and the pass costs what the scene saves.
  shadowSize_ = ShadowSizeAt(scale);
  auto t0 = Clock::now();
  Build(engine, width, height);
  ui_.Build(engine);
  stats_.buildMs = MsSince(t0);
  stats_.uiQuads = ui_.quadCount();
  auto t1 = Clock::now();
  // Rounded per side and at least 1, as a zero-sized target is not usable: 1920 x 1080 at 0.75
  // gives 1440 x 810.
  const int sw = std::max(1, int(std::lround(float(width) * scale)));
  const int sh = std::max(1, int(std::lround(float(height) * scale)));
  // A window without depth (opened for a reduced scene) gets the full-size scene through the
  // scene's target as well, copied 1:1 (linear filtering at texel centres is a plain copy).
  if ((scale < 1.0f || !windowDepth_) && BindSceneTarget(sw, sh)) {
    Submit(sw, sh);
    // Scaled up into the window by a quad sampling the scene (the pixels of a linear blit, for
    // about two thirds of its cost in software GL); the UI then goes over it at full size. The
    // UI tests no depth, so the window's depth buffer is left as it is.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    // Submit leaves its own state behind, and depth testing or culling could discard the quad.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    upscaleProgram_.Use();
    SetUniform(upscaleScene_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    glBindVertexArray(upscaleVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    stats_.sceneScale = scale;
  } else {
    Submit(width, height);
    stats_.sceneScale = 1;
  }
  // Drawn last and with the window's size in both branches, so the UI stays sharp whatever the
  // scene's scale.
  ui_.Submit(width, height);
  // Time spent issuing the calls. Nothing here waits for the GPU, which may still be working on
  // them.
  stats_.submitMs = MsSince(t1);
}

// Makes the scene's colour and depth target on first use and keeps it while the size stays the
// same. On success sceneTarget_ points at it, and that is where Submit draws.
bool GlRenderer::BindSceneTarget(int w, int h) {
  // A resized window or a new scale drops the old target, and the block below builds another.
  if (sceneFbo_ && (w != sceneW_ || h != sceneH_)) {
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteTextures(1, &sceneColor_);
    glDeleteRenderbuffers(1, &sceneDepth_);
    sceneFbo_ = sceneColor_ = sceneDepth_ = 0;
  }
  if (!sceneFbo_) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColor_);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindTexture(GL_TEXTURE_2D, sceneColor_);
    SceneColorTexture(w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Depth is a renderbuffer rather than a texture because the upscale samples colour alone.
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    sceneW_ = w;
    sceneH_ = h;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (log_) log_->Warning("Render: the scaled scene target is incomplete; drawing at full size");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      renderScale = 1.0f;
      return false;
    }
  }
  sceneTarget_ = sceneFbo_;
  return true;
}

// --- build -------------------------------------------------------------------------------

void GlRenderer::Build(Engine& engine, int width, int height) {
  // Clearing keeps the capacity, so after the first frames these lists seldom allocate.
  draws_.clear();
  blended_.clear();
  additive_.clear();
  trails_.clear();
  stats_.meshesDrawn = stats_.shadowCasters = stats_.particles = stats_.trailSegments = 0;
  stats_.shadowMapDrawn = false;

  Camera* camera = nullptr;
  // The highest depth wins, and of equals the first one found stays.
  for (Camera* c : engine.FindObjectsOfType<Camera>())
    if (!camera || c->depth > camera->depth) camera = c;
  haveCamera_ = camera != nullptr;
  clearColor_ = camera ? camera->background : Color{0, 0, 0, 1};
  // Sampling has to happen between BeginFrame and EndFrame, so the path without a camera closes
  // the frame too.
  interpolator_.BeginFrame(engine.time);

  // The draw lists are already empty here. Submit clears the target to black and stops, and the UI
  // is still drawn.
  if (!camera) {
    interpolator_.EndFrame();
    return;
  }

  // Rigid bodies are drawn between their last two physics states; whatever hangs under a
  // body (its meshes, wheels) moves with it through a per-body correction.
  std::unordered_map<const Transform*, Mat4> corrections;
  for (Rigidbody* rb : engine.FindObjectsOfType<Rigidbody>()) {
    const Transform& t = rb->transform();
    Placement now{t.position(), t.rotation()};
    Placement drawn = interpolator_.Sample(rb, rb->Life(), now, rb->velocity(), rb->angularVelocity());
    // Undoes the current physics pose and applies the drawn one. A body now at x = 10 but drawn at
    // x = 9.8 gives a shift of -0.2, which any mesh below it can take on top of its own world
    // matrix.
    corrections[&t] = PlacementMatrix(drawn) * glm::inverse(PlacementMatrix(now));
  }
  const Transform& ct = camera->transform();
  // The camera is smoothed by the same interpolator as the bodies. Taken straight from its
  // transform it would move in different steps than they do, and a followed car would seem to
  // shake.
  Placement cam = interpolator_.Sample(camera, camera->Life(), {ct.position(), ct.rotation()});
  interpolator_.EndFrame();

  cameraPos_ = cam.position;
  Vec3 camForward = cam.rotation * vec3::forward;
  Vec3 camRight = cam.rotation * vec3::right;
  Vec3 camUp = cam.rotation * vec3::up;
  // Game view space looks down +z; OpenGL's looks down -z.
  view_ = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(PlacementMatrix(cam));
  // A window of no height, as when minimised, would divide by zero.
  float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  // The projection uses the tangent of half this angle, which grows without bound towards 180
  // degrees and vanishes at 0.
  float fov = std::clamp(camera->fieldOfView, 1.0f, 179.0f);
  float nearClip = std::max(camera->nearClip, 0.001f);
  // Near and far must differ, or the projection matrix divides by zero.
  float farClip = std::max(camera->farClip, nearClip * 1.01f);
  projection_ = glm::perspective(glm::radians(fov), aspect, nearClip, farClip);
  Mat4 viewProj = projection_ * view_;
  Frustum frustum(viewProj);

  const RenderSettings& rs = engine.renderSettings;
  ambient_ = rs.ambient;
  fog_ = rs.fog;
  fogColor_ = rs.fogColor;
  fogStart_ = rs.fogStart;
  fogEnd_ = rs.fogEnd;

  // One light is used. Without any, Submit sends black light, so lit meshes show ambient alone,
  // and shadows are off.
  Light* light = engine.FindObjectOfType<Light>();
  haveLight_ = light != nullptr;
  if (light) {
    Vec3 d = light->transform().forward();
    // A zero direction cannot be normalised; straight down stands in for it.
    lightDir_ = glm::length(d) > 1e-6f ? glm::normalize(d) : Vec3(0, -1, 0);
    lightColor_ = {light->color.r * light->intensity, light->color.g * light->intensity,
                   light->color.b * light->intensity, 1};
  }
  shadowsOn_ = shadows && haveLight_ && shadowSize_ > 0;
  if (shadowsOn_) {
    // An orthographic box along the light around the part of the world in front of the
    // camera, moved in whole texels so that shadow edges do not crawl as the camera moves.
    // Centred where the view meets the ground (y = 0, where the cars drive), which is
    // where a chase camera keeps its car; a camera looking up or far gets the space ahead.
    float half = shadowDistance * 0.5f;
    Vec3 center = cameraPos_ + camForward * half;
    if (camForward.y < -0.05f && cameraPos_.y > 0) {
      // Distance along the view to y = 0: a camera 6 up with camForward.y = -0.3 meets the ground
      // at 6 / 0.3 = 20 units. A hit three or more shadow distances away is ignored, and the box
      // stays half a shadow distance ahead.
      float t = cameraPos_.y / -camForward.y;
      if (t < shadowDistance * 3) center = cameraPos_ + camForward * t;
    }
    // lookAt needs an up vector that is not parallel to the view, so a nearly vertical light uses
    // z.
    Vec3 up = std::fabs(lightDir_.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // The light's rotation about the world origin, not about the camera, so the texel grid used
    // for snapping stays fixed in the world while the light keeps its direction.
    Mat4 rot = glm::lookAt(Vec3(0), lightDir_, up);
    Vec3 c = Vec3(rot * Vec4(center, 1));
    // The box is shadowDistance wide. With 100 units and 2048 texels a step is about 0.049 units,
    // and x and y are rounded down to a multiple of it.
    float texel = 2 * half / float(shadowSize_);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    center = Vec3(glm::inverse(rot) * Vec4(c, 1));
    // The eye sits 150 units from the centre towards the light. With near at 1 and far at 300, the
    // box reaches 149 units towards the light and 150 beyond the centre, so tall casters outside
    // the view still fit.
    const float depth = 150;
    Mat4 lightView = glm::lookAt(center - lightDir_ * depth, center, up);
    lightViewProj_ = glm::ortho(-half, half, -half, half, 1.0f, depth * 2) * lightView;
  }
  // With shadows off this matrix may be left from an earlier frame; the test for casts below
  // checks shadowsOn_ first and then does not use it.
  Frustum lightFrustum(lightViewProj_);

  for (MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>()) {
    if (!mr->mesh || mr->mesh->vertices.empty()) continue;
    const Transform& t = mr->transform();
    // The walk up the parents applies the correction of the nearest body and stops. Going on to a
    // body further up would move the mesh twice.
    Mat4 model = t.localToWorld();
    for (const Transform* p = &t; p; p = p->parent())
      if (auto it = corrections.find(p); it != corrections.end()) {
        model = it->second * model;
        break;
      }
    const Bounds& b = mr->mesh->bounds;
    Vec3 center = Vec3(model * Vec4(b.center(), 1));
    // The longest column is the largest scale on an axis, so the sphere encloses the mesh under
    // uneven scaling. Bounds of 2 x 2 x 2 at scale 3 give a radius of about 5.2. The small margin
    // keeps a flat or tiny mesh from having no radius.
    float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    float radius = glm::length(b.size()) * 0.5f * scale + 1e-3f;
    bool visible = frustum.Sees(center, radius);
    // Tested against the light's box apart from the camera, because an object out of view can
    // still throw its shadow into it. Transparent meshes do not cast.
    bool casts = shadowsOn_ && mr->castShadows && !mr->material.transparent && lightFrustum.Sees(center, radius);
    // A caster that is out of view stays in the list with visible false, which is why Submit
    // checks that flag before drawing it into the scene.
    if (!visible && !casts) continue;
    const Material& m = mr->material;
    auto pri = m.colors.find("_PriColor");
    // Filled by position, in the order of the struct's fields. The last value is the distance
    // along the view that the sort below uses.
    MeshDraw d{mr->mesh, model, m.color, pri != m.colors.end() ? pri->second : Color{1, 1, 1, 1},
               pri != m.colors.end(), m.unlit, m.transparent, casts, visible, glm::dot(center - cameraPos_, camForward)};
    draws_.push_back(std::move(d));
    stats_.meshesDrawn += visible;
    stats_.shadowCasters += casts;
  }
  // Opaque first, then transparent far to near.
  std::stable_sort(draws_.begin(), draws_.end(), [](const MeshDraw& a, const MeshDraw& b) {
    // Opaque meshes compare equal, and a stable sort leaves them in the order they were found.
    // SameShadowCasters compares the casters by position in this list, so a shuffled order would
    // make it redraw the map for nothing.
    if (a.transparent != b.transparent) return !a.transparent;
    return a.transparent && a.viewDepth > b.viewDepth;
  });

  // Particles: camera-facing quads, the blended ones sorted far to near.
  struct Puff {
    Vec3 pos;
    float size;
    Color color;
    float depth;
  };
  std::vector<Puff> blendedPuffs, addPuffs;
  for (ParticleEmitter* e : engine.FindObjectsOfType<ParticleEmitter>()) {
    FxLook look = LookOf(e->look);
    for (const ParticleEmitter::Particle& p : e->particles()) {
      // A particle without a positive life counts as fully aged, which avoids the division.
      float t = p.life > 0 ? Clamp01(p.age / p.life) : 1.0f;
      float size = e->startSize + (e->endSize - e->startSize) * t;
      Color c = Mul(Mix(e->startColor, e->endColor, t), look.tint);
      // Flames go from a yellow core to orange, and add only part of their light so a
      // cluster of them keeps its colour instead of burning out to white.
      if (look.additive) c = Mul(c, Mix(Color{1, 0.9f, 0.5f, 0.7f}, Color{1, 0.5f, 0.15f, 0.7f}, t));
      // Written as !(size > 0) so that a NaN size is dropped too. The alpha limit is about half a
      // step of an 8-bit channel. A corner lies 0.71 * size from the centre, so a radius of size
      // covers the whole quad.
      if (c.a <= 0.002f || !(size > 0) || !frustum.Sees(p.position, size)) continue;
      Puff puff{p.position, size, c, glm::dot(p.position - cameraPos_, camForward)};
      (look.additive ? addPuffs : blendedPuffs).push_back(puff);
    }
  }
  // Additive puffs are left unsorted because a sum does not depend on its order.
  std::sort(blendedPuffs.begin(), blendedPuffs.end(), [](const Puff& a, const Puff& b) { return a.depth > b.depth; });
  auto emitPuffs = [&](const std::vector<Puff>& puffs, std::vector<FxVertex>& out) {
    for (const Puff& p : puffs) {
      // Four corners, going round from bottom left through top left. EnsureQuadIndices splits each
      // group of four by that order, so both must change together.
      Vec3 r = camRight * (p.size * 0.5f), u = camUp * (p.size * 0.5f);
      out.push_back({p.pos - r - u, {0, 0}, p.color});
      out.push_back({p.pos - r + u, {0, 1}, p.color});
      out.push_back({p.pos + r + u, {1, 1}, p.color});
      out.push_back({p.pos + r - u, {1, 0}, p.color});
    }
  };
  emitPuffs(blendedPuffs, blended_);
  emitPuffs(addPuffs, additive_);
  stats_.particles = int(blendedPuffs.size() + addPuffs.size());

  // Trails: flat ribbons just above the road.
  const Vec3 lift(0, 0.02f, 0);
  for (Trail* tr : engine.FindObjectsOfType<Trail>()) {
    const auto& pts = tr->points();
    float hw = tr->width * 0.5f;
    // A trail with minVertexDistance 0.3 breaks at steps over 6 units, one with 0.1 at steps over
    // 4.
    float gap = std::max(tr->minVertexDistance * 20.0f, 4.0f); // a longer step is a jump, not a mark
    // Written as i + 1 < size, since size - 1 would wrap round for an empty trail.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const Trail::Point& a = pts[i];
      const Trail::Point& b = pts[i + 1];
      if (glm::length(b.position - a.position) > gap) continue;
      Vec3 mid = (a.position + b.position) * 0.5f;
      if (!frustum.Sees(mid, glm::length(b.position - a.position) + tr->width)) continue;
      // The second texture coordinate stays at 0.5, the middle, so the round falloff of the
      // effects shader fades across the ribbon and not along it. Neighbouring segments then join
      // without a gap. The lift keeps the ribbon off the road's own surface.
      trails_.push_back({a.position - a.side * hw + lift, {0, 0.5f}, tr->color});
      trails_.push_back({b.position - b.side * hw + lift, {0, 0.5f}, tr->color});
      trails_.push_back({b.position + b.side * hw + lift, {1, 0.5f}, tr->color});
      trails_.push_back({a.position + a.side * hw + lift, {1, 0.5f}, tr->color});
      ++stats_.trailSegments;
    }
  }
}

// --- submit ------------------------------------------------------------------------------

namespace {

// Whether back faces of a mesh can be culled: it is closed (every edge, with corners welded
// by position, borders exactly two triangles) and wound consistently outward (each edge runs
// opposite ways in its two triangles, and the enclosed volume is positive). Open and thin
// parts, and anything wound the other way, keep both sides.
bool ClosedOutward(const Mesh& m, bool indexed) {
  // Leftover corners that make no whole triangle are ignored: 8 indices count as 6. Indices must
  // be checked by the caller, as Upload does, because they are used here without a range test.
  const size_t corners = indexed ? m.indices.size() / 3 * 3 : m.vertices.size() / 3 * 3;
  if (corners == 0) return false;
  auto corner = [&](size_t i) { return indexed ? size_t(m.indices[i]) : i; };
  // Weld corners by exact position.
  struct PosHash {
    size_t operator()(const Vec3& v) const {
      uint32_t b[3];
      std::memcpy(b, &v, sizeof b);
      return (size_t(b[0]) * 73856093u) ^ (size_t(b[1]) * 19349663u) ^ (size_t(b[2]) * 83492791u);
    }
  };
  std::unordered_map<Vec3, uint32_t, PosHash> ids;
  // Vertices at one position get one number: positions A, B, A become 0, 1, 0. Meshes often repeat
  // a vertex to give it another normal or colour, and without welding such seams would look like
  // open edges.
  std::vector<uint32_t> welded(m.vertices.size());
  for (size_t i = 0; i < m.vertices.size(); ++i)
    welded[i] = ids.emplace(m.vertices[i].position, uint32_t(ids.size())).first->second;
  std::unordered_map<uint64_t, int> edges; // directed edge -> count
  edges.reserve(corners);
  double volume = 0;
  for (size_t t = 0; t < corners; t += 3) {
    const uint32_t v[3] = {welded[corner(t)], welded[corner(t + 1)], welded[corner(t + 2)]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue; // degenerate: no edges
    // The key holds the start in the upper half and the end in the lower. The same edge twice in
    // one direction means a flipped neighbour or more than two triangles on it, so the mesh is not
    // consistent.
    for (int k = 0; k < 3; ++k)
      if (++edges[uint64_t(v[k]) << 32 | v[(k + 1) % 3]] > 1) return false;
    const Vec3& a = m.vertices[corner(t)].position;
    const Vec3& b = m.vertices[corner(t + 1)].position;
    const Vec3& c = m.vertices[corner(t + 2)].position;
    // Each term is six times the signed volume of the tetrahedron from the origin to the triangle.
    // Over a closed mesh the sum does not depend on where the origin lies, and its sign tells
    // which way the faces are wound.
    volume += double(glm::dot(a, glm::cross(b, c)));
  }
  if (edges.empty()) return false;
  // Swapping the halves of the key gives the reverse edge, so 3 to 7 looks for 7 to 3. A missing
  // one is a border of an open mesh.
  for (const auto& [e, n] : edges)
    if (!edges.count((e << 32) | (e >> 32))) return false;
  return volume > 0;
}

} // namespace

// Returns the GPU copy of a mesh, making it on first use. Identity is all that is checked, so a
// mesh whose vertices are changed in place keeps its old buffers. Submit gathers the returned
// pointers while further uploads add entries, so meshes_ has to keep its elements in place as it
// grows.
const GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh) {
  GpuMesh& g = meshes_[mesh.get()];
  if (g.vao && !g.source.expired() && g.source.lock() == mesh) return &g;
  // New, or a new mesh at the address of one that is gone.
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
  }
  // A weak reference: the cache does not keep a mesh alive, and Submit can see when it has gone.
  g.source = mesh;
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
               GL_STATIC_DRAW);
  // Comes after both bindings above, which it records.
  MeshAttributes();
  // Indices past the vertex count would read outside the buffer: such a mesh draws unindexed.
  bool indicesOk = !mesh->indices.empty() &&
                   *std::max_element(mesh->indices.begin(), mesh->indices.end()) < mesh->vertices.size();
  if (!mesh->indices.empty() && !indicesOk && log_)
    log_->Warning("Render: mesh '" + mesh->name + "' has indices past its vertices; drawn without them");
  g.indexed = indicesOk;
  if (indicesOk) {
    if (!g.ibo) glGenBuffers(1, &g.ibo);
    // Must happen while the mesh's vertex array is bound, since the index binding is stored there.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
                 GL_STATIC_DRAW);
    // Whole triangles only: 8 indices draw 6.
    g.count = GLsizei(mesh->indices.size() / 3 * 3);
  } else {
    g.count = GLsizei(mesh->vertices.size() / 3 * 3);
  }
  // Walks the whole mesh, so it is done once per upload and the answer kept for the culling of
  // both passes.
  g.closed = ClosedOutward(*mesh, indicesOk);
  glBindVertexArray(0);
  return &g;
}

// One index buffer serves trails and both kinds of particles, as the pattern is the same for all
// quads. It at least doubles when it grows: room for 100 and a need for 120 gives 200, a need for
// 300 gives 300.
void GlRenderer::EnsureQuadIndices(size_t quads) {
  if (quads <= fxIboQuads_) return;
  fxIboQuads_ = std::max(quads, fxIboQuads_ * 2);
  std::vector<uint32_t> idx(fxIboQuads_ * 6);
  for (size_t q = 0; q < fxIboQuads_; ++q) {
    // Quad 2 starts at vertex 8 and becomes the triangles 8, 9, 10 and 8, 10, 11.
    uint32_t b = uint32_t(q * 4);
    const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
    std::copy(pattern, pattern + 6, idx.begin() + std::ptrdiff_t(q * 6));
  }
  glBindVertexArray(fxVao_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fxIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

// Expects the effects program in use with its shared uniforms set, and an index buffer already
// large enough from EnsureQuadIndices. Only the softness is set here, because it differs between
// trails and puffs.
void GlRenderer::DrawFx(const std::vector<FxVertex>& verts, GLuint vao, GLuint vbo, size_t& vboBytes, float softStart) {
  if (verts.empty()) return;
  size_t bytes = verts.size() * sizeof(FxVertex);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // A fresh store each draw: the driver need not wait for the previous draw to finish.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), verts.data(), GL_STREAM_DRAW);
  vboBytes = std::max(vboBytes, bytes);
  SetUniform(fu_.softStart, softStart);
  // Four vertices make six indices: 8 vertices draw 12.
  glDrawElements(GL_TRIANGLES, GLsizei(verts.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

// Tells whether the map from an earlier frame still fits, so the shadow pass can be skipped. The
// light matrix, the casters in order, their placement and their culling must all be exactly equal;
// a body that moved at all forces a redraw. gpu runs parallel to draws_.
bool GlRenderer::SameShadowCasters(const std::vector<const GpuMesh*>& gpu) const {
  if (shadowViewProj_ != lightViewProj_) return false;
  size_t k = 0;
  for (size_t i = 0; i < draws_.size(); ++i) {
    if (!draws_[i].castShadows) continue;
    // More casters than last time. The final comparison of k catches the opposite case, where some
    // have gone.
    if (k == shadowCasters_.size()) return false;
    const ShadowCaster& c = shadowCasters_[k++];
    // The same mesh object (not a new one at the same address), placed and culled the same.
    const std::weak_ptr<const Mesh>& now = gpu[i]->source;
    // Two weak pointers share an owner when neither orders before the other. This compares them
    // without taking a strong reference.
    if (c.mesh.expired() || c.mesh.owner_before(now) || now.owner_before(c.mesh)) return false;
    if (c.model != draws_[i].model || c.culled != (cullBackFaces && gpu[i]->closed)) return false;
  }
  return k == shadowCasters_.size();
}

// Called right after the pass is drawn, with the same conditions SameShadowCasters tests. A new
// input to the shadow pass must be added to both, or a stale map would be kept.
void GlRenderer::RememberShadowCasters(const std::vector<const GpuMesh*>& gpu) {
  shadowCasters_.clear();
  for (size_t i = 0; i < draws_.size(); ++i)
    if (draws_[i].castShadows) shadowCasters_.push_back({gpu[i]->source, draws_[i].model, cullBackFaces && gpu[i]->closed});
  shadowViewProj_ = lightViewProj_;
  shadowMapValid_ = true;
}

void GlRenderer::Submit(int width, int height) {
  // Meshes that no renderer holds any more give their buffers back, now and then.
  if (frame_ % 120 == 0)
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      // Runs before Upload hands out pointers into meshes_; erasing entries later in the frame
      // would leave those dangling.
      if (it->second.source.expired()) {
        glDeleteBuffers(1, &it->second.vbo);
        if (it->second.ibo) glDeleteBuffers(1, &it->second.ibo);
        glDeleteVertexArrays(1, &it->second.vao);
        it = meshes_.erase(it);
      } else {
        ++it;
      }
    }

  glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_);
  glViewport(0, 0, width, height);
  // glClear obeys the depth mask, so writing must be on or the old depth would remain.
  glDepthMask(GL_TRUE);
  glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!haveCamera_) return;

  // One entry for each draw at the same index, off-screen casters included, since the shadow pass
  // needs their buffers.
  std::vector<const GpuMesh*> gpu(draws_.size());
  for (size_t i = 0; i < draws_.size(); ++i) gpu[i] = Upload(draws_[i].mesh);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Closed meshes lose their back faces (about half their triangles); open ones keep both
  // sides, as the lighting's flipped normals expect.
  glFrontFace(GL_CW); // outward faces read clockwise once z is flipped
  // Mirrors GL's culling switch so that cullFor can skip calls that change nothing. Any direct
  // change of GL_CULL_FACE between here and the last cullFor would put the two out of step.
  bool culling = false;
  glDisable(GL_CULL_FACE);
  auto cullFor = [&](const GpuMesh& g) {
    const bool want = cullBackFaces && g.closed;
    if (want == culling) return;
    culling = want;
    if (want)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
  };

  // Shadow pass.
  bool shadowPass = shadowsOn_ && stats_.shadowCasters > 0;
  bool keptShadowMap = false;
  if (shadowPass) {
    // Runs on first use and whenever the size changes. The texture keeps its name and gets new
    // storage.
    if (shadowTexSize_ != shadowSize_) {
      if (!shadowTex_) glGenTextures(1, &shadowTex_);
      glBindTexture(GL_TEXTURE_2D, shadowTex_);
      ShadowMapTexture(shadowSize_);
      if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
      // There is no colour attachment, so drawing and reading of colour are switched off for this
      // framebuffer.
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        if (log_) log_->Warning("Render: the shadow map framebuffer is incomplete; shadows are off");
        shadows = false;
        shadowPass = false;
      }
      shadowTexSize_ = shadowSize_;
      // New storage holds no depth yet, so the next test must not take the old map for a current
      // one.
      shadowMapValid_ = false;
    }
    // Three outcomes: the map is redrawn, kept from an earlier frame, or not used at all.
    // keptShadowMap tells the last two apart after shadowPass is cleared.
    if (shadowPass && shadowMapValid_ && SameShadowCasters(gpu)) shadowPass = false, keptShadowMap = true;
    if (shadowPass) {
      glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
      glViewport(0, 0, shadowSize_, shadowSize_);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Pushes the stored depth away from the light, more on slopes, so that a surface does not
      // shadow itself.
      glPolygonOffset(1.5f, 3.0f);
      depthProgram_.Use();
      SetUniform(depthViewProj_, lightViewProj_);
      for (size_t i = 0; i < draws_.size(); ++i) {
        if (!draws_[i].castShadows) continue;
        SetUniform(depthModel_, draws_[i].model);
        cullFor(*gpu[i]);
        glBindVertexArray(gpu[i]->vao);
        if (gpu[i]->indexed)
          glDrawElements(GL_TRIANGLES, gpu[i]->count, GL_UNSIGNED_INT, nullptr);
        else
          glDrawArrays(GL_TRIANGLES, 0, gpu[i]->count);
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      // The pass changed both framebuffer and viewport; the scene needs its own back.
      glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget_);
      RememberShadowCasters(gpu);
      glViewport(0, 0, width, height);
    }
  }

  stats_.shadowMapDrawn = shadowPass;
  // From here the flag means that a usable map exists, drawn now or kept, while the statistic
  // above counts fresh passes alone.
  shadowPass = shadowPass || keptShadowMap;

  // Scene.
  Mat4 viewProj = projection_ * view_;
  meshProgram_.Use();
  SetUniform(mu_.viewProj, viewProj);
  SetUniform(mu_.lightViewProj, lightViewProj_);
  SetUniform(mu_.lightDir, lightDir_);
  SetUniform(mu_.lightColor, haveLight_ ? Vec3(lightColor_.r, lightColor_.g, lightColor_.b) : Vec3(0));
  SetUniform(mu_.ambient, Vec3(ambient_.r, ambient_.g, ambient_.b));
  SetUniform(mu_.cameraPos, cameraPos_);
  SetUniform(mu_.fogColor, Vec3(fogColor_.r, fogColor_.g, fogColor_.b));
  SetUniform(mu_.fogRange, Vec2(fogStart_, fogEnd_));
  SetUniform(mu_.fogOn, fog_ ? 1.0f : 0.0f);
  SetUniform(mu_.shadowOn, shadowPass ? 1.0f : 0.0f);
  float texelUv = 1.0f / float(std::max(shadowSize_, 1));
  float texelWorld = shadowDistance / float(std::max(shadowSize_, 1));
  // The first value steps between texels inside the map, the second is the world size used for the
  // offset along the normal.
  SetUniform(mu_.shadowTexel, Vec2(texelUv, texelWorld));
  SetUniform(mu_.shadowMap, 1);
  // Unit 1 holds the map for the whole scene. The active unit goes back to 0, the one other code
  // binds its textures to.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowPass ? shadowTex_ : 0);
  glActiveTexture(GL_TEXTURE0);
  auto drawMesh = [&](size_t i) {
    const MeshDraw& d = draws_[i];
    SetUniform(mu_.model, d.model);
    // The inverse transpose keeps normals perpendicular under uneven scaling: a model stretched by
    // 2 along x needs its normals halved along x.
    glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(d.model));
    glUniformMatrix3fv(mu_.normalMat, 1, GL_FALSE, &normalMat[0][0]);
    SetUniform(mu_.matColor, d.color);
    SetUniform(mu_.priColor, d.priColor);
    SetUniform(mu_.hasPri, d.hasPri ? 1.0f : 0.0f);
    SetUniform(mu_.unlit, d.unlit ? 1.0f : 0.0f);
    cullFor(*gpu[i]);
    glBindVertexArray(gpu[i]->vao);
    if (gpu[i]->indexed)
      glDrawElements(GL_TRIANGLES, gpu[i]->count, GL_UNSIGNED_INT, nullptr);
    else
      glDrawArrays(GL_TRIANGLES, 0, gpu[i]->count);
  };
  // The sort put opaque draws first, so the first transparent one ends this loop and begins the
  // second. It stays at the list's size when there is none.
  size_t firstTransparent = draws_.size();
  for (size_t i = 0; i < draws_.size(); ++i) {
    if (draws_[i].transparent) {
      firstTransparent = i;
      break;
    }
    if (draws_[i].visible) drawMesh(i);
  }

  // Effects share one program: blended, no depth writes.
  glEnable(GL_BLEND);
  // Alpha has factors of its own so that the target stays opaque: over the cleared 1, a source of
  // 0.3 gives 0.3 + 1 * 0.7 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Depth is still tested, so solid objects hide effects, but blended surfaces do not cut holes
  // into others drawn after them.
  glDepthMask(GL_FALSE);
  cullFor(GpuMesh{}); // effects are two-sided
  // The lists hold vertices, four to a quad. Sizing for the longest one first means no DrawFx
  // below runs past the indices.
  EnsureQuadIndices(std::max({trails_.size(), blended_.size(), additive_.size()}) / 4);
  auto useFx = [&]() {
    fxProgram_.Use();
    SetUniform(fu_.viewProj, viewProj);
    SetUniform(fu_.cameraPos, cameraPos_);
    SetUniform(fu_.fogColor, Vec3(fogColor_.r, fogColor_.g, fogColor_.b));
    SetUniform(fu_.fogRange, Vec2(fogStart_, fogEnd_));
    SetUniform(fu_.fogOn, fog_ ? 1.0f : 0.0f);
  };
  if (!trails_.empty()) {
    useFx();
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f); // on the road, never through it
    // A softness of 0.6 keeps the middle 60 percent of a ribbon at full strength and fades the
    // rest towards its sides.
    DrawFx(trails_, fxVao_, fxVbo_, fxVboBytes_, 0.6f);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Comes after the trails, so glass blends over the marks on the road behind it.
  if (firstTransparent < draws_.size()) {
    // Uniform values belong to their program, so camera, light and fog set before the opaque pass
    // still hold.
    meshProgram_.Use();
    for (size_t i = firstTransparent; i < draws_.size(); ++i)
      if (draws_[i].visible) drawMesh(i);
    cullFor(GpuMesh{});
  }
  if (!blended_.empty() || !additive_.empty()) {
    // The transparent meshes may have put the mesh program in use, so the effects program is
    // chosen again.
    useFx();
    DrawFx(blended_, fxVao_, fxVbo_, fxVboBytes_, 0.0f);
    // Adds the colour times its alpha to what is there, so overlapping flames brighten and none
    // covers another.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    DrawFx(additive_, fxVao_, fxVbo_, fxVboBytes_, 0.0f);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

// --- warm-up -----------------------------------------------------------------------------

namespace {

// One triangle over the whole viewport in the mesh layout, for the worker's draws.
struct WarmupTriangle {
  // Uses MeshAttributes, so its draws have the vertex layout of real meshes. Needs a current
  // context both when made and when destroyed.
  GLuint vao = 0, vbo = 0, ibo = 0;
  WarmupTriangle() {
    Vertex v[3];
    // Twice the size of the viewport: the long side passes through (1, 1), so the square from -1
    // to 1 is covered. The jobs use identity matrices, which makes these positions clip
    // coordinates.
    v[0].position = {-1, -1, 0};
    v[1].position = {3, -1, 0};
    v[2].position = {-1, 3, 0};
    const uint32_t idx[3] = {0, 1, 2};
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STATIC_DRAW);
    MeshAttributes();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STATIC_DRAW);
  }
  ~WarmupTriangle() {
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
  }
  // A copy would delete the same GL objects a second time.
  WarmupTriangle(const WarmupTriangle&) = delete;
  WarmupTriangle& operator=(const WarmupTriangle&) = delete;
  // Culled and not: the frame draws both kinds of mesh.
  void Draw() const {
    glBindVertexArray(vao);
    glFrontFace(GL_CW);
    glDisable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glEnable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_CULL_FACE);
  }
};

// The scene's target as the frame has it: the window (the worker's own, made alike) at full
// scale, else a target of the scaled scene's formats.
struct WarmupSceneTarget {
  // All zero when the scene goes to the window; framebuffer 0 is then bound and nothing is
  // deleted.
  GLuint fbo = 0, color = 0, depth = 0;
  explicit WarmupSceneTarget(bool scaled) {
    if (scaled) {
      glGenFramebuffers(1, &fbo);
      // Formats match BindSceneTarget. Nothing samples this colour, so a renderbuffer of one pixel
      // is enough.
      glGenRenderbuffers(1, &color);
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, color);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 1, 1);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, 1, 1);
  }
  ~WarmupSceneTarget() {
    // Binds the window's framebuffer before the target goes, so no deleted object is left in use.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (color) glDeleteRenderbuffers(1, &color);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
  WarmupSceneTarget(const WarmupSceneTarget&) = delete;
  WarmupSceneTarget& operator=(const WarmupSceneTarget&) = delete;
};

} // namespace

// Multiplying between steps makes the order count, so two programs trading sources change the
// result. Unsigned overflow simply wraps.
size_t GlRenderer::ProgramsHash() const {
  size_t h = 0;
  for (size_t p : {meshProgram_.sourceHash(), depthProgram_.sourceHash(), fxProgram_.sourceHash(),
                   upscaleProgram_.sourceHash(), ui_.programHash()})
    h = h * 1000003u ^ p;
  return h;
}

std::vector<WarmupJob> GlRenderer::WarmupJobs(float sceneScale, int width, int height) {
  // The same clamp as in Draw, so the jobs match the frame that will be drawn for this scale.
  const float scale = std::isfinite(sceneScale) ? std::clamp(sceneScale, 0.5f, 1.0f) : 1.0f;
  const bool scaled = scale < 1.0f || !windowDepth_; // the scene drawn into its own target, as Draw does
  // Of a texture's size only whether each side is a power of two is compiled in: small
  // stand-ins of the same kind keep the workers' memory down.
  const int shadowSize = WarmupTextureSide(ShadowSizeAt(scale));
  const Mat4 identity(1.0f);
  std::vector<WarmupJob> jobs;
  // The shadow pass: depth only, polygon offset, into a depth texture like the map.
  const GLint dModel = depthModel_, dViewProj = depthViewProj_;
  // Jobs capture pointers to the renderer's programs and read id() when they run, so the renderer
  // must outlive them. Uniform locations are copied now, which is why Load has to come first.
  const GlProgram* depth = &depthProgram_;
  jobs.push_back({&depthProgram_, [=] {
                    GLuint tex = 0, fbo = 0;
                    glGenTextures(1, &tex);
                    glBindTexture(GL_TEXTURE_2D, tex);
                    ShadowMapTexture(shadowSize);
                    glGenFramebuffers(1, &fbo);
                    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
                    GLenum none = GL_NONE;
                    glDrawBuffers(1, &none);
                    glReadBuffer(GL_NONE);
                    // An incomplete target skips the draw, while the deletions below still run.
                    // The triangle's scope ends before them.
                    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
                      WarmupTriangle tri;
                      glViewport(0, 0, 1, 1);
                      glEnable(GL_DEPTH_TEST);
                      glDepthFunc(GL_LEQUAL);
                      glDepthMask(GL_TRUE);
                      glDisable(GL_BLEND);
                      glClear(GL_DEPTH_BUFFER_BIT);
                      glEnable(GL_POLYGON_OFFSET_FILL);
                      // State is set as in the real shadow pass, since a driver may compile a
                      // variant for it. A change there belongs here too.
                      glPolygonOffset(1.5f, 3.0f);
                      glUseProgram(depth->id());
                      SetUniform(dViewProj, identity);
                      SetUniform(dModel, identity);
                      tri.Draw();
                      glDisable(GL_POLYGON_OFFSET_FILL);
                    }
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    glDeleteFramebuffers(1, &fbo);
                    glDeleteTextures(1, &tex);
                    FinishWarmupDraws();
                  },
                  1});
  // The lit meshes, opaque, with the shadow map bound: the largest program by far.
  const auto mu = mu_;
  const GlProgram* mesh = &meshProgram_;
  jobs.push_back({&meshProgram_, [=] {
                    // Declared before the triangle, so it is destroyed after it and the
                    // framebuffer binding is restored last.
                    WarmupSceneTarget target(scaled);
                    WarmupTriangle tri;
                    GLuint tex = 0;
                    glGenTextures(1, &tex);
                    // The map goes on unit 1 as in Submit, with the active unit set back to 0
                    // afterwards.
                    glActiveTexture(GL_TEXTURE1);
                    glBindTexture(GL_TEXTURE_2D, tex);
                    ShadowMapTexture(shadowSize);
                    glActiveTexture(GL_TEXTURE0);
                    glEnable(GL_DEPTH_TEST);
                    glDepthFunc(GL_LEQUAL);
                    glDepthMask(GL_TRUE);
                    glDisable(GL_BLEND);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    glUseProgram(mesh->id());
                    SetUniform(mu.viewProj, identity);
                    SetUniform(mu.lightViewProj, identity);
                    SetUniform(mu.model, identity);
                    glm::mat3 normalMat(1.0f);
                    glUniformMatrix3fv(mu.normalMat, 1, GL_FALSE, &normalMat[0][0]);
                    SetUniform(mu.shadowMap, 1);
                    // Switched on so that the draw takes the path with the shadow lookup.
                    SetUniform(mu.shadowOn, 1.0f);
                    tri.Draw();
                    glActiveTexture(GL_TEXTURE1);
                    glBindTexture(GL_TEXTURE_2D, 0);
                    glActiveTexture(GL_TEXTURE0);
                    glDeleteTextures(1, &tex);
                    FinishWarmupDraws();
                  },
                  6});
  // The scaled scene drawn up into the window.
  if (scaled) {
    // The size Draw would give the scene target. WarmupTextureSide then picks the small texture
    // used in its place.
    const int sw = std::max(1, int(std::lround(float(width) * scale)));
    const int sh = std::max(1, int(std::lround(float(height) * scale)));
    const GLint uScene = upscaleScene_;
    const GlProgram* upscale = &upscaleProgram_;
    jobs.push_back({&upscaleProgram_, [=] {
                      GLuint tex = 0, vao = 0;
                      glGenTextures(1, &tex);
                      glBindTexture(GL_TEXTURE_2D, tex);
                      SceneColorTexture(WarmupTextureSide(sw), WarmupTextureSide(sh));
                      glGenVertexArrays(1, &vao);
                      // The real upscale draws into the window, so the job uses the worker's
                      // default framebuffer with the same tests switched off.
                      glBindFramebuffer(GL_FRAMEBUFFER, 0);
                      glViewport(0, 0, 1, 1);
                      glDisable(GL_DEPTH_TEST);
                      glDisable(GL_BLEND);
                      glDisable(GL_CULL_FACE);
                      glUseProgram(upscale->id());
                      SetUniform(uScene, 0);
                      glActiveTexture(GL_TEXTURE0);
                      glBindVertexArray(vao);
                      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                      glBindVertexArray(0);
                      glBindTexture(GL_TEXTURE_2D, 0);
                      glDeleteVertexArrays(1, &vao);
                      glDeleteTextures(1, &tex);
                      FinishWarmupDraws();
                    },
                    2});
  }
  jobs.push_back(ui_.WarmupJob());
  return jobs;
}

} // namespace cs
