// The save file on a medium of the test's own: read-only, and full.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/SaveFiles.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "engine/core/Log.h"
#include "services/SqliteStore.h"

using namespace cs;
namespace fs = std::filesystem;

namespace {

// A sound save on a read-only medium used to be ignored for an empty store: the player saw
// none of their progress. It is played on in memory, and nothing on the medium changes.
TEST(SqliteStoreReadOnly, ASoundSaveThatCannotBeWrittenIsPlayedOnInMemory) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 4 << 20, [&](SmallDisk& disk) {
    const std::string path = disk.File("save.db");
    {
      Log quiet;
      SqliteStore first(path, quiet);
      first.SetInt("coinBalance", 4321);
      first.SetString("TheOval_Event_1", "gold");
    }
    const std::string bytes = savefile::ReadBytes(path);
    ASSERT_TRUE(disk.SetReadOnly(true));
    Log log;
    {
      SqliteStore store(path, log);
      EXPECT_EQ(store.openResult(), StoreOpenResult::ReadOnly);
      EXPECT_FALSE(store.IsPersistent());
      EXPECT_EQ(store.GetInt("coinBalance"), 4321);
      EXPECT_EQ(store.GetString("TheOval_Event_1"), "gold");
      ASSERT_EQ(log.Lines().size(), 1u);
      EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
      EXPECT_NE(log.Lines()[0].text.find("cannot be written"), std::string::npos) << log.Lines()[0].text;
      EXPECT_NE(log.Lines()[0].text.find("progress of this session will not be kept"), std::string::npos);
      // The session plays on in memory.
      store.SetInt("coinBalance", 5000);
      store.Flush();
      EXPECT_EQ(store.GetInt("coinBalance"), 5000);
      EXPECT_EQ(log.Lines().size(), 1u);
    }
    ASSERT_TRUE(disk.SetReadOnly(false));
    EXPECT_EQ(savefile::ReadBytes(path), bytes);
    Log later;
    SqliteStore again(path, later);
    EXPECT_EQ(again.openResult(), StoreOpenResult::Opened);
    EXPECT_EQ(again.GetInt("coinBalance"), 4321);
  });
}

size_t CountContaining(const Log& log, LogLevel level, const std::string& part) {
  size_t n = 0;
  for (const auto& l : log.Lines()) n += l.level == level && l.text.find(part) != std::string::npos;
  return n;
}

std::string SavedInt(const std::string& path, const std::string& key) {
  auto rows = savefile::QueryRows(path, "SELECT ival FROM kv WHERE key = '" + key + "'");
  return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : "(none)";
}

// A frame that needs new pages in the log: a run's coins and a batch of new keys.
void WriteFrame(SqliteStore& store, int32_t coins, int batch) {
  store.SetInt("coinBalance", coins);
  for (int i = 0; i < 100; ++i) store.SetString("pad_" + std::to_string(batch) + "_" + std::to_string(i), std::string(200, 'x'));
  store.Flush();
}

// While the disk stayed full every run's coins used to be lost. The reserve beside the save
// is given up so the frame commits; when even that is not enough the player is told, the
// values stay in memory, and the first frame with room saves them all and brings the
// reserve back.
TEST(SqliteStoreFullDisk, TheReserveLetsTheSaveCommitAndSavingResumesWithRoom) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 8 << 20, [&](SmallDisk& disk) {
    const std::string path = disk.File("save.db");
    Log log;
    SqliteStore::Settings settings;
    settings.reserveBytes = 1 << 20;
    SqliteStore store(path, log, settings);
    ASSERT_TRUE(store.HasReserve());
    EXPECT_EQ(fs::file_size(store.reservePath()), uint64_t(1) << 20);
    WriteFrame(store, 100, 0);

    disk.Fill();
    WriteFrame(store, 250, 1);
    EXPECT_EQ(store.saveState(), SqliteStore::SaveState::Saving);
    EXPECT_FALSE(store.HasReserve());
    EXPECT_FALSE(fs::exists(store.reservePath()));
    EXPECT_EQ(CountContaining(log, LogLevel::Warning, "gave up the space kept in reserve"), 1u);
    EXPECT_EQ(SavedInt(path, "coinBalance"), "250");

    // Still full, and the reserve is spent: the frame waits in memory, told once.
    disk.Fill();
    WriteFrame(store, 400, 2);
    WriteFrame(store, 450, 3);
    EXPECT_EQ(store.saveState(), SqliteStore::SaveState::Failing);
    EXPECT_EQ(store.GetInt("coinBalance"), 450);
    EXPECT_EQ(CountContaining(log, LogLevel::Error, "cannot save progress"), 1u);
    EXPECT_EQ(SavedInt(path, "coinBalance"), "250");

    disk.Unfill();
    store.Flush();
    EXPECT_EQ(store.saveState(), SqliteStore::SaveState::Saving);
    EXPECT_EQ(store.saveRecoveries(), 1);
    EXPECT_EQ(CountContaining(log, LogLevel::Info, "saving works again"), 1u);
    EXPECT_EQ(SavedInt(path, "coinBalance"), "450");
    EXPECT_EQ(savefile::QueryRows(path, "SELECT count(*) FROM kv WHERE key LIKE 'pad_3_%'"),
              (std::vector<std::vector<std::string>>{{"100"}}));
    // The reserve is made again once there is room, within a few hundred frames.
    for (int i = 0; i < 700 && !store.HasReserve(); ++i) {
      store.SetInt("tick", i);
      store.Flush();
    }
    EXPECT_TRUE(store.HasReserve());
    EXPECT_EQ(fs::file_size(store.reservePath()), uint64_t(1) << 20);
  });
}

// The reserve is never made where it would itself fill the disk.
TEST(SqliteStoreFullDisk, NoReserveIsMadeWithoutRoomForIt) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 2 << 20, [&](SmallDisk& disk) {
    Log log;
    SqliteStore::Settings settings;
    settings.reserveBytes = 1 << 20; // the disk cannot hold it twice over next to the save
    SqliteStore store(disk.File("save.db"), log, settings);
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_FALSE(store.HasReserve());
    EXPECT_FALSE(fs::exists(store.reservePath()));
    EXPECT_FALSE(fs::exists(store.reservePath() + ".tmp"));
  });
}

// A save folder handed over with links in it: the reserve is made in the folder, and the
// file a planted link points at is not filled with zeros.
TEST(SqliteStoreReserve, ALinkPlantedAtItsTemporaryNameIsNeverWrittenThrough) {
  TempDir dir;
  const fs::path outside = dir.path() / "players-own.txt";
  { std::ofstream(outside) << "keep me"; }
  fs::create_directories(dir.path() / "save");
  const std::string save = (dir.path() / "save" / "save.db").string();
  fs::create_symlink(outside, save + ".reserve.tmp");
  Log log;
  SqliteStore::Settings settings;
  settings.reserveBytes = 64 << 10;
  SqliteStore store(save, log, settings);
  EXPECT_TRUE(store.HasReserve());
  EXPECT_FALSE(fs::is_symlink(store.reservePath()));
  EXPECT_EQ(fs::file_size(outside), 7u);
}

} // namespace
