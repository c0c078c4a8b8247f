// Whole events headless, as RunBotEvent plays them (scene load, BEGIN tapped, the bot's drive
// to the finish, the results sequence): game seconds per wall second ("game_per_wall"). The
// goal is above 300: a one-lap event of half a minute of game time in a tenth of a second.
//
//   BM_Event/<n>       TheOval_Event_<n>, the engine's data files and clips already loaded
//                      (a restart in a running game)
//   BM_EventColdStart  TheOval_Event_1 with a fresh engine each time: data files, car list,
//                      clip synthesis and all
#include <benchmark/benchmark.h>

#include <string>

#include "content/bots/EventRun.h"
#include "content/Scenes.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"

namespace {

using namespace cs;

void Report(benchmark::State& state, double gameSeconds, const EventRunResult& last) {
  state.counters["game_per_wall"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_s"] = last.gameSeconds;
  state.counters["stars"] = double(last.stars);
}

void BM_Event(benchmark::State& state) {
  const std::string name = "TheOval_Event_" + std::to_string(state.range(0));
  Engine engine(1);
  MemoryStore store;
  ServicesOf(engine).SetStore(store);
  RegisterScenes(engine);
  engine.LoadSceneNow(name); // the clips are synthesised on the first build
  double game = 0;
  EventRunResult last;
  uint64_t seed = 1;
  for (auto _ : state) {
    auto results = RunBotEvent(engine, name, 1, seed++);
    if (results.empty() || !results[0].ok) {
      state.SkipWithError(results.empty() ? "no result" : results[0].error.c_str());
      break;
    }
    last = results[0];
    game += last.gameSeconds;
  }
  Report(state, game, last);
}
BENCHMARK(BM_Event)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_EventColdStart(benchmark::State& state) {
  double game = 0;
  EventRunResult last;
  for (auto _ : state) {
    Engine engine(1);
    MemoryStore store;
    ServicesOf(engine).SetStore(store);
    auto results = RunBotEvent(engine, "TheOval_Event_1", 1, 1);
    if (results.empty() || !results[0].ok) {
      state.SkipWithError(results.empty() ? "no result" : results[0].error.c_str());
      break;
    }
    last = results[0];
    game += last.gameSeconds;
  }
  Report(state, game, last);
}
BENCHMARK(BM_EventColdStart)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
