// A killed game loses no frame the store has flushed. A writer process (one frame: a batch of
// keys set to the frame number, Flush, then "frame n done" on a pipe) is killed with SIGKILL
// at seeded random moments, over and over on the same file, also while it is still opening;
// after every kill the file opens cleanly and holds every write of every reported frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "engine/core/Log.h"
#include "services/SqliteStore.h"

#ifndef CS_STORE_CRASH_WRITER
#error "CS_STORE_CRASH_WRITER names the writer executable (tests/support/store_crash_writer)"
#endif

using namespace cs;

namespace {

struct Writer {
  pid_t pid = -1;
  int out = -1; // read end of the writer's stdout
};

Writer Spawn(const std::string& path) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::string exe = CS_STORE_CRASH_WRITER;
  std::vector<char*> argv = {exe.data(), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(fds[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {};
  }
  return {pid, fds[0]};
}

// Reads whatever the writer has reported so far; waits at most timeoutMs for something.
// Returns false at end of stream.
bool Drain(int fd, int timeoutMs, std::string& bytes) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  bytes.append(buf, size_t(n));
  return true;
}

TEST(SqliteStoreCrash, EveryReportedFrameSurvivesAKillAtAnyMoment) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> lifeMs(0, 160); // includes kills during start-up and open

  int32_t reported = 0; // the last frame a writer reported flushed
  int32_t held = 0;     // the frame the file held at the last check
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Writer w = Spawn(path);
    ASSERT_GT(w.pid, 0) << "cannot start " << CS_STORE_CRASH_WRITER;

    std::string bytes;
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifeMs(rng));
    bool open = true;
    while (open && std::chrono::steady_clock::now() < killAt) open = Drain(w.out, 1, bytes);
    kill(w.pid, SIGKILL);
    int status = 0;
    waitpid(w.pid, &status, 0);
    while (open) open = Drain(w.out, 1000, bytes);
    close(w.out);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;

    // Reports run on, one frame at a time, from the frame the file held.
    ASSERT_EQ(bytes.size() % sizeof(int32_t), 0u);
    for (size_t i = 0; i < bytes.size(); i += sizeof(int32_t)) {
      int32_t frame;
      std::memcpy(&frame, bytes.data() + i, sizeof frame);
      ASSERT_EQ(frame, (i == 0 ? held : reported) + 1);
      reported = frame;
    }

    Log log;
    SqliteStore store(path, log);
    ASSERT_TRUE(store.IsPersistent());
    for (const auto& line : log.Lines()) ADD_FAILURE() << "after a kill: " << line.text;
    EXPECT_TRUE(store.openResult() == StoreOpenResult::Opened || store.openResult() == StoreOpenResult::Created);

    // The frame in flight when the kill came may have committed without being reported.
    const int32_t floor = std::max(reported, held);
    const int32_t frame = store.GetInt("frame");
    ASSERT_GE(frame, floor);
    ASSERT_LE(frame, floor + 1);
    // A frame is all or nothing: every key of the batch holds the same frame.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(store.GetInt("slot_" + std::to_string(i)), frame) << "slot " << i;
    if (frame > 0) {
      ASSERT_EQ(store.GetString("label"), "frame " + std::to_string(frame));
    }
    for (int32_t m = std::max(1, frame - 63); m <= frame; ++m)
      ASSERT_EQ(store.GetInt("seen_" + std::to_string(m % 64)), m);
    held = frame;
  }
  EXPECT_GT(reported, 0) << "no writer got as far as a frame";
}

} // namespace
