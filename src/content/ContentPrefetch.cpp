#include "content/ContentPrefetch.h"

#include <system_error>
#include <utility>

#include "content/ContentLibrary.h"

namespace cs {

namespace {

// On a thread of its own; with no thread to be had, read when it is taken, as without a prefetch.
template <class F> auto Ahead(F&& read) {
  try {
    return std::async(std::launch::async, read);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::forward<F>(read));
  }
}

} // namespace

ContentPrefetch::ContentPrefetch(std::string dataDir, ClipLoadOptions clips)
    : dataDir_(std::move(dataDir)), clipOptions_(std::move(clips)) {
  // Each part is read by a library of its own, through the same calls a scene's library
  // makes, so what is read and what is logged cannot differ.
  texts_ = Ahead([dir = dataDir_] {
    Log log;
    auto texts = ContentLibrary(dir).Texts(log);
    return Part<std::shared_ptr<const TextTable>>{std::move(texts), log.Lines()};
  });
  cars_ = Ahead([dir = dataDir_] {
    Log log;
    auto cars = LoadCarList(dir, log);
    return Part<std::vector<CarData>>{std::move(cars), log.Lines()};
  });
  clips_ = Ahead([dir = dataDir_, options = clipOptions_] {
    Log log;
    ContentLibrary library(dir);
    library.clipOptions = options;
    auto clips = library.Clips(log);
    return Part<std::shared_ptr<const ClipLibrary>>{std::move(clips), log.Lines()};
  });
}

// A future of std::async waits for its thread when it goes.
ContentPrefetch::~ContentPrefetch() = default;

template <class T> T ContentPrefetch::Hand(std::future<Part<T>>& part, Log& log) {
  Part<T> p = part.get(); // a loader's exception comes out here, where it would have been thrown
  for (const LogLine& line : p.lines) log.Write(line.level, line.text);
  return std::move(p.value);
}

std::shared_ptr<const TextTable> ContentPrefetch::TakeTexts(Log& log) { return Hand(texts_, log); }
std::vector<CarData> ContentPrefetch::TakeCars(Log& log) { return Hand(cars_, log); }
std::shared_ptr<const ClipLibrary> ContentPrefetch::TakeClips(Log& log) { return Hand(clips_, log); }

} // namespace cs
