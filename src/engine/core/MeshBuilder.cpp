#include "engine/core/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace cs {

namespace {

constexpr float kTau = 6.28318530718f;

Vec3 SafeNormal(Vec3 v, Vec3 fallback) {
  float l = glm::length(v);
  return l > 1e-9f ? v / l : fallback;
}

// Smooth, deterministic height pattern for bumpy ground (no random source needed).
float Bump(float x, float z) {
  return 0.5f + 0.25f * std::sin(x * 0.071f + 1.3f) * std::cos(z * 0.053f - 0.4f) +
         0.25f * std::sin((x + z) * 0.031f + 2.1f);
}

} // namespace

// --- raw geometry -------------------------------------------------------------------

Vec3 MeshBuilder::N(Vec3 n) const {
  // Normals go through the inverse transpose so that non-uniform scales keep them upright.
  Mat4 it = glm::transpose(glm::inverse(xf_));
  return SafeNormal(Vec3(it * Vec4(n, 0)), vec3::up);
}

void MeshBuilder::AddVertex(Vec3 p, Vec3 n, Color col, Vec2 uv) {
  Vertex v;
  v.position = P(p);
  v.normal = N(n);
  v.color = col;
  v.uv = uv;
  mesh_.vertices.push_back(v);
}

void MeshBuilder::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col) {
  Vec3 n = SafeNormal(glm::cross(b - a, c - a), vec3::up);
  uint32_t base = vertexCount();
  AddVertex(a, n, col);
  AddVertex(b, n, col);
  AddVertex(c, n, col);
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col) {
  Vec3 n = SafeNormal(glm::cross(b - a, c - a), SafeNormal(glm::cross(c - a, d - a), vec3::up));
  uint32_t base = vertexCount();
  AddVertex(a, n, col, {0, 0});
  AddVertex(b, n, col, {1, 0});
  AddVertex(c, n, col, {1, 1});
  AddVertex(d, n, col, {0, 1});
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshBuilder::AddTriangleFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color col) {
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, c);
  AddTriangle(a, b, c, col);
}

void MeshBuilder::AddQuadFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color col) {
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, d);
  AddQuad(a, b, c, d, col);
}

// --- parts --------------------------------------------------------------------------

void MeshBuilder::AddBox(Vec3 center, Vec3 size, Color col) {
  Vec3 h = glm::abs(size) * 0.5f;
  // For each face: normal n and tangents u, v with cross(u, v) = n.
  static const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (auto& f : faces) {
    Vec3 n = f[0] * h, u = f[1] * h, v = f[2] * h;
    Vec3 c = center + n;
    AddQuad(c - u - v, c + u - v, c + u + v, c - u + v, col);
  }
}

