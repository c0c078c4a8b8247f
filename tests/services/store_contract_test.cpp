// The store contract, held by the in-memory store and by the SQLite store alike, and what the
// SQLite store keeps across a reopen.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <utility>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "support/SaveFiles.h"
#include "support/TempDir.h"
#include "engine/core/Log.h"
#include "platform/MemoryStore.h"
#include "services/LocalGameServices.h"
#include "services/ReplayRecorder.h"
#include "services/SqliteStore.h"

using namespace cs;

namespace {

// Runs one set of expectations against two stores through the IStore interface, then checks what
// belongs to the SQLite store alone. The parameterised fixture hands each contract test a freshly
// made store, and Reopen in mid-test separates what was merely readable from what reached the
// file. The SQLite tests open stores directly and inspect the database, the backup and a second
// instance on the same path. The last tests change environment variables for the length of a scope
// and compare the default locations derived from them.
enum class Kind { Memory, Sqlite };

class StoreContract : public ::testing::TestWithParam<Kind> {
protected:
  void SetUp() override { Reopen(); }

  // Sqlite: closes the store and opens the same file again. Memory: keeps the same store.
  void Reopen() {
    // The first call, from SetUp, creates the memory store. Later calls leave it alone, so the
    // expectations after a Reopen hold for it without any file.
    if (GetParam() == Kind::Memory) {
      if (!store) store = std::make_unique<MemoryStore>(&log);
      return;
    }
    // Must come before the assignment below: make_unique runs first there, so without the reset
    // the new store would open the file while the old one still had it open.
    store.reset();
    store = std::make_unique<SqliteStore>(dir.File("save.db"), log);
    // A fatal assertion leaves only this function. A test that calls Reopen itself carries on
    // after a failure here.
    ASSERT_TRUE(store->IsPersistent());
  }
  size_t Warnings() const {
    size_t n = 0;
    for (const auto& l : log.Lines()) n += l.level == LogLevel::Warning;
    return n;
  }

  // Members are destroyed in reverse order, so the store closes while the log it was given and the
  // folder holding its file still exist. Keep the store last.
  TempDir dir;
  Log log;
  std::unique_ptr<IStore> store;
};

TEST_P(StoreContract, AbsentKeysReadTheFallback) {
  EXPECT_FALSE(store->HasKey("coinBalance"));
  EXPECT_EQ(store->GetInt("coinBalance"), 0);
  EXPECT_EQ(store->GetInt("coinBalance", 10500), 10500);
  EXPECT_EQ(store->GetString("language"), "");
  // Neither read above may create its key, and a fallback handed to GetInt is not stored.
  EXPECT_FALSE(store->HasKey("language"));
  EXPECT_TRUE(log.Lines().empty());
}

using Value = std::variant<int32_t, std::string>;
// The alternative held by value picks the setter and the getter, so a row needs no separate type
// field.
struct RoundTrip {
  const char* label;
  std::string key;
  Value value;
};

// Keys must stay distinct, because the whole table is written before any row is checked. The
// embedded nul row passes explicit lengths, 7 and 3, since a std::string built from a plain
// literal would stop at the first nul and test only "nul" and "a".
const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> table = {
      {"zero", "coinBalance", int32_t(0)},
      {"largest", "a", int32_t(INT32_MAX)},
      {"smallest", "b", int32_t(INT32_MIN)},
      {"minus one", "car_12_wheel_style", int32_t(-1)},
      {"empty string exists", "car_3_primary", std::string()},
      {"colour text", "car_12_primary", std::string("FF8800")},
      {"utf-8", "TheOval_Event_1", std::string("gold \xE2\x98\x85 \xE9\x87\x91")},
      {"sql text", "'); DROP TABLE kv; --", std::string("x'); DELETE FROM kv; --")},
      {"embedded nul", std::string("nul\0key", 7), std::string("a\0b", 3)},
      {"empty key", "", int32_t(5)},
      {"long text", "long", std::string(20000, 'z')},
  };
  return table;
}

void Write(IStore& s, const RoundTrip& c) {
  if (auto* i = std::get_if<int32_t>(&c.value)) s.SetInt(c.key, *i);
  else s.SetString(c.key, std::get<std::string>(c.value));
}

