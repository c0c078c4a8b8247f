// Sound synthesis at start-up: the whole clip library made three ways, in the same run.
//
//   BM_ClipLibrary/reference  the exact per-sample std::sin/std::pow form (what every start
//                             paid before the renderer used tables and control rate)
//   BM_ClipLibrary/fast       the game's renderer, no cache
//   BM_ClipLibrary/cached     every clip read back from a warm disk cache
//   BM_ClipLibrary/deferred   recipes read, nothing rendered (a run without a sound card)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "services/ClipSynth.h"

namespace {

using namespace cs;
namespace fs = std::filesystem;

std::vector<nlohmann::json> Recipes() {
  std::vector<nlohmann::json> out;
  for (const auto& f : fs::directory_iterator(fs::path(DefaultDataDir()) / "sounds")) {
    std::ifstream in(f.path());
    out.push_back(nlohmann::json::parse(in));
  }
  return out;
}

void BM_ClipLibrary(benchmark::State& state) {
  const int mode = int(state.range(0));
  Log log;
  const auto recipes = Recipes();
  const fs::path cache = fs::temp_directory_path() / "countersteer_bench_clips";
  ClipLoadOptions opt;
  if (mode == 2) {
    opt.cacheDir = cache.string();
    LoadClipLibrary(DefaultDataDir(), log, opt); // warm it
  }
  opt.deferred = mode == 3;
  size_t frames = 0;
  for (auto _ : state) {
    if (mode == 0) {
      for (const auto& r : recipes) frames += SynthesizeReference(r, log).size();
    } else {
      ClipLibrary lib = LoadClipLibrary(DefaultDataDir(), log, opt);
      for (auto& [name, c] : lib) frames += c->frameCount();
    }
  }
  state.SetLabel(mode == 0 ? "reference" : mode == 1 ? "fast" : mode == 2 ? "cached" : "deferred");
  state.counters["frames"] = double(frames) / double(state.iterations());
  if (mode == 2) fs::remove_all(cache);
}
BENCHMARK(BM_ClipLibrary)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
