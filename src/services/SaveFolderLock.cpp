#include "services/SaveFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace cs {

SaveFolderLock::SaveFolderLock(std::string savePath) : path_(std::move(savePath) + ".lock") {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // Never through a link: the lock is a file of ours in the save's folder.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    state_ = State::Held;
    return;
  }
  const int err = errno;
  ::close(fd_);
  fd_ = -1;
  if (err == EWOULDBLOCK) state_ = State::InUse;
  else problem_ = std::strerror(err);
}

SaveFolderLock::~SaveFolderLock() {
  if (fd_ >= 0) ::close(fd_); // closing drops the lock
}

} // namespace cs