void ExpectHeld(const IStore& s, const RoundTrip& c) {
  SCOPED_TRACE(c.label);
  // Needed beside the value check: GetString gives "" for an absent key too, so only this line
  // shows that the stored empty string exists.
  EXPECT_TRUE(s.HasKey(c.key));
  // 77 is no value in the table, so a lost integer cannot pass by reading as its fallback.
  if (auto* i = std::get_if<int32_t>(&c.value)) EXPECT_EQ(s.GetInt(c.key, 77), *i);
  else EXPECT_EQ(s.GetString(c.key), std::get<std::string>(c.value));
}

TEST_P(StoreContract, WritesReadBackAtOnceAndAfterReopen) {
  for (const auto& c : RoundTrips()) Write(*store, c);
  for (const auto& c : RoundTrips()) ExpectHeld(*store, c);
  store->Flush();
  Reopen();
  for (const auto& c : RoundTrips()) ExpectHeld(*store, c);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_P(StoreContract, LaterWriteReplacesEarlierWithinAndAcrossFrames) {
  store->SetInt("coinBalance", 10500);
  store->SetInt("coinBalance", 9500);
  store->Flush();
  // Left unflushed on purpose. For SQLite, closing the store inside Reopen has to save 8500 over
  // the flushed 9500.
  store->SetInt("coinBalance", 8500);
  EXPECT_EQ(store->GetInt("coinBalance"), 8500);
  Reopen();
  EXPECT_EQ(store->GetInt("coinBalance"), 8500);
}

TEST_P(StoreContract, OtherTypeReadsAbsentAndIsReportedOncePerKey) {
  store->SetInt("music_volume", 2);
  store->SetString("language", "german");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(store->GetString("music_volume"), "");
    EXPECT_EQ(store->GetInt("language", 4), 4);
  }
  // Three rounds of two mismatched reads make six, yet only one warning per key is expected.
  EXPECT_EQ(Warnings(), 2u);
  EXPECT_TRUE(log.ContainsSubstring("\"music_volume\""));
  EXPECT_TRUE(log.ContainsSubstring("\"language\""));
  // The stored values are untouched and still read with their own type.
  EXPECT_TRUE(store->HasKey("music_volume"));
  EXPECT_EQ(store->GetInt("music_volume"), 2);
  EXPECT_EQ(store->GetString("language"), "german");
}

TEST_P(StoreContract, WriteWithTheOtherTypeReplacesTheValueAndIsReported) {
  store->SetString("feedback", "on");
  store->SetInt("feedback", 1);
  EXPECT_EQ(store->GetInt("feedback"), 1);
  // Counted before the GetString at the end, which is a mismatched read of its own.
  EXPECT_EQ(Warnings(), 1u);
  store->Flush();
  Reopen();
  EXPECT_EQ(store->GetInt("feedback"), 1);
  EXPECT_EQ(store->GetString("feedback"), "");
}

TEST_P(StoreContract, DeleteAllForgetsEveryKeyButNotLaterWrites) {
  store->SetInt("coinBalance", 42);
  store->SetString("TheOval_Event_1", "gold");
  store->Flush();
  store->SetInt("HasPlayed", 1); // written and deleted in the same frame
  // Has to cover both flushed keys and HasPlayed, which is still pending.
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("coinBalance"));
  EXPECT_FALSE(store->HasKey("TheOval_Event_1"));
  EXPECT_FALSE(store->HasKey("HasPlayed"));
  // Shares a frame with the deletion, so the order of the two matters: applying the deletion last
  // would lose 10500.
  store->SetInt("coinBalance", 10500); // a default created again after the reset
  store->Flush();
  Reopen();
  EXPECT_FALSE(store->HasKey("TheOval_Event_1"));
  EXPECT_FALSE(store->HasKey("HasPlayed"));
  EXPECT_EQ(store->GetInt("coinBalance"), 10500);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values(Kind::Memory, Kind::Sqlite),
                         [](const auto& info) { return info.param == Kind::Memory ? "Memory" : "Sqlite"; });

// --- SQLite only -------------------------------------------------------------------------

TEST(SqliteStore, WritesOfAFrameAreInTheFileAfterFlushWhileStillOpen) {
  TempDir dir;
  Log log;
  SqliteStore store(dir.File("save.db"), log);
  store.SetInt("coinBalance", 123);
  store.SetString("language", "french");
  store.Flush();
  // Read through a connection of its own, with the store still open; the type column tells
  // an integer row from a string row.
  const std::vector<std::vector<std::string>> expected = {{"coinBalance", "1", "123", "NULL"},
                                                          {"language", "2", "NULL", "french"}};
  // ORDER BY fixes the row order for the comparison. Integers carry type 1 and fill ival, strings
  // carry type 2 and fill sval, and the unused column reads back as "NULL".
  EXPECT_EQ(savefile::QueryRows(dir.File("save.db"), "SELECT key, type, ival, sval FROM kv ORDER BY key"), expected);
}

