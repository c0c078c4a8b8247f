// The command line: what it accepts, and what it says when a word is wrong or missing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"

namespace cs {
namespace {

// Feeds hand-written word lists to ParseOptions and checks either the fields that come back or
// parts of the error text. The parsing tests go through Parse, which puts a program name in front
// and builds the argc/argv pair a main function would get. An empty optional means the words were
// refused, and the reason is then in the caller's error string. RequestedScene and UsageText are
// checked here too: the first picks a scene name from the parsed options, the second returns the
// help text.
std::optional<Options> Parse(std::vector<std::string> words, std::string& error) {
  words.insert(words.begin(), "countersteer");
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so they are taken only after the insert, which
  // may move those strings. No null entry closes the list, so the parser has to go by argc.
  for (std::string& w : words) argv.push_back(w.data());
  return ParseOptions(int(argv.size()), argv.data(), error);
}

TEST(Options, EventOpensThatEventUnlessASceneIsNamed) {
  std::string error;
  auto o = Parse({"--event", "Desert_Event_3"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(RequestedScene(*o), "Desert_Event_3");
  // The scene comes first on this line, so it wins by rank and not by being the last word read.
  o = Parse({"--scene", "MainMenu", "--event", "Desert_Event_3"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(RequestedScene(*o), "MainMenu");
  o = Parse({}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(RequestedScene(*o), "");
}

TEST(Options, AMissingValueIsNamedNotSwallowed) {
  struct Case {
    std::vector<std::string> words;
    std::string message; // a part of the error
  };
  // In the first three cases, taking the next word as the value would name the save "--headless"
  // and lose the flag as well. In the last one the words run out, so there is no next word to
  // name.
  const Case cases[] = {
      {{"--store", "--headless"}, "--store needs a value, but the next word is the option '--headless'"},
      {{"--event", "--bot"}, "--event needs a value, but the next word is the option '--bot'"},
      {{"--size", "--fullscreen"}, "--size needs a value, but the next word is the option '--fullscreen'"},
      {{"--scene"}, "--scene needs a value"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Parse(c.words, error)) << c.words[0];
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // A value that only starts with one dash is still a value.
  std::string error;
  auto o = Parse({"--store", "-odd-name.db"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->store, "-odd-name.db");
}

TEST(Options, SizeStatesTheAllowedRange) {
  // Each size breaks the rule its own way: 10 is below 16, 20000 is above 16384, "1280" has no
  // height, "axb" has no digits, and 0x0 has the right form but is too small.
  for (const char* bad : {"10x720", "1280x20000", "1280", "axb", "0x0"}) {
    std::string error;
    EXPECT_FALSE(Parse({"--size", bad}, error)) << bad;
    EXPECT_NE(error.find("from 16 to 16384"), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
  std::string error;
  // Both ends of the range are themselves allowed.
  auto o = Parse({"--size", "16x16384"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->width, 16);
  EXPECT_EQ(o->height, 16384);
  EXPECT_TRUE(o->sizeGiven);
}

} // namespace
} // namespace cs

namespace cs {
namespace {

TEST(Options, PressListsTheButtonsToTapWithRepeats) {
  std::string error;
  // A count repeats the name in its place: three items with *3 on the second give five entries,
  // still in the order typed.
  auto o = Parse({"--press", "GarageBTN,CustomizeRightBTN*3,HoodTabBTN"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->press, (std::vector<std::string>{"GarageBTN", "CustomizeRightBTN", "CustomizeRightBTN",
                                                "CustomizeRightBTN", "HoodTabBTN"}));
  // Refused are an empty list, an empty name between commas, a count with no name before it, and a
  // count that is 0, 100, a letter or absent.
  for (const char* bad : {"", ",", "A,,B", "A*0", "A*100", "A*x", "*2", "A*"}) {
    // Cleared on each pass, so a message left by the previous word cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(Parse({"--press", bad}, error)) << bad;
    EXPECT_NE(error.find("--press"), std::string::npos) << bad << ": " << error;
  }
}

} // namespace
} // namespace cs

namespace cs {
namespace {

// --help is where a keyboard player looks the keys up: each control is listed with its key.
TEST(Options, RecordAndReplayAreFlagsListedInTheHelp) {
  std::string error;
  auto o = Parse({"--headless", "--bot", "--event", "TheOval_Event_1"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_FALSE(o->record) << "a headless run writes no replay unless asked";
  EXPECT_FALSE(o->replay);
  // The parser accepts --replay beside --headless; it is the run that later says it ignores it.
  o = Parse({"--headless", "--record", "--replay"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->record);
  EXPECT_TRUE(o->replay);
  const std::string help = UsageText();
  EXPECT_NE(help.find("--record"), std::string::npos);
  EXPECT_NE(help.find("--replay"), std::string::npos);
}

TEST(Options, HelpListsTheControlsAndTheDataFolder) {
  const std::string help = UsageText();
  // The column spacing is part of each fragment, so realigning the help text means changing these
  // too.
  for (const char* line : {"Left / Right arrows    turn the wheel", "Z                      brake",
                           "Space or Enter         press the button", "Escape                 pause and resume",
                           "F11                    fullscreen", "A                      stop and restart the game clock",
                           "gamepad                left stick steers", "--data DIR"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

} // namespace
} // namespace cs
