// The saved store's per-frame cost: a frame's batch of 30 writes and the end-of-frame Flush
// (one SQLite transaction) on a real file, with the tail of the frame times, against the
// same batch on the store in memory; a cached read; the cost of opening a large save and of
// making a new one. "frames_per_budget" is how many such frames' store work fit in one
// 60 Hz frame (16.7 ms): the per-frame cost as a ratio of the frame budget.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

// The tail of the frames' store times: the log being folded back into the file (a checkpoint,
// with its disk syncs) fills about one frame in a thousand under this load, so the tail, not
// the mean, tells whether that work stays off the frame.
void ReportTail(benchmark::State& state, std::vector<double>& frameUs) {
  if (frameUs.empty()) return;
  std::sort(frameUs.begin(), frameUs.end());
  auto at = [&](double q) { return frameUs[std::min(frameUs.size() - 1, size_t(q * double(frameUs.size())))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["slowest_frame_us"] = frameUs.back();
  state.counters["frames_over_4ms"] = double(frameUs.end() - std::upper_bound(frameUs.begin(), frameUs.end(), 4000.0));
}

// Arg 0: SQLite checkpoints inside the commit that fills the log (as it did before the
// checkpointer); 1: the checkpointer's thread does it.
void BM_StoreFrameSqlite(benchmark::State& state) {
  BenchDir dir;
  Log log;
  SqliteStore::Settings settings;
  settings.backgroundCheckpoint = state.range(0) != 0;
  SqliteStore store(dir.File("save.db"), log, settings);
  if (!store.IsPersistent()) {
    state.SkipWithError("cannot open a save file");
    return;
  }
  const auto keys = FrameKeys();
  int32_t n = 0;
  BudgetClock clock;
  std::vector<double> frameUs;
  frameUs.reserve(size_t(state.max_iterations));
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    WriteFrame(store, keys, ++n);
    frameUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  clock.Report(state);
  ReportTail(state, frameUs);
}
// 20,000 frames: enough checkpoints for the tail to show.
BENCHMARK(BM_StoreFrameSqlite)->ArgName("offFrame")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(20000);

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

// Opening a save of state.range(0) keys: the full integrity check (indexes against rows), the
// load into the cache and the backup; and the check alone. Both are paid once per launch.
void MakeSave(const std::string& path, int64_t keyCount) {
  Log log;
  SqliteStore store(path, log);
  for (int64_t i = 0; i < keyCount; ++i) {
    const std::string key = "key_" + std::to_string(i);
    if (i % 2) store.SetInt(key, int32_t(i));
    else store.SetString(key, "FF8800");
  }
  store.Flush();
}

void BM_StoreOpen(benchmark::State& state) {
  BenchDir dir;
  MakeSave(dir.File("save.db"), state.range(0));
  for (auto _ : state) {
    Log log;
    SqliteStore store(dir.File("save.db"), log);
    if (store.openResult() != StoreOpenResult::Opened) state.SkipWithError("the save did not open");
  }
}
BENCHMARK(BM_StoreOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// A first start: the save file made in an empty folder (file, check, backup, reserve, write
// proof), then its first frame's commit and the close, as a new player's first session does.
// Wall time, since most of it is waiting for the disk.
void BM_StoreCreateFresh(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    BenchDir dir;
    Log log;
    {
      SqliteStore store(dir.File("save.db"), log);
      if (store.openResult() != StoreOpenResult::Created) state.SkipWithError("the save was not created");
      store.SetInt(keys::kCoinBalance, 10500 + n++);
      store.Flush();
    }
  }
}
BENCHMARK(BM_StoreCreateFresh)->Unit(benchmark::kMillisecond)->UseRealTime();

// A second start: the save of a player who has played (state.range(0) keys) opened with its
// check and fresh backup, one frame committed, closed. Wall time: most of it waits for the
// disk (the backup copy, the log's first write, the checkpoint at the close).
void BM_StoreSecondStart(benchmark::State& state) {
  BenchDir dir;
  MakeSave(dir.File("save.db"), state.range(0));
  int n = 0;
  for (auto _ : state) {
    Log log;
    SqliteStore store(dir.File("save.db"), log);
    if (store.openResult() != StoreOpenResult::Opened) state.SkipWithError("the save did not open");
    store.SetInt(keys::kCoinBalance, 10500 + n++);
    store.Flush();
  }
}
BENCHMARK(BM_StoreSecondStart)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the start waits for: the same save opened (checked, loaded, its backup begun) until
// the game can play on it; the close is not timed.
void BM_StoreSecondStartUntilPlayable(benchmark::State& state) {
  BenchDir dir;
  MakeSave(dir.File("save.db"), state.range(0));
  int n = 0;
  for (auto _ : state) {
    Log log;
    auto store = std::make_unique<SqliteStore>(dir.File("save.db"), log);
    state.PauseTiming();
    if (store->openResult() != StoreOpenResult::Opened) state.SkipWithError("the save did not open");
    store->SetInt(keys::kCoinBalance, 10500 + n++);
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreSecondStartUntilPlayable)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreIntegrityCheck(benchmark::State& state) {
  BenchDir dir;
  MakeSave(dir.File("save.db"), state.range(0));
  sqlite3* db = nullptr;
  sqlite3_open_v2(dir.File("save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &check, nullptr);
    if (sqlite3_step(check) != SQLITE_ROW || std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) != "ok")
      state.SkipWithError("the check failed");
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
}
BENCHMARK(BM_StoreIntegrityCheck)->Arg(10000)->Unit(benchmark::kMillisecond);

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
