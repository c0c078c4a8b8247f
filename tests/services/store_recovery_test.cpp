// The save file under faults: damaged files are kept aside and the last good backup takes
// over, bad rows are skipped, and a place that cannot be written leaves the game on a
// store in memory. Each incident is one log line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/SaveFiles.h"
#include "support/TempDir.h"
#include "engine/core/Log.h"
#include "services/SqliteStore.h"

using namespace cs;
namespace fs = std::filesystem;

namespace {

size_t CountLevel(const Log& log, LogLevel level) {
  size_t n = 0;
  for (const auto& l : log.Lines()) n += l.level == level;
  return n;
}

// Two sessions: the first saves the progress the backup will hold, the second opens (taking
// the backup) and saves newer progress, so a restore is told from the newest file.
class SaveFixture : public ::testing::Test {
protected:
  void SetUp() override {
    {
      Log quiet;
      SqliteStore first(path, quiet);
      first.SetInt("coinBalance", 1000);
      first.SetString("language", "german");
      // Enough rows for the file to span many pages, so a cut or a scrambled page lands in data.
      for (int i = 0; i < 300; ++i) first.SetString("pad_" + std::to_string(i), std::string(100, char('a' + i % 26)));
    }
    {
      Log quiet;
      SqliteStore second(path, quiet);
      second.SetInt("coinBalance", 2000);
      ASSERT_TRUE(quiet.Lines().empty());
    }
    ASSERT_TRUE(fs::exists(path + ".bak"));
    ASSERT_FALSE(fs::exists(path + "-wal")); // closed cleanly: everything is in the file
  }

  TempDir dir;
  const std::string path = dir.File("save.db");
  Log log;
};

struct Damage {
  const char* label;
  std::function<void(const std::string& path)> apply;
};

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (char& c : out) c = char(rng());
  return out;
}

// Flips one bit of the first key held in a leaf page of the key index (page type 0x0A), so
// that entry no longer matches its row.
void FlipIndexByte(const std::string& path) {
  std::string b = savefile::ReadBytes(path);
  constexpr size_t kPage = 4096;
  for (size_t page = 1; (page + 1) * kPage <= b.size(); ++page) {
    if (b[page * kPage] != char(0x0A)) continue;
    const size_t at = b.find("pad_", page * kPage);
    if (at == std::string::npos || at >= (page + 1) * kPage) continue;
    b[at + 4] = char(b[at + 4] ^ 0x01);
    savefile::WriteBytes(path, b);
    return;
  }
  ADD_FAILURE() << "no index leaf page in " << path;
}

const std::vector<Damage>& Damages() {
  using savefile::ReadBytes;
  using savefile::WriteBytes;
  static const std::vector<Damage> table = {
      {"random bytes", [](const std::string& p) { WriteBytes(p, RandomBytes(8192, 7)); }},
      {"text file", [](const std::string& p) { WriteBytes(p, "coinBalance=99999\n"); }},
      {"zero length", [](const std::string& p) { WriteBytes(p, ""); }},
      {"header only", [](const std::string& p) { WriteBytes(p, ReadBytes(p).substr(0, 50)); }},
      {"cut in half", [](const std::string& p) {
         std::string b = ReadBytes(p);
         WriteBytes(p, b.substr(0, b.size() / 2));
       }},
      {"scrambled pages", [](const std::string& p) {
         std::string b = ReadBytes(p);
         for (size_t i = 2 * 4096; i < 4 * 4096 && i < b.size(); ++i) b[i] = char(0x55);
         WriteBytes(p, b);
       }},
      // The two below pass SQLite's quick check: only comparing the index with the rows finds them.
      {"cut by its last byte", [](const std::string& p) {
         std::string b = ReadBytes(p);
         WriteBytes(p, b.substr(0, b.size() - 1));
       }},
      {"flipped byte in an index page", [](const std::string& p) { FlipIndexByte(p); }},
      {"foreign database", [](const std::string& p) {
         fs::remove(p);
         savefile::ExecSql(p, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
       }},
      {"other table layout", [](const std::string& p) {
         fs::remove(p);
         savefile::ExecSql(p, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT)");
       }},
  };
  return table;
}

class DamagedSave : public SaveFixture, public ::testing::WithParamInterface<size_t> {
protected:
  // Damages the newest file and returns its bytes as damaged.
  std::string DamageMain() {
    Damages()[GetParam()].apply(path);
    return savefile::ReadBytes(path);
  }
  void ExpectKeptAside(const std::string& damagedBytes) {
    const auto kept = savefile::FilesKeptAside(path);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(savefile::ReadBytes(kept[0]), damagedBytes); // kept as it was, never deleted
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(kept[0]), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find("damaged"), std::string::npos) << log.Lines()[0].text;
  }
};

