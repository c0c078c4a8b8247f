// The desktop runtime.
//
//   display check   whether a window can be opened, and how to run when not
//   statistics      percentiles and the bench report
//   gamepad         stick and brake mapping
//   open / close    SDL, the window, the GL context, renderer, pads, sound
//   input           SDL events to the engine's keys, pointers and pad state
//   frames          the run loop and its limiter, rendering, capture, bench
#include "engine/render/DesktopRuntime.h"
#include "engine/render/WindowIcon.h"
#include "engine/core/Files.h"

#include <SDL.h>
#include <malloc.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ctime>
#include <optional>
#include <thread>

namespace cs {

using Clock = std::chrono::steady_clock;

namespace {
double MsBetween(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }
// A variable that is set but empty counts as not set, so DISPLAY="" is treated like no DISPLAY at
// all; null, which getenv gives for a missing one, is covered too.
bool Set(const char* v) { return v && *v; }
// Where the game notes that this machine's shader cache holds its programs: the driver then
// loads them at once and workers would only cost their set-up.
std::filesystem::path ShaderStampPath() {
  // An empty cache home gives an empty path rather than a relative one, and StartShaderWarmup then
  // skips reading the stamp.
  std::filesystem::path home = UserCacheHome();
  return home.empty() ? home : home / "countersteer" / "shaders-built";
}
// The driver's cache folder holds entries (they live in sub-folders; a cleared cache, made
// afresh when the driver starts, has none and means building again).
bool DriverCacheKept() {
  // A non-empty MESA_SHADER_CACHE_DIR is taken as it is; otherwise the folder is looked for under
  // the user's cache home.
  const char* dir = std::getenv("MESA_SHADER_CACHE_DIR");
  std::filesystem::path p = Set(dir) ? std::filesystem::path(dir) : UserCacheHome() / "mesa_shader_cache";
  std::error_code ec;
  if (p.empty() || !std::filesystem::is_directory(p, ec)) return false;
  // One sub-folder is enough to answer yes; plain files at the top do not count. The error_code
  // forms keep the walk from throwing, so a folder that cannot be read is reported as holding
  // nothing and the warm-up runs.
  for (std::filesystem::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec)) return true;
  return false;
}
} // namespace

// --- display check -----------------------------------------------------------------------

DisplayStatus ClassifyDisplay(const char* display, const char* waylandDisplay, const char* videoDriver,
                              bool offscreenRequested) {
  // The offscreen test comes first, so a request for it wins even on a desktop: display ":0" with
  // driver "offscreen" gives Offscreen. Any other driver name has no say, and the two display
  // variables decide.
  if (offscreenRequested || (Set(videoDriver) && std::strcmp(videoDriver, "offscreen") == 0))
    return DisplayStatus::Offscreen;
  if (Set(display) || Set(waylandDisplay)) return DisplayStatus::Ready;
  return DisplayStatus::NoDisplay;
}

DisplayStatus CheckDisplay(bool offscreenRequested) {
  return ClassifyDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("SDL_VIDEODRIVER"),
                         offscreenRequested);
}

const char* NoDisplayMessage() {
  return "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Run the game from a desktop session, "
         "render without a display with SDL_VIDEODRIVER=offscreen, or play headless (--headless).";
}

// --- statistics --------------------------------------------------------------------------

TimingSummary Summarize(std::vector<double> ms) {
  // The samples come by value, so the sort below leaves the caller's order alone. No samples give
  // a default summary, which also keeps ms.back() and the division by the count from meeting an
  // empty vector.
  TimingSummary s;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  auto rank = [&](double p) {
    // Nearest rank, without interpolation: of 10 samples p50 is rank 5, so ms[4], and p99 is
    // ceil(9.9) = 10, so ms[9], the maximum. Ranks count from 1, hence the clamp and the minus
    // one.
    size_t k = size_t(std::ceil(p * double(ms.size())));
    return ms[std::clamp<size_t>(k, 1, ms.size()) - 1];
  };
  s.p50 = rank(0.50);
  s.p99 = rank(0.99);
  s.max = ms.back();
  double sum = 0;
  for (double v : ms) sum += v;
  s.mean = sum / double(ms.size());
  return s;
}

