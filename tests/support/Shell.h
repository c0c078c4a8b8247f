#pragma once
// Runs a command line through the shell for a test that drives the game (or a tool) as a
// program, and keeps what it printed.
#include <filesystem>
#include <string>

namespace cs {

struct ShellResult {
  int code = -1;      // exit status; -1 when it did not exit normally or could not start
  std::string output; // stdout and stderr together
};

ShellResult Shell(const std::string& cmd);

// A path as one single-quoted shell word (test folders hold no quote).
std::string ShellQuote(const std::filesystem::path& p);

// A file's bytes, or "" when it cannot be read.
std::string ReadBytes(const std::filesystem::path& p);

} // namespace cs
