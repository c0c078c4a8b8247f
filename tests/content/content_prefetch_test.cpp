// Reading ahead: a library that takes its texts, cars and clips from a prefetch gets what it
// would have read itself and logs the same lines in the same order, damaged files included.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/ContentLibrary.h"
#include "content/ContentPrefetch.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// A copy of the data folder with one bad file of each part.
struct DamagedData {
  TempDir dir;
  fs::path data = dir.path() / "data";
  DamagedData() {
    fs::copy(CS_DATA_DIR, data, fs::copy_options::recursive);
    std::ofstream(data / "cars/car_3.json", std::ios::trunc) << "{";
    std::ofstream(data / "texts/replay.json", std::ios::trunc) << R"({"texts": {"replay.title": {"german": "X"}}})";
    std::ofstream(data / "sounds/ui_back.json", std::ios::trunc) << "not a recipe";
  }
};

ClipLoadOptions Deferred() {
  ClipLoadOptions o;
  o.deferred = true;
  return o;
}

// The three parts in the order the game asks for them, and the log they leave.
struct Read {
  std::vector<LogLine> log;
  std::vector<std::string> texts, cars, clips;
  std::string shownTitle;
};

Read ReadParts(ContentLibrary& library) {
  Log log;
  Read r;
  auto texts = library.Texts(log);
  r.texts = texts->Ids();
  r.shownTitle = texts->Get("common.menu", "german");
  library.LoadCars(log);
  for (const CarData& c : library.cars()) r.cars.push_back(std::to_string(c.index) + " " + c.name);
  for (const auto& [name, clip] : *library.Clips(log))
    r.clips.push_back(name + (clip && clip->deferred ? " deferred" : " made"));
  r.log = log.Lines();
  return r;
}

void ExpectSame(const Read& a, const Read& b) {
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.shownTitle, b.shownTitle);
  EXPECT_EQ(a.cars, b.cars);
  EXPECT_EQ(a.clips, b.clips);
  ASSERT_EQ(a.log.size(), b.log.size());
  for (size_t i = 0; i < a.log.size(); ++i) {
    EXPECT_EQ(a.log[i].level, b.log[i].level) << i;
    EXPECT_EQ(a.log[i].text, b.log[i].text) << i;
  }
}

TEST(ContentPrefetch, ALibraryReadingAheadGetsWhatItWouldReadAndTheSameLog) {
  DamagedData d;
  ContentLibrary plain(d.data.string());
  plain.clipOptions = Deferred();
  const Read alone = ReadParts(plain);
  // The damage shows: one car fewer, the refused text file and the refused recipe are logged.
  EXPECT_EQ(alone.cars.size(), 15u);
  EXPECT_GE(alone.log.size(), 4u);

  auto prefetch = std::make_shared<ContentPrefetch>(d.data.string(), Deferred());
  ContentLibrary ahead(d.data.string());
  ahead.clipOptions = Deferred();
  ahead.UsePrefetch(prefetch);
  ExpectSame(ReadParts(ahead), alone);
  EXPECT_FALSE(prefetch->HasTexts() || prefetch->HasCars() || prefetch->HasClips()) << "each part is handed over once";

  // A second library on the spent prefetch reads everything itself, the same.
  ContentLibrary again(d.data.string());
  again.clipOptions = Deferred();
  again.UsePrefetch(prefetch);
  ExpectSame(ReadParts(again), alone);
}

TEST(ContentPrefetch, ClipsReadAheadWithOtherOptionsOrAnotherFolderAreNotUsed) {
  DamagedData d;
  auto prefetch = std::make_shared<ContentPrefetch>(d.data.string(), Deferred());
  // Kept in another cache: the clips read ahead would render into the wrong folder.
  ContentLibrary library(d.data.string());
  library.clipOptions = Deferred();
  library.clipOptions.cacheDir = (d.dir.path() / "cache").string();
  library.UsePrefetch(prefetch);
  Log log;
  EXPECT_FALSE(library.Clips(log)->empty());
  EXPECT_TRUE(prefetch->HasClips());

  // Another folder: the game's own data, not the damaged copy.
  ContentLibrary other(CS_DATA_DIR);
  other.UsePrefetch(prefetch);
  ASSERT_TRUE(other.LoadCars(log));
  EXPECT_EQ(other.cars().size(), 16u);
  EXPECT_TRUE(prefetch->HasCars());
}

} // namespace
} // namespace cs
