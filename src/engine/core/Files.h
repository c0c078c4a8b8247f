#pragma once
// Files the game writes and the folders it keeps them in.
#include <filesystem>
#include <string>
#include <string_view>

namespace cs {

// Writes `bytes` to "<path>.tmp" and renames it over `path`, so a reader never sees half a
// file. The temporary name is made fresh: whatever stands there (a link planted in the
// folder, a left-over file) is removed, never written through, so the write lands in the
// folder and nowhere else. On failure `path` is left as it was and `error` says why.
// Writers that may race on one path give each their own `tmpSuffix`.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, std::string& error,
                        std::string_view tmpSuffix = ".tmp");

// The user's data and cache homes by the XDG rules: $XDG_DATA_HOME (or $XDG_CACHE_HOME) when
// it is an absolute path (the rules ignore a relative one), else $HOME/.local/share (or
// $HOME/.cache), with the account's home folder when $HOME is unset. Empty when there is no
// home at all: the caller then keeps nothing on disk rather than writing into the working
// folder.
std::filesystem::path UserDataHome();
std::filesystem::path UserCacheHome();

} // namespace cs
