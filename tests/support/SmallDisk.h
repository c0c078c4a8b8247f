#pragma once
// A small file system of the test's own, for a full disk or a read-only medium: the body runs
// in a child process that has a private mount namespace with a tmpfs of `bytes` mounted on
// `folder`, so nothing outside the child ever sees the mount and a crash leaves nothing
// behind. Needs root (CI runs as root); elsewhere the test is skipped with a message.
//
//   RunOnSmallDisk(dir.File("disk"), 1 << 20, [&](SmallDisk& disk) { ... disk.Fill(); ... });
//
// Assertions inside the body are reported by the child; the parent fails the test when the
// child had a failure or died.
#include <cstdint>
#include <functional>
#include <string>

namespace cs {

class SmallDisk {
public:
  explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

  // Bytes the file system still gives out.
  uint64_t FreeBytes() const;
  // Takes every free byte with a filler file (bigger each call); Unfill gives it all back.
  void Fill();
  void Unfill();
  // Makes the whole file system read-only (or writable again).
  bool SetReadOnly(bool readOnly);

private:
  std::string folder_;
};

// Runs body on a fresh small disk at folder (created when missing). Returns false (and the
// caller skips) when no file system could be mounted.
bool RunOnSmallDisk(const std::string& folder, uint64_t bytes, const std::function<void(SmallDisk&)>& body);

} // namespace cs

// Skips the running test when the body could not run for want of a mount.
#define CS_RUN_ON_SMALL_DISK(folder, bytes, body)                                                                 \
  do {                                                                                                            \
    if (!::cs::RunOnSmallDisk(folder, bytes, body)) GTEST_SKIP() << "cannot mount a small file system (needs root)"; \
  } while (0)