TEST_P(DamagedSave, IsKeptAsideAndTheLastGoodBackupTakesOver) {
  const std::string damaged = DamageMain();
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Restored);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(store.GetInt("coinBalance"), 1000); // as at the start of the last session
    EXPECT_EQ(store.GetString("language"), "german");
    EXPECT_EQ(store.GetString("pad_299"), std::string(100, char('a' + 299 % 26)));
    store.SetInt("coinBalance", 1500);
  }
  ExpectKeptAside(damaged);
  Log later;
  SqliteStore again(path, later);
  EXPECT_EQ(again.openResult(), StoreOpenResult::Opened);
  EXPECT_EQ(again.GetInt("coinBalance"), 1500);
  EXPECT_TRUE(later.Lines().empty());
}

TEST_P(DamagedSave, WithoutABackupStartsFresh) {
  fs::remove(path + ".bak");
  fs::remove(path + ".bak.old");
  const std::string damaged = DamageMain();
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Recreated);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.HasKey("coinBalance"));
    EXPECT_FALSE(store.HasKey("pad_0"));
    store.SetInt("coinBalance", 10500);
  }
  ExpectKeptAside(damaged);
  EXPECT_NE(log.Lines()[0].text.find("fresh"), std::string::npos);
  Log later;
  SqliteStore again(path, later);
  EXPECT_EQ(again.openResult(), StoreOpenResult::Opened);
  EXPECT_EQ(again.GetInt("coinBalance"), 10500);
}

// Both generations of the backup damaged.
TEST_P(DamagedSave, WithADamagedBackupKeepsBothAndStartsFresh) {
  savefile::WriteBytes(path + ".bak", RandomBytes(4096, 11));
  savefile::WriteBytes(path + ".bak.old", RandomBytes(4096, 12));
  const std::string damaged = DamageMain();
  SqliteStore store(path, log);
  EXPECT_EQ(store.openResult(), StoreOpenResult::Recreated);
  EXPECT_FALSE(store.HasKey("coinBalance"));
  ExpectKeptAside(damaged);
  const auto keptBackup = savefile::FilesKeptAside(path + ".bak");
  ASSERT_EQ(keptBackup.size(), 1u);
  EXPECT_EQ(savefile::ReadBytes(keptBackup[0]), RandomBytes(4096, 11));
  const auto keptOlder = savefile::FilesKeptAside(path + ".bak.old");
  ASSERT_EQ(keptOlder.size(), 1u);
  EXPECT_EQ(savefile::ReadBytes(keptOlder[0]), RandomBytes(4096, 12));
}

