// Cost of the car's physics step: the engine's fixed step with the car (its four suspension
// rays, drift test, drive, steering and gearbox) against a bare Bullet step of the same
// world, measured in the same run. The car circles on a flat slab, so it keeps drifting and
// stays on the ground however many iterations the benchmark picks.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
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

namespace {

using namespace cs;

std::shared_ptr<const Mesh> Box(Vec3 size) {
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

// The test ground with one car, as the driving tests build it.
struct CarWorld {
  Engine engine{3};
  CarController* car = nullptr;
  VirtualWheel* wheel = nullptr;
  float heading = 0;

  CarWorld() {
    engine.log.maxKeptLines = 1000;
    engine.RegisterScene("BenchGround", 0, [this](Engine& e) {
      GameObject& ground = e.CreateObject("Track");
      ground.layer = layers::kTrackSurface;
      ground.transform().localPosition = {0, -0.5f, 0};
      ground.AddComponent<BoxCollider>().size = {600, 1, 600};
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
      auto wheelMesh = Box({0.3f, 0.6f, 0.6f});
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
    });
    engine.LoadSceneNow("BenchGround");
    engine.RunFrames(100, 0.02f); // settle and get going
  }

  // One fixed step of the engine with the car, steering round a circle.
  void CarStep() {
    heading += 1.5f;
    if (heading > 180) heading -= 360;
    wheel->PointAt(Vec2(std::sin(heading * kDeg2Rad), std::cos(heading * kDeg2Rad)));
    engine.Frame(0.02f);
  }

  void BareStep() { static_cast<btDiscreteDynamicsWorld*>(engine.physics().nativeWorld())->stepSimulation(0.02f, 0); }
};

void BM_CarPhysicsStep(benchmark::State& state) {
  CarWorld w;
  for (auto _ : state) w.CarStep();
  state.counters["drifts"] = float(w.car->initiations);
}
BENCHMARK(BM_CarPhysicsStep);

void BM_BareBulletStep(benchmark::State& state) {
  CarWorld w;
  for (auto _ : state) w.BareStep();
}
BENCHMARK(BM_BareBulletStep);

// Both steps in one loop, timed apart, so the ratio comes from the same run and machine state.
void BM_CarStepOverBareStep(benchmark::State& state) {
  CarWorld carWorld;
  CarWorld bareWorld;
  using Clock = std::chrono::steady_clock;
  double carNs = 0, bareNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    carWorld.CarStep();
    auto t1 = Clock::now();
    bareWorld.BareStep();
    auto t2 = Clock::now();
    carNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  double n = double(state.iterations());
  state.counters["car_ns"] = carNs / n;
  state.counters["bare_ns"] = bareNs / n;
  state.counters["ratio"] = bareNs > 0 ? carNs / bareNs : 0;
}
BENCHMARK(BM_CarStepOverBareStep);

} // namespace