void MeshBuilder::AddRoundedBox(Vec3 center, Vec3 size, float bevel, Color col) {
  Vec3 h = glm::abs(size) * 0.5f;
  float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 2.0f / 3.0f);
  if (b <= 1e-5f) {
    AddBox(center, size, col);
    return;
  }
  // F(a, s): the corner of the face on axis a (side s[a]) nearest the box corner s.
  auto F = [&](int a, Vec3 s) {
    Vec3 p;
    for (int k = 0; k < 3; ++k) p[k] = k == a ? s[k] * h[k] : s[k] * (h[k] - b);
    return center + p;
  };
  // Faces, inset by the bevel.
  for (int a = 0; a < 3; ++a)
    for (float sa : {-1.0f, 1.0f}) {
      int u = (a + 1) % 3, v = (a + 2) % 3;
      Vec3 s00, s10, s11, s01;
      s00[a] = s10[a] = s11[a] = s01[a] = sa;
      s00[u] = -1, s00[v] = -1;
      s10[u] = 1, s10[v] = -1;
      s11[u] = 1, s11[v] = 1;
      s01[u] = -1, s01[v] = 1;
      Vec3 out(0);
      out[a] = sa;
      AddQuadFacing(F(a, s00), F(a, s10), F(a, s11), F(a, s01), out, col);
    }
  // Edge bevels between two faces, along the third axis.
  for (int c = 0; c < 3; ++c) {
    int a = (c + 1) % 3, bb = (c + 2) % 3;
    for (float sa : {-1.0f, 1.0f})
      for (float sb : {-1.0f, 1.0f}) {
        Vec3 lo, hi;
        lo[a] = hi[a] = sa;
        lo[bb] = hi[bb] = sb;
        lo[c] = -1;
        hi[c] = 1;
        Vec3 out(0);
        out[a] = sa;
        out[bb] = sb;
        AddQuadFacing(F(a, lo), F(a, hi), F(bb, hi), F(bb, lo), out, col);
      }
  }
  // Corner triangles.
  for (int i = 0; i < 8; ++i) {
    Vec3 s((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
    AddTriangleFacing(F(0, s), F(1, s), F(2, s), s, col);
  }
}

void MeshBuilder::AddCylinder(Vec3 center, float radius, float width, int segments, Color side, Color caps) {
  segments = std::max(segments, 3);
  float hw = width * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * float(i) / float(segments), a1 = kTau * float(i + 1) / float(segments);
    Vec3 n0(0, std::cos(a0), std::sin(a0)), n1(0, std::cos(a1), std::sin(a1));
    Vec3 p0 = center + n0 * radius, p1 = center + n1 * radius;
    Vec3 l0 = p0 - Vec3(hw, 0, 0), r0 = p0 + Vec3(hw, 0, 0);
    Vec3 l1 = p1 - Vec3(hw, 0, 0), r1 = p1 + Vec3(hw, 0, 0);
    // Smooth tread: each corner keeps its radial normal.
    AddSmoothQuad(l0, n0, r0, n0, r1, n1, l1, n1, n0 + n1, side);
  }
  AddDisc(center + Vec3(hw, 0, 0), 0, radius, segments, 1, caps);
  AddDisc(center - Vec3(hw, 0, 0), 0, radius, segments, -1, caps);
}

void MeshBuilder::AddSmoothQuad(Vec3 a, Vec3 na, Vec3 b, Vec3 nb, Vec3 c, Vec3 nc, Vec3 d, Vec3 nd, Vec3 outward,
                                Color col) {
  uint32_t first = vertexCount();
  AddVertex(a, na, col);
  AddVertex(b, nb, col);
  AddVertex(c, nc, col);
  AddVertex(d, nd, col);
  // cross(b - a, c - a) has the sign of the side the quad faces.
  if (glm::dot(glm::cross(b - a, c - a), outward) >= 0)
    mesh_.indices.insert(mesh_.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  else
    mesh_.indices.insert(mesh_.indices.end(), {first, first + 2, first + 1, first, first + 3, first + 2});
}

void MeshBuilder::AddDisc(Vec3 center, float innerRadius, float outerRadius, int segments, float facing, Color col) {
  segments = std::max(segments, 3);
  Vec3 out(facing < 0 ? -1.f : 1.f, 0, 0);
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * float(i) / float(segments), a1 = kTau * float(i + 1) / float(segments);
    Vec3 d0(0, std::cos(a0), std::sin(a0)), d1(0, std::cos(a1), std::sin(a1));
    if (innerRadius <= 1e-6f)
      AddTriangleFacing(center, center + d0 * outerRadius, center + d1 * outerRadius, out, col);
    else
      AddQuadFacing(center + d0 * innerRadius, center + d0 * outerRadius, center + d1 * outerRadius,
                    center + d1 * innerRadius, out, col);
  }
}

void MeshBuilder::AddFrustum(Vec3 base, float r0, float r1, float height, int segments, Color col) {
  segments = std::max(segments, 3);
  float slope = (r0 - r1) / std::max(height, 1e-6f);
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * float(i) / float(segments), a1 = kTau * float(i + 1) / float(segments);
    Vec3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
    Vec3 n0 = SafeNormal(d0 + Vec3(0, slope, 0), vec3::up), n1 = SafeNormal(d1 + Vec3(0, slope, 0), vec3::up);
    Vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
    Vec3 t0 = base + d0 * r1 + Vec3(0, height, 0), t1 = base + d1 * r1 + Vec3(0, height, 0);
    AddSmoothQuad(b0, n0, b1, n1, t1, n1, t0, n0, n0 + n1, col);
    if (r1 > 1e-6f) AddTriangleFacing(base + Vec3(0, height, 0), t0, t1, vec3::up, col);
  }
}