std::string FormatBench(const BenchResult& r) {
  char buf[1024];
  auto line = [](const char* name, const TimingSummary& t) {
    char l[160];
    std::snprintf(l, sizeof l, "  %-28s p50 %7.3f ms   p99 %7.3f ms   mean %7.3f ms\n", name, t.p50, t.p99, t.mean);
    return std::string(l);
  };
  // The buffer is used twice, so this header is copied into out before the last line is printed
  // over it.
  std::snprintf(buf, sizeof buf, "Bench: %d frames at %dx%d, scene at %d %%, on %s\n", r.frames, r.width, r.height,
                r.scalePercent, r.glRenderer.empty() ? "unknown renderer" : r.glRenderer.c_str());
  std::string out = buf;
  out += line("frame", r.frame);
  out += line("CPU outside GL (draw lists)", r.build);
  out += line("GL submit", r.submit);
  out += line("glFinish + swap", r.wait);
  out += line("game update (no rendering)", r.update);
  out += line("CPU, all threads", r.cpu);
  std::snprintf(buf, sizeof buf, "  last frame: %d meshes, %d particles, %d trail segments, %d UI quads; shadow map drawn in %d of %d frames\n", r.meshes,
                r.particles, r.trailSegments, r.uiQuads, r.shadowMapsDrawn, r.frames);
  out += buf;
  return out;
}

// --- gamepad -----------------------------------------------------------------------------

PadInput MapGamepad(const PadReading& r, float deadZone, float triggerThreshold) {
  // Pure mapping from one reading to stick and brake, with no state between frames. A reading that
  // is not finite counts as centred, and the raw axes are held to -1..1 because a full negative
  // deflection comes in slightly below -1.
  PadInput in;
  auto finite = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
  // SDL's vertical axis grows downwards; the sign is turned so that pushing the stick up gives a
  // positive y.
  Vec2 v(finite(r.leftX), -finite(r.leftY));
  float m = glm::length(v);
  deadZone = std::clamp(deadZone, 0.0f, 0.95f);
  // The dead zone is a circle, and what lies beyond it is stretched to start from 0, so the stick
  // does not jump at the edge: with a dead zone of 0.2, a length of 0.6 becomes 0.4 / 0.8 = 0.5. A
  // diagonal longer than 1 is cut to 1. The clamp above keeps the divisor at 0.05 or more, and m
  // is above zero whenever it divides.
  if (m > deadZone) in.stick = v / m * std::min(1.0f, (m - deadZone) / (1 - deadZone));
  // The trigger acts as a switch: it must be strictly past the threshold. The shoulder and A brake
  // on their own, whatever the trigger reads.
  in.brake = (std::isfinite(r.rightTrigger) && r.rightTrigger > triggerThreshold) || r.rightShoulder || r.buttonA;
  return in;
}

// --- open / close ------------------------------------------------------------------------

DesktopRuntime::DesktopRuntime(Engine& engine) : engine_(engine), audio_(engine) {}

DesktopRuntime::~DesktopRuntime() { Close(); }

