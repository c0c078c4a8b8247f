/*
 * Forks a child that mounts a size-limited tmpfs and runs the test body on it. The child's exit
 * status tells the parent whether the mount failed, the body passed or it failed.
 */
#include "SmallDisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace cs {

namespace {
// Kept apart from 0 and 1, which the child uses for the body's result.
constexpr int kCannotMount = 77;
}

uint64_t SmallDisk::FreeBytes() const {
  struct statvfs st {};
  if (statvfs(folder_.c_str(), &st) != 0) return 0;
  // Available blocks times their size: 10 blocks of 4096 give 40960 bytes.
  return uint64_t(st.f_bavail) * st.f_frsize;
}

void SmallDisk::Fill() {
  const std::string filler = File("filler");
  // Appending lets a second Fill extend the filler instead of overwriting its start.
  int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  std::vector<char> block(4096, 'f');
  // Whole blocks, then single bytes, until the file system refuses.
  for (size_t chunk : {block.size(), size_t(1)})
    while (write(fd, block.data(), chunk) == ssize_t(chunk)) {
    }
  close(fd);
}

void SmallDisk::Unfill() { std::filesystem::remove(File("filler")); }

bool SmallDisk::SetReadOnly(bool readOnly) {
  return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
}

bool RunOnSmallDisk(const std::string& folder, uint64_t bytes, const std::function<void(SmallDisk&)>& body) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return true;
  }
  if (pid == 0) {
    const std::string size = "size=" + std::to_string(bytes);
    // Mounts are made private before the tmpfs is added; with shared propagation it would also
    // appear in the parent's namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
      _exit(kCannotMount);
    SmallDisk disk(folder);
    body(disk);
    // _exit does not flush stdio, so the child's buffered failure messages would be lost without
    // this.
    std::fflush(nullptr);
    // No exit handlers: the parent owns the test's files and its report.
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount) return false;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test's body on the small disk failed (see its lines above) or died, status " << status;
  return true;
}

} // namespace cs
