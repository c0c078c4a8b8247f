// The game services' identifiers file.
#include "FuzzInput.h"
#include "engine/core/Log.h"
#include "events/GameServiceIds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::Log log;
  cs::GameServiceIds::Load(cs::fuzz::AsFile(data, size, "game_services.json"), log);
  cs::GameServiceIds::ResetToNames();
  return 0;
}