// Opens everything in dependency order: video, window and context, renderer, then the engine hooks
// and sound. When a window is already open the new options are ignored and the answer is true.
// Every failure leaves through fail, which closes whatever had been started, so a later Open
// begins from nothing.
bool DesktopRuntime::Open(const RuntimeOptions& options) {
  if (window_) return true;
  error_.clear();
  quit_ = false;
  openPhases_.clear();
  auto phaseStart = Clock::now();
  // Each entry lasts from the previous call to this one, so a new step added between two calls is
  // charged to the later name.
  auto phase = [&](const char* name) {
    auto now = Clock::now();
    openPhases_.push_back({name, MsBetween(phaseStart, now)});
    phaseStart = now;
  };
  // The reason is already a string of its own here, so the SDL calls made by Close cannot replace
  // the error text it was built from.
  auto fail = [this](const std::string& why) {
    error_ = why;
    Close();
    return false;
  };
  if (options.offscreen)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER); // an earlier offscreen runtime does not decide for this one
  // Touch and mouse stay apart: each finger is its own pointer, not also the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return fail(std::string("Could not start SDL video: ") + SDL_GetError());
  // Recorded only after success, since Close quits exactly the subsystems in this mask.
  initedSubsystems_ |= SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  displayUnreachable_ = false;
  // The offscreen driver is accepted only when the options ask for it; if SDL ends up with it in
  // any other way, opening fails here.
  if (!options.offscreen) {
    // With DISPLAY naming no X server, SDL quietly falls back to a driver that shows
    // nothing, and the game would run with no window and no word.
    const char* driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
      // Close leaves this flag alone, so after the failure it still tells an unreachable display
      // from other errors, until the next Open gets this far.
      displayUnreachable_ = true;
      const char* display = std::getenv("DISPLAY");
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      std::string named = display && *display ? std::string("DISPLAY is '") + display + "'" : std::string();
      if (wayland && *wayland) named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY is '") + wayland + "'";
      return fail("No display: " + named + " but no display server answers there. Run the game from a desktop "
                  "session, render without a display with SDL_VIDEODRIVER=offscreen, or play headless (--headless).");
    }
  }
  // A missing gamepad subsystem is only a warning. The bit stays out of the mask, and OpenFirstPad
  // checks it before touching any controller call.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
    initedSubsystems_ |= SDL_INIT_GAMECONTROLLER;
  else
    engine_.log.Warning(std::string("No gamepad support: ") + SDL_GetError());
  phase("video");
  driverCacheHeld_ = DriverCacheKept(); // before this process's own programs go into it

  // These attributes take effect when the window and context are created, so they must all be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // A scene drawn at a reduced scale has its own depth buffer: the window then needs none
  // (8 MB at 1080p). A later switch to 100 % draws through the scene's target instead.
  const float scale = engine_.screen.renderScale;
  // A scale of 0.75 asks for no depth bits; 1.0, or a value that is not finite, asks for 24.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::isfinite(scale) && scale < 1.0f ? 0 : 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // A size of zero or less becomes 64, so a bad option still gives a usable window.
  int w = std::clamp(options.width, 64, 16384), h = std::clamp(options.height, 64, 16384);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) return fail(std::string("Could not open a window: ") + SDL_GetError());
  if (!options.iconFile.empty()) SetWindowIcon(window_, options.iconFile, engine_.log);
  fullscreen_ = options.fullscreen;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return fail(std::string("Could not create an OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window_, context_);
  // The version is coded as major times ten plus minor, 33 for 3.3, and can be read only while a
  // context is current, hence after SDL_GL_MakeCurrent.
  if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is needed; the driver offers " + std::to_string(epoxy_gl_version()));

  const char* driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  bool offscreenDriver = std::strcmp(driver, "offscreen") == 0;
  // SDL's X11 driver makes desktop GL contexts through GLX unless told to use EGL.
  glxSurface_ = std::strcmp(driver, "x11") == 0 && !SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE);
  // True only if the driver took the interval. Run relies on this: believing in vsync that is not
  // there would leave the loop without any pacing.
  vsyncActive_ = options.vsync && !offscreenDriver && SDL_GL_SetSwapInterval(1) == 0;
  if (!vsyncActive_) SDL_GL_SetSwapInterval(0);
  SDL_DisplayMode mode;
  // 60 stands in when the display does not tell its rate; Run compares the target frame rate with
  // this.
  refreshHz_ = (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) ? mode.refresh_rate : 60;
  phase("window");

  renderer_ = std::make_unique<GlRenderer>(&engine_.log);
  std::string err;
  if (!renderer_->Load(err)) return fail("The renderer could not start: " + err);
  UpdateScreen();
  StartShaderWarmup(options.warmShaders); // after UpdateScreen: the jobs follow the window's size
  OpenFirstPad();
  // The engine gets its pointers to this runtime only after the last step that can fail, so during
  // a failed Open it is never handed one.
  engine_.SetPlatformBackend(this);
  engine_.SetRenderer(this);
  phase("renderer");
  if (options.audio) audio_.Open();
  phase("audio");
  const char* glName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  engine_.log.Info(std::string("Window ") + std::to_string(geometry_.drawableW) + "x" + std::to_string(geometry_.drawableH) + " on " +
                   (glName ? glName : "an unknown renderer"));
  return true;
}


