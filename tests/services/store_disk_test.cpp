// The save file on a medium of the test's own: read-only, and full.
#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
