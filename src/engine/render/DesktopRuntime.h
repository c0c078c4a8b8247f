#pragma once
// The desktop runtime: an SDL2 window with an OpenGL 3.3 core context, the input backend
// (keyboard, mouse, touch, gamepad), the renderer and the sound device. Headless runs use
// none of it: no runtime, engine.renderer() stays null.
//
// Typical use by the app:
//
//   if (CheckDisplay(opts.offscreen) == DisplayStatus::NoDisplay) { puts(NoDisplayMessage()); return 2; }
//   DesktopRuntime rt(engine);
//   if (!rt.Open(opts)) { fprintf(stderr, "%s\n", rt.error().c_str()); return 1; }
//   GamepadHaptics haptics([&rt](float lo, float hi, int ms) { return rt.Rumble(lo, hi, ms); });
//   rt.Run();                                  // until the window closes or engine.Quit()
//   rt.RenderToPng(30, "shot.png");            // or: a screenshot after 30 frames
//   puts(FormatBench(rt.Bench(600)).c_str());  // or: --bench-frames 600
//
// BuildRenderBenchScene (RenderBenchScene.h) builds the renderer's own benchmark scene
// (about twenty meshes, four full emitters, two long trails, a HUD) for Bench to run on.
//
// Open attaches the runtime to the engine (SetPlatformBackend, SetRenderer); Close and the
// destructor detach it. Keys: F11 toggles fullscreen; Escape leaves fullscreen (and is then
// not passed on to the game).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/SdlAudioDevice.h"
#include "engine/render/WindowGeometry.h"

struct SDL_Window;
struct _SDL_GameController;

namespace cs {

struct RuntimeOptions {
  int width = 1280;  // window size in screen points (pixels unless the display is high-DPI)
  int height = 720;
  bool fullscreen = false; // desktop-sized fullscreen
  bool vsync = true;       // when the driver cannot, a frame limiter keeps the pace
  bool offscreen = false;  // SDL's offscreen driver: Mesa through EGL, no display needed
  bool audio = true;       // open the sound device (silent, with one log line, when none)
  std::string title = "Countersteer";
  std::string iconFile;    // the window's icon (WindowIconFile); empty: the system's default
  // Worker threads draw the renderer's programs ahead of the first frame (ShaderWarmup.h);
  // false, or where no second context can be made, the first frame builds them itself. Once
  // they have, a stamp in the cache home (countersteer/shaders-built: the driver, the programs'
  // sources) says the driver's shader cache holds them, and later launches skip the workers.
  bool warmShaders = true;
};

// Whether a window can be opened here.
enum class DisplayStatus { Ready, Offscreen, NoDisplay };
// From the environment's values (null for unset): DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER.
DisplayStatus ClassifyDisplay(const char* display, const char* waylandDisplay, const char* videoDriver,
                              bool offscreenRequested);
DisplayStatus CheckDisplay(bool offscreenRequested); // reads the environment
const char* NoDisplayMessage();                      // how to run without a display

// Frame-time figures in milliseconds.
struct TimingSummary {
  double p50 = 0, p99 = 0, mean = 0, max = 0;
};
TimingSummary Summarize(std::vector<double> samplesMs); // nearest-rank percentiles

struct BenchResult {
  int frames = 0;
  int width = 0, height = 0;
  std::string glRenderer; // the driver's name, e.g. a software rasteriser
  TimingSummary frame;    // one whole Engine::Frame, wall clock
  TimingSummary build;    // CPU outside GL: building draw lists and UI quads
  TimingSummary submit;   // issuing GL commands
  TimingSummary wait;     // glFinish and the buffer swap
  TimingSummary update;   // everything else in the frame: components, physics, UI events
  TimingSummary cpu;      // the process's CPU time in the frame, every thread (a software
                          // rasteriser spreads the pixels over its own threads)
  int scalePercent = 100; // the 3-D scene's render scale
  int shadowMapsDrawn = 0; // frames that drew the shadow map (the others kept the last one)
  int meshes = 0, particles = 0, trailSegments = 0, uiQuads = 0; // in the last frame
};
std::string FormatBench(const BenchResult& r);

// A gamepad's raw state (SDL's axes: y down) and what the game reads from it.
struct PadReading {
  float leftX = 0, leftY = 0; // -1..1
  float rightTrigger = 0;     // 0..1
  bool rightShoulder = false;
  bool buttonA = false;
};
struct PadInput {
  Vec2 stick{0, 0}; // y up
  bool brake = false;
};
// Radial dead zone, rescaled so the stick still reaches 1; brake from trigger, shoulder or A.
PadInput MapGamepad(const PadReading& r, float deadZone = 0.15f, float triggerThreshold = 0.3f);

class DesktopRuntime : public IPlatformBackend, public IRenderer {
public:
  explicit DesktopRuntime(Engine& engine);
  ~DesktopRuntime() override;
  DesktopRuntime(const DesktopRuntime&) = delete;
  DesktopRuntime& operator=(const DesktopRuntime&) = delete;