void DesktopRuntime::StartShaderWarmup(bool wanted) {
  shaderStampKey_.clear();
  if (!wanted) return;
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // Driver name, version and a hash of the programs, a line each. A changed driver or changed
  // shaders therefore give a different key, and the warm-up runs again.
  shaderStampKey_ = std::string(name ? name : "") + "\n" + (version ? version : "") + "\n" +
                    std::to_string(renderer_->ProgramsHash()) + "\n";
  const std::filesystem::path stamp = ShaderStampPath();
  if (!stamp.empty() && driverCacheHeld_) {
    std::ifstream in(stamp, std::ios::binary);
    std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file must match. A missing stamp reads as an empty string, which cannot equal the
    // key because that holds at least its line breaks. An emptied key tells EndShaderWarmup there
    // is nothing to write.
    if (held == shaderStampKey_) {
      shaderStampKey_.clear(); // built on an earlier launch
      return;
    }
  }
  std::vector<WarmupJob> jobs = renderer_->WarmupJobs(engine_.screen.renderScale, geometry_.drawableW, geometry_.drawableH);
  std::vector<WarmupContext> contexts;
  // A context a job, so each program has a worker to itself.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
  std::string why;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // A hidden window of the same pixel format: the workers draw into what the frame has.
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    void* c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) why = SDL_GetError();
    // Creating a context makes it current on this thread. Without this switch the next one would
    // share with the worker's context, and the worker could not take a context still current here.
    SDL_GL_MakeCurrent(window_, context_); // the window's again, and the next one shares with it
    if (!c) {
      // This window has no context and is not in workerWindows_ yet, so nobody else would destroy
      // it. The contexts made before it are kept and used.
      if (w) SDL_DestroyWindow(w);
      break;
    }
    // Ownership is split: the window belongs to this list until EndShaderWarmup, the context to
    // the worker that will delete it.
    workerWindows_.push_back(w);
    // The worker deletes its context when done (what it built stays with the shared programs)
    // and gives back the memory its compiles used, before the first frame needs its own.
    contexts.push_back({[w, c] { return SDL_GL_MakeCurrent(w, c) == 0; },
                        [w, c] {
                          SDL_GL_MakeCurrent(w, nullptr);
                          SDL_GL_DeleteContext(c);
                          malloc_trim(0);
                        }});
  }
  // The attribute is global to SDL, so it is put back for whatever context is created next.
  SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
  if (contexts.empty())
    engine_.log.Info("Shaders: no second GL context could be made (" + why + "); the first frame builds them");
  // Counts the jobs, not the contexts: the stamp may be written only if every job was drawn, even
  // when fewer workers than jobs could be made.
  warmupJobs_ = int(jobs.size());
  warmup_.Start(std::move(contexts), std::move(jobs));
}

void DesktopRuntime::EndShaderWarmup() {
  // Blocks until the workers are done, because their windows are destroyed below. Render calls
  // this only once they have finished, so a frame does not stall here; a second call finds an
  // empty key and no windows and does nothing more.
  warmup_.Wait();
  // Every program was built here: the next launch finds them in the driver's cache.
  if (!shaderStampKey_.empty() && warmup_.workers() > 0 && warmup_.finished() && warmup_.drawn() == warmupJobs_) {
    const std::filesystem::path stamp = ShaderStampPath();
    std::error_code ec;
    std::filesystem::create_directories(stamp.parent_path(), ec);
    std::string err;
    // A failed write costs only a log line and another warm-up at the next launch. The key is
    // cleared either way, so it is not tried again in this run.
    if (!WriteFileReplacing(stamp, shaderStampKey_, err)) engine_.log.Info("Shaders: " + err);
    shaderStampKey_.clear();
  }
  for (SDL_Window* w : workerWindows_) SDL_DestroyWindow(w); // on the main thread, as SDL wants
  workerWindows_.clear();
}

std::string DesktopRuntime::ShaderWarmupSummary() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "shader-workers=%d shaders-ready=%.1fms", warmup_.workers(), warmup_.readyMs());
  return buf;
}

void DesktopRuntime::Close() {
  // The workers share GL objects with the main context, so they must be done before the renderer
  // unloads and that context goes. The rest undoes Open, and each step checks or resets its own
  // handle, so Close also works on a half-open runtime or when called twice.
  warmup_.Wait();
  audio_.Close();
  if (engine_.renderer() == this) engine_.SetRenderer(nullptr);
  engine_.SetPlatformBackend(nullptr);
  if (pad_) SDL_GameControllerClose(pad_);
  pad_ = nullptr;
  padInstance_ = -1;
  if (renderer_) {
    if (context_) {
      // GL objects are deleted in whichever context is current, so the window's must be current
      // while the renderer unloads.
      SDL_GL_MakeCurrent(window_, context_);
      renderer_->Unload();
    }
    renderer_.reset();
  }
  // The hidden windows have to go while SDL video is still running, so this stands before
  // SDL_QuitSubSystem.
  EndShaderWarmup();
  if (context_) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (initedSubsystems_) SDL_QuitSubSystem(initedSubsystems_);
  initedSubsystems_ = 0;
  // SDL_WasInit(0) gives the mask of all running subsystems; SDL is shut down as a whole only when
  // nothing else in the process still uses it.
  if (SDL_WasInit(0) == 0) SDL_Quit();
  // Input state is only forgotten here, with no Up events sent, so that a reopened window starts
  // with nothing held.
  fingers_.clear();
  mouseButtons_ = 0;
  settleFrames_ = 0;
  checkFullscreenTook_ = false;
}

