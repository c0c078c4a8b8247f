// The text table's files: the shipped table is complete in the seven languages and agrees on
// its "{name}" slots; broken files are refused naming the file and the field.
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "platform/TextTable.h"

namespace cs {
namespace {

// Checks the text data at two levels. The shipped folder is loaded whole and walked id by id,
// comparing each language with the English text, and a few titles are looked up by name. Small
// JSON texts are then parsed directly to see which message a fault gives and what happens to the
// entries already in the table: a refused text keeps them, an accepted one replaces them.
const std::string kTextsFolder = std::string(CS_DATA_DIR) + "/texts";

// Collects the slot names in a text, braces included. As a set it ignores order and repeats, so a
// translation may move a slot or use it twice: "{count} / {number}" equals "{number} OF {count}".
std::set<std::string> Slots(const std::string& text) {
  static const std::regex slot(R"(\{[A-Za-z]+\})");
  std::set<std::string> out;
  // A default-built regex iterator is the end marker, so a text without slots gives an empty set.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), slot); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

TEST(TextData, TheShippedTableIsCompleteInEveryLanguage) {
  TextTable table;
  std::string error;
  ASSERT_TRUE(table.LoadFolder(kTextsFolder, error)) << error;
  // An empty table would make the loop below pass without checking anything.
  ASSERT_FALSE(table.empty());
  for (const std::string& id : table.Ids()) {
    const TextTable::Texts& t = *table.Find(id);
    for (size_t l = 0; l < kLanguageCount; ++l) {
      EXPECT_FALSE(t[l].empty()) << id << " has no " << kLanguages[l] << " text";
      // Index 0 is English, the reference for the other languages. A slot missing from a
      // translation, or misspelt in it, makes the sets differ.
      EXPECT_EQ(Slots(t[l]), Slots(t[0])) << id << " in " << kLanguages[l] << " names other slots than english";
    }
  }
}

TEST(TextData, TheShippedTableHoldsTheTrackAndEventTitles) {
  TextTable table;
  std::string error;
  ASSERT_TRUE(table.LoadFolder(kTextsFolder, error)) << error;
  for (const char* id : {"track.TheOval.title", "track.TestGround.title"}) EXPECT_TRUE(table.Has(id)) << id;
  for (int n = 1; n <= 5; ++n) {
    std::string scene = "TheOval_Event_" + std::to_string(n);
    EXPECT_TRUE(table.Has("event." + scene + ".title")) << scene;
    EXPECT_TRUE(table.Has("event." + scene + ".summary")) << scene;
  }
}

// One faulty JSON text and the words its refusal must contain; the name becomes the test's suffix.
struct Refusal {
  const char* name;
  const char* text;
  const char* message; // part of the one refusal line
};

class TextDataRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TextDataRefusal, NamesTheFileAndTheField) {
  const Refusal& c = GetParam();
  TextTable table;
  // Put in before parsing, so the last check can tell a table left alone from one that was cleared
  // first.
  table.Set("kept", {"KEPT", "", "", "", "", "", ""});
  std::string error;
  EXPECT_FALSE(table.Parse(c.text, "texts.json", error));
  EXPECT_NE(error.find("texts.json"), std::string::npos) << error;
  EXPECT_NE(error.find(c.message), std::string::npos) << error;
  EXPECT_TRUE(table.Has("kept")) << "a refused file leaves the table as it was";
}

// Field paths run from the top with dots, and the id has a dot of its own: "texts.a.b.english" is
// the language "english" of the id "a.b".
INSTANTIATE_TEST_SUITE_P(
    Table, TextDataRefusal,
    ::testing::Values(
        Refusal{"NotJson", R"({"texts": {)", "not valid JSON"},
        Refusal{"NoTexts", R"({})", R"(field "texts" is missing)"},
        Refusal{"UnknownTopField", R"({"texts": {}, "colours": {}})", R"(field "colours" is unknown)"},
        Refusal{"MisspeltLanguage", R"({"texts": {"a.b": {"english": "A", "japanes": "エー"}}})",
                R"(field "texts.a.b.japanes" is unknown (did you mean "japanese"?))"},
        Refusal{"NoEnglish", R"({"texts": {"a.b": {"german": "A"}}})", R"(field "texts.a.b.english" is missing)"},
        Refusal{"EmptyText", R"({"texts": {"a.b": {"english": ""}}})",
                R"(field "texts.a.b.english" must not be empty)"},
        Refusal{"NumberText", R"({"texts": {"a.b": {"english": "A", "korean": 3}}})",
                R"(field "texts.a.b.korean" must be a text)"},
        Refusal{"EntryNotObject", R"({"texts": {"a.b": "A"}})", R"(field "texts.a.b" must be an object)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextData, AGoodFileReplacesTheTable) {
  TextTable table;
  // Stands for earlier content; Parse replaces the table and does not merge into it.
  table.Set("old", {"OLD", "", "", "", "", "", ""});
  std::string error;
  ASSERT_TRUE(table.Parse(R"({"texts": {"a.b": {"english": "A", "french": "À"}}})", "t.json", error))
      << error;
  EXPECT_FALSE(table.Has("old"));
  EXPECT_EQ(table.Get("a.b", "french"), "À");
  // The file gives no German text, which is accepted; the lookup then returns the English "A".
  EXPECT_EQ(table.Get("a.b", "german"), "A");
}

} // namespace
} // namespace cs
