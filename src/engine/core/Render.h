#pragma once
// What the renderer draws, as plain data and components, so headless runs hold the same
// scene: meshes and their renderers, cameras, the light and the scene's render settings.
// Only engine/render turns these into OpenGL calls.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace cs {

struct Bounds {
  Vec3 min{0, 0, 0};
  Vec3 max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  void Encapsulate(Vec3 p);
};

struct Vertex {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 1, 0};
  Color color{1, 1, 1, 1};
  Vec2 uv{0, 0};
};

struct Mesh {
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices; // triangles
  Bounds bounds;
  void RecalculateBounds();
  void RecalculateNormals(); // flat-shaded per triangle corner
};

// One material per renderer instance: painting one car never changes another.
struct Material {
  Color color{1, 1, 1, 1}; // multiplies the vertex colours
  std::map<std::string, Color> colors; // named colour parameters, e.g. "_PriColor"
  bool unlit = false;
  bool transparent = false;
  void SetColor(const std::string& name, Color c) { colors[name] = c; }
  Color GetColor(const std::string& name) const {
    auto it = colors.find(name);
    return it == colors.end() ? Color{1, 1, 1, 1} : it->second;
  }
  bool HasColor(const std::string& name) const { return colors.count(name) != 0; }
};

class MeshRenderer : public Component {
public:
  std::shared_ptr<const Mesh> mesh;
  Material material;
  bool castShadows = true;
  // Vertices whose colour is white (1,1,1) take "_PriColor" when the material has it: this is
  // how a car body is painted while its trim keeps its own colours.
  Bounds worldBounds() const;
};

class Camera : public Component {
public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color background{0.55f, 0.7f, 0.85f, 1};
  int depth = 0;           // among enabled cameras the highest depth draws
  Mat4 ViewMatrix() const; // game axes; the renderer converts to OpenGL
};

class Light : public Component {
public:
  Color color{1, 0.96f, 0.9f, 1};
  float intensity = 1.0f;
  // Directional: the light shines along the object's forward axis.
};

struct RenderSettings {
  Color ambient{0.45f, 0.47f, 0.52f, 1};
  bool fog = true;
  Color fogColor{0.62f, 0.72f, 0.82f, 1};
  float fogStart = 120;
  float fogEnd = 600;
};

} // namespace cs
