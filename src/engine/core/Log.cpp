/*
 * Appends lines to a bounded in-memory list, optionally echoes them to stderr, then notifies the
 * listener; the queries are linear scans of what is still kept.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace cs {

void Log::Write(LogLevel level, std::string_view text) {
  if (lines_.size() >= maxKeptLines) lines_.erase(lines_.begin(), lines_.begin() + lines_.size() / 2);
  lines_.push_back({level, std::string(text)});
  if (echo) {
    const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", tag, int(text.size()), text.data());
  }
  if (listener) listener(lines_.back());
}

bool Log::Contains(std::string_view text) const { return Count(text) > 0; }

int Log::Count(std::string_view text) const {
  int n = 0;
  for (const auto& l : lines_) n += l.text == text;
  return n;
}

bool Log::ContainsSubstring(std::string_view part) const {
  for (const auto& l : lines_)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

} // namespace cs