void MeshBuilder::AddCone(Vec3 base, float radius, float height, int segments, Color col) {
  AddFrustum(base, radius, 0, height, segments, col);
}

void MeshBuilder::AddGrid(Vec3 center, Vec2 size, int cellsX, int cellsZ, Color col, float bumpHeight) {
  cellsX = std::max(cellsX, 1);
  cellsZ = std::max(cellsZ, 1);
  float dx = size.x / float(cellsX), dz = size.y / float(cellsZ);
  Vec3 origin = center - Vec3(size.x * 0.5f, 0, size.y * 0.5f);
  auto at = [&](int i, int k) {
    Vec3 p = origin + Vec3(dx * float(i), 0, dz * float(k));
    if (bumpHeight > 0) p.y += bumpHeight * Bump(p.x, p.z);
    return p;
  };
  for (int k = 0; k < cellsZ; ++k)
    for (int i = 0; i < cellsX; ++i) {
      Vec3 a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
      AddTriangleFacing(a, b, c, vec3::up, col);
      AddTriangleFacing(a, c, d, vec3::up, col);
    }
}

void MeshBuilder::AddRibbon(std::span<const Vec3> points, const RibbonOptions& opt, Color col) {
  size_t n = points.size();
  if (n < 2) return;
  auto tangent = [&](size_t i) {
    size_t prev = i == 0 ? (opt.closed ? n - 1 : 0) : i - 1;
    size_t next = i + 1 == n ? (opt.closed ? 0 : n - 1) : i + 1;
    Vec3 t = points[next] - points[prev];
    t.y = 0;
    return SafeNormal(t, vec3::forward);
  };
  // Right of a heading in the game's axes: +z forward gives +x right.
  auto rightOf = [](Vec3 t) { return Vec3(t.z, 0, -t.x); };
  float halfW = opt.width * 0.5f;
  size_t segs = opt.closed ? n : n - 1;
  float along = 0;
  for (size_t s = 0; s < segs; ++s) {
    size_t i = s, j = (s + 1) % n;
    Vec3 ri = rightOf(tangent(i)), rj = rightOf(tangent(j));
    Vec3 lift(0, opt.lift, 0);
    Vec3 li0 = points[i] + ri * (opt.offset - halfW) + lift, ri0 = points[i] + ri * (opt.offset + halfW) + lift;
    Vec3 lj0 = points[j] + rj * (opt.offset - halfW) + lift, rj0 = points[j] + rj * (opt.offset + halfW) + lift;
    float len = glm::length(points[j] - points[i]);
    Color c = col;
    if (opt.stripeLength > 0 && (int(std::floor((along + len * 0.5f) / opt.stripeLength)) & 1))
      c = opt.stripeColor;
    Vec3 up = vec3::up;
    uint32_t base = vertexCount();
    AddVertex(li0, up, c, {0, along * opt.uvScale});
    AddVertex(ri0, up, c, {1, along * opt.uvScale});
    AddVertex(rj0, up, c, {1, (along + len) * opt.uvScale});
    AddVertex(lj0, up, c, {0, (along + len) * opt.uvScale});
    if (glm::dot(glm::cross(ri0 - li0, rj0 - li0), up) >= 0)
      mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
      mesh_.indices.insert(mesh_.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    along += len;
  }
}

Mesh MeshBuilder::Build() {
  Mesh out = std::move(mesh_);
  out.name = name_;
  out.RecalculateBounds();
  mesh_ = Mesh{};
  return out;
}

std::shared_ptr<const Mesh> MeshBuilder::BuildShared() { return std::make_shared<const Mesh>(Build()); }

// --- ready-made meshes --------------------------------------------------------------

Mesh MakeBox(Vec3 size, Color col) {
  MeshBuilder b("box");
  b.AddBox(vec3::zero, size, col);
  return b.Build();
}

Mesh MakeRoundedBox(Vec3 size, float bevel, Color col) {
  MeshBuilder b("rounded_box");
  b.AddRoundedBox(vec3::zero, size, bevel, col);
  return b.Build();
}

Mesh MakeCylinder(float radius, float width, int segments, Color col) {
  MeshBuilder b("cylinder");
  b.AddCylinder(vec3::zero, radius, width, segments, col, col);
  return b.Build();
}

Mesh MakeWheel(float radius, float width, int spokes) {
  MeshBuilder b("wheel");
  const int seg = 18;
  float hw = width * 0.5f;
  b.AddCylinder(vec3::zero, radius, width, seg, colors::kTyre, colors::kTyre);
  spokes = std::clamp(spokes, 3, 12);
  for (float side : {1.0f, -1.0f}) {
    // Layers stand a little proud of the sidewall so that each one shows over the last.
    float x = side * hw;
    b.AddDisc({x + side * 0.004f, 0, 0}, 0, radius * 0.62f, seg, side, colors::kTrim);
    b.AddDisc({x + side * 0.008f, 0, 0}, radius * 0.55f, radius * 0.64f, seg, side, colors::kPaint);
    b.AddDisc({x + side * 0.008f, 0, 0}, 0, radius * 0.14f, 8, side, colors::kPaint);
    for (int i = 0; i < spokes; ++i) {
      float a = kTau * float(i) / float(spokes);
      Vec3 dir(0, std::cos(a), std::sin(a));
      Vec3 mid = Vec3(x + side * 0.008f, 0, 0) + dir * (radius * 0.345f);
      // A spoke is a thin box along dir: build it upright, then turn it about x.
      Mat4 m = glm::translate(Mat4(1.0f), mid) * glm::rotate(Mat4(1.0f), a, Vec3(1, 0, 0));
      b.SetTransform(m);
      b.AddBox(vec3::zero, {0.012f, radius * 0.42f, radius * 0.09f}, colors::kPaint);
      b.ResetTransform();
    }
  }
  return b.Build();
}

Mesh MakeCone(float height, float radius) {
  MeshBuilder b("cone");
  float foot = height * 0.06f;
  b.AddBox({0, foot * 0.5f, 0}, {radius * 2.3f, foot, radius * 2.3f}, colors::kConeOrange);
  float r = radius, top = radius * 0.15f, h = height - foot;
  auto radiusAt = [&](float t) { return r + (top - r) * t; };
  float t0 = 0.45f, t1 = 0.68f;
  b.AddFrustum({0, foot, 0}, radiusAt(0), radiusAt(t0), h * t0, 12, colors::kConeOrange);
  b.AddFrustum({0, foot + h * t0, 0}, radiusAt(t0), radiusAt(t1), h * (t1 - t0), 12, colors::kConeStripe);
  b.AddFrustum({0, foot + h * t1, 0}, radiusAt(t1), top, h * (1 - t1), 12, colors::kConeOrange);
  return b.Build();
}

Mesh MakeGrid(Vec2 size, int cellsX, int cellsZ, Color col, float bumpHeight) {
  MeshBuilder b("grid");
  b.AddGrid(vec3::zero, size, cellsX, cellsZ, col, bumpHeight);
  return b.Build();
}

Mesh MakeRibbon(std::span<const Vec3> points, const RibbonOptions& opt, Color col) {
  MeshBuilder b("ribbon");
  b.AddRibbon(points, opt, col);
  return b.Build();
}

// --- car body -----------------------------------------------------------------------

Mesh MakeCarBody(const CarBodyShape& s) {
  MeshBuilder b("car_body");
  float L = std::max(s.length, 1.0f), W = std::max(s.width, 0.5f);
  float H = std::max(s.hullHeight, 0.2f), C = std::max(s.cabinHeight, 0.1f);
  float bevel = std::max(s.bevel, 0.0f);

  // Hull: a bevelled slab, slightly lower at the nose (a second, shorter slab on top at the
  // rear gives the wedge of a sports car without sloped faces).
  b.AddRoundedBox({0, H * 0.5f, 0}, {W, H, L}, bevel, colors::kPaint);

  // Cabin: a frustum of a box; the glass sides are dark, the roof is paint.
  float cl = std::clamp(s.cabinLength, 0.6f, L * 0.85f);
  float zb0, zb1, zt0, zt1; // cabin floor and roof, rear and front ends
  switch (s.style) {
  case BodyStyle::Hatch:
    zb0 = -L * 0.5f + 0.12f;
    zb1 = zb0 + cl;
    zt0 = zb0 + 0.12f;
    zt1 = zb1 - cl * 0.35f;
    break;
  case BodyStyle::Wagon:
    zb0 = -L * 0.5f + 0.08f;
    zb1 = s.cabinOffset + cl * 0.5f;
    zt0 = zb0 + 0.05f;
    zt1 = zb1 - cl * 0.3f;
    break;
  case BodyStyle::Coupe:
  default:
    zb0 = s.cabinOffset - cl * 0.5f;
    zb1 = s.cabinOffset + cl * 0.5f;
    zt0 = zb0 + cl * 0.3f;
    zt1 = zb1 - cl * 0.28f;
    break;
  }
  float wb = W * 0.84f * 0.5f, wt = W * 0.7f * 0.5f;
  float y0 = H, y1 = H + C;
  Vec3 bl0(-wb, y0, zb0), br0(wb, y0, zb0), bl1(-wb, y0, zb1), br1(wb, y0, zb1);
  Vec3 tl0(-wt, y1, zt0), tr0(wt, y1, zt0), tl1(-wt, y1, zt1), tr1(wt, y1, zt1);
  b.AddQuadFacing(tl0, tr0, tr1, tl1, vec3::up, colors::kPaint);                     // roof
  b.AddQuadFacing(bl1, br1, tr1, tl1, {0, 0.5f, 1}, colors::kGlass);                // windscreen
  b.AddQuadFacing(bl0, br0, tr0, tl0, {0, 0.5f, -1}, colors::kGlass);               // rear glass
  b.AddQuadFacing(bl0, bl1, tl1, tl0, {-1, 0.3f, 0}, colors::kGlass);               // left side
  b.AddQuadFacing(br0, br1, tr1, tr0, {1, 0.3f, 0}, colors::kGlass);                // right side
  // Pillars between the side windows, in paint, standing a hair proud of the glass.
  float zp = (zb0 + zb1) * 0.5f, zpt = (zt0 + zt1) * 0.5f;
  for (float sx : {-1.0f, 1.0f}) {
    Vec3 o(sx * 0.006f, 0, 0);
    Vec3 a(sx * wb, y0, zp - 0.06f), c(sx * wt, y1, zpt + 0.06f);
    Vec3 bq(sx * wb, y0, zp + 0.06f), d(sx * wt, y1, zpt - 0.06f);
    b.AddQuadFacing(a + o, bq + o, c + o, d + o, {sx, 0.3f, 0}, colors::kPaint);
  }

  // Bumpers, grille, skirts: trim.
  b.AddRoundedBox({0, H * 0.22f, L * 0.5f}, {W * 1.02f, H * 0.3f, 0.16f}, 0.04f, colors::kTrim);
  b.AddRoundedBox({0, H * 0.22f, -L * 0.5f}, {W * 1.02f, H * 0.3f, 0.16f}, 0.04f, colors::kTrim);
  b.AddBox({0, H * 0.55f, L * 0.5f + 0.005f}, {W * 0.36f, H * 0.22f, 0.02f}, colors::kTrim);
  for (float sx : {-1.0f, 1.0f})
    b.AddBox({sx * W * 0.5f, H * 0.08f, 0}, {0.04f, H * 0.16f, L * 0.6f}, colors::kTrim);

  // Lights.
  for (float sx : {-1.0f, 1.0f}) {
    b.AddBox({sx * W * 0.33f, H * 0.62f, L * 0.5f + 0.01f}, {W * 0.2f, H * 0.14f, 0.03f}, colors::kHeadlight);
    b.AddBox({sx * W * 0.35f, H * 0.65f, -L * 0.5f - 0.01f}, {W * 0.18f, H * 0.12f, 0.03f}, colors::kTaillight);
  }

  if (s.spoiler) {
    float zs = -L * 0.5f + 0.18f;
    for (float sx : {-1.0f, 1.0f})
      b.AddBox({sx * W * 0.32f, H + 0.09f, zs}, {0.05f, 0.18f, 0.1f}, colors::kTrim);
    b.AddRoundedBox({0, H + 0.2f, zs - 0.03f}, {W * 0.92f, 0.05f, 0.3f}, 0.02f, colors::kPaint);
  }
  return b.Build();
}

} // namespace cs
