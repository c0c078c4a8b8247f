/*
 * Reads captions from JSON, looks them up by id and language, and prepares strings for display.
 * Load and Parse fill a separate map and move it in only when the reader has no fault, so a
 * refused file changes nothing. LoadFolder parses each file into a table of its own and merges the
 * results into the current one through Set. Lookups end in the Get that takes a language, which
 * notes unknown ids in missing_ even on a const table.
 */
#include "platform/TextTable.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <system_error>

#include "engine/core/DataReader.h"
#include "engine/core/Log.h"
#include "platform/IStore.h"
#include "platform/StoreKeys.h"

namespace cs {

int LanguageIndex(std::string_view language) {
  for (size_t i = 0; i < kLanguages.size(); ++i)
    if (kLanguages[i] == language) return int(i);
  return -1;
}

namespace {

// Reads the file's texts into `out`; faults go to the reader.
void ReadTexts(DataReader& r, std::map<std::string, TextTable::Texts, std::less<>>& out) {
  DataObject root = r.Root();
  DataObject texts = root.Object("texts");
  if (!texts) return;
  for (const std::string& id : texts.Keys()) {
    if (id == "comment") continue; // a note to the translators, allowed in every object
    DataObject entry = texts.Object(id);
    if (!entry) continue;
    TextTable::Texts t;
    // Only english is required; a language left out stays empty, which Get takes as "use english".
    entry.String(kLanguages[0], t[0]);
    for (size_t i = 1; i < kLanguageCount; ++i) entry.OptionalString(kLanguages[i], t[i]);
    out.insert_or_assign(id, std::move(t));
  }
}

} // namespace

bool TextTable::Parse(std::string_view text, const std::string& file, std::string& error) {
  DataReader r(file);
  std::map<std::string, Texts, std::less<>> texts;
  if (r.Parse(text)) ReadTexts(r, texts);
  // Asked after ReadTexts has returned, because the reader refuses unknown fields when its objects
  // go out of scope.
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  texts_ = std::move(texts);
  missing_.clear();
  error.clear();
  return true;
}

bool TextTable::Load(const std::string& path, std::string& error) {
  DataReader r(path);
  std::map<std::string, Texts, std::less<>> texts;
  if (r.Load()) ReadTexts(r, texts);
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  texts_ = std::move(texts);
  missing_.clear();
  error.clear();
  return true;
}

bool TextTable::LoadFolder(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  // An error partway through the listing refuses the whole folder, even when some files were
  // already found.
  if (ec || files.empty()) {
    error = dir + ": no text file could be read" + (ec ? " (" + ec.message() + ")" : "");
    return false;
  }
  // Directory order is unspecified and the first file to give an id wins, so the order is fixed
  // here: texts.json comes before even a.json.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    bool ma = a.filename() == "texts.json", mb = b.filename() == "texts.json";
    return ma != mb ? ma : a.filename() < b.filename();
  });
  // The files are parsed at once, each on a thread of its own (the folder is most of a
  // start's parsing), and taken in the order above, so the table and the faults are the same.
  struct Part {
    TextTable table;
    std::string why;
    bool ok = false;
  };
  auto load = [](const fs::path& f) {
    Part p;
    p.ok = p.table.Load(f.string(), p.why);
    return p;
  };
  std::vector<std::future<Part>> parsing;
  for (size_t i = 1; i < files.size(); ++i) {
    try {
      parsing.push_back(std::async(std::launch::async, load, files[i]));
    } catch (const std::system_error&) {
      parsing.push_back(std::async(std::launch::deferred, load, files[i])); // no thread to be had: parsed when taken
    }
  }
  std::vector<std::string> problems;
  std::map<std::string, std::string, std::less<>> owner; // id -> the file that gave it
  for (size_t i = 0; i < files.size(); ++i) {
    const fs::path& f = files[i];
    // The calling thread parses the first file itself, so parsing[0] belongs to files[1].
    Part p = i == 0 ? load(f) : parsing[i - 1].get();
    TextTable& part = p.table;
    if (!p.ok) {
      problems.push_back(p.why);
      continue;
    }
    for (auto& [id, texts] : part.texts_) {
      // Set would overwrite, so a repeated id is stopped here and the earlier file's texts stay.
      // Ids held from before this call are not in owner and are replaced without a problem.
      auto [it, fresh] = owner.emplace(id, f.filename().string());
      if (!fresh) {
        problems.push_back(f.string() + ": texts." + id + " is given by " + it->second + " already");
        continue;
      }
      Set(id, texts);
    }
  }
  error.clear();
  for (const std::string& p : problems) error += (error.empty() ? "" : "; ") + p;
  return problems.empty();
}

