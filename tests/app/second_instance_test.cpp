// A second game on a save another game holds: it plays, says why nothing of it is kept, and
// leaves the save file exactly as the first one has it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/Shell.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

std::string RunGame(const std::string& cmd, int& code) {
  ShellResult r = Shell(cmd);
  code = r.code;
  return r.output;
}

TEST(SecondInstance, PlaysWithoutWritingTheSaveTheFirstHolds) {
  TempDir tmp;
  const fs::path save = tmp.path() / "save.db";
  const std::string game = std::string("'") + CS_GAME_EXE + "' --headless --bot --event TheOval_Event_1 --store '" +
                           save.string() + "'";
  int code = -1;
  std::string first = RunGame(game, code);
  ASSERT_EQ(code, 0) << first;
  ASSERT_NE(first.find("medal="), std::string::npos) << first;
  const std::string saved = ReadBytes(save);
  ASSERT_FALSE(saved.empty());

  // The first game, still running: it holds the lock beside its save.
  const int fd = ::open((save.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::string second = RunGame(game, code);
  EXPECT_EQ(code, 0) << second;
  EXPECT_NE(second.find("medal="), std::string::npos) << "it still plays\n" << second;
  EXPECT_NE(second.find("is in use by another Countersteer"), std::string::npos) << second;
  EXPECT_NE(second.find("game services are off in this window"), std::string::npos) << second;
  EXPECT_EQ(ReadBytes(save), saved) << "the second game wrote the first one's save";
  EXPECT_FALSE(fs::exists(save.string() + ".bak.new"));
  ::close(fd);

  // The first game has quit: the next one owns the save again and keeps its run.
  std::string third = RunGame(game, code);
  EXPECT_EQ(code, 0) << third;
  EXPECT_EQ(third.find("in use by another Countersteer"), std::string::npos) << third;
}

} // namespace
} // namespace cs
