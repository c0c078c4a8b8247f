// The SDL library is opened when the game first calls into it, not when the process starts:
// it brings some fifty libraries of its own (sound servers, codecs, display protocols) whose
// loading costs a headless run, which never opens a window, more than its whole menu.
//
// Each SDL function the game (and its tests) calls is defined here with the header's own
// declaration and forwards to the library's. A new SDL call links once it is added to the
// list below (the linker names the missing function). Without the library a window cannot
// start: SDL_InitSubSystem fails and SDL_GetError says why, as with any SDL failure.
#include "engine/render/SdlLibrary.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr const char* kSdlSoname = "libSDL2-2.0.so.0";

struct Loaded {
  void* handle = nullptr;
  std::string error;
};

Loaded& Load() {
  static Loaded lib;
  static std::once_flag once;
  std::call_once(once, [] {
    lib.handle = dlopen(kSdlSoname, RTLD_LAZY | RTLD_LOCAL); // bound as the loader would bind it
    if (!lib.handle) {
      const char* why = dlerror();
      lib.error = std::string("the SDL library could not be loaded (") + (why ? why : kSdlSoname) + ")";
    }
  });
  return lib;
}

void* Library() { return Load().handle; }
const char* LoadError() { return Load().error.c_str(); }

// The library's own entry point. Every SDL call but those that answer without a library
// comes after a successful SDL_InitSubSystem, so a missing one means a library too old for
// the game: said once, and the process ends as the loader would have ended it.
void* Entry(const char* name) {
  void* lib = Library();
  void* f = lib ? dlsym(lib, name) : nullptr;
  if (!f) {
    std::fprintf(stderr, "countersteer: %s has no %s (%s)\n", kSdlSoname, name, lib ? "too old a version" : LoadError());
    std::_Exit(127);
  }
  return f;
}

} // namespace

bool cs::SdlLibraryLoaded() {
  // Asked without loading it.
  void* h = dlopen(kSdlSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// The library's function of the same name, resolved on its first call.
#define CS_SDL_CALL(name)                                                                                                   \
  ([] {                                                                                                                     \
    static const auto real = reinterpret_cast<decltype(&name)>(reinterpret_cast<std::uintptr_t>(Entry(#name)));             \
    return real;                                                                                                            \
  }())

extern "C" {

void SDL_CloseAudioDevice(SDL_AudioDeviceID dev) { CS_SDL_CALL(SDL_CloseAudioDevice)(dev); }
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  return CS_SDL_CALL(SDL_CreateWindow)(title, x, y, w, h, flags);
}
void SDL_DestroyWindow(SDL_Window* window) { CS_SDL_CALL(SDL_DestroyWindow)(window); }
SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int width, int height, int depth, int pitch,
                                                Uint32 format) {
  return CS_SDL_CALL(SDL_CreateRGBSurfaceWithFormatFrom)(pixels, width, height, depth, pitch, format);
}
void SDL_SetWindowIcon(SDL_Window* window, SDL_Surface* icon) { CS_SDL_CALL(SDL_SetWindowIcon)(window, icon); }
void SDL_FreeSurface(SDL_Surface* surface) { CS_SDL_CALL(SDL_FreeSurface)(surface); }
SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) { return CS_SDL_CALL(SDL_GL_CreateContext)(window); }
void SDL_GL_DeleteContext(SDL_GLContext context) { CS_SDL_CALL(SDL_GL_DeleteContext)(context); }
SDL_Window* SDL_GL_GetCurrentWindow() { return CS_SDL_CALL(SDL_GL_GetCurrentWindow)(); }
void SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) { CS_SDL_CALL(SDL_GL_GetDrawableSize)(window, w, h); }
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
  return CS_SDL_CALL(SDL_GL_MakeCurrent)(window, context);
}
void SDL_GL_ResetAttributes() { CS_SDL_CALL(SDL_GL_ResetAttributes)(); }
int SDL_GL_SetAttribute(SDL_GLattr attr, int value) { return CS_SDL_CALL(SDL_GL_SetAttribute)(attr, value); }
int SDL_GL_SetSwapInterval(int interval) { return CS_SDL_CALL(SDL_GL_SetSwapInterval)(interval); }
void SDL_GL_SwapWindow(SDL_Window* window) { CS_SDL_CALL(SDL_GL_SwapWindow)(window); }
void SDL_GameControllerClose(SDL_GameController* gamecontroller) { CS_SDL_CALL(SDL_GameControllerClose)(gamecontroller); }
Sint16 SDL_GameControllerGetAxis(SDL_GameController* gamecontroller, SDL_GameControllerAxis axis) {
  return CS_SDL_CALL(SDL_GameControllerGetAxis)(gamecontroller, axis);
}
Uint8 SDL_GameControllerGetButton(SDL_GameController* gamecontroller, SDL_GameControllerButton button) {
  return CS_SDL_CALL(SDL_GameControllerGetButton)(gamecontroller, button);
}
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* gamecontroller) {
  return CS_SDL_CALL(SDL_GameControllerGetJoystick)(gamecontroller);
}
const char* SDL_GameControllerName(SDL_GameController* gamecontroller) {
  return CS_SDL_CALL(SDL_GameControllerName)(gamecontroller);
}
SDL_GameController* SDL_GameControllerOpen(int joystick_index) {
  return CS_SDL_CALL(SDL_GameControllerOpen)(joystick_index);
}
int SDL_GameControllerRumble(SDL_GameController* gamecontroller, Uint16 low_frequency_rumble, Uint16 high_frequency_rumble,
                             Uint32 duration_ms) {
  return CS_SDL_CALL(SDL_GameControllerRumble)(gamecontroller, low_frequency_rumble, high_frequency_rumble, duration_ms);
}
const char* SDL_GetCurrentVideoDriver() { return CS_SDL_CALL(SDL_GetCurrentVideoDriver)(); }
int SDL_GetDesktopDisplayMode(int displayIndex, SDL_DisplayMode* mode) {
  return CS_SDL_CALL(SDL_GetDesktopDisplayMode)(displayIndex, mode);
}
int SDL_GetDisplayDPI(int displayIndex, float* ddpi, float* hdpi, float* vdpi) {
  return CS_SDL_CALL(SDL_GetDisplayDPI)(displayIndex, ddpi, hdpi, vdpi);
}
const char* SDL_GetError() {
  if (!Library()) return LoadError();
  return CS_SDL_CALL(SDL_GetError)();
}
SDL_bool SDL_GetHintBoolean(const char* name, SDL_bool default_value) {
  if (!Library()) return default_value;
  return CS_SDL_CALL(SDL_GetHintBoolean)(name, default_value);
}
const char* SDL_GetKeyName(SDL_Keycode key) { return CS_SDL_CALL(SDL_GetKeyName)(key); }
Uint32 SDL_GetMouseState(int* x, int* y) { return CS_SDL_CALL(SDL_GetMouseState)(x, y); }
int SDL_GetWindowDisplayIndex(SDL_Window* window) { return CS_SDL_CALL(SDL_GetWindowDisplayIndex)(window); }
int SDL_GetWindowDisplayMode(SDL_Window* window, SDL_DisplayMode* mode) {
  return CS_SDL_CALL(SDL_GetWindowDisplayMode)(window, mode);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) { CS_SDL_CALL(SDL_GetWindowSize)(window, w, h); }
