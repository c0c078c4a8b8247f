// The GL dispatch library (libepoxy) is opened when the game first calls GL, not when the
// process starts: binding its symbols was a third of the dynamic loader's work at every start,
// and a headless run never draws.
//
// The library's header reaches each GL function through a pointer of its own (glClear is
// epoxy_glClear). Those pointers are defined here; each starts at a forwarder that opens the
// library and calls through the library's own pointer, as a call straight into the library
// would. A new GL call links once it is added to the list below (the linker names the missing
// pointer). Without the library nothing can be drawn: the first GL call says so and ends the
// process, as the loader would have refused to start it.
#include "engine/render/GlLibrary.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// Last: the GLX header brings Xlib's macros with it.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

namespace {

constexpr const char* kGlSoname = "libepoxy.so.0";

void* Library() {
  static void* handle = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    handle = dlopen(kGlSoname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      std::fprintf(stderr, "countersteer: the GL library could not be loaded (%s)\n", why ? why : kGlSoname);
      std::_Exit(127);
    }
  });
  return handle;
}

// The library's symbol of that name; a missing one means a library too old for the game.
void* Entry(const char* name) {
  void* symbol = dlsym(Library(), name);
  if (!symbol) {
    std::fprintf(stderr, "countersteer: %s has no %s (too old a version)\n", kGlSoname, name);
    std::_Exit(127);
  }
  return symbol;
}

// Calls through the library's pointer of the same name (which the library itself points at
// the driver's function on its first call).
template <class Fn, class Name> struct Forward;
template <class R, class... A, class Name> struct Forward<R (*)(A...), Name> {
  static R Call(A... args) {
    static R (**const real)(A...) = reinterpret_cast<R (**)(A...)>(reinterpret_cast<std::uintptr_t>(Entry(Name::kName)));
    return (*real)(args...);
  }
};

} // namespace

bool cs::GlLibraryLoaded() {
  // Asked without loading it.
  void* h = dlopen(kGlSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

#define CS_GL_ENTRY(fn)                                                                                                    \
  namespace {                                                                                                              \
  struct Name_##fn {                                                                                                       \
    static constexpr const char* kName = "epoxy_" #fn;                                                                     \
  };                                                                                                                       \
  }                                                                                                                        \
  decltype(epoxy_##fn) epoxy_##fn = &Forward<decltype(epoxy_##fn), Name_##fn>::Call;

// Every GL, EGL and GLX call the game and its tests make.
CS_GL_ENTRY(eglGetCurrentDisplay)
CS_GL_ENTRY(eglGetCurrentSurface)
CS_GL_ENTRY(eglQuerySurface)
CS_GL_ENTRY(glActiveTexture)
CS_GL_ENTRY(glAttachShader)
CS_GL_ENTRY(glBindBuffer)
CS_GL_ENTRY(glBindFramebuffer)
CS_GL_ENTRY(glBindRenderbuffer)
CS_GL_ENTRY(glBindTexture)
CS_GL_ENTRY(glBindVertexArray)
CS_GL_ENTRY(glBlendFunc)
CS_GL_ENTRY(glBlendFuncSeparate)
CS_GL_ENTRY(glBlitFramebuffer)
CS_GL_ENTRY(glBufferData)
CS_GL_ENTRY(glBufferSubData)
CS_GL_ENTRY(glCheckFramebufferStatus)
CS_GL_ENTRY(glClear)
CS_GL_ENTRY(glClearColor)
CS_GL_ENTRY(glCompileShader)
CS_GL_ENTRY(glCreateProgram)
CS_GL_ENTRY(glCreateShader)
CS_GL_ENTRY(glDeleteBuffers)
CS_GL_ENTRY(glDeleteFramebuffers)
CS_GL_ENTRY(glDeleteProgram)
CS_GL_ENTRY(glDeleteRenderbuffers)
CS_GL_ENTRY(glDeleteShader)
CS_GL_ENTRY(glDeleteTextures)
CS_GL_ENTRY(glDeleteVertexArrays)
CS_GL_ENTRY(glDepthFunc)
CS_GL_ENTRY(glDepthMask)
CS_GL_ENTRY(glDisable)
CS_GL_ENTRY(glDrawArrays)
CS_GL_ENTRY(glDrawBuffers)
CS_GL_ENTRY(glDrawElements)
CS_GL_ENTRY(glEnable)
CS_GL_ENTRY(glEnableVertexAttribArray)
CS_GL_ENTRY(glFinish)
CS_GL_ENTRY(glFramebufferRenderbuffer)
CS_GL_ENTRY(glFramebufferTexture2D)
CS_GL_ENTRY(glFrontFace)
CS_GL_ENTRY(glGenBuffers)
CS_GL_ENTRY(glGenFramebuffers)
CS_GL_ENTRY(glGenRenderbuffers)
CS_GL_ENTRY(glGenTextures)
CS_GL_ENTRY(glGenVertexArrays)
CS_GL_ENTRY(glGetError)
CS_GL_ENTRY(glGetFramebufferAttachmentParameteriv)
CS_GL_ENTRY(glGetProgramInfoLog)
CS_GL_ENTRY(glGetProgramiv)
CS_GL_ENTRY(glGetShaderInfoLog)
CS_GL_ENTRY(glGetShaderiv)
CS_GL_ENTRY(glGetString)
CS_GL_ENTRY(glGetUniformLocation)
CS_GL_ENTRY(glLinkProgram)
CS_GL_ENTRY(glPixelStorei)
CS_GL_ENTRY(glPolygonOffset)
CS_GL_ENTRY(glReadBuffer)
CS_GL_ENTRY(glReadPixels)
CS_GL_ENTRY(glRenderbufferStorage)
CS_GL_ENTRY(glShaderSource)
CS_GL_ENTRY(glTexImage2D)
CS_GL_ENTRY(glTexParameteri)
CS_GL_ENTRY(glTexSubImage2D)
CS_GL_ENTRY(glUniform1f)
CS_GL_ENTRY(glUniform1i)
CS_GL_ENTRY(glUniform2f)
CS_GL_ENTRY(glUniform3f)
CS_GL_ENTRY(glUniform4f)
CS_GL_ENTRY(glUniformMatrix3fv)
CS_GL_ENTRY(glUniformMatrix4fv)
CS_GL_ENTRY(glUseProgram)
CS_GL_ENTRY(glVertexAttribPointer)
CS_GL_ENTRY(glViewport)
CS_GL_ENTRY(glXGetCurrentDisplay)
CS_GL_ENTRY(glXGetCurrentDrawable)
CS_GL_ENTRY(glXQueryDrawable)

// The library's own questions, plain functions in its header.
bool epoxy_is_desktop_gl(void) {
  static const auto real = reinterpret_cast<bool (*)(void)>(reinterpret_cast<std::uintptr_t>(Entry("epoxy_is_desktop_gl")));
  return real();
}
int epoxy_gl_version(void) {
  static const auto real = reinterpret_cast<int (*)(void)>(reinterpret_cast<std::uintptr_t>(Entry("epoxy_gl_version")));
  return real();
}