// The older generation takes over when the newest backup is damaged as well.
TEST_P(DamagedSave, WithADamagedNewestBackupTheOlderGenerationTakesOver) {
  {
    Log quiet;
    SqliteStore third(path, quiet); // the newest backup now holds 2000, the older 1000
  }
  Damages()[GetParam()].apply(path + ".bak");
  DamageMain();
  SqliteStore store(path, log);
  EXPECT_EQ(store.openResult(), StoreOpenResult::Restored);
  EXPECT_EQ(store.GetInt("coinBalance"), 1000);
  EXPECT_EQ(store.GetString("pad_299"), std::string(100, char('a' + 299 % 26)));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("restored the last good backup from \"" + path + ".bak.old\""), std::string::npos)
      << log.Lines()[0].text;
  EXPECT_EQ(savefile::FilesKeptAside(path + ".bak").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedSave, ::testing::Range(size_t(0), Damages().size()),
                         [](const auto& info) {
                           std::string name = Damages()[info.param].label;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// A damaged index used to go unnoticed: upserts then missed existing rows and wrote a second
// row for the same key, and that file was copied over the good backup.
TEST_F(SaveFixture, ADamagedIndexNeverReachesTheBackupNorGrowsDuplicateKeys) {
  FlipIndexByte(path);
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Restored);
    for (int i = 0; i < 300; ++i) store.SetString("pad_" + std::to_string(i), "rewritten");
  }
  const std::vector<std::vector<std::string>> ok = {{"ok"}};
  const std::vector<std::vector<std::string>> noDuplicates = {{"0"}};
  for (const std::string& file : {path, path + ".bak"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(savefile::QueryRows(file, "PRAGMA integrity_check"), ok);
    EXPECT_EQ(savefile::QueryRows(file, "SELECT count(*) - count(DISTINCT key) FROM kv NOT INDEXED"), noDuplicates);
  }
}

// Each open keeps the previous backup as the older generation and takes a new one from the
// file it has just checked.
TEST_F(SaveFixture, EachOpenShiftsTheBackupGenerations) {
  auto coins = [](const std::string& file) { return savefile::QueryRows(file, "SELECT ival FROM kv WHERE key = 'coinBalance'"); };
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(coins(path + ".bak"), (Rows{{"1000"}}));
  EXPECT_EQ(coins(path + ".bak.old"), (Rows{})); // taken when the first session created the file
  {
    SqliteStore third(path, log);
    third.SetInt("coinBalance", 3000);
  }
  EXPECT_EQ(coins(path + ".bak"), (Rows{{"2000"}}));
  EXPECT_EQ(coins(path + ".bak.old"), (Rows{{"1000"}}));
  EXPECT_TRUE(log.Lines().empty());
}

// The copy is made while the session plays on: it still holds the file as it was opened and
// checked, not the frames committed meanwhile, and the generations shift once per open.
TEST_F(SaveFixture, TheBackupHoldsTheFileAsOpenedWhateverTheSessionCommitsMeanwhile) {
  auto coins = [](const std::string& file) { return savefile::QueryRows(file, "SELECT ival FROM kv WHERE key = 'coinBalance'"); };
  using Rows = std::vector<std::vector<std::string>>;
  std::string opened = "2000", before = "1000";
  for (int session = 3; session < 9; ++session) {
    std::string last;
    {
      SqliteStore store(path, log);
      ASSERT_EQ(store.openResult(), StoreOpenResult::Opened);
      for (int frame = 0; frame < 40; ++frame) {
        store.SetInt("coinBalance", session * 1000 + frame);
        for (int i = 0; i < 20; ++i) store.SetString("pad_" + std::to_string(i), std::to_string(session * 1000 + frame));
        store.Flush();
        last = std::to_string(session * 1000 + frame);
      }
    }
    EXPECT_EQ(coins(path + ".bak"), (Rows{{opened}})) << session;
    EXPECT_EQ(coins(path + ".bak.old"), (Rows{{before}})) << session;
    EXPECT_EQ(coins(path), (Rows{{last}})) << session;
    before = opened;
    opened = last;
  }
  EXPECT_TRUE(log.Lines().empty());
}

// A backup that cannot be made is told in the log, the session saves as ever, and the
// previous generation is kept.
TEST_F(SaveFixture, ABackupThatCannotBeMadeIsToldAndTheSessionSavesOn) {
  fs::create_directories(path + ".bak.tmp/in-the-way");
  {
    SqliteStore store(path, log);
    ASSERT_EQ(store.openResult(), StoreOpenResult::Opened);
    store.SetInt("coinBalance", 3000);
    store.Flush();
  }
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_NE(log.Lines()[0].text.find("cannot refresh the backup \"" + path + ".bak\""), std::string::npos) << log.Lines()[0].text;
  EXPECT_EQ(savefile::QueryRows(path, "SELECT ival FROM kv WHERE key = 'coinBalance'"), (std::vector<std::vector<std::string>>{{"3000"}}));
  EXPECT_EQ(savefile::QueryRows(path + ".bak.old", "SELECT ival FROM kv WHERE key = 'coinBalance'"),
            (std::vector<std::vector<std::string>>{{"1000"}}));
}

TEST_F(SaveFixture, MissingFileIsRestoredFromTheBackup) {
  fs::remove(path);
  SqliteStore store(path, log);
  EXPECT_EQ(store.openResult(), StoreOpenResult::Restored);
  EXPECT_EQ(store.GetInt("coinBalance"), 1000);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("missing"), std::string::npos);
}

