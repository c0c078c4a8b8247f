// The save file's open path: whatever bytes lie at the save's place, the store opens (the
// file itself, a recovery, or memory), reads and writes, and closes without a fault.
#include "FuzzInput.h"
#include "engine/core/Log.h"
#include "services/SqliteStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::fuzz::Clear();
  const std::string path = cs::fuzz::AsFile(data, size, "save.db");
  cs::Log log;
  {
    cs::SqliteStore store(path, log);
    store.GetInt("coinBalance");
    store.GetString("TheOval_Event_1");
    store.SetInt("coinBalance", 10500);
    store.SetString("language", "english");
    store.Flush();
  }
  return 0;
}
