// The saved store's per-frame cost: a frame's batch of 30 writes and the end-of-frame Flush
// (one SQLite transaction) on a real file, against the same batch on the store in memory,
// and a cached read. "frames_per_budget" is how many such frames' store work fit in one
// 60 Hz frame (16.7 ms): the per-frame cost as a ratio of the frame budget.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "platform/MemoryStore.h"
#include "platform/StoreKeys.h"
#include "services/SqliteStore.h"

namespace {

using namespace cs;

// A folder of its own under $CS_BENCH_TMP or /tmp, removed afterwards.
class BenchDir {
public:
  BenchDir() {
    const char* root = std::getenv("CS_BENCH_TMP");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/bench_store-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const char* name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// What a busy frame writes: car appearance, wallet, medals and settings.
std::vector<std::string> FrameKeys() {
  std::vector<std::string> keys;
  for (int car = 0; car < 5; ++car)
    for (std::string_view suffix : {keys::kPurchasedSuffix, keys::kWheelStyleSuffix, keys::kHoodStyleSuffix,
                                    keys::kSpoilerStyleSuffix})
      keys.push_back(keys::CarKey(car, suffix));
  for (std::string_view k : {keys::kCoinBalance, keys::kSelectedCar, keys::kMusicVolume, keys::kSfxVolume,
                             keys::kFeedback})
    keys.emplace_back(k);
  for (int i = 0; i < 5; ++i) keys.emplace_back(keys::kEventKeys[size_t(i)]); // strings
  return keys; // 30
}

void WriteFrame(IStore& store, const std::vector<std::string>& keys, int32_t n) {
  static const char* medals[] = {"incomplete", "bronze", "silver", "gold", "platinum"};
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i >= 25) store.SetString(keys[i], medals[(n + int(i)) % 5]);
    else store.SetInt(keys[i], n + int32_t(i));
  }
  store.Flush();
}

// Wall time of the loop, so the file's system calls count as they do in a frame.
class BudgetClock {
public:
  void Report(benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    if (state.iterations() > 0 && seconds > 0)
      state.counters["frames_per_budget"] = (1.0 / 60.0) / (seconds / double(state.iterations()));
  }

private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void BM_StoreFrameSqlite(benchmark::State& state) {
  BenchDir dir;
  Log log;
  SqliteStore store(dir.File("save.db"), log);
  if (!store.IsPersistent()) {
    state.SkipWithError("cannot open a save file");
    return;
  }
  const auto keys = FrameKeys();
  int32_t n = 0;
  BudgetClock clock;
  // The slowest frame shows the log being folded back into the file (a checkpoint, with
  // its disk syncs), which lands on about one frame in a thousand under this load.
  double slowest = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    WriteFrame(store, keys, ++n);
    slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  clock.Report(state);
  state.counters["slowest_frame_us"] = slowest;
}
BENCHMARK(BM_StoreFrameSqlite)->Unit(benchmark::kMicrosecond);

void BM_StoreFrameMemory(benchmark::State& state) {
  MemoryStore store;
  const auto keys = FrameKeys();
  int32_t n = 0;
  BudgetClock clock;
  for (auto _ : state) WriteFrame(store, keys, ++n);
  clock.Report(state);
}
BENCHMARK(BM_StoreFrameMemory)->Unit(benchmark::kMicrosecond);

// A frame that writes nothing still flushes: it must cost next to nothing.
void BM_StoreIdleFlushSqlite(benchmark::State& state) {
  BenchDir dir;
  Log log;
  SqliteStore store(dir.File("save.db"), log);
  for (auto _ : state) store.Flush();
}
BENCHMARK(BM_StoreIdleFlushSqlite);

void BM_StoreCachedRead(benchmark::State& state) {
  BenchDir dir;
  Log log;
  SqliteStore store(dir.File("save.db"), log);
  // A full save: every car, every event.
  for (int car = 0; car < 16; ++car) {
    store.SetInt(keys::CarKey(car, keys::kPurchasedSuffix), 1);
    store.SetString(keys::CarKey(car, keys::kPrimarySuffix), "FF8800");
  }
  for (std::string_view e : keys::kEventKeys) store.SetString(e, "gold");
  store.SetInt(keys::kCoinBalance, 10500);
  store.Flush();
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.GetInt(keys::kCoinBalance));
    benchmark::DoNotOptimize(store.GetString(keys::kEventKeys[7]));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StoreCachedRead);

} // namespace
