// The shaders stay within what OpenGL ES 3.0 accepts, so a mobile build only swaps the
// version line: every program is compiled as GLSL ES 3.00 on an ES context and a frame is
// drawn with it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Effects.h"
#include "engine/render/GlRenderer.h"
#include "engine/ui/UI.h"
#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;

// Opens a small OpenGL ES 3.0 window for each test and hands shaders to the engine in the Gles
// dialect. One test loads the whole renderer and draws a scene with meshes, particles and UI; the
// other gives a single program a qualifier that must be rejected. Both need the context that SetUp
// makes current, and TearDown releases it afterwards.
struct GlesContext : ::testing::Test {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  void SetUp() override {
    // Set before SDL starts video, because SDL reads the variable when it picks its driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL applies these attributes when the window and context are created, so they must come
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("gles", 0, 0, 320, 180, SDL_WINDOW_OPENGL);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    context = SDL_GL_CreateContext(window);
    // A skip here keeps the test body from running, but TearDown still runs.
    if (!context) GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
    SDL_GL_MakeCurrent(window, context);
    ASSERT_FALSE(epoxy_is_desktop_gl());
  }
  // Also runs after a failed or skipped SetUp, hence the null checks. The context goes before its
  // window.
  void TearDown() override {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Leave the attributes as the desktop runtime expects them.
    SDL_GL_ResetAttributes();
  }
};

TEST_F(GlesContext, EveryProgramCompilesAsGlslEsAndDrawsAFrame) {
  Log log;
  Engine engine;
  // No runtime sets the screen size here, so it is given by hand to match the window and the Draw
  // call.
  engine.screen = {320, 180, 0};
  {
    // The inner block destroys the renderer while the context is still current.
    GlRenderer renderer(&log);
    std::string err;
    ASSERT_TRUE(renderer.Load(err, ShaderDialect::Gles)) << err;
    GameObject& cam = engine.CreateObject("Camera");
    cam.transform().localPosition = {0, 3, -8};
    cam.transform().localRotation = Euler(15, 0, 0);
    cam.AddComponent<Camera>();
    engine.CreateObject("Sun").AddComponent<Light>();
    engine.FindObjectOfType<Light>()->transform().localRotation = Euler(50, 40, 0);
    AddBox(engine, "Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, {0.4f, 0.6f, 0.4f, 1});
    AddBox(engine, "Car", {0, 0.6f, 0}, {1.8f, 1.2f, 4}, {1, 1, 1, 1});
    GameObject& fx = engine.CreateObject("Smoke");
    auto& em = fx.AddComponent<ParticleEmitter>();
    em.rate = 100;
    em.Play();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& label = engine.CreateObject("Label", &canvas.transform());
    label.AddComponent<RectTransform>().sizeDelta = {400, 80};
    label.AddComponent<Text>().text = "한국어 ENGLISH";
    // Simulated time must pass before the draw, or the emitter has had no chance to spawn.
    engine.RunFrames(10);
    renderer.Draw(engine, 320, 180);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(renderer.stats().meshesDrawn, 0);
    EXPECT_GT(renderer.stats().uiQuads, 0);
    unsigned char px[4] = {};
    // GL counts rows from the bottom, so row 60 of 180 lies below the middle of the picture.
    glReadPixels(160, 60, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_GT(px[0] + px[1] + px[2], 0);
    renderer.Unload();
  }
  // The message is evaluated only on failure, so front() is not called on an empty log.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

TEST_F(GlesContext, ADesktopOnlyFeatureIsRefused) {
  // The check has teeth: noperspective exists in desktop GLSL only.
  const char* vs = "layout(location = 0) in vec3 aPos;\nnoperspective out vec2 vUv;\n"
                   "void main() { vUv = aPos.xy; gl_Position = vec4(aPos, 1.0); }\n";
  // Both stages carry the qualifier, so their interfaces agree and a mismatch cannot be the reason
  // for refusal.
  const char* fs = "noperspective in vec2 vUv;\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(vUv, 0.0, 1.0); }\n";
  GlProgram p;
  std::string err;
  EXPECT_FALSE(p.Load(vs, fs, err, ShaderDialect::Gles));
  EXPECT_FALSE(err.empty());
}

} // namespace
} // namespace cs
