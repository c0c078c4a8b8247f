// Headless throughput of the test ground with the bot at the controls: simulated seconds per
// wall second ("sim_per_wall"). A headless minute of driving should take well under a
// quarter of a second, i.e. sim_per_wall above 240.
//
//   BM_HeadlessMinute        the whole RunBotDrive: engine, data files, clip synthesis, scene
//                            build and 3600 frames of 1/60 s
//   BM_HeadlessMinuteFrames  the 3600 frames alone (the set-up is left out of the timing)
#include <benchmark/benchmark.h>

#include "content/bots/BotDriver.h"
#include "content/bots/HeadlessRun.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "platform/SceneNames.h"

namespace {

using namespace cs;

constexpr float kSeconds = 60;

void BM_HeadlessMinute(benchmark::State& state) {
  DriveStats last;
  for (auto _ : state) {
    Engine engine(1);
    last = RunBotDrive(engine, scenes::kTestGround, kSeconds, 1);
  }
  if (!last.ok) state.SkipWithError(last.error.c_str());
  state.counters["sim_per_wall"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["initiations"] = last.initiations;
  state.counters["driftTime"] = last.driftTime;
}
BENCHMARK(BM_HeadlessMinute)->Unit(benchmark::kMillisecond);

void BM_HeadlessMinuteFrames(benchmark::State& state) {
  const int frames = int(kSeconds * 60);
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<Engine>(1);
    RegisterScenes(*engine);
    engine->LoadSceneNow(scenes::kTestGround);
    engine->CreateObject("Bot").AddComponent<BotDriver>();
    state.ResumeTiming();
    engine->RunFrames(frames, 1.0f / 60.0f);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["sim_per_wall"] = benchmark::Counter(kSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessMinuteFrames)->Unit(benchmark::kMillisecond);

} // namespace
