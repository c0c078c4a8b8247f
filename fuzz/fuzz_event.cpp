// An event file (a track's five events).
#include "FuzzInput.h"
#include "content/EventData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::EventSet events;
  std::string error;
  cs::ParseEventSet(cs::fuzz::AsText(data, size), "events.json", events, error);
  return 0;
}
