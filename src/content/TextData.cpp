/*
 * Turns the JSON text of a text file into a TextTable by way of the shared data-file helpers:
 * LoadTextTable hands them ParseTextTable, which in turn hands them ReadTexts to check and copy
 * the entries.
 */
#include "content/TextData.h"

#include "content/FieldReader.h"

namespace cs {

namespace {

struct TextFile {
  std::string file;
  TextTable table;
};

void ReadTexts(content::FieldReader& r, const content::json& root, TextFile& out) {
  for (const auto& [key, value] : root.items())
    if (key != "texts") r.Fail(key, "is not a field of a text file (only \"texts\")");
  const content::json* texts = r.Object(root, "", "texts");
  if (!texts) return;
  for (const auto& [id, entry] : texts->items()) {
    std::string path = "texts." + id;
    if (id.empty()) return r.Fail(path, "must be a non-empty id");
    if (!entry.is_object()) return r.Fail(path, "must be an object of the seven languages");
    // Starts afresh for each id, so a language this entry leaves out can't inherit the previous
    // entry's text.
    TextTable::Texts t;
    for (const auto& [language, text] : entry.items()) {
      int i = LanguageIndex(language);
      if (i < 0)
        return r.Fail(path + "." + language,
                      "is not a language of the game (english, chinese, japanese, german, korean, french, spanish)");
      r.String(entry, path, language, t[size_t(i)]);
    }
    if (!entry.contains("english")) r.Fail(path + ".english", "is missing");
    // Neither a missing english text nor a failed String read returns by itself; this stops both
    // before the entry is stored.
    if (!r.ok()) return;
    out.table.Set(id, std::move(t));
  }
}

} // namespace

// Fills a local table first, so a refused file leaves the caller's `out` unchanged.
bool ParseTextTable(const std::string& text, const std::string& file, TextTable& out, std::string& error) {
  TextFile parsed;
  if (!content::ParseDataFile(text, file, parsed, error, ReadTexts)) return false;
  out = std::move(parsed.table);
  return true;
}

bool LoadTextTable(const std::string& path, TextTable& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseTextTable);
}

} // namespace cs
