#pragma once
// Shared by the fuzz targets: the input as a file (most loaders read a path, as the game
// does), in a folder of the process's own on a memory file system when there is one.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace cs::fuzz {

inline const std::string& Folder() {
  static const std::string folder = [] {
    std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    if (const char* t = std::getenv("CS_FUZZ_TMP"); t && *t) base = t;
    std::string pattern = base + "/cs_fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  // Gone when the fuzzer exits, so runs leave nothing behind on the memory file system.
  static const bool cleanup = std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }) == 0;
  (void)cleanup;
  return folder;
}

// Writes the input to Folder()/name and returns the path.
inline std::string AsFile(const uint8_t* data, size_t size, const std::string& name) {
  const std::string path = Folder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  return path;
}

// Empties Folder() between inputs, so every run starts alike.
inline void Clear() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(Folder(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline std::string AsText(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

} // namespace cs::fuzz
