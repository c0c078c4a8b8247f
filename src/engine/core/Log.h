#pragma once
// The one log sink. Components write their exact diagnostic lines here; tests read them back.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cs {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
public:
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  // Tests and tools read what was written.
  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view text) const;       // a line equal to text
  int Count(std::string_view text) const;           // lines equal to text
  bool ContainsSubstring(std::string_view part) const;
  void Clear() { lines_.clear(); }

  bool echo = false;           // also print every line to stderr
  size_t maxKeptLines = 100000; // older lines are dropped past this, so a long run stays bounded
  std::function<void(const LogLine&)> listener; // optional extra receiver (the app's console)

private:
  std::vector<LogLine> lines_;
};

} // namespace cs