void DesktopRuntime::UpdateScreen() {
  if (!window_) return;
  int ww = 0, wh = 0, dw = 0, dh = 0, sw = 0, sh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  // The surface size is asked for only while this window's context is current, as it would
  // otherwise describe another surface; zeros go to the geometry when it cannot be had.
  if (SDL_GL_GetCurrentWindow() != window_ || !CurrentSurfaceSize(glxSurface_, sw, sh)) sw = sh = 0;
  geometry_ = WindowGeometry::From(ww, wh, dw, dh, sw, sh);
  engine_.screen.width = geometry_.drawableW;
  engine_.screen.height = geometry_.drawableH;
  float ddpi = 0;
  int display = SDL_GetWindowDisplayIndex(window_);
  // A dpi of 0 means that the display gave no usable value.
  engine_.screen.dpi = (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) ? ddpi : 0;
}

void DesktopRuntime::OpenFirstPad() {
  // One pad at a time: while one is open, further pads are passed over, and a device that is added
  // later does not take its place.
  if (pad_ || !(initedSubsystems_ & SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if (SDL_GameController* p = SDL_GameControllerOpen(i)) {
      pad_ = p;
      // Removal events name the instance id, not the index used in this loop, so the id is kept to
      // recognise this pad when it goes.
      padInstance_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(p));
      engine_.log.Info(std::string("Gamepad: ") + (SDL_GameControllerName(p) ? SDL_GameControllerName(p) : "unnamed"));
      return;
    }
  }
}

void DesktopRuntime::SetFullscreen(bool on) {
  if (!window_ || on == fullscreen_) return;
  // The size before the switch is kept so that FollowSurfaceSize can tell, once the window has
  // settled, whether the request had any effect.
  const WindowGeometry before = geometry_;
  // The flag moves only if SDL accepted the request; acceptance does not yet prove that the window
  // changed.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
  UpdateScreen();
  settleFrames_ = kSettleFrames;
  checkFullscreenTook_ = on && fullscreen_;
  sizeBeforeFullscreenW_ = before.drawableW;
  sizeBeforeFullscreenH_ = before.drawableH;
}

void DesktopRuntime::FollowSurfaceSize() {
  // Runs once for each PollInput. After a size event or a fullscreen switch the size is read every
  // frame for kSettleFrames frames, since the window system may apply it late; the fullscreen
  // verdict waits for the last of them.
  if (settleFrames_ > 0) {
    --settleFrames_;
    UpdateScreen();
    if (settleFrames_ == 0 && checkFullscreenTook_) {
      checkFullscreenTook_ = false;
      SDL_DisplayMode desktop;
      int display = SDL_GetWindowDisplayIndex(window_);
      // An unchanged size alone proves nothing. A window of 1280x720 that is still so on a
      // 1920x1080 desktop was not made fullscreen, but one that already had 1920x1080 there is
      // left as it is.
      bool unchanged = geometry_.drawableW == sizeBeforeFullscreenW_ && geometry_.drawableH == sizeBeforeFullscreenH_;
      if (unchanged && display >= 0 && SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
          (desktop.w != geometry_.drawableW || desktop.h != geometry_.drawableH)) {
        engine_.log.Info("Fullscreen: the window stays " + std::to_string(geometry_.drawableW) + "x" +
                         std::to_string(geometry_.drawableH) +
                         " (no window manager carried the request out); playing on in the window");
        // Given up, so the game is windowed again in every sense: Escape is the game's at once
        // (not spent on leaving a fullscreen that never came) and F11 asks again.
        if (SDL_SetWindowFullscreen(window_, 0) == 0) fullscreen_ = false;
        UpdateScreen();
      }
    }
  } else if (++framesSinceCheck_ >= kCheckEveryFrames) {
    // With nothing settling, the size is still read every kCheckEveryFrames frames, which catches
    // a change that came without an event.
    framesSinceCheck_ = 0;
    UpdateScreen();
  }
}