TEST(SqliteStoreRecovery, JournalLeftWithoutItsFileIsNotReplayedOntoANewFile) {
  TempDir dir;
  Log log;
  // A live store's log, copied beside a name that has no file.
  SqliteStore live(dir.File("a.db"), log);
  live.SetInt("coinBalance", 777);
  live.Flush();
  ASSERT_TRUE(fs::exists(dir.File("a.db-wal")));
  fs::copy_file(dir.File("a.db-wal"), dir.File("b.db-wal"));

  SqliteStore store(dir.File("b.db"), log);
  EXPECT_TRUE(store.IsPersistent());
  EXPECT_FALSE(store.HasKey("coinBalance"));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].text.find("journal"), std::string::npos);
  store.SetInt("selectedCar", 2);
  store.Flush();
  EXPECT_TRUE(savefile::QueryRows(dir.File("b.db"), "PRAGMA quick_check") ==
              (std::vector<std::vector<std::string>>{{"ok"}}));
}

// --- rows that cannot be read as a value -----------------------------------------------------

struct BadRow {
  const char* key;
  const char* valuesSql; // (type, ival, sval)
};

TEST(SqliteStoreRows, BadRowsAreSkippedWithOneLineEachAndGoodRowsLoad) {
  const BadRow bad[] = {
      {"weird_type", "7, 1, NULL"},           {"type_as_text", "'x', NULL, 'y'"},
      {"too_big", "1, 5000000000, NULL"},      {"too_small", "1, -2147483649, NULL"},
      {"int_as_text", "1, 'abc', NULL"},       {"int_missing", "1, NULL, NULL"},
      {"string_missing", "2, NULL, NULL"},     {"string_as_blob", "2, NULL, x'00ff'"},
  };
  TempDir dir;
  const std::string path = dir.File("save.db");
  {
    Log quiet;
    SqliteStore store(path, quiet);
    store.SetInt("coinBalance", 5);
  }
  std::string sql = "INSERT INTO kv VALUES('edge', 1, 2147483647, NULL), ('low_edge', 1, -2147483648, NULL)";
  for (const BadRow& r : bad) sql += std::string(", ('") + r.key + "', " + r.valuesSql + ")";
  ASSERT_EQ(savefile::ExecSql(path, sql), "");

  Log log;
  {
    SqliteStore store(path, log);
    EXPECT_EQ(store.openResult(), StoreOpenResult::Opened); // bad rows are not a damaged file
    EXPECT_EQ(store.GetInt("coinBalance"), 5);
    EXPECT_EQ(store.GetInt("edge"), INT32_MAX);
    EXPECT_EQ(store.GetInt("low_edge"), INT32_MIN);
    for (const BadRow& r : bad) {
      SCOPED_TRACE(r.key);
      EXPECT_FALSE(store.HasKey(r.key));
      EXPECT_EQ(store.GetInt(r.key, -9), -9);
      EXPECT_EQ(store.GetString(r.key), "");
      EXPECT_EQ(store.GetInt(r.key, -9), -9);
      EXPECT_TRUE(log.ContainsSubstring(std::string("\"") + r.key + "\""));
    }
    EXPECT_EQ(log.Lines().size(), std::size(bad)); // one each, however often they are read
    EXPECT_EQ(CountLevel(log, LogLevel::Warning), std::size(bad));
    store.SetInt("too_big", 12); // a proper write replaces the bad row
  }
  Log later;
  SqliteStore again(path, later);
  EXPECT_EQ(again.GetInt("too_big"), 12);
  EXPECT_EQ(later.Lines().size(), std::size(bad) - 1);
}

