// A second game on a save another game holds: it plays, says why nothing of it is kept, and
// leaves the save file exactly as the first one has it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

std::string RunGame(const std::string& cmd, int& code) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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
  const std::string saved = Bytes(save);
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
  EXPECT_EQ(Bytes(save), saved) << "the second game wrote the first one's save";
  EXPECT_FALSE(fs::exists(save.string() + ".bak.new"));
  ::close(fd);

  // The first game has quit: the next one owns the save again and keeps its run.
  std::string third = RunGame(game, code);
  EXPECT_EQ(code, 0) << third;
  EXPECT_EQ(third.find("in use by another Countersteer"), std::string::npos) << third;
}

} // namespace
} // namespace cs
