// The game's command line as someone types it wrong: each word it cannot use stops the game
// with a message that names it and exit code 2, before anything is written to the save.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

std::string RunGame(const std::string& args, int& code) {
  ShellResult r = Shell(ShellQuote(CS_GAME_EXE) + " " + args);
  code = r.code;
  return r.output;
}

TEST(CommandLine, AWordTheGameCannotUseStopsItBeforeTheSaveIsTouched) {
  struct Case {
    const char* args;
    int code;
    const char* says;
  } cases[] = {
      // Once stored as the selected car, and read back as car 0 by every screen.
      {"--car 16", 2, "--car 16: there is no such car (the game has 16, 0 to 15)"},
      {"--car -1", 2, "--car needs a car index"},
      {"--size 0x0", 2, "--size needs WIDTHxHEIGHT"},
      {"--size 99999x99999", 2, "--size needs WIDTHxHEIGHT"},
      {"--render-scale 49", 2, "--render-scale needs a whole percentage from 50 to 100"},
      {"--seed -3", 2, "--seed needs a whole number"},
      {"--seconds nan", 2, "--seconds needs a positive number"},
      {"--press ','", 2, "--press needs button names"},
      {"--data /nonexistent", 2, "is not the game's data folder: it does not exist"},
      {"--store", 2, "--store needs a value"},
      {"--bogus", 2, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    const fs::path save = tmp.path() / "save.db";
    int code = -1;
    const std::string out = RunGame(std::string(c.args) + " --headless --scene MainMenu --seconds 0.1 --store '" +
                                        save.string() + "'",
                                    code);
    EXPECT_EQ(code, c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    EXPECT_FALSE(fs::exists(save)) << c.args;
  }
  TempDir tmp;
  int code = -1;
  const std::string out =
      RunGame("--car 15 --headless --scene MainMenu --seconds 0.1 --store '" + tmp.File("save.db") + "'", code);
  EXPECT_EQ(code, 0) << out;
}

// --replay plays the newest replay on the track it was driven on, not over the menu (where the
// car drove on sky); --scene still chooses the scene under it.
TEST(CommandLine, ReplayOpensOnTheTrackOfTheRun) {
  TempDir tmp;
  const std::string store = " --store '" + tmp.File("save.db") + "'";
  int code = -1;
  std::string out = RunGame("--headless --bot --event TheOval_Event_2 --record" + store, code);
  ASSERT_EQ(code, 0) << out;
  const std::string window = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";
  ShellResult r = Shell(window + ShellQuote(CS_GAME_EXE) + " --replay --screenshot '" + tmp.File("replay.png") +
                        "' --frames 2" + store);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("[replay] playing"), std::string::npos) << r.output;
  // The event's scene is under it: its ghost (the same run, kept as the best) is there too.
  EXPECT_NE(r.output.find("[ghost] the best run of TheOval_Event_2"), std::string::npos) << r.output;
  // A headless run has no player: it says it ignores the option and runs as asked.
  r = Shell(ShellQuote(CS_GAME_EXE) + " --headless --replay --scene MainMenu --seconds 0.1" + store);
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("a headless run ignores it"), std::string::npos) << r.output;
  r = Shell(window + ShellQuote(CS_GAME_EXE) + " --replay --scene MainMenu --screenshot '" + tmp.File("menu.png") +
            "' --frames 2" + store);
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("[replay] playing"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("[ghost]"), std::string::npos) << r.output;
}

} // namespace
} // namespace cs
