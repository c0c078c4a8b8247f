#pragma once
// Reads the data every start needs (the text table, the car list, the sound recipes) on
// threads of their own while the main thread opens the save and the services, so a start
// waits for the longest of them instead of their sum. Each part is read exactly as the
// ContentLibrary reads it and is handed over once, on the main thread, together with the
// lines its loader logged, which are written to the caller's log at that moment (the order
// of the log is the order of the takes, as if the part had been read there).
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "content/CarData.h"
#include "engine/core/Log.h"
#include "platform/TextTable.h"
#include "services/ClipSynth.h"

namespace cs {

class ContentPrefetch {
public:
  ContentPrefetch(std::string dataDir, ClipLoadOptions clips);
  ~ContentPrefetch(); // waits for the parts not taken
  ContentPrefetch(const ContentPrefetch&) = delete;
  ContentPrefetch& operator=(const ContentPrefetch&) = delete;

  const std::string& dataDir() const { return dataDir_; }
  const ClipLoadOptions& clipOptions() const { return clipOptions_; }

  // Each waits for its part, writes its log lines to `log` and hands it over; a part is
  // taken once (Has* false after).
  bool HasTexts() const { return texts_.valid(); }
  std::shared_ptr<const TextTable> TakeTexts(Log& log);
  bool HasCars() const { return cars_.valid(); }
  std::vector<CarData> TakeCars(Log& log);
  bool HasClips() const { return clips_.valid(); }
  std::shared_ptr<const ClipLibrary> TakeClips(Log& log);

private:
  template <class T> struct Part {
    T value;
    std::vector<LogLine> lines;
  };
  template <class T> static T Hand(std::future<Part<T>>& part, Log& log);

  std::string dataDir_;
  ClipLoadOptions clipOptions_;
  std::future<Part<std::shared_ptr<const TextTable>>> texts_;
  std::future<Part<std::vector<CarData>>> cars_;
  std::future<Part<std::shared_ptr<const ClipLibrary>>> clips_;
};

} // namespace cs
