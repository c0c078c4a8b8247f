#pragma once
// The car the physics benchmarks drive: the test ground's car as the driving tests build it
// (hull, four wheel mounts, the engine voice, a wheel control to steer it), on whatever ground
// the benchmark's scene makes. It steers round a circle, so it keeps drifting and stays on the
// ground however many iterations a benchmark picks.
#include <cmath>
#include <memory>

#include "driving/CarController.h"
#include "driving/VirtualWheel.h"
#include "engine/audio/EngineSound.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UI.h"
#include "events/EventManager.h"
#include "platform/Layers.h"

namespace cs::bench {

inline std::shared_ptr<const Mesh> BoxMesh(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vertex v;
    v.position = Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    m->vertices.push_back(v);
  }
  m->RecalculateBounds();
  return m;
}

// A square grid of `cells` x `cells` quads, two triangles each, `size` units across, centred
// on the origin, its height at (x, z) given by `height`.
template <class HeightFn>
std::shared_ptr<Mesh> GridMesh(int cells, float size, HeightFn height) {
  auto m = std::make_shared<Mesh>();
  const float step = size / float(cells), half = size / 2;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      Vertex v;
      float px = -half + float(x) * step, pz = -half + float(z) * step;
      v.position = Vec3(px, height(px, pz), pz);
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

struct BenchCar {
  CarController* car = nullptr;
  VirtualWheel* wheel = nullptr;
  float heading = 0;

  // Builds the running event, the wheel control and the car into the scene being loaded.
  void Build(Engine& e) {
    e.CreateObject("EventManager").AddComponent<EventManager>().eventStarted = true;
    GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& w = e.CreateObject("Wheel", &canvas.transform());
    w.AddComponent<RectTransform>();
    w.AddComponent<Image>();
    GameObject& pic = e.CreateObject("WheelPicture", &w.transform());
    pic.AddComponent<RectTransform>();
    pic.AddComponent<Image>();
    wheel = &w.AddComponent<VirtualWheel>();

    GameObject& root = e.CreateObject("Car");
    root.layer = layers::kPlayerCar;
    root.transform().localPosition = {0, 0.55f, 0};
    e.CreateObject("BodyAnchor", &root.transform());
    Rigidbody& rb = root.AddComponent<Rigidbody>();
    rb.mass = 1;
    rb.drag = 0.3f;
    rb.angularDrag = 2;
    BoxCollider& hull = root.AddComponent<BoxCollider>();
    hull.size = {1.6f, 0.4f, 3.6f};
    hull.center = {0, 0.35f, 0};
    car = &root.AddComponent<CarController>();
    root.AddComponent<EngineSound>();
    auto wheelMesh = BoxMesh({0.3f, 0.6f, 0.6f});
    const Vec3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      GameObject& c = e.CreateObject("WheelBase", &root.transform());
      c.transform().localPosition = at[i];
      GameObject& holder = e.CreateObject("Holder", &c.transform());
      e.CreateObject("WheelMesh", &holder.transform()).AddComponent<MeshRenderer>().mesh = wheelMesh;
      car->wheelContainers[size_t(i)] = &c.transform();
    }
    car->bodyAnchor = root.transform().GetChild(0);
    car->gravity = 10;
    car->rideHeight = 1;
    car->springForce = 10;
    car->damping = 5;
    car->shiftForce = 0.5f;
    car->bodyRoll = 8;
    car->acceleration = 15;
    car->maxSpeed = 20;
    car->driftThreshold = 4;
    car->driftAssist = 1;
  }

  // One engine frame of a fixed step, the wheel turned on by 1.5 degrees.
  void Step(Engine& engine) {
    heading += 1.5f;
    if (heading > 180) heading -= 360;
    wheel->PointAt(Vec2(std::sin(heading * kDeg2Rad), std::cos(heading * kDeg2Rad)));
    engine.Frame(0.02f);
  }
};

} // namespace cs::bench
