// Every track, headless: what a player waits for and what a whole event costs once loaded.
// Times are CPU time of this thread (the machine may be shared; wall time would count the
// neighbours). scripts/bench_tracks.py runs these with the rendered frame times and the
// peak memory of the game itself and writes one table.
//
//   BM_TrackLoad/<k>    the scene of track k's second event (a full lap) built again, as a
//                       restart does: the data files, car list and clips already loaded.
//                       Goal: under 100 ms.
//   BM_TrackEvent/<k>   that event played by the bot from BEGIN to the complete results, the
//                       scene already loaded; "game_per_cpu" is game seconds per CPU second.
//                       Goal: above 1000.
// k follows the order the tracks open in: 0 TheOval, 1 Monument, 2 TheKey, 3 Creature,
// 4 Serpent, 5 Capital.
#include <benchmark/benchmark.h>

#include <string>

#include "content/Scenes.h"
#include "content/bots/EventRun.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace {

using namespace cs;

std::string EventOf(int64_t track) {
  return keys::EventKey(keys::kTrackPrefixes[size_t(track)], 2);
}

struct Loaded {
  Engine engine{1};
  MemoryStore store;
  explicit Loaded(const std::string& scene) {
    ServicesOf(engine).SetStore(store);
    RegisterScenes(engine);
    engine.LoadSceneNow(scene); // the clips are synthesised on the first build
  }
};

void BM_TrackLoad(benchmark::State& state) {
  const std::string name = EventOf(state.range(0));
  Loaded game(name);
  if (!game.engine.HasScene(name)) {
    state.SkipWithError(("no scene " + name).c_str());
    return;
  }
  for (auto _ : state) {
    game.engine.LoadSceneNow(name);
    game.engine.Frame(1.0f / 60.0f); // the first frame starts every component
  }
  state.SetLabel(name);
}
BENCHMARK(BM_TrackLoad)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(0.5);

void BM_TrackEvent(benchmark::State& state) {
  const std::string name = EventOf(state.range(0));
  Loaded game(name);
  if (!game.engine.HasScene(name)) {
    state.SkipWithError(("no scene " + name).c_str());
    return;
  }
  double gameSeconds = 0;
  EventRunResult last;
  uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    game.engine.random.Seed(seed++);
    game.engine.LoadSceneNow(name);
    state.ResumeTiming();
    last = PlayLoadedEvent(game.engine, name);
    if (!last.ok) {
      state.SkipWithError(last.error.c_str());
      break;
    }
    gameSeconds += last.gameSeconds;
  }
  state.counters["game_per_cpu"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_s"] = last.gameSeconds;
  state.SetLabel(name);
}
BENCHMARK(BM_TrackEvent)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(1.0);

} // namespace
