// The data files' JSON reader against the JSON library it is built on. Whatever the reader
// takes must be the very tree the library builds from the same text (the reader has its own
// quick pass for plain files, so this is where the two can part), and a text the library
// takes with no key given twice must not be refused.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include <nlohmann/json.hpp>

#include "engine/core/DataReader.h"

namespace {

using nlohmann::json;

// The library's tree of `text`, and whether some object in it names a key twice (the
// library keeps the last one; the reader refuses the file).
bool LibraryParse(const std::string& text, json& out, bool& duplicate) {
  std::vector<std::set<std::string>> open;
  duplicate = false;
  auto watch = [&](int, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::object_start) open.emplace_back();
    else if (event == json::parse_event_t::object_end && !open.empty()) open.pop_back();
    else if (event == json::parse_event_t::key && !open.empty() && !open.back().insert(parsed.get<std::string>()).second)
      duplicate = true;
    return true;
  };
  try {
    out = json::parse(text, watch);
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = cs::fuzz::AsText(data, size);
  json ours;
  std::string path, why;
  const bool took = cs::ParseJsonText(text, ours, path, why);
  json theirs;
  bool duplicate = false;
  const bool libraryTook = LibraryParse(text, theirs, duplicate);
  if (took) {
    // Same values, and the same kinds of number (a reader asks for an integer or a float).
    if (!libraryTook || duplicate || ours != theirs || ours.dump() != theirs.dump()) std::abort();
  } else {
    if (why.empty()) std::abort(); // a refusal always says why
    if (libraryTook && !duplicate) std::abort();
  }
  return 0;
}
