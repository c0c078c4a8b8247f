#pragma once
// The text table's file, data/texts/texts.json:
//
//   { "texts": { "<id>": { "english": "...", "chinese": "...", ..., "spanish": "..." }, ... } }
//
// Every entry needs its english text; a language left out reads english. A field that is
// not one of the seven languages (a misspelt "japanes"), an empty or non-text value and any
// top-level field besides "texts" refuse the file with one message naming the file and the
// field, like the other data files.
#include <string>

#include "platform/TextTable.h"

namespace cs {

bool ParseTextTable(const std::string& text, const std::string& file, TextTable& out, std::string& error);
bool LoadTextTable(const std::string& path, TextTable& out, std::string& error);

} // namespace cs
