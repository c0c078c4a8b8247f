// The menu's scene loads, headless: what a player waits for on the way from the menu into an
// event and back. Goal: under 100 ms for each load (the renderer adds its own first frame).
//
//   BM_MenuLoad        "MainMenu" built and through its first frame (every component started,
//                      the showcase car built), with the data files and clips already loaded
//   BM_MenuEventMenu   the round trip: the event picker's BEGIN loads TheOval_Event_1, the end
//                      of its first frame, then the track's MENU loads the menu again; the two
//                      loads are reported apart (event_ms, menu_ms)
//   BM_MenuColdStart   a fresh engine each time: data files, car list, clips, text table and
//                      the menu's first frame, as a launch pays for them before the first
//                      interactive frame (window and GL are not counted here)
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "events/EventSelector.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace {

using namespace cs;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void BM_MenuLoad(benchmark::State& state) {
  Engine engine(1);
  MemoryStore store;
  ServicesOf(engine).SetStore(store);
  store.SetInt(keys::kFirstCar, 1); // the main panel with its showcase car
  RegisterScenes(engine);
  engine.LoadSceneNow(scenes::kMainMenu);
  engine.Frame(1.0f / 60);
  for (auto _ : state) {
    engine.LoadSceneNow(scenes::kMainMenu);
    engine.Frame(1.0f / 60);
  }
  state.counters["objects"] = double(engine.objectCount());
}
BENCHMARK(BM_MenuLoad)->Unit(benchmark::kMillisecond);

void BM_MenuEventMenu(benchmark::State& state) {
  Engine engine(1);
  MemoryStore store;
  ServicesOf(engine).SetStore(store);
  store.SetInt(keys::kFirstCar, 1);
  store.SetInt(keys::kCompletedTutorial, 1);
  RegisterScenes(engine);
  engine.LoadSceneNow(scenes::kMainMenu);
  engine.Frame(1.0f / 60);
  double eventMs = 0, menuMs = 0;
  for (auto _ : state) {
    EventSelector* picker = engine.FindObjectOfType<EventSelector>();
    picker->EnableCycle();
    auto t0 = Clock::now();
    picker->Begin();          // the load happens at the end of this frame
    engine.Frame(1.0f / 60);  // ... and the event's components start in the next
    engine.Frame(1.0f / 60);
    auto t1 = Clock::now();
    engine.FindObjectOfType<EventManager>()->MainMenu();
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);
    auto t2 = Clock::now();
    eventMs += Ms(t0, t1);
    menuMs += Ms(t1, t2);
  }
  state.counters["event_ms"] = eventMs / double(state.iterations());
  state.counters["menu_ms"] = menuMs / double(state.iterations());
}
BENCHMARK(BM_MenuEventMenu)->Unit(benchmark::kMillisecond);

void BM_MenuColdStart(benchmark::State& state) {
  for (auto _ : state) {
    Engine engine(1);
    MemoryStore store;
    ServicesOf(engine).SetStore(store);
    RegisterScenes(engine);
    engine.LoadSceneNow(scenes::kMainMenu);
    engine.Frame(1.0f / 60);
    benchmark::DoNotOptimize(engine.objectCount());
  }
}
BENCHMARK(BM_MenuColdStart)->Unit(benchmark::kMillisecond);

} // namespace
