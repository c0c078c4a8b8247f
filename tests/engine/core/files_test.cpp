// The game's own file writes land in its folder whatever stands in the way, and its folders
// follow the XDG rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <pwd.h>
#include <unistd.h>

#include "engine/core/Files.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened reads as an empty string, the same as an empty file.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the text is written out before the
// next line runs. It follows a link at p, and does nothing if p's folder is missing.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(WriteFileReplacing, WritesInItsFolderWhateverStandsAtTheTemporaryName) {
  TempDir dir;
  const fs::path outside = dir.path() / "outside.txt";
  const fs::path file = dir.path() / "game" / "bests.json";
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool written;
  } cases[] = {
      {"nothing there", [] {}, true},
      {"a link to a file outside", [&] { fs::create_symlink(outside, file.string() + ".tmp"); }, true},
      {"a link to nowhere", [&] { fs::create_symlink(dir.path() / "none", file.string() + ".tmp"); }, true},
      {"a left-over temporary file", [&] { Write(file.string() + ".tmp", "half"); }, true},
      {"the file itself a link outside", [&] { fs::create_symlink(outside, file); }, true},
      {"a folder with files at the temporary name",
       [&] {
         // The file inside matters: an empty folder could be cleared by a plain fs::remove, one
         // with content can't.
         fs::create_directories(file.string() + ".tmp");
         Write(file.string() + ".tmp/x", "x");
       },
       false},
  };
  for (const Case& c : cases) {
    // remove_all deletes a planted link itself and not its target, so each case starts from an
    // empty folder.
    fs::remove_all(dir.path() / "game");
    fs::create_directories(dir.path() / "game");
    Write(outside, "the player's own file");
    c.plant();
    std::string error;
    EXPECT_EQ(WriteFileReplacing(file, "{\"new\": 1}", error), c.written) << c.what << ": " << error;
    EXPECT_EQ(Read(outside), "the player's own file") << c.what;
    if (c.written) {
      // Read follows links, so the content check below could not tell a real file from a link to
      // one.
      EXPECT_FALSE(fs::is_symlink(file)) << c.what;
      EXPECT_EQ(Read(file), "{\"new\": 1}") << c.what;
      // symlink_status looks at the link itself; a plain exists would report a left-over link to
      // nowhere as absent.
      EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + ".tmp"))) << c.what;
    } else {
      EXPECT_NE(error.find(".tmp"), std::string::npos) << c.what << ": " << error;
    }
  }
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(dir.path() / "no-such-folder" / "f.json", "x", error));
  EXPECT_FALSE(error.empty());
}

// Sets or unsets one environment variable for a scope and puts the earlier state back at its end,
// keeping unset apart from set but empty.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals used
  // here do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserFolders, FollowTheXdgRulesAndNeverTheWorkingFolder) {
  const passwd* pw = getpwuid(getuid());
  // Copied at once, since getpwuid's record may be overwritten by a later call. It stays empty if
  // the account has no entry, and the last case then expects empty folders.
  const fs::path account = pw && pw->pw_dir ? fs::path(pw->pw_dir) : fs::path();
  struct Case {
    const char* what;
    std::optional<std::string> xdgData, xdgCache, home;
    fs::path data, cache;
  } cases[] = {
      {"XDG set", "/x/data", "/x/cache", "/h", "/x/data", "/x/cache"},
      {"XDG unset", std::nullopt, std::nullopt, "/h", "/h/.local/share", "/h/.cache"},
      {"XDG empty", "", "", "/h", "/h/.local/share", "/h/.cache"},
      {"XDG relative is ignored", "rel/data", "rel/cache", "/h", "/h/.local/share", "/h/.cache"},
      {"HOME unset: the account's home", "rel", std::nullopt, std::nullopt,
       account.empty() ? fs::path() : account / ".local/share", account.empty() ? fs::path() : account / ".cache"},
  };
  for (const Case& c : cases) {
    // Named variables, so the settings last through the checks and are undone before the next
    // case.
    ScopedEnv a("XDG_DATA_HOME", c.xdgData), b("XDG_CACHE_HOME", c.xdgCache), h("HOME", c.home);
    EXPECT_EQ(UserDataHome(), c.data) << c.what;
    EXPECT_EQ(UserCacheHome(), c.cache) << c.what;
    EXPECT_TRUE(UserDataHome().empty() || UserDataHome().is_absolute()) << c.what;
  }
}

} // namespace
} // namespace cs
