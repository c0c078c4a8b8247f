#pragma once
// Where the game's data folder is. The game looks, in order, at the folder given with
// --data, at data/ beside the executable (a build tree links the source's data/ there) and
// at ../share/countersteer/data from the executable (an install: bin/ and share/ side by
// side), so a moved or installed build finds its data without a path compiled in.
#include <filesystem>
#include <optional>
#include <string>

namespace cs {

// Whether `dir` holds the game's data: its cars, events, tracks and texts. Otherwise `missing`
// names what is not there.
bool IsDataFolder(const std::filesystem::path& dir, std::string* missing = nullptr);

// The data folder to use: `given` (from --data) when set, else the first of the places above
// that holds game data. Nullopt with a message for the player in `error` when there is none.
std::optional<std::filesystem::path> FindDataFolder(const std::string& given, const std::filesystem::path& exeDir,
                                                    std::string& error);

// The folder of the running executable (from /proc/self/exe, so a symlink to it in a bin/
// folder does not count); `argv0`'s folder where that cannot be read.
std::filesystem::path ExecutableDir(const char* argv0);

} // namespace cs