bool DesktopRuntime::Rumble(float low, float high, int durationMs) {
  if (!pad_) return false;
  // Maps 0..1 to the motor's 16 bits: 0.5 gives 32767.5, rounded to 32768. A value that is not
  // finite becomes 0 before the clamp, as a NaN would pass through it. Durations are held to
  // 0..5000 ms.
  auto strength = [](float v) { return Uint16(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 65535.0f)); };
  return SDL_GameControllerRumble(pad_, strength(low), strength(high), Uint32(std::clamp(durationMs, 0, 5000))) == 0;
}

// --- input -------------------------------------------------------------------------------

namespace {
std::optional<Key> KeyOf(SDL_Keycode k) {
  switch (k) {
  case SDLK_a: return Key::A;
  case SDLK_z: return Key::Z;
  case SDLK_ESCAPE: return Key::Escape;
  case SDLK_F11: return Key::F11;
  case SDLK_SPACE: return Key::Space;
  case SDLK_RETURN: return Key::Return;
  case SDLK_KP_ENTER: return Key::Return;
  case SDLK_LEFT: return Key::Left;
  case SDLK_RIGHT: return Key::Right;
  case SDLK_UP: return Key::Up;
  case SDLK_DOWN: return Key::Down;
  case SDLK_p: return Key::P;
  case SDLK_r: return Key::R;
  case SDLK_m: return Key::M;
  // A key without an entry is dropped by PollInput, so a new Key needs a case here before the game
  // can see it.
  default: return std::nullopt;
  }
}
} // namespace

Vec2 DesktopRuntime::WindowToScreen(float x, float y) const { return geometry_.PointToScreen(x, y); }

void DesktopRuntime::ReleaseAllInput() {
  // Focus went elsewhere: nothing stays held, no pointer stays down.
  for (int k = 0; k < int(Key::Count); ++k) engine_.input.SetKey(Key(k), false);
  // The mouse is pointer 0 and gets a single Up however many buttons were held, matching the
  // single Down that PollInput sent.
  if (mouseButtons_) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    engine_.input.PushPointer({0, PointerPhase::Up, WindowToScreen(float(x), float(y))});
  }
  mouseButtons_ = 0;
  // Only the slot of a finger is stored, not its last place, so this Up carries the origin as its
  // position.
  for (auto& [id, slot] : fingers_) engine_.input.PushPointer({1 + slot, PointerPhase::Up, {0, 0}});
  fingers_.clear();
}

void DesktopRuntime::PollInput(Engine& engine) {
  Input& in = engine.input;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
        UpdateScreen();
        settleFrames_ = kSettleFrames;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseAllInput(); break;
      case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
      default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped so that a held key is one press, and a held F11 does not keep
      // toggling fullscreen.
      if (e.key.repeat) break;
      bool down = e.type == SDL_KEYDOWN;
      SDL_Keycode k = e.key.keysym.sym;
      // F11 is handled here and also goes on to the engine as a key, unlike the Escape that leaves
      // fullscreen.
      if (down && k == SDLK_F11) SetFullscreen(!fullscreen_);
      if (k == SDLK_ESCAPE && down && fullscreen_) {
        SetFullscreen(false);
        break; // used up by leaving fullscreen
      }
      if (auto key = KeyOf(k)) in.SetKey(*key, down);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      // One bit for each button, left (1) giving 2 and right (3) giving 8; the mask keeps the
      // shift within the 32 bits.
      unsigned bit = 1u << (e.button.button & 31u);
      Vec2 p = WindowToScreen(float(e.button.x), float(e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // All buttons together make one pointer: left down, right down, left up, right up gives
        // Down at the first and Up at the last. A release whose press was not seen here, or was
        // cleared by a focus loss, has no bit set and is ignored.
        if (mouseButtons_ == 0) in.PushPointer({0, PointerPhase::Down, p});
        mouseButtons_ |= bit;
      } else if (mouseButtons_ & bit) {
        mouseButtons_ &= ~bit;
        if (mouseButtons_ == 0) in.PushPointer({0, PointerPhase::Up, p});
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID && mouseButtons_)
        in.PushPointer({0, PointerPhase::Move, WindowToScreen(float(e.motion.x), float(e.motion.y))});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      Vec2 p = geometry_.TouchToScreen(e.tfinger.x, e.tfinger.y);
      long long id = (long long)e.tfinger.fingerId;
      auto it = fingers_.find(id);
      if (e.type == SDL_FINGERDOWN) {
        // A second down for a finger already known is ignored, so it keeps its slot and sends no
        // second Down.
        if (it != fingers_.end()) break;
        int slot = 0; // the lowest free slot, so two fingers read as pointers 1 and 2
        while (std::any_of(fingers_.begin(), fingers_.end(), [slot](const auto& f) { return f.second == slot; })) ++slot;
        // The slot stays with the finger until it lifts: with two down as pointers 1 and 2,
        // lifting the first and adding a third makes the new one pointer 1, while the other
        // remains 2.
        fingers_[id] = slot;
        in.PushPointer({1 + slot, PointerPhase::Down, p});
      } else if (it != fingers_.end()) {
        in.PushPointer({1 + it->second, e.type == SDL_FINGERUP ? PointerPhase::Up : PointerPhase::Move, p});
        if (e.type == SDL_FINGERUP) fingers_.erase(it);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: OpenFirstPad(); break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad_ && e.cdevice.which == padInstance_) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        padInstance_ = -1;
        // Another pad that is already plugged in sends no new added event, so it has to be looked
        // for here.
        OpenFirstPad();
      }
      break;
    default: break;
    }
  }

  // After the event loop, so a resize handled above starts its settling count in this same frame.
  FollowSurfaceSize();

  PadReading r;
  if (pad_) {
    auto axis = [this](SDL_GameControllerAxis a) { return float(SDL_GameControllerGetAxis(pad_, a)) / 32767.0f; };
    r.leftX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    r.leftY = axis(SDL_CONTROLLER_AXIS_LEFTY);
    r.rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    r.rightShoulder = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) != 0;
    r.buttonA = SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_A) != 0;
  }
  // Runs without a pad too: the default reading then replaces the last values, so unplugging a pad
  // does not leave its stick or brake held.
  PadInput pi = MapGamepad(r);
  in.stick = pi.stick;
  in.gamepadBrake = pi.brake;
}

