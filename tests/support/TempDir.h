#pragma once
// A fresh, empty folder for one test, under $CS_TEST_TMP (set by CTest) or /tmp. Removed with
// its contents when the object goes, unless CS_KEEP_TEST_TMP is set (to look at the files).
#include <filesystem>
#include <string>

namespace cs {

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
  bool owned_ = false; // made by us, so ours to remove
};

} // namespace cs