// A row an attacker wrote: its key and type quoted in the one line without control
// characters and cut short.
TEST(SqliteStoreRows, AHostileRowIsReportedInOneReadableLine) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  {
    Log quiet;
    SqliteStore store(path, quiet);
    store.SetInt("coinBalance", 5);
  }
  ASSERT_EQ(savefile::ExecSql(path, "INSERT INTO kv VALUES(char(27) || '[2J' || char(10) || printf('%.*c', 5000, 'k'), "
                                    "'x' || char(13) || printf('%.*c', 5000, 't'), NULL, NULL)"),
            "");
  Log log;
  SqliteStore store(path, log);
  EXPECT_EQ(store.GetInt("coinBalance"), 5);
  ASSERT_EQ(log.Lines().size(), 1u);
  const std::string& line = log.Lines()[0].text;
  EXPECT_LT(line.size(), 300u) << line;
  EXPECT_EQ(line.find_first_of("\x1b\n\r"), std::string::npos) << line;
}

// --- places that cannot hold a save file -------------------------------------------------------

struct Unusable {
  const char* label;
  std::function<std::string(const TempDir&)> prepare; // returns the path to give the store
};

class UnusablePlace : public ::testing::TestWithParam<size_t> {
public:
  static const std::vector<Unusable>& Table() {
    static const std::vector<Unusable> table = {
        {"parent_is_a_file",
         [](const TempDir& d) {
           savefile::WriteBytes(d.File("blocker"), "not a folder");
           return d.File("blocker/save.db");
         }},
        {"deeper_under_a_file",
         [](const TempDir& d) {
           savefile::WriteBytes(d.File("blocker"), "not a folder");
           return d.File("blocker/countersteer/save.db");
         }},
        {"path_is_a_folder",
         [](const TempDir& d) {
           fs::create_directory(d.File("save.db"));
           return d.File("save.db");
         }},
        {"no_path", [](const TempDir&) { return std::string(); }},
    };
    return table;
  }
};

TEST_P(UnusablePlace, RunsFromMemoryWithOneClearLine) {
  TempDir dir;
  const std::string path = Table()[GetParam()].prepare(dir);
  Log log;
  SqliteStore store(path, log);
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_EQ(store.openResult(), StoreOpenResult::MemoryOnly);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_NE(log.Lines()[0].text.find("cannot use the save file"), std::string::npos);
  EXPECT_NE(log.Lines()[0].text.find("will not be kept"), std::string::npos);

  // The game carries on with the full contract in memory.
  store.SetInt("coinBalance", 10500);
  store.SetString("language", "korean");
  store.Flush();
  EXPECT_EQ(store.GetInt("coinBalance"), 10500);
  EXPECT_EQ(store.GetString("language"), "korean");
  store.DeleteAll();
  store.Flush();
  EXPECT_FALSE(store.HasKey("coinBalance"));
  EXPECT_EQ(log.Lines().size(), 1u);
  if (fs::is_directory(dir.File("save.db"))) {
    EXPECT_TRUE(fs::is_empty(dir.File("save.db")));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnusablePlace, ::testing::Range(size_t(0), UnusablePlace::Table().size()),
                         [](const auto& info) { return std::string(UnusablePlace::Table()[info.param].label); });

// Permissions stop only a user that is not root; as root (CI) the folder stays writable.
TEST(SqliteStoreRecovery, ReadOnlyFolderRunsFromMemoryForAnOrdinaryUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes through folder permissions";
  TempDir dir;
  fs::create_directory(dir.File("locked"));
  chmod(dir.File("locked").c_str(), 0500);
  Log log;
  SqliteStore store(dir.File("locked/save.db"), log);
  chmod(dir.File("locked").c_str(), 0700);
  EXPECT_FALSE(store.IsPersistent());
  EXPECT_EQ(log.Lines().size(), 1u);
}

} // namespace
