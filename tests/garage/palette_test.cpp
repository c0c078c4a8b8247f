// The paint palette is data: the shipped file gives the sixteen colours the menu's
// customization screen steps through; a damaged file is refused with the file and the field,
// by the loader and by the content check, and the garage falls back to the cars' paints.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "content/ContentCheck.h"
#include "content/GaragePalette.h"
#include "content/Scenes.h"
#include "engine/core/DataReader.h"
#include "engine/core/Engine.h"
#include "garage/CustomizeSelector.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// Count, first entry and last entry are pinned together, so adding, dropping or reordering colours
// in the shipped file fails here. The file is loaded directly first, and that result is then
// compared with what the menu scene holds.
TEST(GaragePalette, TheShippedFileGivesSixteenDistinctColoursToTheMenusScreen) {
  std::vector<Color> palette;
  std::string error;
  ASSERT_TRUE(LoadGaragePalette(GaragePalettePath(CS_DATA_DIR), palette, error)) << error;
  ASSERT_EQ(palette.size(), 16u);
  EXPECT_EQ(ColorTextOf(palette.front()), "CC0F14");
  EXPECT_EQ(ColorTextOf(palette.back()), "0D0D0F");
  // Six hex digits carry no alpha, so the loader has to fill in 1 itself.
  for (const Color& c : palette) EXPECT_EQ(c.a, 1.0f);

  Engine e(2);
  MemoryStore store(&e.log);
  ServicesOf(e).SetStore(store);
  ASSERT_TRUE(RegisterScenes(e));
  e.LoadSceneNow(scenes::kMainMenu);
  e.Frame(1.0f / 60.0f);
  auto* screen = e.FindObjectOfType<CustomizeSelector>();
  ASSERT_NE(screen, nullptr);
  // The comparison covers the whole vector in order, so a screen that had fallen back to the cars'
  // paints would not match.
  EXPECT_EQ(screen->availableColors, palette);
}

struct BadPalette {
  const char* name;
  const char* text;
  const char* message; // after "<file>: "
};

class RefusedPalette : public ::testing::TestWithParam<BadPalette> {};

TEST_P(RefusedPalette, IsRefusedWithTheFileAndTheField) {
  const BadPalette& c = GetParam();
  TempDir dir;
  fs::create_directories(dir.path() / "garage");
  const std::string path = dir.File("garage/palette.json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(path) << c.text;
  const std::string expected = path + ": " + c.message;

  // One colour is put in beforehand so that a partial load shows. ShortText starts with a valid
  // FF0000, and a loader that appended as it read would leave two entries.
  std::vector<Color> palette = {{1, 0, 0, 1}};
  std::string error;
  EXPECT_FALSE(LoadGaragePalette(path, palette, error));
  // rfind with position 0 is a starts-with test, so a row's message may stop early and the loader
  // may add detail after it.
  EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  EXPECT_EQ(palette.size(), 1u) << "a refused file leaves the palette as it was";

  // The content check reads data/garage with the same loader.
  std::vector<std::string> problems = CheckDataFile(dir.path().string(), path);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(expected, 0), 0u) << problems[0];
}

// Numbers 0 to n-1 become six-digit hex texts, so n = 2 gives "000000", "000001". They are all
// different, which keeps the repeat rule from being the reason for a refusal.
std::string Colors(int n) {
  std::string s = R"({"colors": [)";
  for (int i = 0; i < n; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s\"%06X\"", i ? ", " : "", i);
    s += buf;
  }
  return s + "]}";
}

// BadPalette keeps a bare pointer, so this string needs static lifetime; c_str() of a temporary
// would dangle by the time the test runs.
const std::string kTooMany = Colors(int(kMaxPaletteColors) + 1);

// The row name becomes part of the test name, so it must be unique and made of letters and digits.
// In the Repeated row the later entry, index 2, is blamed and the earlier one, index 0, is quoted.
INSTANTIATE_TEST_SUITE_P(
    GaragePalette, RefusedPalette,
    ::testing::Values(
        BadPalette{"NotJson", "{\"colors\": [", "is not valid JSON"},
        BadPalette{"NoList", "{}", "field \"colors\" is missing"},
        BadPalette{"Empty", R"({"colors": []})", "field \"colors\""},
        BadPalette{"TooMany", kTooMany.c_str(), "field \"colors\""},
        BadPalette{"ShortText", R"({"colors": ["FF0000", "FF00"]})", "field \"colors[1]\""},
        BadPalette{"NotHex", R"({"colors": ["FF0000", "GG0000"]})", "field \"colors[1]\""},
        BadPalette{"LowerCase", R"({"colors": ["ff0000"]})", "field \"colors[0]\""},
        BadPalette{"NotAText", R"({"colors": [16711680]})", "field \"colors[0]\""},
        BadPalette{"Repeated", R"({"colors": ["FF0000", "00FF00", "FF0000"]})",
                   "field \"colors[2]\" repeats colors[0] (\"FF0000\")"},
        BadPalette{"Misspelt", R"({"colors": ["FF0000"], "colours": []})", "field \"colours\" is unknown"}),
    [](const auto& info) { return std::string(info.param.name); });

// FF0000 is valid, yet the bad second entry discards the whole file. Three cars then give two
// colours, in the order they first appear.
TEST(GaragePalette, ARefusedFileFallsBackToTheCarsOwnPaintsWithOneErrorLine) {
  TempDir dir;
  const std::string path = dir.File("palette.json");
  std::ofstream(path) << R"({"colors": ["FF0000", "red"]})";
  std::vector<CarData> cars(3);
  cars[0].look.paint = {1, 0, 0, 1};
  cars[1].look.paint = {0, 0, 1, 1};
  cars[2].look.paint = {1, 0, 0, 1}; // the same paint as car 0: offered once

  Log log;
  std::vector<Color> palette = GaragePaletteOrFallback(path, cars, log);
  EXPECT_EQ(palette, (std::vector<Color>{{1, 0, 0, 1}, {0, 0, 1, 1}}));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_NE(log.Lines()[0].text.find(path + ": field \"colors[1]\""), std::string::npos) << log.Lines()[0].text;
  // The number in the message counts the paints after repeats are dropped: 2 here, not 3.
  EXPECT_NE(log.Lines()[0].text.find("the cars' own 2 paints"), std::string::npos) << log.Lines()[0].text;

  // A missing file and no car at all still leave one colour to paint with.
  Log quiet;
  // With no cars the fallback is a single white, so the returned list is not empty, and the log
  // line counts that white as 1.
  EXPECT_EQ(GaragePaletteOrFallback(dir.File("absent.json"), {}, quiet), (std::vector<Color>{{1, 1, 1, 1}}));
  EXPECT_TRUE(quiet.Contains("[garage] " + dir.File("absent.json") +
                             ": cannot be read (the palette falls back to the cars' own 1 paints)"));
}

} // namespace
} // namespace cs
