/*
 * Works out mesh bounds and normals, a renderer's world box and a camera's view matrix. The world
 * box starts from the mesh's stored bounds, so RecalculateBounds must follow vertex edits.
 */
#include "engine/core/Render.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace cs {

void Bounds::Encapsulate(Vec3 p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  bounds.min = bounds.max = vertices[0].position;
  for (auto& v : vertices) bounds.Encapsulate(v.position);
}

void Mesh::RecalculateNormals() {
  for (auto& v : vertices) v.normal = Vec3(0);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    Vertex& a = vertices[indices[i]];
    Vertex& b = vertices[indices[i + 1]];
    Vertex& c = vertices[indices[i + 2]];
    // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more in a
    // shared vertex's normal.
    Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    a.normal += n;
    b.normal += n;
    c.normal += n;
  }
  for (auto& v : vertices) {
    float l = glm::length(v.normal);
    // Vertices with no triangle, or only degenerate ones, sum to near zero and can't be
    // normalised.
    v.normal = l > 1e-12f ? v.normal / l : vec3::up;
  }
}

Bounds MeshRenderer::worldBounds() const {
  Bounds out;
  if (!mesh) {
    out.min = out.max = transform().position();
    return out;
  }
  Mat4 m = transform().localToWorld();
  const Bounds& b = mesh->bounds;
  bool first = true;
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: 5 gives max x, min y, max z.
    Vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    Vec3 w = Vec3(m * Vec4(c, 1));
    if (first) {
      out.min = out.max = w;
      first = false;
    } else {
      out.Encapsulate(w);
    }
  }
  return out;
}

Mat4 Camera::ViewMatrix() const { return glm::inverse(transform().localToWorld()); }

} // namespace cs
