#pragma once
// Small scenes for the physics tests: boxes, spheres, a flat triangle grid and a component
// that writes down every contact it is told about.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace cs::test {

inline constexpr float kStep = 0.02f;

// Remembers every contact callback of its object.
struct ContactLog : Component {
  std::vector<Collision> collisions;
  std::vector<Collider*> triggers;
  void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
  void OnTriggerEnter(Collider& other) override { triggers.push_back(&other); }
};

struct BoxSpec {
  const char* name = "box";
  Vec3 position{0, 0, 0};
  Vec3 size{1, 1, 1};
  int layer = 0;
  bool body = false;   // a Rigidbody on the same object
  float mass = 1;
  bool trigger = false;
  bool log = false;    // a ContactLog on the object
};

// Built inside a batch, as scene builders do, so every field is set before registration.
inline GameObject& AddBox(Engine& e, const BoxSpec& s) {
  e.BeginBatch();
  GameObject& o = e.CreateObject(s.name);
  o.layer = s.layer;
  o.transform().localPosition = s.position;
  auto& box = o.AddComponent<BoxCollider>();
  box.size = s.size;
  box.isTrigger = s.trigger;
  if (s.body) o.AddComponent<Rigidbody>().mass = s.mass;
  if (s.log) o.AddComponent<ContactLog>();
  e.EndBatch();
  return o;
}

inline GameObject& AddSphereBody(Engine& e, const char* name, Vec3 position, float radius, float mass) {
  e.BeginBatch();
  GameObject& o = e.CreateObject(name);
  o.transform().localPosition = position;
  o.AddComponent<SphereCollider>().radius = radius;
  auto& rb = o.AddComponent<Rigidbody>();
  rb.mass = mass;
  rb.useGravity = false;
  rb.angularDrag = 0;
  e.EndBatch();
  return o;
}

// A flat square of cells x cells quads at height y, centred on the origin.
inline std::shared_ptr<Mesh> FlatGrid(float size, int cells, float y = 0) {
  auto m = std::make_shared<Mesh>();
  m->name = "grid";
  const float step = size / float(cells);
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      Vertex v;
      v.position = Vec3(-size / 2 + float(x) * step, y, -size / 2 + float(z) * step);
      m->vertices.push_back(v);
    }
  const uint32_t row = uint32_t(cells + 1);
  for (uint32_t z = 0; z < uint32_t(cells); ++z)
    for (uint32_t x = 0; x < uint32_t(cells); ++x) {
      uint32_t a = z * row + x, b = a + 1, c = a + row, d = c + 1;
      m->indices.insert(m->indices.end(), {a, c, b, b, c, d});
    }
  m->RecalculateBounds();
  return m;
}

inline GameObject& AddMeshGround(Engine& e, std::shared_ptr<const Mesh> mesh, int layer = 0) {
  e.BeginBatch();
  GameObject& o = e.CreateObject("ground");
  o.layer = layer;
  o.AddComponent<MeshCollider>().mesh = std::move(mesh);
  e.EndBatch();
  return o;
}

inline void Steps(Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.Frame(kStep); // one fixed step per frame
}

// Component-wise closeness of two vectors.
inline void ExpectNear(Vec3 got, Vec3 want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

} // namespace cs::test
