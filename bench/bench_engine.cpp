// The engine's own cost per frame: 1000 trivial components through the whole frame loop
// (input, fixed steps, Update, routines, LateUpdate, end of frame).
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"

using namespace cs;

namespace {

struct Trivial : Component {
  float acc = 0;
  void Update() override { acc += engine().time.deltaTime(); }
  void FixedUpdate() override { acc += 1; }
};

void BM_EngineFrame1000Components(benchmark::State& state) {
  Engine e;
  for (int i = 0; i < 1000; ++i) e.CreateObject("o" + std::to_string(i)).AddComponent<Trivial>();
  e.Frame(1.0f / 60); // starts
  for (auto _ : state) e.Frame(1.0f / 60);
  state.counters["components"] = 1000;
  state.counters["ns_per_component"] =
      benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame1000Components);

// The same with a routine per component waiting a frame at a time.
struct Waiting : Component {
  int steps = 0;
  Routine Loop() {
    for (;;) {
      ++steps;
      co_await NextFrame();
    }
  }
  void Start() override { StartRoutine(Loop()); }
};

void BM_EngineFrame1000Routines(benchmark::State& state) {
  Engine e;
  for (int i = 0; i < 1000; ++i) e.CreateObject("o" + std::to_string(i)).AddComponent<Waiting>();
  e.Frame(1.0f / 60);
  for (auto _ : state) e.Frame(1.0f / 60);
}
BENCHMARK(BM_EngineFrame1000Routines);

} // namespace
