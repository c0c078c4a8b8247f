// Cost of the car's physics step: the engine's fixed step with the car (its four suspension
// rays, drift test, drive, steering and gearbox) against a bare Bullet step of the same
// world, measured in the same run. The car circles on a flat slab, so it keeps drifting and
// stays on the ground however many iterations the benchmark picks.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "BenchCar.h"

namespace {

using namespace cs;

// The test ground with one car, as the driving tests build it.
struct CarWorld {
  Engine engine{3};
  bench::BenchCar bench;

  CarWorld() {
    engine.log.maxKeptLines = 1000;
    engine.RegisterScene("BenchGround", 0, [this](Engine& e) {
      GameObject& ground = e.CreateObject("Track");
      ground.layer = layers::kTrackSurface;
      ground.transform().localPosition = {0, -0.5f, 0};
      ground.AddComponent<BoxCollider>().size = {600, 1, 600};
      bench.Build(e);
    });
    engine.LoadSceneNow("BenchGround");
    engine.RunFrames(100, 0.02f); // settle and get going
  }

  // One fixed step of the engine with the car, steering round a circle.
  void CarStep() { bench.Step(engine); }

  void BareStep() { static_cast<btDiscreteDynamicsWorld*>(engine.physics().nativeWorld())->stepSimulation(0.02f, 0); }
};

void BM_CarPhysicsStep(benchmark::State& state) {
  CarWorld w;
  for (auto _ : state) w.CarStep();
  state.counters["drifts"] = float(w.bench.car->initiations);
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