TEST(SqliteStore, UnflushedWritesReachTheFileWhenTheStoreCloses) {
  TempDir dir;
  Log log;
  {
    SqliteStore store(dir.File("save.db"), log);
    store.SetInt("selectedCar", 3);
  }
  SqliteStore again(dir.File("save.db"), log);
  // Opened, not Created, shows that the first store left a usable file behind.
  EXPECT_EQ(again.openResult(), StoreOpenResult::Opened);
  EXPECT_EQ(again.GetInt("selectedCar"), 3);
}

TEST(SqliteStore, FirstOpenCreatesTheFolderAndAGoodBackup) {
  TempDir dir;
  Log log;
  const std::string path = dir.File("deep/er/save.db");
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Created);
    EXPECT_TRUE(store.IsPersistent());
    store.SetInt("coinBalance", 10500);
  }
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Opened);
  }
  // The backup is a store of its own, taken at the second open.
  const std::string copy = dir.File("copy.db");
  // Runs after the second store has closed. A backup from the first open would lack the 10500,
  // which was written after it.
  std::filesystem::copy_file(path + ".bak", copy);
  SqliteStore fromBackup(copy, log);
  EXPECT_EQ(fromBackup.openResult(), StoreOpenResult::Opened);
  EXPECT_EQ(fromBackup.GetInt("coinBalance"), 10500);
  EXPECT_TRUE(log.Lines().empty());
}

// Scoped environment variable, put back as it was.
class EnvVar {
public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv or unsetenv, which may invalidate the pointer from
    // getenv. had_ keeps a variable that was set but empty apart from one that was unset.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

private:
  // Kept as a pointer and used again in the destructor, so the name must outlive the object; the
  // callers pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

struct PathCase {
  const char* xdg; // nullptr: unset
  const char* home;
  const char* expected;
};

class DefaultPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefaultPath, FollowsTheXdgDataFolder) {
  EnvVar xdg("XDG_DATA_HOME", GetParam().xdg);
  EnvVar home("HOME", GetParam().home);
  EXPECT_EQ(SqliteStore::DefaultPath(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultPath,
    ::testing::Values(PathCase{"/data/x", "/home/u", "/data/x/countersteer/save.db"},
                      PathCase{nullptr, "/home/u", "/home/u/.local/share/countersteer/save.db"},
                      PathCase{"", "/home/u", "/home/u/.local/share/countersteer/save.db"},
                      // A relative data folder is ignored, as the XDG rules say.
                      PathCase{"rel/data", "/home/u", "/home/u/.local/share/countersteer/save.db"}));

// The profile and the replays belong with the save: with a relative data folder or no HOME
// they once went to the working folder while the save went home.
TEST(DefaultPaths, TheProfileAndTheReplaysStayBesideTheSave) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/x", "/home/u"}, {nullptr, "/home/u"}, {"rel/data", "/home/u"}, {"rel/data", nullptr}, {nullptr, nullptr}};
  for (const auto& [xdgValue, homeValue] : cases) {
    // Both guards end with each iteration, so every case starts from the real environment and none
    // inherits the previous pair.
    EnvVar xdg("XDG_DATA_HOME", xdgValue);
    EnvVar home("HOME", homeValue);
    const std::filesystem::path save = SqliteStore::DefaultPath();
    const std::string what = std::string(xdgValue ? xdgValue : "(unset)") + " / " + (homeValue ? homeValue : "(unset)");
    // Fatal, because an empty path has an empty parent and the comparisons below would then expect
    // bare relative names. Leaving early still restores both variables.
    ASSERT_FALSE(save.empty()) << what; // the account's home when HOME is unset
    EXPECT_TRUE(save.is_absolute()) << what;
    EXPECT_EQ(std::filesystem::path(LocalGameServices::DefaultPath()), save.parent_path() / "game_services.db") << what;
    EXPECT_EQ(ReplayRecorder::DefaultFolder(), save.parent_path() / "replays") << what;
  }
}

} // namespace
