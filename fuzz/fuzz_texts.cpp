// The text table: every caption by id in the seven languages.
#include "FuzzInput.h"
#include "content/TextData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::TextTable table;
  std::string error;
  cs::ParseTextTable(cs::fuzz::AsText(data, size), "texts.json", table, error);
  return 0;
}
