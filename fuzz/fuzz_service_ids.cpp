// The game services' identifiers file.
#include "FuzzInput.h"
#include "engine/core/Log.h"
#include "platform/GameServiceIds.h"

// Loads arbitrary bytes as an identifiers file, then reads each listed id's value, even when the
// load got nowhere.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::Log log;
  cs::GameServiceIds ids;
  ids.Load(cs::fuzz::AsFile(data, size, "game_services.json"), log);
  for (const cs::ServiceId* id : ids.All()) (void)id->value();
  return 0;
}
