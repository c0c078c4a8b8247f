// A car file: parsed and checked as the game loads it; a bad file is refused with a message.
#include "FuzzInput.h"
#include "content/CarData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::CarData car;
  std::string error;
  cs::ParseCarData(cs::fuzz::AsText(data, size), "car_0.json", car, error);
  return 0;
}
