// A replay file, read back as the replay list and the player do.
#include "FuzzInput.h"
#include "engine/core/Log.h"
#include "services/ReplayRecorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::Log log;
  if (auto replay = cs::ReplayRecorder::Load(cs::fuzz::AsFile(data, size, "replay.json"), log)) {
    // Playback reads placements between the samples and past both ends.
    const float d = replay->Duration();
    for (float t : {-1.0f, 0.0f, d * 0.37f, d, d + 1}) replay->At(t);
  }
  return 0;
}