// --- frames ------------------------------------------------------------------------------

void DesktopRuntime::Render(Engine& engine) {
  if (!window_ || !renderer_) return;
  SDL_GL_MakeCurrent(window_, context_);
  renderer_->renderScale = engine.screen.renderScale;
  renderer_->Draw(engine, geometry_.drawableW, geometry_.drawableH);
  // The first frame drawn after the workers finish releases their windows and writes the stamp.
  if (!workerWindows_.empty() && warmup_.finished()) EndShaderWarmup();
  // The picture is read after drawing and before the swap, because the back buffer's content is
  // undefined once it has been swapped.
  if (captureNext_ && captureTarget_) {
    Screenshot& s = *captureTarget_;
    s.width = geometry_.drawableW;
    s.height = geometry_.drawableH;
    s.rgba.assign(size_t(s.width) * size_t(s.height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> bottomUp(s.rgba.size());
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL hands over the bottom row first and the screenshot wants the top one first: at a height
    // of 3, row 0 is copied from row 2.
    size_t row = size_t(s.width) * 4;
    for (int y = 0; y < s.height; ++y)
      std::memcpy(s.rgba.data() + size_t(y) * row, bottomUp.data() + size_t(s.height - 1 - y) * row, row);
    for (size_t i = 3; i < s.rgba.size(); i += 4) s.rgba[i] = 255; // the window has no meaningful alpha
    captureNext_ = false;
  }
  auto t0 = Clock::now();
  // Inside the timed span, so in a bench lastWaitMs_ includes the time the GPU still needs for
  // this frame.
  if (finishEachFrame_) glFinish();
  SDL_GL_SwapWindow(window_);
  lastWaitMs_ = MsBetween(t0, Clock::now());
  if (!firstFrameShown_) {
    // Close does not reset this, so the callback runs once for this object, even if the window is
    // opened again.
    firstFrameShown_ = true;
    if (onFirstFrame) onFirstFrame();
  }
}

void DesktopRuntime::Run() {
  if (!window_) return;
  auto last = Clock::now();
  auto deadline = last;
  while (!engine_.QuitRequested()) {
    auto start = Clock::now();
    float dt = float(std::chrono::duration<double>(start - last).count());
    last = start;
    engine_.Frame(dt);
    // Without vsync (or below the display's rate) the limiter keeps the requested pace;
    // with neither a target nor vsync, 60 frames a second spare the CPU.
    int target = engine_.targetFrameRate;
    if (target <= 0 && !vsyncActive_) target = 60;
    // With vsync at 60 Hz a target of 60 is left to the swap, while 30 goes to the limiter. The
    // margin of 1 keeps the two from pacing the same rate against each other when the display
    // reports slightly more than the target.
    if (target > 0 && (!vsyncActive_ || target < refreshHz_ - 1)) {
      auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
      // Counted from the last deadline, not from now, so a sleep that ends late shortens the next
      // one and the average rate holds. A lag of up to one period is made up this way; beyond that
      // the line below starts afresh.
      deadline += period;
      auto now = Clock::now();
      if (deadline < now - period) deadline = now; // fell behind: do not rush to catch up
      std::this_thread::sleep_until(deadline);
    } else {
      // Kept current while vsync sets the pace, so a later change of target starts the limiter
      // from now and not from an old deadline.
      deadline = Clock::now();
    }
  }
}

bool DesktopRuntime::CaptureFrame(Screenshot& out, float frameSeconds) {
  if (!window_) {
    error_ = "no window is open";
    return false;
  }
  // The picture is taken by Render while engine_.Frame runs. Clearing out first makes an empty
  // result mean that Render did not get as far as the capture.
  captureNext_ = true;
  captureTarget_ = &out;
  out = {};
  engine_.Frame(frameSeconds);
  captureNext_ = false;
  // The target belongs to the caller and may be gone after this returns, so the pointer is not
  // kept.
  captureTarget_ = nullptr;
  if (out.empty()) {
    error_ = "the frame was not drawn";
    return false;
  }
  return true;
}

bool DesktopRuntime::RenderToPng(int frames, const std::string& path, float frameSeconds) {
  if (!window_) {
    error_ = "no window is open";
    return false;
  }
  // Counts from 1 because CaptureFrame runs the last frame: 10 means nine here and one there, and
  // 0 or 1 still gives one. A quit request ends the lead-in early, but the picture is still taken.
  for (int i = 1; i < frames && !engine_.QuitRequested(); ++i) engine_.Frame(frameSeconds);
  Screenshot shot;
  if (!CaptureFrame(shot, frameSeconds)) return false;
  std::string err;
  if (!WritePng(path, shot, err)) {
    error_ = "Screenshot: " + err;
    return false;
  }
  return true; // the caller reports the file, once
}

BenchResult DesktopRuntime::Bench(int frames, float frameSeconds) {
  BenchResult r;
  if (!window_ || frames <= 0) return r;
  std::vector<double> frame, build, submit, wait, update, cpu;
  frame.reserve(size_t(frames));
  finishEachFrame_ = true; // so each frame's pixels are drawn, and their CPU counted, inside it
  for (int i = 0; i < frames && !engine_.QuitRequested(); ++i) {
    auto t0 = Clock::now();
    // std::clock counts the processor time of the whole process, so with several threads busy the
    // figure can exceed the frame's wall time.
    std::clock_t c0 = std::clock();
    engine_.Frame(frameSeconds);
    double total = MsBetween(t0, Clock::now());
    cpu.push_back(1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC);
    // Summed over the run, whereas the other counts in the report are those of the last frame.
    r.shadowMapsDrawn += renderer_->stats().shadowMapDrawn;
    const RenderStats& s = renderer_->stats();
    frame.push_back(total);
    build.push_back(s.buildMs);
    submit.push_back(s.submitMs);
    wait.push_back(lastWaitMs_);
    // What the renderer did not account for: 10 ms in all with 2 build, 3 submit and 4 wait leaves
    // 1. The parts are timed separately, so the rest is kept from falling below zero.
    update.push_back(std::max(0.0, total - s.buildMs - s.submitMs - lastWaitMs_));
  }
  finishEachFrame_ = false;
  // The number of frames really run, which is lower than asked for if the game quit on the way.
  r.frames = int(frame.size());
  r.width = geometry_.drawableW;
  r.height = geometry_.drawableH;
  const char* glName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  r.glRenderer = glName ? glName : "";
  r.frame = Summarize(frame);
  r.build = Summarize(build);
  r.submit = Summarize(submit);
  r.wait = Summarize(wait);
  r.update = Summarize(update);
  r.cpu = Summarize(cpu);
  r.scalePercent = int(std::lround(renderer_->stats().sceneScale * 100.0f));
  const RenderStats& s = renderer_->stats();
  r.meshes = s.meshesDrawn;
  r.particles = s.particles;
  r.trailSegments = s.trailSegments;
  r.uiQuads = s.uiQuads;
  return r;
}

} // namespace cs