  bool Open(const RuntimeOptions& options); // false: error() says why; nothing stays open
  void Close();
  bool isOpen() const { return window_ != nullptr; }
  const std::string& error() const { return error_; }
  // After a failed Open: the environment names a display that no server answers.
  bool displayUnreachable() const { return displayUnreachable_; }

  // Frames at the wall clock's pace until a quit (window closed, engine.Quit()).
  void Run();
  // One frame of the given length, read back before the swap.
  bool CaptureFrame(Screenshot& out, float frameSeconds = 1.0f / 60.0f);
  // `frames` frames (the last one captured), written as PNG; false with error() on failure.
  bool RenderToPng(int frames, const std::string& path, float frameSeconds = 1.0f / 60.0f);
  // `frames` frames as fast as they go, each finished (glFinish) so GPU time is counted.
  BenchResult Bench(int frames, float frameSeconds = 1.0f / 60.0f);

  // The open pad's motors, strengths 0..1; false without a pad or rumble support.
  bool Rumble(float lowStrength, float highStrength, int durationMs);
  bool hasGamepad() const { return pad_ != nullptr; }

  void SetFullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }
  bool vsyncActive() const { return vsyncActive_; }
  // The surface as it really is (see WindowGeometry.h); the screen is laid out for it.
  int drawableWidth() const { return geometry_.drawableW; }
  int drawableHeight() const { return geometry_.drawableH; }
  const WindowGeometry& geometry() const { return geometry_; }
  GlRenderer& renderer() { return *renderer_; }
  SdlAudioDevice& audioDevice() { return audio_; }

  // Called once, right after the first frame is on screen (start-up timings).
  std::function<void()> onFirstFrame;
  // The workers that drew the programs ahead, and when they were done (for --timings).
  int shaderWorkers() const { return warmup_.workers(); }
  std::string ShaderWarmupSummary() const; // "shader-workers=3 shaders-ready=80.5ms"
  // Milliseconds of each step of Open, in order: "video", "window", "renderer", "audio".
  const std::vector<std::pair<std::string, double>>& openPhases() const { return openPhases_; }

  // IPlatformBackend / IRenderer, called by the engine's frame loop.
  void PollInput(Engine& engine) override;
  bool QuitRequested() const override { return quit_; }
  void Render(Engine& engine) override;

private:
  void StartShaderWarmup(bool wanted); // workers draw the programs ahead of the first frame
  void EndShaderWarmup();              // joins them and closes their windows
  void UpdateScreen();
  void FollowSurfaceSize(); // once a frame, from PollInput
  void OpenFirstPad();
  void ReleaseAllInput();
  Vec2 WindowToScreen(float x, float y) const;

  Engine& engine_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  _SDL_GameController* pad_ = nullptr;
  int padInstance_ = -1;
  std::unique_ptr<GlRenderer> renderer_;
  ShaderWarmup warmup_;
  std::vector<SDL_Window*> workerWindows_; // hidden, one for each worker's context
  std::string shaderStampKey_; // written once every job drew: this driver, these programs
  int warmupJobs_ = 0;
  bool driverCacheHeld_ = false; // the driver's shader cache had entries when Open began
  SdlAudioDevice audio_;
  std::string error_;
  bool displayUnreachable_ = false;
  unsigned initedSubsystems_ = 0;
  bool quit_ = false;
  bool fullscreen_ = false;
  bool vsyncActive_ = false;
  int refreshHz_ = 60;
  WindowGeometry geometry_;
  bool glxSurface_ = false; // the surface's size is asked of GLX (else EGL)
  // The surface's size is asked again every frame for a while after anything that may
  // change it (a window manager resizes when it gets round to it, and SDL may not say),
  // and now and then otherwise.
  static constexpr int kSettleFrames = 90;     // about 1.5 s at 60 frames a second
  static constexpr int kCheckEveryFrames = 30; // each asks the window system once (tens of µs)
  int settleFrames_ = 0;
  int framesSinceCheck_ = 0;
  bool checkFullscreenTook_ = false;
  int sizeBeforeFullscreenW_ = 0, sizeBeforeFullscreenH_ = 0;
  unsigned mouseButtons_ = 0;
  std::map<long long, int> fingers_; // SDL finger id -> slot (pointer id 1 + slot)

  // Capture and timing of the current frame.
  bool captureNext_ = false;
  Screenshot* captureTarget_ = nullptr;
  bool finishEachFrame_ = false;
  double lastWaitMs_ = 0;
  bool firstFrameShown_ = false;
  std::vector<std::pair<std::string, double>> openPhases_;
};

} // namespace cs
