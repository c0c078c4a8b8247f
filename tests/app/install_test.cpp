// The game as installed by `cmake --install` into a temporary prefix, and a build moved away
// from its tree: each finds its data from where its executable is, and runs. And the libraries
// a process loads: a headless run none of the window's.
#include <gtest/gtest.h>


#include <filesystem>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

TEST(Install, TheInstalledGameHasItsDataEntryAndIconAndRunsFromThere) {
  TempDir tmp;
  const fs::path prefix = tmp.path() / "prefix";
  ShellResult install = Shell("cmake --install " + ShellQuote(CS_BUILD_DIR) + " --prefix " + ShellQuote(prefix));
  ASSERT_EQ(install.code, 0) << install.output;

  const fs::path exe = prefix / "bin" / "countersteer";
  for (const fs::path& f :
       {exe, prefix / "share/countersteer/data/cars/car_0.json", prefix / "share/countersteer/data/texts",
        prefix / "share/applications/countersteer.desktop", prefix / "share/icons/hicolor/scalable/apps/countersteer.svg",
        prefix / "share/icons/hicolor/48x48/apps/countersteer.png",
        prefix / "share/icons/hicolor/256x256/apps/countersteer.png"})
    EXPECT_TRUE(fs::exists(f)) << f;

  const std::string entry = ReadBytes(prefix / "share/applications/countersteer.desktop");
  EXPECT_NE(entry.find("\nExec=" + exe.string() + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=countersteer\n"), std::string::npos) << entry;
  if (Shell("command -v desktop-file-validate").code == 0) {
    ShellResult v = Shell("desktop-file-validate " + ShellQuote(prefix / "share/applications/countersteer.desktop"));
    EXPECT_EQ(v.code, 0) << v.output;
    EXPECT_EQ(v.output, "") << "no warnings either";
  }

  ShellResult check = Shell(ShellQuote(exe) + " --check-content");
  EXPECT_EQ(check.code, 0) << check.output;
  EXPECT_NE(check.output.find("content of " + (prefix / "share/countersteer/data").string() + ":"), std::string::npos)
      << check.output;

  ShellResult run = Shell(ShellQuote(exe) + " --headless --bot --event TheOval_Event_1 --store " + ShellQuote(tmp.path() / "save.db"));
  EXPECT_EQ(run.code, 0) << run.output;
  EXPECT_NE(run.output.find("event=TheOval_Event_1 medal="), std::string::npos) << run.output;
}

TEST(Install, AMovedBuildFindsItsDataOrSaysWhereItLooked) {
  struct Case {
    const char* what;
    bool copyData;     // the data folder is copied beside the moved executable
    std::string args;  // {data}: the source's data folder; {tmp}: the temporary folder
    int code;
    std::string says;  // {moved}: the moved folder
  };
  const Case cases[] = {
      {"with its data copied beside it", true, "--check-content", 0, "content of {moved}/data:"},
      {"without data", false, "--check-content", 1,
       "the game's data was not found: looked in {moved}/data and {tmp}/share/countersteer/data"},
      {"without data, given --data", false, "--data {data} --check-content", 0, "content of {data}:"},
      {"given --data that is no data folder", true, "--data {tmp} --check-content", 2,
       "--data '{tmp}' is not the game's data folder"},
      {"with its data copied beside it, a bot run", true,
       "--headless --bot --event TheOval_Event_2 --store {tmp}/save.db", 0, "event=TheOval_Event_2 medal="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    const fs::path moved = tmp.path() / "moved";
    fs::create_directories(moved);
    fs::copy_file(CS_GAME_EXE, moved / "countersteer");
    fs::permissions(moved / "countersteer", fs::perms::owner_all, fs::perm_options::add);
    if (c.copyData) fs::copy(CS_DATA_DIR, moved / "data", fs::copy_options::recursive);
    auto fill = [&](std::string s) {
      for (auto [key, value] : {std::pair<std::string, std::string>{"{data}", CS_DATA_DIR},
                                {"{tmp}", tmp.path().string()},
                                {"{moved}", moved.string()}})
        for (size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
      return s;
    };
    ShellResult r = Shell(ShellQuote(moved / "countersteer") + " " + fill(c.args));
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(fill(c.says)), std::string::npos) << r.output;
  }
}

// The dynamic loader lists every library it maps (LD_DEBUG=files): the window's library and
// the fifty it brings are opened by a window's first call, never by a headless run.
TEST(Install, AHeadlessRunLoadsNoWindowLibraryAndAPictureLoadsItWhenItOpensTheWindow) {
  TempDir tmp;
  const std::string game = "LD_DEBUG=files " + ShellQuote(CS_GAME_EXE) + " --store " + ShellQuote(tmp.path() / "save.db");
  ShellResult headless = Shell(game + " --headless --bot --scene TestGround --seconds 1");
  ASSERT_EQ(headless.code, 0) << headless.output;
  EXPECT_NE(headless.output.find("file=libsqlite3"), std::string::npos) << "the loader's list is read";
  EXPECT_EQ(headless.output.find("libSDL2"), std::string::npos) << headless.output;
  EXPECT_EQ(headless.output.find("libepoxy"), std::string::npos) << "nor the GL library: " << headless.output;
  // The GL driver keeps a few small allocations to the end of the process, as in every window
  // test; under the address sanitizer the leak check would fail the run for them.
  ShellResult picture = Shell("SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " + game + " --screenshot " + ShellQuote(tmp.path() / "shot.png") + " --frames 1");
  ASSERT_EQ(picture.code, 0) << picture.output;
  EXPECT_NE(picture.output.find("file=libSDL2"), std::string::npos) << picture.output;
  EXPECT_NE(picture.output.find("file=libepoxy"), std::string::npos) << picture.output;
  EXPECT_TRUE(fs::exists(tmp.path() / "shot.png"));
}

} // namespace
} // namespace cs
