/*
 * Builds a GLSL program from two shader bodies that carry no version line, and owns the GL object
 * until it is unloaded. Load compiles each body behind a version line and precision defaults, then
 * links the pair. A failure at either stage leaves id_ at 0 and the driver's log in error.
 */
#include "engine/render/GlShader.h"

#include <functional>
#include <vector>

namespace cs {

namespace {
GLuint Compile(GLenum type, const char* body, std::string& error, ShaderDialect dialect) {
  // The leading newline ends the version line, which has none of its own. ES fragment shaders have
  // no default float precision, so one is set here.
  const char* header = "\nprecision highp float;\nprecision highp int;\n";
  const char* sources[3] = {GlProgram::VersionLine(dialect), header, body};
  GLuint s = glCreateShader(type);
  glShaderSource(s, 3, sources, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(size_t(n > 1 ? n : 1), '\0');
    glGetShaderInfoLog(s, GLsizei(log.size()), nullptr, log.data());
    error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
} // namespace

const char* GlProgram::VersionLine(ShaderDialect d) {
  return d == ShaderDialect::Gles ? "#version 300 es" : "#version 330 core";
}

bool GlProgram::Load(const char* vertexBody, const char* fragmentBody, std::string& error, ShaderDialect dialect) {
  Unload();
  sourceHash_ = std::hash<std::string>()(std::string(VersionLine(dialect)) + vertexBody + "\n//\n" + fragmentBody);
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, error, dialect);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, error, dialect);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // Deleting an attached shader only marks it: both go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(size_t(n > 1 ? n : 1), '\0');
    glGetProgramInfoLog(id_, GLsizei(log.size()), nullptr, log.data());
    error = std::string("link: ") + log.data();
    Unload();
    return false;
  }
  return true;
}

void GlProgram::Unload() {
  // A worker may still be drawing with this program, so deletion waits for it.
  AwaitWorker();
  if (id_) glDeleteProgram(id_);
  id_ = 0;
}

} // namespace cs
