/*
 * Builds triangle meshes from code. The low-level calls append vertices and indices to mesh_, with
 * positions and normals passing through the builder's current transform; the larger parts are put
 * together from those calls, and Build moves the result out. The facing variants take a rough
 * outward direction and fix the winding, so callers need not track corner order. The second half
 * assembles ready-made meshes: cones, wheels, car bodies, hoods and spoilers. MakeCarBody and
 * MeasureCarBody derive their sizes from the same two helpers, so fitted parts line up with the
 * body. A transform stays in force until reset, so the code that sets one resets it straight after
 * its box.
 */
#include "engine/core/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace cs {

namespace {

constexpr float kTau = 6.28318530718f;

// A triangle with no area has a zero cross product; the fallback keeps the division by zero, and
// so NaN normals, out of the mesh.
Vec3 SafeNormal(Vec3 v, Vec3 fallback) {
  float l = glm::length(v);
  return l > 1e-9f ? v / l : fallback;
}

// Smooth, deterministic height pattern for bumpy ground (no random source needed).
float Bump(float x, float z) {
  // The two waves add at most 0.25 each way to 0.5, so the result stays within 0..1 and ground is
  // only ever raised, by at most the bumpHeight AddGrid is given.
  return 0.5f + 0.25f * std::sin(x * 0.071f + 1.3f) * std::cos(z * 0.053f - 0.4f) +
         0.25f * std::sin((x + z) * 0.031f + 2.1f);
}

} // namespace

// --- raw geometry -------------------------------------------------------------------

Vec3 MeshBuilder::N(Vec3 n) const {
  // With w = 0 a translation has no effect on the direction. Normalising again takes out the
  // stretch a scaling transform would leave.
  return SafeNormal(Vec3(normalXf_ * Vec4(n, 0)), vec3::up);
}

// The triangle, quad and ribbon calls all store their vertices through here, so the transform is
// applied once and in one place. Callers pass untransformed points and must not transform them
// beforehand.
void MeshBuilder::AddVertex(Vec3 p, Vec3 n, Color col, Vec2 uv) {
  Vertex v;
  v.position = P(p);
  v.normal = N(n);
  v.color = col;
  v.uv = uv;
  mesh_.vertices.push_back(v);
}

// Gives the triangle three vertices of its own with one flat normal. Nothing is shared with its
// neighbours, which keeps the edges between parts sharp.
void MeshBuilder::AddTriangle(Vec3 a, Vec3 b, Vec3 c, Color col) {
  Vec3 n = SafeNormal(glm::cross(b - a, c - a), vec3::up);
  // Read before the vertices are added, because the indices count from the first new one.
  uint32_t base = vertexCount();
  AddVertex(a, n, col);
  AddVertex(b, n, col);
  AddVertex(c, n, col);
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color col) {
  // The normal comes from the first triangle, a-b-c; if that has no area, as when a and b
  // coincide, the second one, a-c-d, supplies it. One normal serves all four corners, so the quad
  // is expected to be flat or nearly so.
  Vec3 n = SafeNormal(glm::cross(b - a, c - a), SafeNormal(glm::cross(c - a, d - a), vec3::up));
  uint32_t base = vertexCount();
  AddVertex(a, n, col, {0, 0});
  AddVertex(b, n, col, {1, 0});
  AddVertex(c, n, col, {1, 1});
  AddVertex(d, n, col, {0, 1});
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshBuilder::AddTriangleFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 outward, Color col) {
  // Swapping two corners reverses the winding, and AddTriangle then computes the opposite normal,
  // so the lighting and the visible side stay in step. Only the sign of the dot product counts:
  // outward need not be of unit length or exactly perpendicular.
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, c);
  AddTriangle(a, b, c, col);
}

void MeshBuilder::AddQuadFacing(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward, Color col) {
  // Swapping b and d walks the same outline the other way round, a-d-c-b. Swapping b and c, as for
  // a triangle, would make the outline cross itself.
  if (glm::dot(glm::cross(b - a, c - a), outward) < 0) std::swap(b, d);
  AddQuad(a, b, c, d, col);
}

// --- parts --------------------------------------------------------------------------

