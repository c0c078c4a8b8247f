// Where the game finds its data: --data, beside the executable, or as installed; and what it
// says when a folder is not the game's data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataFolder.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// The least that counts as the game's data (what IsDataFolder asks for), at `dir`.
void MakeDataFolder(const fs::path& dir) {
  fs::create_directories(dir / "cars");
  for (const char* sub : {"events", "tracks", "texts"}) fs::create_directories(dir / sub);
  std::ofstream(dir / "cars" / "car_0.json") << "{}";
}

TEST(DataFolder, GivenBesideTheExecutableOrInstalledInThatOrder) {
  struct Case {
    const char* what;
    bool beside, installed;
    std::string given;    // relative to the temporary folder; empty: none given
    std::string expected; // relative to the temporary folder; empty: none found
    const char* message;  // a part of the error when none is found
  };
  const Case cases[] = {
      {"a build tree: data beside the executable", true, false, "", "bin/data", nullptr},
      {"an install: ../share/countersteer/data", false, true, "", "share/countersteer/data", nullptr},
      {"both: the one beside the executable", true, true, "", "bin/data", nullptr},
      {"--data wins over both", true, true, "mine", "mine", nullptr},
      {"neither: both places are named", false, false, "", "",
       "looked in {tmp}/bin/data and {tmp}/share/countersteer/data; give the folder with --data DIR"},
      {"--data that does not exist", true, false, "nowhere", "", "it does not exist"},
      {"--data that is a file", true, false, "a-file", "", "it is not a folder"},
      {"--data that is some other folder", true, false, "other", "", "it has no cars/car_0.json, events/, tracks/, texts/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path t = tmp.path();
    fs::create_directories(t / "bin");
    if (c.beside) MakeDataFolder(t / "bin" / "data");
    if (c.installed) MakeDataFolder(t / "share" / "countersteer" / "data");
    MakeDataFolder(t / "mine");
    fs::create_directories(t / "other" / "cars");
    std::ofstream(t / "a-file") << "x";
    std::string error;
    auto found = FindDataFolder(c.given.empty() ? "" : (t / c.given).string(), t / "bin", error);
    if (c.expected.empty()) {
      EXPECT_FALSE(found);
      std::string want = c.message;
      if (size_t at = want.find("{tmp}"); at != std::string::npos) {
        want.replace(at, 5, t.string());
        want.replace(want.find("{tmp}"), 5, t.string());
      }
      EXPECT_NE(error.find(want), std::string::npos) << error;
      if (!c.given.empty()) {
        EXPECT_EQ(error.rfind("--data '", 0), 0u) << "the message names the option: " << error;
      }
    } else {
      ASSERT_TRUE(found) << error;
      EXPECT_TRUE(fs::equivalent(*found, t / c.expected)) << found->string();
    }
  }
}

TEST(DataFolder, TheShippedDataIsADataFolderAndTheRunningTestHasAFolder) {
  EXPECT_TRUE(IsDataFolder(CS_DATA_DIR));
  fs::path self = ExecutableDir("tests_app");
  EXPECT_TRUE(fs::exists(self / "tests_app")) << self;
}

} // namespace
} // namespace cs
