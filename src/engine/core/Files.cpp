/*
 * Replaces files whole and locates the user's data and cache folders. New bytes go to a temporary
 * file beside the target, which is renamed over it only after every write and the close succeeded,
 * so an earlier failure leaves the old contents in place.
 */
#include "engine/core/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace cs {

namespace fs = std::filesystem;

bool WriteFileReplacing(const fs::path& path, std::string_view bytes, std::string& error, std::string_view tmpSuffix) {
  fs::path tmp = path;
  tmp += std::string(tmpSuffix);
  std::error_code ec;
  fs::remove(tmp, ec); // a link itself, never what it points at
  // O_EXCL and O_NOFOLLOW: a link put there after the removal is refused, not followed.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + tmp.string() + " (" + std::strerror(errno) + ")";
    return false;
  }
  bool ok = true;
  // write may take only part of the bytes: if 4 of 10 go out, the next call passes the remaining
  // 6.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  if (!ok) error = "cannot write " + tmp.string() + " (" + std::strerror(errno) + ")";
  // close can report a write error late, so it counts as a failure too, but an earlier message is
  // kept.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + tmp.string() + " (" + std::strerror(errno) + ")";
  }
  if (ok) {
    fs::rename(tmp, path, ec);
    if (ec) {
      ok = false;
      error = "cannot replace " + path.string() + " (" + ec.message() + ")";
    }
  }
  if (!ok) fs::remove(tmp, ec);
  return ok;
}

namespace {

fs::path Home() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
  return home && *home ? fs::path(home) : fs::path();
}

// An unset, empty or relative variable falls back to the home folder. Without one the result is an
// empty path, which callers must expect.
fs::path XdgHome(const char* variable, const char* underHome) {
  if (const char* xdg = std::getenv(variable); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  const fs::path home = Home();
  return home.empty() ? fs::path() : home / underHome;
}

} // namespace

fs::path UserDataHome() { return XdgHome("XDG_DATA_HOME", ".local/share"); }
fs::path UserCacheHome() { return XdgHome("XDG_CACHE_HOME", ".cache"); }

} // namespace cs
