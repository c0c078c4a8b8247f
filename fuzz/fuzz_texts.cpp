// The text table: every caption by id in the seven languages.
#include "FuzzInput.h"
#include "platform/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cs::TextTable table;
  std::string error;
  if (table.Parse(cs::fuzz::AsText(data, size), "texts.json", error))
    for (const std::string& id : table.Ids()) (void)table.Get(id, "korean");
  return 0;
}
