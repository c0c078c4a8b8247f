#pragma once
// Shared by the tests that open a real (offscreen) window: meshes made by hand, pixel
// helpers, and the runtime options for CI, which has no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/render/DesktopRuntime.h"

namespace cs::rendertest {

// Every window in these tests goes through SDL's offscreen driver (Mesa, EGL).
inline RuntimeOptions OffscreenOptions(int w, int h) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  RuntimeOptions o;
  o.width = w;
  o.height = h;
  o.offscreen = true;
  o.vsync = false;
  o.audio = false;
  return o;
}

// An axis-aligned box centred on the origin, faces wound outward, one colour.
inline std::shared_ptr<const Mesh> BoxMesh(Vec3 size, Color c) {
  auto m = std::make_shared<Mesh>();
  m->name = "box";
  Vec3 h = size * 0.5f;
  const Vec3 n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& nn : n) {
    // Two axes across the face, chosen so that cross(u, v) points along the normal.
    Vec3 u = std::fabs(nn.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(nn, u);
    uint32_t b = uint32_t(m->vertices.size());
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& k : s) {
      Vertex vx;
      vx.position = (nn + u * k[0] + v * k[1]) * h;
      vx.normal = nn;
      vx.color = c;
      m->vertices.push_back(vx);
    }
    // cross(b - a, c - a) = cross(2u, 2u + 2v) = 4 cross(u, v), outward.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(b + i);
  }
  m->RecalculateBounds();
  return m;
}

inline GameObject& AddBox(Engine& e, const std::string& name, Vec3 pos, Vec3 size, Color vertexColor) {
  GameObject& o = e.CreateObject(name);
  o.transform().localPosition = pos;
  o.AddComponent<MeshRenderer>().mesh = BoxMesh(size, vertexColor);
  return o;
}

struct Rgb {
  float r, g, b;
  float luma() const { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }
};
inline Rgb At(const Screenshot& s, int x, int y) {
  const unsigned char* p = s.AtScreen(x, y);
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
}
// Mean colour of a small square around a screen point.
inline Rgb Patch(const Screenshot& s, int cx, int cy, int r = 3) {
  Rgb sum{0, 0, 0};
  int n = 0;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      if (x < 0 || y < 0 || x >= s.width || y >= s.height) continue;
      Rgb c = At(s, x, y);
      sum.r += c.r;
      sum.g += c.g;
      sum.b += c.b;
      ++n;
    }
  if (n) sum = {sum.r / float(n), sum.g / float(n), sum.b / float(n)};
  return sum;
}

// Where a world point lands on screen for a camera at `eye` pitched down by `pitch` degrees,
// worked out by hand rather than with the renderer's matrices.
inline Vec2 ProjectPitched(Vec3 p, Vec3 eye, float pitchDeg, float fovDeg, int w, int h) {
  float a = pitchDeg * kDeg2Rad;
  Vec3 fwd(0, -std::sin(a), std::cos(a)), up(0, std::cos(a), std::sin(a));
  Vec3 r = p - eye;
  float z = glm::dot(r, fwd);
  float focal = (float(h) * 0.5f) / std::tan(fovDeg * 0.5f * kDeg2Rad);
  return {float(w) * 0.5f + r.x / z * focal, float(h) * 0.5f + glm::dot(r, up) / z * focal};
}

// Where pictures are left for a person to look at.
inline std::string TestOutputDir() {
  const char* d = std::getenv("CS_TEST_TMP");
  std::string dir = d && *d ? d : "/tmp";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// The folder the screen tests leave their pictures in.
inline std::filesystem::path ScreensDir() {
  std::filesystem::path dir = std::filesystem::path(TestOutputDir()) / "screens";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

// Share of pixels that differ from the picture's first pixel: a picture with captions and
// panels is far from blank.
inline double Busy(const Screenshot& s) {
  size_t differ = 0;
  for (size_t i = 0; i < s.rgba.size(); i += 4)
    differ += std::abs(int(s.rgba[i]) - int(s.rgba[0])) + std::abs(int(s.rgba[i + 1]) - int(s.rgba[1])) > 24;
  return double(differ) / double(s.rgba.size() / 4);
}

} // namespace cs::rendertest
