// The replay folder's index of best runs (bests.json), read as the ghost and the results do:
// whatever it holds, the kept bests are read, a ghost is asked for, and a new best is written.
#include "FuzzInput.h"
#include "engine/core/Engine.h"
#include "services/ReplayRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static cs::Engine engine;
  cs::fuzz::Clear();
  const std::filesystem::path folder = std::filesystem::path(cs::fuzz::Folder()) / "replays";
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "bests.json", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // The file the seed's entry names, so an index that reads well leads to a replay.
  std::ofstream(folder / "replay-20261224-145618-0001.json")
      << R"({"created": "", "format": "countersteer-replay", "version": 1, "sampleRate": 20,
            "metadata": {"Event": "TheOval_Event_1"},
            "samples": [[50, 0.9, 16, 1, 0, 0, 0, 0, false], [50, 0.9, 17, 1, 0, 0, 0, 0, false]]})";
  engine.log.Clear();
  {
    cs::ReplayRecorder recorder(engine, folder);
    for (const auto& [event, best] : recorder.Bests()) recorder.BestRun(event);
    recorder.BestRun("TheOval_Event_1");
  }
  return 0;
}
