#pragma once
// A linked GLSL program. Shader bodies are written in the subset that GLSL 330 core and
// GLSL ES 3.00 share (explicit attribute locations, texture(), one fragment output), so a
// mobile build only swaps the version line.
#include <epoxy/gl.h>

#include <future>
#include <string>

#include "engine/core/Math.h"

namespace cs {

// Which GLSL the bodies are compiled as: the desktop's, or the mobile one (OpenGL ES 3.0).
enum class ShaderDialect { Desktop, Gles };

class GlProgram {
public:
  GlProgram() = default;
  ~GlProgram() { Unload(); }
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles and links; on failure returns false with the driver's log in error.
  bool Load(const char* vertexBody, const char* fragmentBody, std::string& error,
            ShaderDialect dialect = ShaderDialect::Desktop);
  void Unload();
  // Waits for a worker still drawing this program (see ShaderWarmup) before it is used here.
  void Use() const {
    AwaitWorker();
    glUseProgram(id_);
  }
  // A worker draws this program until `done` is ready: until then nothing here touches it.
  void LentToWorker(std::shared_future<void> done) { worker_ = std::move(done); }
  void AwaitWorker() const {
    if (worker_.valid()) {
      worker_.wait();
      worker_ = {};
    }
  }
  GLuint id() const { return id_; }
  GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }

  static const char* VersionLine(ShaderDialect d); // "#version 330 core" on the desktop
  // Of the sources last loaded: a driver's compiled code for them is kept under the same.
  size_t sourceHash() const { return sourceHash_; }

private:
  GLuint id_ = 0;
  size_t sourceHash_ = 0;
  mutable std::shared_future<void> worker_;
};

inline void SetUniform(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, &m[0][0]); }
inline void SetUniform(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
inline void SetUniform(GLint loc, Vec2 v) { glUniform2f(loc, v.x, v.y); }
inline void SetUniform(GLint loc, const Color& c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }
inline void SetUniform(GLint loc, float f) { glUniform1f(loc, f); }
inline void SetUniform(GLint loc, int i) { glUniform1i(loc, i); }

} // namespace cs
