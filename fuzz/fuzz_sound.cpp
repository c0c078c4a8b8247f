// A sound recipe, read and synthesised as the game does at start.
#include "FuzzInput.h"
#include "engine/core/Log.h"
#include "services/ClipSynth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::Log log;
  cs::LoadClip(cs::fuzz::AsFile(data, size, "recipe.json"), log);
  return 0;
}
