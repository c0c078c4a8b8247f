#pragma once
// The game's texts by id, each in the seven languages a player can choose. Screens and
// labels ask for an id and the stored "language"; the texts themselves are data,
// data/texts/texts.json:
//
//   { "texts": { "<id>": { "english": "...", "chinese": "...", ..., "spanish": "..." }, ... } }
//
// Every entry needs its english text; a language left out reads english. A field that is not
// one of the seven languages (a misspelt "japanes"), an empty or non-text value and any
// top-level field besides "texts" refuse the file with one message naming the file and the
// field, like every data file.
//
//   table.Get("pause.resume", "german")          -> "WEITER"
//   table.Get("pause.resume", store)              -> for the language stored under "language"
//   FillText("EVENT {number} OF {count}", {{"number", "1"}, {"count", "5"}})
//
// Lookups never fail: a language that is not one of the seven (or absent) reads english, an
// entry without a text for the language reads its english, and an id the table does not
// hold reads as the id itself, with one log line the first time it is asked for.
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cs {

class IStore;
class Log;

// The stored values of "language", in the options screen's cycling order.
inline constexpr size_t kLanguageCount = 7;
inline constexpr std::array<std::string_view, kLanguageCount> kLanguages = {
    "english", "chinese", "japanese", "german", "korean", "french", "spanish"};

// The position of `language` in kLanguages, or -1 when it is not one of them.
int LanguageIndex(std::string_view language);

class TextTable {
public:
  // One id's texts, in kLanguages order; an empty text means "not given" (english is used).
  using Texts = std::array<std::string, kLanguageCount>;

  // Replaces the table with the file's texts. False (the table left as it was, `error` the
  // one message naming the file and the field) when the file is refused.
  bool Load(const std::string& path, std::string& error);
  // Every text file of a folder (texts.json first, then the others by name) into one table,
  // so each part of the game keeps its captions in a file of its own. A refused file, or an
  // id that a second file gives again, is reported in `error` (file and id) and the rest
  // still loads; false then.
  bool LoadFolder(const std::string& dir, std::string& error);
  // The same for `text`, the contents of `file`.
  bool Parse(std::string_view text, const std::string& file, std::string& error);

  // Adds or replaces the texts of `id`.
  void Set(std::string id, Texts texts);
  bool Has(std::string_view id) const;
  const Texts* Find(std::string_view id) const; // null when absent
  std::vector<std::string> Ids() const;         // in id order
  size_t size() const { return texts_.size(); }
  bool empty() const { return texts_.empty(); }

  // The text of `id` in `language` (see the header's note for what stands in when missing).
  // `log` takes the missing-id line; none: no line. The reference holds until the table is
  // next changed (Load, Parse, Set): copy it to keep it.
  const std::string& Get(std::string_view id, std::string_view language, Log* log = nullptr) const;
  // The same for the language stored under "language" in `store` (none: english).
  const std::string& Get(std::string_view id, const IStore* store, Log* log = nullptr) const;

private:
  std::map<std::string, Texts, std::less<>> texts_;
  mutable std::set<std::string, std::less<>> missing_; // ids asked for and not held, reported once
};

// The ids of the content's own texts: a track's display title and an event's title and
// one-line summary, by the track's and the event scene's names.
namespace textid {
std::string TrackTitle(std::string_view track);   // "track.<track>.title"
std::string EventTitle(std::string_view scene);   // "event.<scene>.title"
std::string EventSummary(std::string_view scene); // "event.<scene>.summary"
} // namespace textid

// `text` with each "{name}" replaced by its value; a name not in `values` stays as written.
std::string FillText(std::string_view text,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// Text from outside (a profile's identifier, a file's name) made fit for a caption: control
// characters dropped, and cut at a character's start to at most `maxBytes` with "..." after.
std::string ShownText(std::string_view text, size_t maxBytes);

} // namespace cs