int SDL_InitSubSystem(Uint32 flags) {
  if (!Library()) return -1;
  return CS_SDL_CALL(SDL_InitSubSystem)(flags);
}
SDL_bool SDL_IsGameController(int joystick_index) { return CS_SDL_CALL(SDL_IsGameController)(joystick_index); }
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick) { return CS_SDL_CALL(SDL_JoystickInstanceID)(joystick); }
int SDL_NumJoysticks() { return CS_SDL_CALL(SDL_NumJoysticks)(); }
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                      SDL_AudioSpec* obtained, int allowed_changes) {
  return CS_SDL_CALL(SDL_OpenAudioDevice)(device, iscapture, desired, obtained, allowed_changes);
}
void SDL_PauseAudioDevice(SDL_AudioDeviceID dev, int pause_on) { CS_SDL_CALL(SDL_PauseAudioDevice)(dev, pause_on); }
int SDL_PollEvent(SDL_Event* event) { return CS_SDL_CALL(SDL_PollEvent)(event); }
int SDL_PushEvent(SDL_Event* event) { return CS_SDL_CALL(SDL_PushEvent)(event); }
void SDL_Quit() {
  if (!Library()) return;
  CS_SDL_CALL(SDL_Quit)();
}
void SDL_QuitSubSystem(Uint32 flags) {
  if (!Library()) return;
  CS_SDL_CALL(SDL_QuitSubSystem)(flags);
}
SDL_bool SDL_ResetHint(const char* name) {
  if (!Library()) return SDL_FALSE;
  return CS_SDL_CALL(SDL_ResetHint)(name);
}
SDL_bool SDL_SetHint(const char* name, const char* value) {
  if (!Library()) return SDL_FALSE;
  return CS_SDL_CALL(SDL_SetHint)(name, value);
}
SDL_bool SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
  if (!Library()) return SDL_FALSE;
  return CS_SDL_CALL(SDL_SetHintWithPriority)(name, value, priority);
}
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) { return CS_SDL_CALL(SDL_SetWindowFullscreen)(window, flags); }
Uint32 SDL_WasInit(Uint32 flags) {
  if (!Library()) return 0;
  return CS_SDL_CALL(SDL_WasInit)(flags);
}

} // extern "C"