void TextTable::Set(std::string id, Texts texts) {
  // Must come before id is moved from. It also ends any reference an earlier Get returned for this
  // missing id.
  missing_.erase(id);
  texts_.insert_or_assign(std::move(id), std::move(texts));
}

bool TextTable::Has(std::string_view id) const { return texts_.find(id) != texts_.end(); }

// The pointer leads into a map node: adding other ids leaves it valid, a successful Load or Parse
// does not.
const TextTable::Texts* TextTable::Find(std::string_view id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

std::vector<std::string> TextTable::Ids() const {
  std::vector<std::string> ids;
  ids.reserve(texts_.size());
  for (const auto& [id, texts] : texts_) ids.push_back(id);
  return ids;
}

const std::string& TextTable::Get(std::string_view id, std::string_view language, Log* log) const {
  if (const Texts* t = Find(id)) {
    int i = LanguageIndex(language);
    // Index 0 and the -1 of an unknown language both fall through to english, as does "german" (3)
    // when its text is empty.
    if (i > 0 && !(*t)[size_t(i)].empty()) return (*t)[size_t(i)];
    return (*t)[0];
  }
  // Shown as the id, so a missing text is plain on screen; reported once per id.
  auto [it, added] = missing_.emplace(id);
  if (added && log) log->Warning("[texts] no text with the id \"" + std::string(id) + "\"; the id is shown");
  // Set nodes do not move, so this reference survives later misses being added.
  return *it;
}

const std::string& TextTable::Get(std::string_view id, const IStore* store, Log* log) const {
  // The language string need only last for this call, as the result refers to the table.
  return Get(id, store ? store->GetString(keys::kLanguage) : std::string(), log);
}

namespace textid {
std::string TrackTitle(std::string_view track) { return "track." + std::string(track) + ".title"; }
std::string EventTitle(std::string_view scene) { return "event." + std::string(scene) + ".title"; }
std::string EventSummary(std::string_view scene) { return "event." + std::string(scene) + ".summary"; }
} // namespace textid

std::string FillText(std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view name = text.substr(open + 1, close - open - 1);
    const std::string_view* value = nullptr;
    // No early exit, so the last of two equal names wins.
    for (const auto& [n, v] : values)
      if (n == name) value = &v;
    out.append(text.substr(i, open - i));
    if (value) out.append(*value);
    else out.append(text.substr(open, close - open + 1));
    // Goes on after the brace in the source text, so braces inside an inserted value are not
    // expanded. In "EVENT {number} OF {count}" the first braces are at 6 and 13, and the scan
    // resumes at 14.
    i = close + 1;
  }
  // Takes the rest, including a "{" that is never closed.
  out.append(text.substr(i));
  return out;
}

std::string ShownText(std::string_view text, size_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || (c & 0xC0) == 0x80) continue; // a stray continuation byte too
    size_t length = 1; // of the character starting here
    // Counts the continuation bytes really present, up to three, so a character cut short at the
    // end of the text is not read past.
    while (c >= 0xC0 && length < 4 && i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
      ++length;
    // The dots come on top of maxBytes. With a limit of 2, "a" followed by a two-byte character
    // gives "a...", since 1 + 2 exceeds 2.
    if (out.size() + length > maxBytes) return out + "...";
    out.append(text.substr(i, length));
    i += length - 1;
  }
  return out;
}

} // namespace cs
