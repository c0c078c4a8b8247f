/*
 * Decides which folder the game reads its data from. IsDataFolder probes a folder for one car file
 * and three subfolders, and FindDataFolder applies that probe to the folder given, or else to two
 * places relative to the executable's folder, which ExecutableDir supplies.
 */
#include "DataFolder.h"

#include <system_error>
#include <vector>

namespace cs {

namespace fs = std::filesystem;

bool IsDataFolder(const fs::path& dir, std::string* missing) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (missing) *missing = fs::exists(dir, ec) ? "it is not a folder" : "it does not exist";
    return false;
  }
  // What every start reads: without a car or the texts no screen can be built.
  std::string lacking;
  if (!fs::is_regular_file(dir / "cars" / "car_0.json", ec)) lacking += ", cars/car_0.json";
  for (const char* sub : {"events", "tracks", "texts"})
    if (!fs::is_directory(dir / sub, ec)) lacking += std::string(", ") + sub + "/";
  // Each missing entry was added with a leading ", ", so substr(2) below drops the first
  // separator: ", tracks/, texts/" reads "it has no tracks/, texts/".
  if (lacking.empty()) return true;
  if (missing) *missing = "it has no " + lacking.substr(2);
  return false;
}

std::optional<fs::path> FindDataFolder(const std::string& given, const fs::path& exeDir, std::string& error) {
  std::string why;
  if (!given.empty()) {
    // A path the player typed: used as a path and nothing more, and said so when it is wrong.
    if (IsDataFolder(given, &why)) return fs::path(given);
    error = "--data '" + given + "' is not the game's data folder: " + why +
            " (it is the folder named data/ in the source tree, or share/countersteer/data in an install)";
    // A wrong given path ends the search; the default places are not tried.
    return std::nullopt;
  }
  const std::vector<fs::path> places = {exeDir / "data", exeDir / ".." / "share" / "countersteer" / "data"};
  for (const fs::path& p : places)
    if (IsDataFolder(p)) return p.lexically_normal();
  error = "the game's data was not found: looked in " + places[0].lexically_normal().string() + " and " +
          places[1].lexically_normal().string() + "; give the folder with --data DIR";
  return std::nullopt;
}

fs::path ExecutableDir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.parent_path();
  fs::path p = argv0 && *argv0 ? fs::absolute(argv0, ec) : fs::path();
  // Without an argv0, ec still holds the failed link read, so the current folder is returned.
  return ec ? fs::current_path(ec) : p.parent_path();
}

} // namespace cs