void MeshBuilder::AddBox(Vec3 center, Vec3 size, Color col) {
  // A negative size would mirror the box and turn its faces inwards, so the sign is dropped.
  Vec3 h = glm::abs(size) * 0.5f;
  // For each face: normal n and tangents u, v with cross(u, v) = n.
  static const Vec3 faces[6][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  for (auto& f : faces) {
    // Each row of the table is a unit axis, so multiplying by h picks out one half extent: for the
    // first face n is (h.x, 0, 0), u is (0, h.y, 0) and v is (0, 0, h.z). As cross(u, v) points
    // along n, plain AddQuad already winds the face outwards.
    Vec3 n = f[0] * h, u = f[1] * h, v = f[2] * h;
    Vec3 c = center + n;
    AddQuad(c - u - v, c + u - v, c + u + v, c - u + v, col);
  }
}

void MeshBuilder::AddRoundedBox(Vec3 center, Vec3 size, float bevel, Color col) {
  Vec3 h = glm::abs(size) * 0.5f;
  // The bevel may take at most two thirds of the smallest half extent, so some flat face is left
  // on each side. The 0.03 thick panel in MakeHood has a half height of 0.015, so its bevel of
  // 0.012 is cut to 0.01.
  float b = std::clamp(bevel, 0.0f, std::min({h.x, h.y, h.z}) * 2.0f / 3.0f);
  // Without a bevel the strips and corner triangles would have no area, so a plain box does.
  if (b <= 1e-5f) {
    AddBox(center, size, col);
    return;
  }
  // F(a, s): the corner of the face on axis a (side s[a]) nearest the box corner s.
  auto F = [&](int a, Vec3 s) {
    // On its own axis the point lies on the full half extent, on the other two it is pulled in by
    // the bevel. Each box corner thus has three such points, one per face. Faces, edge strips and
    // corner triangles all take their corners from here, which is why they meet without gaps.
    Vec3 p;
    for (int k = 0; k < 3; ++k) p[k] = k == a ? s[k] * h[k] : s[k] * (h[k] - b);
    return center + p;
  };
  // Faces, inset by the bevel.
  for (int a = 0; a < 3; ++a)
    for (float sa : {-1.0f, 1.0f}) {
      // u and v are the two axes that span the face. The four sign vectors go round it in order,
      // as the quad needs; their sense differs between the two sides, and AddQuadFacing evens that
      // out.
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
    // The edge runs along c, and a and bb are the axes of the two faces it joins. Three axes times
    // four sign pairs make the twelve edges; lo and hi are the two ends of one edge.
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
    // The low three bits of i choose the side on x, y and z: i = 5 gives (1, -1, 1). The same
    // vector points away from the centre, so it also serves as the outward direction.
    Vec3 s((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
    AddTriangleFacing(F(0, s), F(1, s), F(2, s), s, col);
  }
}

// The axis runs along x, as a wheel's axle does, and the ring lies in the y-z plane. Neighbouring
// segments do not share vertices, yet they shade as one round surface because both use the same
// radial normal at the common edge. The caps bring their own flat normals, so the rim stays sharp.
void MeshBuilder::AddCylinder(Vec3 center, float radius, float width, int segments, Color side, Color caps) {
  // Fewer than three segments enclose no area, and zero would divide by zero below.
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

// The caller's normals are stored as given, and only the index order depends on outward. That
// differs from AddQuadFacing, where the normal follows the winding, so the normals passed in must
// already point to the visible side.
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
  // The disc lies in the y-z plane and looks along x; only the sign of facing counts, with 0 taken
  // as +x.
  Vec3 out(facing < 0 ? -1.f : 1.f, 0, 0);
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * float(i) / float(segments), a1 = kTau * float(i + 1) / float(segments);
    Vec3 d0(0, std::cos(a0), std::sin(a0)), d1(0, std::cos(a1), std::sin(a1));
    // A solid disc is a fan of triangles round the centre. Quads with no inner radius would each
    // carry one triangle without area.
    if (innerRadius <= 1e-6f)
      AddTriangleFacing(center, center + d0 * outerRadius, center + d1 * outerRadius, out, col);
    else
      AddQuadFacing(center + d0 * innerRadius, center + d0 * outerRadius, center + d1 * outerRadius,
                    center + d1 * innerRadius, out, col);
  }
}

// Stands on base with its axis along y. The top is closed when r1 is above 1e-6, but the bottom is
// left open, so whatever the frustum stands on has to hide it.
void MeshBuilder::AddFrustum(Vec3 base, float r0, float r1, float height, int segments, Color col) {
  segments = std::max(segments, 3);
  // The side's normal tilts upwards by the radius lost per unit of height. With r0 = 1, r1 = 0 and
  // height 1 the slope is 1 and the normals rise at 45 degrees; a straight tube has slope 0 and
  // level normals.
  float slope = (r0 - r1) / std::max(height, 1e-6f);
  for (int i = 0; i < segments; ++i) {
    float a0 = kTau * float(i) / float(segments), a1 = kTau * float(i + 1) / float(segments);
    Vec3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
    Vec3 n0 = SafeNormal(d0 + Vec3(0, slope, 0), vec3::up), n1 = SafeNormal(d1 + Vec3(0, slope, 0), vec3::up);
    Vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
    Vec3 t0 = base + d0 * r1 + Vec3(0, height, 0), t1 = base + d1 * r1 + Vec3(0, height, 0);
    // For a cone t0 and t1 fall on one point. The facing test looks at b0, b1 and t1, which still
    // form a real triangle; only the second half of the quad has no area.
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
  // size.y is the extent along z, not a height.
  float dx = size.x / float(cellsX), dz = size.y / float(cellsZ);
  Vec3 origin = center - Vec3(size.x * 0.5f, 0, size.y * 0.5f);
  auto at = [&](int i, int k) {
    Vec3 p = origin + Vec3(dx * float(i), 0, dz * float(k));
    // The height depends on the position alone, so cells that share a corner compute the same
    // height for it and no cracks open between them.
    if (bumpHeight > 0) p.y += bumpHeight * Bump(p.x, p.z);
    return p;
  };
  for (int k = 0; k < cellsZ; ++k)
    for (int i = 0; i < cellsX; ++i) {
      // On bumpy ground the four corners are not in one plane, so the cell is split along a-c and
      // each half gets its own flat normal. That costs six vertices a cell: 10 by 10 cells make
      // 600.
      Vec3 a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
      AddTriangleFacing(a, b, c, vec3::up, col);
      AddTriangleFacing(a, c, d, vec3::up, col);
    }
}

void MeshBuilder::AddRibbon(std::span<const Vec3> points, const RibbonOptions& opt, Color col) {
  size_t n = points.size();
  // A single point has no direction, so nothing is added.
  if (n < 2) return;
  auto tangent = [&](size_t i) {
    // The heading at a point runs from the point before it to the one after. With five points,
    // index 0 uses 4 and 1 on a closed ribbon, but 0 and 1 on an open one, where the ends have a
    // neighbour on one side only.
    size_t prev = i == 0 ? (opt.closed ? n - 1 : 0) : i - 1;
    size_t next = i + 1 == n ? (opt.closed ? 0 : n - 1) : i + 1;
    Vec3 t = points[next] - points[prev];
    // Dropping the height keeps the ribbon level from side to side, even on a slope.
    t.y = 0;
    return SafeNormal(t, vec3::forward);
  };
  // Right of a heading in the game's axes: +z forward gives +x right.
  auto rightOf = [](Vec3 t) { return Vec3(t.z, 0, -t.x); };
  float halfW = opt.width * 0.5f;
  // A closed ribbon has one segment more, from the last point back to the first.
  size_t segs = opt.closed ? n : n - 1;
  float along = 0;
  for (size_t s = 0; s < segs; ++s) {
    size_t i = s, j = (s + 1) % n;
    // The sideways direction belongs to the point and not to the segment, so two segments that
    // meet at a point compute the same edge corners and join without a gap.
    Vec3 ri = rightOf(tangent(i)), rj = rightOf(tangent(j));
    Vec3 lift(0, opt.lift, 0);
    // The offset moves the strip sideways, positive to the right. With width 2 and offset 5 the
    // edges lie 4 and 6 to the right of the points.
    Vec3 li0 = points[i] + ri * (opt.offset - halfW) + lift, ri0 = points[i] + ri * (opt.offset + halfW) + lift;
    Vec3 lj0 = points[j] + rj * (opt.offset - halfW) + lift, rj0 = points[j] + rj * (opt.offset + halfW) + lift;
    // Measured between the given points and not along the shifted edges, so ribbons with different
    // offsets over the same points keep their stripes and texture in step.
    float len = glm::length(points[j] - points[i]);
    Color c = col;
    // A segment has one colour, chosen at its middle. With stripes of length 2, a segment from 3
    // to 4 gives 3.5 / 2 = 1.75, rounded down to 1, which is odd, so it takes stripeColor. Stripes
    // can therefore change only at points, and segments longer than a stripe skip some.
    if (opt.stripeLength > 0 && (int(std::floor((along + len * 0.5f) / opt.stripeLength)) & 1))
      c = opt.stripeColor;
    Vec3 up = vec3::up;
    uint32_t base = vertexCount();
    AddVertex(li0, up, c, {0, along * opt.uvScale});
    AddVertex(ri0, up, c, {1, along * opt.uvScale});
    AddVertex(rj0, up, c, {1, (along + len) * opt.uvScale});
    AddVertex(lj0, up, c, {0, (along + len) * opt.uvScale});
    // For a straight run towards +z the cross product points down, so the second order is the
    // usual one there. The test keeps the triangles facing up in either case.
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
  // A built mesh never grows: the room its vectors doubled into while parts were added (up
  // to half of them: a car's wheel styles are megabytes) goes back.
  out.vertices.shrink_to_fit();
  out.indices.shrink_to_fit();
  // A moved-from mesh is in no particular state, so a fresh one is put in its place. The builder
  // starts empty again, and calling Build twice gives the parts only once.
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

// The axle lies along x, and both faces get the same layers, with side mirroring them outwards.
// Hub, spokes and ring are separate pieces that overlap a little and are never joined into one
// surface.
Mesh MakeWheel(float radius, float width, int spokes) {
  MeshBuilder b("wheel");
  const int seg = 18;
  float hw = width * 0.5f;
  b.AddCylinder(vec3::zero, radius, width, seg, colors::kTyre, colors::kTyre);
  // Keeps the spoke count within what the face can show, and above zero for the division in the
  // loop.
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
      // The spoke's middle is at 0.345 of the radius and its length is 0.42, so it reaches from
      // 0.135 to 0.555. Its ends thus slip just under the hub, which goes to 0.14, and the ring,
      // which starts at 0.55.
      Vec3 mid = Vec3(x + side * 0.008f, 0, 0) + dir * (radius * 0.345f);
      // A spoke is a thin box along dir: build it upright, then turn it about x.
      Mat4 m = glm::translate(Mat4(1.0f), mid) * glm::rotate(Mat4(1.0f), a, Vec3(1, 0, 0));
      b.SetTransform(m);
      b.AddBox(vec3::zero, {0.012f, radius * 0.42f, radius * 0.09f}, colors::kPaint);
      // Without the reset, the discs of the other side would be turned and moved with the last
      // spoke.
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
  // One straight taper serves all three sections, so each starts with the radius the one below
  // ended with. For a radius of 0.2 the top is 0.03, and the stripe starts at 0.2 - 0.17 * 0.45 =
  // 0.1235.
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

namespace {

// The cabin of a body style: floor (zb) and roof (zt) ends, rear and front, half widths at
// floor and roof, and how many pillars split the side glass. Shared by the body and the
// layout of its parts, so a hood always ends at the windscreen.
struct Cabin {
  float zb0 = 0, zb1 = 0, zt0 = 0, zt1 = 0;
  float wb = 0, wt = 0, y0 = 0, y1 = 0;
  int pillars = 1;
  bool open = false; // no roof: a windscreen and a cockpit
};

struct BodyDims {
  float L, W, H, C, bevel;
};

// The lower limits keep a shape with tiny or negative numbers buildable. Both the body and its
// layout read their sizes from here, so the limits apply to both alike.
BodyDims DimsOf(const CarBodyShape& s) {
  return {std::max(s.length, 1.0f), std::max(s.width, 0.5f), std::max(s.hullHeight, 0.2f),
          std::max(s.cabinHeight, 0.1f), std::max(s.bevel, 0.0f)};
}

Cabin CabinOf(const CarBodyShape& s) {
  BodyDims d = DimsOf(s);
  float L = d.L, C = d.C;
  // The lower limit of L in DimsOf is 1, so the upper bound here is at least 0.85 and never falls
  // below 0.6, as std::clamp requires.
  float cl = std::clamp(s.cabinLength, 0.6f, L * 0.85f);
  float off = s.cabinOffset;
  Cabin c;
  // The body's middle is z = 0 and the nose is at +z. Hatch and Van are anchored at the tail,
  // Wagon has its rear there but its front set by the offset, and the rest are centred on the
  // offset. The roof is set in from the floor to give the glass its slope: a Sedan with cl = 2 and
  // offset 0 has a floor from -1 to 1 and a roof from -0.56 to 0.48.
  switch (s.style) {
  case BodyStyle::Hatch:
    c.zb0 = -L * 0.5f + 0.12f;
    c.zb1 = c.zb0 + cl;
    c.zt0 = c.zb0 + 0.12f;
    c.zt1 = c.zb1 - cl * 0.35f;
    break;
  case BodyStyle::Wagon:
    c.zb0 = -L * 0.5f + 0.08f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + 0.05f;
    c.zt1 = c.zb1 - cl * 0.3f;
    c.pillars = 2;
    break;
  case BodyStyle::Sedan:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + cl * 0.22f;
    c.zt1 = c.zb1 - cl * 0.26f;
    c.pillars = 2;
    break;
  case BodyStyle::Pickup:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + 0.04f;
    c.zt1 = c.zb1 - cl * 0.3f;
    break;
  case BodyStyle::Roadster:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0;
    c.zt1 = c.zb1 - C * 0.7f;
    c.open = true;
    break;
  case BodyStyle::Van:
    c.zb0 = -L * 0.5f + 0.06f;
    c.zb1 = std::min(c.zb0 + cl, L * 0.5f - 0.3f);
    c.zt0 = c.zb0 + 0.03f;
    c.zt1 = c.zb1 - C * 0.45f;
    c.pillars = 2;
    break;
  case BodyStyle::Fastback:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + cl * 0.48f;
    c.zt1 = c.zb1 - cl * 0.3f;
    break;
  case BodyStyle::Wedge:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + cl * 0.3f;
    c.zt1 = c.zb1 - cl * 0.48f;
    break;
  case BodyStyle::Coupe:
  default:
    c.zb0 = off - cl * 0.5f;
    c.zb1 = off + cl * 0.5f;
    c.zt0 = c.zb0 + cl * 0.3f;
    c.zt1 = c.zb1 - cl * 0.28f;
    break;
  }
  // These limits keep the cabin's foot on the hull. The roof ends were worked out earlier and do
  // not move with it, so a cabin cut short here gets steeper glass, not a shorter roof.
  c.zb0 = std::max(c.zb0, -L * 0.5f + 0.04f);
  c.zb1 = std::min(c.zb1, L * 0.5f - 0.1f);
  c.wb = d.W * 0.84f * 0.5f;
  c.wt = d.W * (s.style == BodyStyle::Van ? 0.8f : 0.7f) * 0.5f;
  c.y0 = d.H;
  c.y1 = d.H + C;
  return c;
}

// In these three styles the cabin starts right at the tail, so there is no rear deck to carry a
// spoiler.
bool SpoilerOnRoof(BodyStyle s) { return s == BodyStyle::Hatch || s == BodyStyle::Wagon || s == BodyStyle::Van; }

} // namespace

// Adds overlapping parts in body space: x across, y = 0 at the hull's underside, z towards the
// nose. The parts only touch or sink into each other, so one can be changed alone as long as it
// still reaches its neighbour. Cabin positions must come from CabinOf, because MeasureCarBody
// places hoods and spoilers by the same numbers.
Mesh MakeCarBody(const CarBodyShape& s) {
  MeshBuilder b("car_body");
  BodyDims d = DimsOf(s);
  float L = d.L, W = d.W, H = d.H;
  Cabin c = CabinOf(s);

  // Hull: a bevelled slab.
  b.AddRoundedBox({0, H * 0.5f, 0}, {W, H, L}, d.bevel, colors::kPaint);

  float y0 = c.y0, y1 = c.y1, wb = c.wb, wt = c.wt;
  if (!c.open) {
    // Cabin: a frustum of a box; the glass sides are dark, the roof is paint.
    Vec3 bl0(-wb, y0, c.zb0), br0(wb, y0, c.zb0), bl1(-wb, y0, c.zb1), br1(wb, y0, c.zb1);
    Vec3 tl0(-wt, y1, c.zt0), tr0(wt, y1, c.zt0), tl1(-wt, y1, c.zt1), tr1(wt, y1, c.zt1);
    // In the corner names b and t stand at floor and roof, l and r at left and right, 0 and 1 at
    // rear and front. The cabin has no underside, since it rests on the hull.
    b.AddQuadFacing(tl0, tr0, tr1, tl1, vec3::up, colors::kPaint);                     // roof
    b.AddQuadFacing(bl1, br1, tr1, tl1, {0, 0.5f, 1}, colors::kGlass);                // windscreen
    b.AddQuadFacing(bl0, br0, tr0, tl0, {0, 0.5f, -1}, colors::kGlass);               // rear glass
    b.AddQuadFacing(bl0, bl1, tl1, tl0, {-1, 0.3f, 0}, colors::kGlass);               // left side
    b.AddQuadFacing(br0, br1, tr1, tr0, {1, 0.3f, 0}, colors::kGlass);                // right side
    // Pillars between the side windows, in paint, standing a hair proud of the glass.
    for (int p = 0; p < c.pillars; ++p) {
      // A single pillar sits halfway; two sit at 0.36 and 0.70 of the length.
      float f = c.pillars == 1 ? 0.5f : 0.36f + 0.34f * float(p);
      // The same fraction is taken along floor and roof, so the pillar leans with the glass around
      // it.
      float zp = c.zb0 + (c.zb1 - c.zb0) * f, zpt = c.zt0 + (c.zt1 - c.zt0) * f;
      for (float sx : {-1.0f, 1.0f}) {
        Vec3 o(sx * 0.006f, 0, 0);
        Vec3 a(sx * wb, y0, zp - 0.06f), cc(sx * wt, y1, zpt + 0.06f);
        Vec3 bq(sx * wb, y0, zp + 0.06f), dd(sx * wt, y1, zpt - 0.06f);
        b.AddQuadFacing(a + o, bq + o, cc + o, dd + o, {sx, 0.3f, 0}, colors::kPaint);
      }
    }
    if (s.roofRack) {
      for (float f : {0.15f, 0.85f})
        b.AddBox({0, y1 + 0.05f, c.zt0 + (c.zt1 - c.zt0) * f}, {wt * 1.9f, 0.04f, 0.05f}, colors::kTrim);
      // The rails fill the height from the roof to 0.05 above it, and the cross bars run from 0.03
      // to 0.07, so the bars rest in the rails instead of floating.
      for (float sx : {-1.0f, 1.0f}) {
        b.AddBox({sx * wt * 0.9f, y1 + 0.025f, (c.zt0 + c.zt1) * 0.5f}, {0.05f, 0.05f, (c.zt1 - c.zt0) * 0.9f}, colors::kTrim);
      }
    }
  } else {
    // Open cockpit: a dark tub, two seats with fairings behind them, a framed windscreen.
    float zc0 = c.zb0 + 0.05f, zc1 = c.zb1 - 0.05f;
    // The tub is a thin plate reaching 0.009 above the hull. Its underside is sunk by 0.001, so
    // the two surfaces do not lie in one plane and flicker.
    b.AddBox({0, y0 + 0.004f, (zc0 + zc1) * 0.5f}, {wb * 1.8f, 0.01f, zc1 - zc0}, colors::kTrim);
    for (float sx : {-1.0f, 1.0f}) {
      float seatZ = c.zb0 + (c.zb1 - c.zb0) * 0.35f;
      b.AddBox({sx * W * 0.2f, y0 + 0.1f, seatZ}, {W * 0.24f, 0.2f, 0.34f}, colors::kTrim);
      b.AddBox({sx * W * 0.2f, y0 + 0.25f, seatZ - 0.16f}, {W * 0.24f, 0.5f, 0.08f}, colors::kTrim);
      b.AddRoundedBox({sx * W * 0.2f, y0 + 0.1f, c.zb0 - 0.1f}, {W * 0.24f, 0.2f, 0.5f}, 0.06f, colors::kPaint);
    }
    Vec3 bl1(-wb, y0, c.zb1), br1(wb, y0, c.zb1), tl1(-wt, y1, c.zt1), tr1(wt, y1, c.zt1);
    b.AddQuadFacing(bl1, br1, tr1, tl1, {0, 0.5f, 1}, colors::kGlass);
    b.AddQuadFacing(bl1, br1, tr1, tl1, {0, -0.5f, -1}, colors::kGlass); // seen from the seats too
    Vec3 up = glm::normalize(tl1 - bl1);
    for (float sx : {-1.0f, 1.0f}) {
      Vec3 foot(sx * wb, y0, c.zb1), top(sx * wt, y1, c.zt1);
      Vec3 mid = (foot + top) * 0.5f;
      float len = glm::length(top - foot);
      float ang = std::atan2(up.z, up.y); // lean of the frame about x
      b.SetTransform(glm::translate(Mat4(1.0f), mid) * glm::rotate(Mat4(1.0f), -ang, Vec3(1, 0, 0)));
      b.AddBox(vec3::zero, {0.04f, len, 0.04f}, colors::kTrim);
      b.ResetTransform();
    }
    b.AddBox({0, y1, c.zt1}, {wt * 2.0f + 0.04f, 0.04f, 0.04f}, colors::kTrim);
  }

  if (s.style == BodyStyle::Pickup) {
    // The bed behind the cab: a dark floor between painted walls and a tailgate.
    float zr = -L * 0.5f + 0.06f, zf = c.zb0 - 0.04f;
    // The bed is built only if more than 0.3 is left between the tail and the cab; a long cab set
    // far back gets none.
    if (zf - zr > 0.3f) {
      // MeasureCarBody adds the same 0.26 to the hull height to rest a pickup's spoiler on these
      // walls, so the two numbers must change together.
      float wall = 0.26f, len = zf - zr, zm = (zr + zf) * 0.5f;
      b.AddBox({0, H + 0.005f, zm}, {W - 0.2f, 0.01f, len}, colors::kTrim);
      for (float sx : {-1.0f, 1.0f})
        b.AddRoundedBox({sx * (W * 0.5f - 0.06f), H + wall * 0.5f, zm}, {0.1f, wall, len}, 0.02f, colors::kPaint);
      b.AddRoundedBox({0, H + wall * 0.5f, zr + 0.04f}, {W - 0.02f, wall, 0.08f}, 0.02f, colors::kPaint);
      b.AddRoundedBox({0, H + wall * 0.5f, zf - 0.04f}, {W - 0.02f, wall, 0.08f}, 0.02f, colors::kPaint);
    }
  }

  // Bumpers, grille, skirts: trim.
  b.AddRoundedBox({0, H * 0.22f, L * 0.5f}, {W * 1.02f, H * 0.3f, 0.16f}, 0.04f, colors::kTrim);
  b.AddRoundedBox({0, H * 0.22f, -L * 0.5f}, {W * 1.02f, H * 0.3f, 0.16f}, 0.04f, colors::kTrim);
  b.AddBox({0, H * 0.55f, L * 0.5f + 0.005f}, {W * 0.36f, H * 0.22f, 0.02f}, colors::kTrim);
  for (float sx : {-1.0f, 1.0f})
    b.AddBox({sx * W * 0.5f, H * 0.08f, 0}, {0.04f, H * 0.16f, L * 0.6f}, colors::kTrim);
  if (s.style == BodyStyle::Wedge)
    for (float sx : {-1.0f, 1.0f}) // side intakes ahead of the rear wheels
      b.AddBox({sx * W * 0.5f, H * 0.55f, c.zb0 + 0.15f}, {0.03f, H * 0.4f, 0.55f}, colors::kVentHole);

  // Wheel arch flares over both axles.
  if (s.flares > 0)
    for (float az : {s.axleFront, s.axleRear})
      for (float sx : {-1.0f, 1.0f})
        b.AddRoundedBox({sx * (W * 0.5f + s.flares * 0.5f - 0.01f), H * 0.62f, az}, {s.flares + 0.02f, H * 0.5f, 1.0f},
                        0.03f, colors::kTrim);

  // Lights.
  for (float sx : {-1.0f, 1.0f}) {
    // The lamps reach 0.025 out of the hull and 0.005 into it, so no gap shows behind them.
    b.AddBox({sx * W * 0.33f, H * 0.62f, L * 0.5f + 0.01f}, {W * 0.2f, H * 0.14f, 0.03f}, colors::kHeadlight);
    b.AddBox({sx * W * 0.35f, H * 0.65f, -L * 0.5f - 0.01f}, {W * 0.18f, H * 0.12f, 0.03f}, colors::kTaillight);
  }
  if (s.lightPod)
    for (float fx : {-0.3f, -0.11f, 0.11f, 0.3f}) {
      b.AddBox({fx * W, H * 0.42f, L * 0.5f + 0.1f}, {0.2f, 0.2f, 0.05f}, colors::kTrim);
      // The lens ends 0.015 in front of its housing, and its back is sunk into it, so the bright
      // face stays visible.
      b.AddBox({fx * W, H * 0.42f, L * 0.5f + 0.13f}, {0.15f, 0.15f, 0.02f}, colors::kHeadlight);
    }

  if (s.spoiler) {
    float zs = -L * 0.5f + 0.18f;
    for (float sx : {-1.0f, 1.0f})
      b.AddBox({sx * W * 0.32f, H + 0.09f, zs}, {0.05f, 0.18f, 0.1f}, colors::kTrim);
    // The plank's underside is at H + 0.175 and the posts end at H + 0.18, so they overlap
    // slightly.
    b.AddRoundedBox({0, H + 0.2f, zs - 0.03f}, {W * 0.92f, 0.05f, 0.3f}, 0.02f, colors::kPaint);
  }
  return b.Build();
}

// Gives the places where separate hoods and spoilers fit, without building any geometry. It
// repeats the path MakeCarBody takes through DimsOf and CabinOf, so the same shape must be passed
// to both.
CarBodyLayout MeasureCarBody(const CarBodyShape& s) {
  BodyDims d = DimsOf(s);
  Cabin c = CabinOf(s);
  CarBodyLayout out;
  // The bonnet runs from the windscreen's foot to just short of the nose.
  float zBack = c.zb1 + 0.04f, zFront = d.L * 0.5f - d.bevel - 0.06f;
  // On a body with a very short nose the hood is stretched back under the windscreen. With the
  // front at 1.86 and the back at 1.79 only 0.07 is left, so the back moves to 1.66 and the length
  // is 0.2.
  if (zFront - zBack < 0.2f) zBack = zFront - 0.2f;
  out.hoodCenter = {0, d.H, (zBack + zFront) * 0.5f};
  // Each side stays clear of the hull's bevel by another 0.06: a width of 1.8 with a bevel of 0.08
  // gives 1.52.
  out.hoodSize = {std::max(d.W - 2 * d.bevel - 0.12f, 0.3f), zFront - zBack};
  if (SpoilerOnRoof(s.style)) {
    // No deck behind the cabin: the spoiler overhangs the rear glass from the roof's edge.
    out.spoilerOnRoof = true;
    // The point is 0.22 ahead of the roof's rear edge because spoilers extend backwards from their
    // origin. The plank of a Wing ends 0.33 behind it, so it hangs 0.11 past the roof.
    out.spoilerPoint = {0, c.y1, c.zt0 + 0.22f};
    out.spoilerWidth = c.wt * 2.0f * 0.96f;
  } else {
    float y = s.style == BodyStyle::Pickup ? d.H + 0.26f : d.H;
    float z = -d.L * 0.5f + d.bevel + 0.3f;
    // Keeps the mounting point behind the foot of the rear glass. With a tail at -2 and a bevel of
    // 0.08 it would be at -1.62; a cabin starting at -1.7 pushes it back to -1.72. An open car has
    // no rear glass to avoid.
    if (!c.open && s.style != BodyStyle::Pickup) z = std::min(z, c.zb0 - 0.02f);
    out.spoilerPoint = {0, y, z};
    out.spoilerWidth = d.W * 0.9f;
  }
  return out;
}

// --- fitted parts -----------------------------------------------------------------------

namespace {

// A thin box standing on a wheel face along `dir` (in the y-z plane), from radius r0 to r1.
void AddRimBar(MeshBuilder& b, float x, float angle, float r0, float r1, float thick, float depth, Color col,
               float skew = 0) {
  // The bar's middle lies on dir, halfway between the two radii. The skew turns the bar about that
  // middle only, so its centre stays put while its ends swing to either side.
  Vec3 dir(0, std::cos(angle), std::sin(angle));
  Vec3 mid = Vec3(x, 0, 0) + dir * ((r0 + r1) * 0.5f);
  b.SetTransform(glm::translate(Mat4(1.0f), mid) * glm::rotate(Mat4(1.0f), angle + skew, Vec3(1, 0, 0)));
  b.AddBox(vec3::zero, {depth, r1 - r0, thick}, col);
  b.ResetTransform();
}

} // namespace

Mesh MakeWheelStyle(WheelStyle style, float radius, float width, int spokes) {
  // The spoke count matters for this style alone; the styles below have fixed patterns.
  if (style == WheelStyle::Spokes) return MakeWheel(radius, width, spokes);
  // The style's number is the index into the name table, so the table must keep the order of the
  // enum.
  MeshBuilder b(std::string("wheel_") + kWheelStyleNames[int(style)]);
  const int seg = 18;
  const float r = radius, hw = width * 0.5f;
  b.AddCylinder(vec3::zero, r, width, seg, colors::kTyre, colors::kTyre);
  for (float side : {1.0f, -1.0f}) {
    // Layers stand a little proud of the sidewall so that each one shows over the last.
    auto at = [&](float layer) { return side * (hw + 0.004f * layer); };
    switch (style) {
    case WheelStyle::Dish: // a flat polished face, a ring of round holes, a bright lip
      b.AddDisc({at(1), 0, 0}, 0, r * 0.64f, seg, side, colors::kSilver);
      b.AddDisc({at(2), 0, 0}, r * 0.57f, r * 0.65f, seg, side, colors::kChrome);
      for (int i = 0; i < 8; ++i) {
        float a = kTau * float(i) / 8.0f;
        // The holes reach from 0.325 to 0.475 of the radius, between the cap at 0.13 and the lip
        // at 0.57. They are dark discs laid on the face, not openings.
        b.AddDisc({at(2), std::cos(a) * r * 0.4f, std::sin(a) * r * 0.4f}, 0, r * 0.075f, 8, side, colors::kVentHole);
      }
      b.AddDisc({at(2), 0, 0}, 0, r * 0.13f, 8, side, colors::kChrome);
      break;
    case WheelStyle::Mesh: // a gold lattice of crossing wires over a dark well
      b.AddDisc({at(1), 0, 0}, 0, r * 0.62f, seg, side, colors::kTrim);
      b.AddDisc({at(2), 0, 0}, r * 0.55f, r * 0.65f, seg, side, colors::kGold);
      for (int i = 0; i < 10; ++i) {
        float a = kTau * float(i) / 10.0f;
        // Both wires of a pair share one middle and are skewed opposite ways, which makes the
        // crossing. The half layer between them, 0.002, keeps their faces from lying in the same
        // plane.
        AddRimBar(b, at(2), a, r * 0.12f, r * 0.58f, r * 0.035f, 0.008f, colors::kGold, 0.45f);
        AddRimBar(b, at(2.5f), a, r * 0.12f, r * 0.58f, r * 0.035f, 0.008f, colors::kGold, -0.45f);
      }
      b.AddDisc({at(3), 0, 0}, 0, r * 0.16f, 8, side, colors::kGold);
      break;
    case WheelStyle::Twin: // five pairs of slim gunmetal spokes
      b.AddDisc({at(1), 0, 0}, 0, r * 0.62f, seg, side, colors::kTrim);
      b.AddDisc({at(2), 0, 0}, r * 0.56f, r * 0.64f, seg, side, colors::kGunmetal);
      for (int i = 0; i < 5; ++i)
        for (float da : {-0.13f, 0.13f}) {
          // The skew takes back 0.8 of the offset, so a spoke set 0.13 aside is turned by only
          // 0.026 from the pair's middle line. The two therefore run almost parallel instead of
          // spreading outwards.
          float a = kTau * float(i) / 5.0f + da;
          AddRimBar(b, at(2), a, r * 0.12f, r * 0.58f, r * 0.06f, 0.012f, colors::kGunmetal, -da * 0.8f);
        }
      b.AddDisc({at(2), 0, 0}, 0, r * 0.15f, 8, side, colors::kGunmetal);
      break;
    case WheelStyle::Turbine: { // swept blades like a fan, silver over dark
      b.AddDisc({at(1), 0, 0}, 0, r * 0.62f, seg, side, colors::kTrim);
      b.AddDisc({at(2), 0, 0}, r * 0.56f, r * 0.64f, seg, side, colors::kSilver);
      const int blades = 12;
      for (int i = 0; i < blades; ++i) {
        float a = kTau * float(i) / float(blades);
        // Multiplying by side mirrors the blades, so both faces show the same sense of sweep when
        // each is seen from outside.
        float sweep = side * 0.42f;
        Vec3 in(at(2), std::cos(a) * r * 0.15f, std::sin(a) * r * 0.15f);
        Vec3 o0(at(2), std::cos(a + sweep) * r * 0.57f, std::sin(a + sweep) * r * 0.57f);
        // A blade is 0.22 wide at its outer end while blades are about 0.52 apart, both in
        // radians, so the dark disc shows between them.
        Vec3 o1(at(2), std::cos(a + sweep + 0.22f * side) * r * 0.57f, std::sin(a + sweep + 0.22f * side) * r * 0.57f);
        b.AddTriangleFacing(in, o0, o1, {side, 0, 0}, colors::kSilver);
      }
      b.AddDisc({at(3), 0, 0}, 0, r * 0.16f, 8, side, colors::kSilver);
      break;
    }
    case WheelStyle::Steel: // a plain black steel wheel: six holes, a chrome cap
    default:
      b.AddDisc({at(1), 0, 0}, 0, r * 0.63f, seg, side, colors::kSteel);
      for (int i = 0; i < 6; ++i) {
        float a = kTau * float(i) / 6.0f;
        b.AddDisc({at(2), std::cos(a) * r * 0.42f, std::sin(a) * r * 0.42f}, 0, r * 0.085f, 8, side, colors::kVentHole);
      }
      b.AddDisc({at(2), 0, 0}, 0, r * 0.22f, 12, side, colors::kChrome);
      break;
    }
  }
  return b.Build();
}

// The panel's underside is at y = 0 and it is centred in x and z, with the nose at +z. That
// matches hoodCenter, which lies on top of the hull, and size has the same form as hoodSize:
// width, then length.
Mesh MakeHood(HoodStyle style, Vec2 size) {
  MeshBuilder b(std::string("hood_") + kHoodStyleNames[int(style)]);
  const float w = std::max(size.x, 0.2f), l = std::max(size.y, 0.2f), t = 0.03f;
  Color panel = style == HoodStyle::Carbon ? colors::kCarbon : colors::kPaint;
  b.AddRoundedBox({0, t * 0.5f, 0}, {w, t, l}, 0.012f, panel);
  switch (style) {
  case HoodStyle::Scoop: { // a raised intake with a black mouth facing the wind
    float sh = 0.13f, sl = l * 0.45f, sz = -l * 0.08f;
    b.AddRoundedBox({0, t + sh * 0.5f, sz}, {w * 0.36f, sh, sl}, 0.02f, colors::kPaint);
    // The mouth is a dark plate standing 0.01 out of the scoop's front, not a hole in it.
    b.AddBox({0, t + sh * 0.55f, sz + sl * 0.5f + 0.004f}, {w * 0.3f, sh * 0.7f, 0.012f}, colors::kVentHole);
    break;
  }
  case HoodStyle::Vents: // two louvred vents either side of the centre
    for (float sx : {-1.0f, 1.0f}) {
      float vx = sx * w * 0.25f, vl = l * 0.4f;
      b.AddBox({vx, t + 0.002f, l * 0.02f}, {w * 0.22f, 0.004f, vl}, colors::kVentHole);
      for (int i = 0; i < 5; ++i) {
        // Five slats spread evenly about the vent's middle. For a length of 1 the vent is 0.4 long
        // and the slats are at -0.14, -0.06, 0.02, 0.10 and 0.18.
        float z = l * 0.02f - vl * 0.4f + vl * 0.2f * float(i);
        b.AddBox({vx, t + 0.012f, z}, {w * 0.22f, 0.02f, 0.03f}, colors::kTrim);
      }
    }
    break;
  case HoodStyle::Bulge: // a long power dome down the middle
    // The lower dome starts inside the panel and ends at 0.11; the upper one starts at 0.08 and
    // ends at 0.14, so the steps show no gap.
    b.AddRoundedBox({0, t + 0.03f, -l * 0.04f}, {w * 0.5f, 0.1f, l * 0.86f}, 0.03f, colors::kPaint);
    b.AddRoundedBox({0, t + 0.08f, -l * 0.1f}, {w * 0.3f, 0.06f, l * 0.7f}, 0.02f, colors::kPaint);
    break;
  case HoodStyle::Carbon: { // bare weave, two bright bonnet pins near the nose
    const int nx = 8, nz = 6;
    float cw = w * 0.92f / nx, cz = l * 0.9f / nz;
    for (int i = 0; i < nx; ++i)
      for (int k = 0; k < nz; ++k) {
        // Skipping odd cells leaves a chequerboard of 24 tiles out of 48. The dark panel shows
        // through as the other colour, so it needs no tiles of its own.
        if ((i + k) & 1) continue;
        Vec3 c(-w * 0.46f + cw * (float(i) + 0.5f), t + 0.001f, -l * 0.45f + cz * (float(k) + 0.5f));
        b.AddQuadFacing(c + Vec3(-cw * 0.5f, 0, -cz * 0.5f), c + Vec3(cw * 0.5f, 0, -cz * 0.5f),
                        c + Vec3(cw * 0.5f, 0, cz * 0.5f), c + Vec3(-cw * 0.5f, 0, cz * 0.5f), vec3::up,
                        colors::kCarbonWeave);
      }
    for (float sx : {-1.0f, 1.0f}) b.AddBox({sx * w * 0.36f, t + 0.012f, l * 0.38f}, {0.05f, 0.025f, 0.05f}, colors::kChrome);
    break;
  }
  case HoodStyle::Flat:
  default:
    break;
  }
  return b.Build();
}

// The origin is the mounting point: parts reach up from y = 0 and back towards -z, never ahead of
// it. MeasureCarBody relies on this when it sets spoilerPoint ahead of the edge to be overhung.
Mesh MakeSpoiler(SpoilerStyle style, float width) {
  MeshBuilder b(std::string("spoiler_") + kSpoilerStyleNames[int(style)]);
  const float w = std::max(width, 0.3f);
  switch (style) {
  case SpoilerStyle::Lip: // a low strip along the edge, kicked up at its back
    b.AddRoundedBox({0, 0.025f, -0.09f}, {w, 0.05f, 0.18f}, 0.015f, colors::kPaint);
    b.AddRoundedBox({0, 0.06f, -0.165f}, {w, 0.04f, 0.04f}, 0.01f, colors::kPaint);
    break;
  case SpoilerStyle::Ducktail: { // the deck sweeps up into a tall tail
    const float d = 0.42f, h = 0.17f, hw = w * 0.5f;
    Vec3 fl(-hw, 0, 0), fr(hw, 0, 0), bl(-hw, 0, -d), br(hw, 0, -d);
    // The front edge is 0.015 high instead of a knife edge, so the front and side faces keep some
    // area. From there the top climbs to 0.17 over a depth of 0.42.
    Vec3 tl(-hw, h, -d), tr(hw, h, -d), fl1(-hw, 0.015f, 0), fr1(hw, 0.015f, 0);
    b.AddQuadFacing(fl1, fr1, tr, tl, {0, 1, 0.3f}, colors::kPaint);  // the sweep
    b.AddQuadFacing(bl, br, tr, tl, {0, 0, -1}, colors::kPaint);      // the tail's face
    b.AddQuadFacing(fl, fr, br, bl, {0, -1, 0}, colors::kPaint);      // underside
    b.AddQuadFacing(fl, fr, fr1, fl1, {0, 0, 1}, colors::kPaint);
    for (float sx : {-1.0f, 1.0f}) {
      Vec3 f(sx * hw, 0, 0), f1(sx * hw, 0.015f, 0), bb(sx * hw, 0, -d), t(sx * hw, h, -d);
      b.AddQuadFacing(f, bb, t, f1, {sx, 0, 0}, colors::kPaint);
    }
    b.AddBox({0, h - 0.01f, -d - 0.005f}, {w * 0.9f, 0.02f, 0.01f}, colors::kTrim);
    break;
  }
  case SpoilerStyle::Wing: // a plank on two short posts
    for (float sx : {-1.0f, 1.0f}) b.AddBox({sx * w * 0.35f, 0.15f, -0.15f}, {0.05f, 0.3f, 0.1f}, colors::kTrim);
    b.AddRoundedBox({0, 0.31f, -0.18f}, {w * 1.0f, 0.05f, 0.3f}, 0.02f, colors::kPaint);
    break;
  case SpoilerStyle::GtWing: { // a tall, wide wing on swan necks with big end plates
    const float y = 0.46f;
    for (float sx : {-1.0f, 1.0f}) {
      b.AddBox({sx * w * 0.22f, y * 0.5f, -0.12f}, {0.04f, y, 0.08f}, colors::kTrim);
      // This bracket spans 0.445 to 0.495 in height, so it ties the neck, which ends at 0.46, to
      // the wing, whose underside is at 0.49.
      b.AddBox({sx * w * 0.22f, y + 0.01f, -0.2f}, {0.04f, 0.05f, 0.2f}, colors::kTrim);
      b.AddBox({sx * (w * 0.53f), y - 0.02f, -0.24f}, {0.025f, 0.22f, 0.44f}, colors::kTrim);
    }
    b.AddRoundedBox({0, y + 0.05f, -0.24f}, {w * 1.04f, 0.04f, 0.38f}, 0.015f, colors::kPaint);
    b.AddBox({0, y + 0.09f, -0.42f}, {w * 1.04f, 0.04f, 0.015f}, colors::kTrim); // gurney flap
    break;
  }
  case SpoilerStyle::TwinDeck: // two stacked planks between end plates
  default:
    for (float sx : {-1.0f, 1.0f}) {
      // The posts end at 0.3, above the lower plank but short of the upper one, which starts at
      // 0.32. The end plates run from 0.13 to 0.39 and hold both planks together.
      b.AddBox({sx * w * 0.3f, 0.15f, -0.14f}, {0.05f, 0.3f, 0.1f}, colors::kTrim);
      b.AddBox({sx * w * 0.5f, 0.26f, -0.18f}, {0.025f, 0.26f, 0.34f}, colors::kTrim);
    }
    b.AddRoundedBox({0, 0.18f, -0.16f}, {w, 0.04f, 0.26f}, 0.015f, colors::kPaint);
    b.AddRoundedBox({0, 0.34f, -0.2f}, {w, 0.04f, 0.3f}, 0.015f, colors::kPaint);
    break;
  }
  return b.Build();
}

} // namespace cs
