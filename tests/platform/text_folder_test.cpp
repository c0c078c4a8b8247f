// The text folder: every file of data/texts/ in one table, texts.json first, an id given
// twice reported with both files, a refused file reported while the others still load; and
// the shipped menu texts complete in the seven languages.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/TextTable.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

// Builds folders of small text files and loads them in one go, checking that a fault costs only
// the entry or file concerned. LoadFolder can return false and still have filled the table, so the
// tests look at the error and the entries separately. The last test loads the shipped folder, then
// the menu file alone.
void Write(const TempDir& dir, const std::string& name, const std::string& text) { std::ofstream(dir.File(name)) << text; }

TEST(TextFolder, MergesEveryFileAndReportsAnIdGivenTwice) {
  TempDir dir;
  Write(dir, "texts.json", R"({"texts": {"a": {"english": "A"}, "dup": {"english": "FIRST"}}})");
  // "b.json" sorts before "texts.json" by name, so the duplicate shows that the order is not
  // alphabetical: "FIRST" must win.
  Write(dir, "b.json", R"({"texts": {"b": {"english": "B", "german": "BE"}, "dup": {"english": "SECOND"}}})");
  Write(dir, "notes.txt", "not a text file");
  TextTable t;
  std::string error;
  EXPECT_FALSE(t.LoadFolder(dir.path().string(), error));
  EXPECT_NE(error.find("b.json: texts.dup is given by texts.json already"), std::string::npos) << error;
  EXPECT_EQ(t.Get("a", "english"), "A");
  // The clash on "dup" drops only that entry; the rest of b.json is still merged.
  EXPECT_EQ(t.Get("b", "german"), "BE");
  EXPECT_EQ(t.Get("dup", "english"), "FIRST");
}

TEST(TextFolder, ARefusedFileIsNamedAndTheOthersLoad) {
  TempDir dir;
  Write(dir, "texts.json", R"({"texts": {"a": {"english": "A"}}})");
  // The misspelt language makes the whole file refused, so "b" must not appear in the table.
  Write(dir, "broken.json", R"({"texts": {"b": {"englsh": "B"}}})");
  TextTable t;
  std::string error;
  EXPECT_FALSE(t.LoadFolder(dir.path().string(), error));
  EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
  EXPECT_TRUE(t.Has("a"));
  EXPECT_FALSE(t.Has("b"));
}

TEST(TextFolder, AnEmptyOrMissingFolderIsReported) {
  TempDir dir;
  TextTable t;
  std::string error;
  // The folder is never created, so this covers the missing case.
  EXPECT_FALSE(t.LoadFolder(dir.File("nothing"), error));
  EXPECT_NE(error.find("no text file"), std::string::npos);
}

TEST(TextFolder, TheShippedMenuTextsAreCompleteInEveryLanguage) {
  TextTable t;
  std::string error;
  ASSERT_TRUE(t.LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  // A table of its own, so the size and the loop cover menu.json alone and not the merged folder.
  TextTable menu;
  ASSERT_TRUE(menu.Load(std::string(CS_DATA_DIR) + "/texts/menu.json", error)) << error;
  // A lower bound, so a file that lost most of its entries does not pass the loop unnoticed.
  ASSERT_GT(menu.size(), 40u);
  for (const std::string& id : menu.Ids())
    for (size_t i = 0; i < kLanguageCount; ++i) EXPECT_FALSE((*menu.Find(id))[i].empty()) << id << " " << kLanguages[i];
}

} // namespace
