// The text table's lookups: the language chosen, what stands in for a missing language or
// id, and the filling of "{name}" slots.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "platform/MemoryStore.h"
#include "platform/StoreKeys.h"
#include "platform/TextTable.h"

namespace cs {
namespace {

// Looks texts up in a small hand-made table and fills their slots, with no files involved. A
// lookup goes from the asked language to English, and from a missing id to the id itself, so the
// caller gets something to show. The language comes either as a name or out of the saved store.
// The last part checks how text is made fit to print, by removing control characters and limiting
// its length.
TextTable Sample() {
  TextTable t;
  t.Set("pause.resume", {"RESUME", "继续", "再開", "WEITER", "계속하기", "REPRENDRE", "CONTINUAR"});
  t.Set("only.english", {"ONLY", "", "", "", "", "", ""});
  return t;
}

struct LookupCase {
  const char* id;
  const char* language;
  const char* expected;
};

class TextLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(TextLookup, PicksTheLanguageOrEnglish) {
  TextTable t = Sample();
  const LookupCase& c = GetParam();
  EXPECT_EQ(t.Get(c.id, c.language), c.expected);
}

// The first seven rows follow the column order used by Set, so a shifted column would show as the
// wrong language. The others must end at English.
INSTANTIATE_TEST_SUITE_P(Table, TextLookup,
                         ::testing::Values(LookupCase{"pause.resume", "english", "RESUME"},
                                           LookupCase{"pause.resume", "chinese", "继续"},
                                           LookupCase{"pause.resume", "japanese", "再開"},
                                           LookupCase{"pause.resume", "german", "WEITER"},
                                           LookupCase{"pause.resume", "korean", "계속하기"},
                                           LookupCase{"pause.resume", "french", "REPRENDRE"},
                                           LookupCase{"pause.resume", "spanish", "CONTINUAR"},
                                           LookupCase{"pause.resume", "", "RESUME"},        // absent key
                                           LookupCase{"pause.resume", "klingon", "RESUME"}, // unknown value
                                           LookupCase{"pause.resume", "German", "RESUME"},  // values are exact
                                           LookupCase{"only.english", "korean", "ONLY"}));  // not given

TEST(TextTable, AMissingIdShowsItselfAndIsReportedOnce) {
  TextTable t = Sample();
  Log log;
  EXPECT_EQ(t.Get("results.nothing", "german", &log), "results.nothing");
  // The same id in another language adds no second line, so reports are counted per id and not per
  // lookup.
  EXPECT_EQ(t.Get("results.nothing", "english", &log), "results.nothing");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].text.find("\"results.nothing\""), std::string::npos) << log.Lines()[0].text;
  // Once the id is added it reads its text.
  t.Set("results.nothing", {"NOTHING", "", "", "", "", "", ""});
  // Having been reported as missing does not stick to the id; the German column is empty, so the
  // English text comes back.
  EXPECT_EQ(t.Get("results.nothing", "german", &log), "NOTHING");
}

TEST(TextTable, ReadsTheStoredLanguage) {
  TextTable t = Sample();
  MemoryStore store;
  // Nothing is stored under the language key yet, which reads as English.
  EXPECT_EQ(t.Get("pause.resume", &store), "RESUME") << "fresh install";
  store.SetString(keys::kLanguage, "korean");
  EXPECT_EQ(t.Get("pause.resume", &store), "계속하기");
  // The cast selects the overload that takes a store; a null store is allowed and gives English.
  EXPECT_EQ(t.Get("pause.resume", static_cast<const IStore*>(nullptr)), "RESUME");
}

TEST(TextTable, LanguagesAreTheSevenStoredValuesInCyclingOrder) {
  // The indices are also the column order of a text entry, so changing the order here would pair
  // languages with the wrong texts.
  EXPECT_EQ(LanguageIndex("english"), 0);
  EXPECT_EQ(LanguageIndex("spanish"), 6);
  EXPECT_EQ(LanguageIndex("korean"), 4);
  EXPECT_EQ(LanguageIndex(""), -1);
  // Matching is by exact case, and -1 marks a name that is not a language.
  EXPECT_EQ(LanguageIndex("ENGLISH"), -1);
}

TEST(FillText, ReplacesNamedSlotsAndKeepsUnknownOnes) {
  EXPECT_EQ(FillText("EVENT {number} OF {count}", {{"number", "2"}, {"count", "5"}}), "EVENT 2 OF 5");
  // Values are matched by name, so their order in the list need not follow the order in the text.
  EXPECT_EQ(FillText("第 {number} 场 / 共 {count} 场", {{"count", "5"}, {"number", "3"}}), "第 3 场 / 共 5 场");
  EXPECT_EQ(FillText("{a}{a}", {{"a", "x"}}), "xx");
  // A slot with no value stays visible, braces included, instead of becoming a blank.
  EXPECT_EQ(FillText("COINS {coins}", {}), "COINS {coins}");
  // An opening brace without its closing one is plain text, even when a value of that name is
  // given.
  EXPECT_EQ(FillText("open { and {unclosed", {{"unclosed", "x"}}), "open { and {unclosed");
  EXPECT_EQ(FillText("", {{"a", "x"}}), "");
}

} // namespace
} // namespace cs

namespace cs {
namespace {

TEST(ShownText, DropsControlCharactersAndCutsAtACharacter) {
  // The limit counts bytes of kept text and the dots come on top: 100 letters with a limit of 10
  // give 13 characters. Only the escape byte goes, so "[31m" remains. The literal before "cd" is
  // split because c and d are hex digits and would be read as part of the escape.
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  } cases[] = {
      {"plain", 64, "plain"},
      {"bell\x07 esc\x1b[31m del\x7f nl\n", 64, "bell esc[31m del nl"},
      {std::string(100, 'a'), 10, std::string(10, 'a') + "..."},
      {"\xE6\xBC\x82\xE7\xA7\xBB", 4, "\xE6\xBC\x82..."}, // two three-byte characters, room for one
      {"ab\x80\xBF" "cd", 64, "abcd"},                     // stray continuation bytes
      {"", 8, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownText(c.in, c.max), c.out) << c.in;
}

} // namespace
} // namespace cs
