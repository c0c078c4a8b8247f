// Two games on one save folder: the first holds the save's lock; the second finds it held and
// plays without writing anything there (the save read into memory and never written, moved
// aside or backed up; no game-services profile), and tells the player so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/Engine.h"
#include "platform/Services.h"
#include "platform/TextTable.h"
#include "services/LocalGameServices.h"
#include "services/SaveFolderLock.h"
#include "services/SaveNotice.h"
#include "services/SqliteStore.h"
#include "support/SaveFiles.h"
#include "support/TempDir.h"

using namespace cs;
namespace fs = std::filesystem;

namespace {

// Plays both games inside one process, with two locks or two stores opened on the same path. The
// lock and the store are tested apart: nothing here passes the lock's answer on, and the tests set
// `inUseElsewhere` or call SetInUseElsewhere by hand. The first store has to flush before the
// second opens, because the second sees only what has reached the disk.
constexpr float kFrame = 1.0f / 60.0f;

TEST(SaveFolderLock, TheFirstHoldsItTheSecondIsToldAndAnExitFreesIt) {
  TempDir dir;
  const std::string save = dir.File("countersteer/save.db");
  // Held in an optional so that reset() can end the first game's life in the middle of the test.
  std::optional<SaveFolderLock> first(std::in_place, save);
  EXPECT_EQ(first->state(), SaveFolderLock::State::Held);
  EXPECT_EQ(first->path(), save + ".lock");
  {
    SaveFolderLock second(save);
    EXPECT_EQ(second.state(), SaveFolderLock::State::InUse);
    EXPECT_TRUE(second.InUseElsewhere());
  }
  // The second lock has just been destroyed, and that must not free the first's. POSIX record
  // locks would fail here, as they belong to the process and closing any handle on the file drops
  // them.
  EXPECT_EQ(SaveFolderLock(save).state(), SaveFolderLock::State::InUse) << "still the first's";
  first.reset(); // the first game quits (or is killed: the system drops the lock the same way)
  EXPECT_TRUE(fs::exists(save + ".lock")) << "the lock file stays, empty";
  EXPECT_EQ(SaveFolderLock(save).state(), SaveFolderLock::State::Held);
  EXPECT_EQ(SaveFolderLock(dir.File("other/save.db")).state(), SaveFolderLock::State::Held);
}

TEST(SaveFolderLock, ALinkAtItsNameIsNotFollowed) {
  TempDir dir;
  const std::string target = dir.File("elsewhere.txt");
  // The link points at a file that does not exist, so opening it for creation would make that
  // file, which the last check would notice.
  fs::create_symlink(target, dir.File("save.db.lock"));
  SaveFolderLock lock(dir.File("save.db"));
  EXPECT_EQ(lock.state(), SaveFolderLock::State::Unavailable);
  EXPECT_FALSE(lock.problem().empty());
  EXPECT_FALSE(fs::exists(target)) << "nothing was created through the link";
}

// The second store plays on what the first has saved so far and never touches the file, so
// the first one's progress, saved after, is what stays.
TEST(SecondInstance, ItsStoreReadsTheSaveAndNeverWritesIt) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  Log firstLog;
  SqliteStore first(path, firstLog);
  first.SetInt("coinBalance", 4321);
  first.SetString("TheOval_Event_1", "gold");
  first.Flush(); // in the write-ahead log, as a running game leaves it
  const auto filesBefore = [&] {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(dir.path())) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken while the first store is open, so the database's own side files are part of the
  // comparison. The names are sorted because directory order is unspecified.
  const std::vector<std::string> before = filesBefore();
  {
    Log log;
    SqliteStore::Settings settings;
    settings.inUseElsewhere = true;
    SqliteStore second(path, log, settings);
    EXPECT_EQ(second.openResult(), StoreOpenResult::InUse);
    EXPECT_FALSE(second.IsPersistent());
    EXPECT_EQ(second.saveState(), SqliteStore::SaveState::NotKept);
    EXPECT_EQ(second.GetInt("coinBalance"), 4321);
    EXPECT_EQ(second.GetString("TheOval_Event_1"), "gold");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find("in use by another Countersteer"), std::string::npos) << log.Lines()[0].text;
    // These changes would be plain to see if they reached the file: the balance would read 1 or be
    // gone altogether.
    second.SetInt("coinBalance", 1);
    second.DeleteAll();
    second.Flush();
  }
  first.SetInt("coinBalance", 5000);
  first.Flush();
  EXPECT_EQ(filesBefore(), before) << "no backup, reserve or file of its own";
  Log log;
  // A third store with default settings reads from disk. It must find 5000, the first game's last
  // value, and neither the 4321 the second one started from nor its 1.
  EXPECT_EQ(SqliteStore(path, log).GetInt("coinBalance"), 5000);
}

TEST(SecondInstance, ADamagedLookingSaveIsNotMovedAside) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  // An SQLite database begins with a fixed header text, so a file of nothing but x cannot be taken
  // for one.
  std::ofstream(path) << std::string(4096, 'x');
  const std::string bytes = savefile::ReadBytes(path);
  Log log;
  SqliteStore::Settings settings;
  settings.inUseElsewhere = true;
  {
    // Closed before the bytes are compared, so anything written on closing would show up as well.
    SqliteStore second(path, log, settings);
    EXPECT_EQ(second.openResult(), StoreOpenResult::InUse);
    EXPECT_FALSE(second.HasKey("coinBalance"));
  }
  EXPECT_EQ(savefile::ReadBytes(path), bytes);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& f : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(SecondInstance, HasNoGameServicesAndSaysWhy) {
  TempDir dir;
  Engine e;
  const std::string profile = dir.File("game_services.db");
  LocalGameServices gs(e, profile);
  gs.SetInUseElsewhere();
  // The optional tells an answer of false from no answer at all; the frames run below give the
  // callback time to arrive.
  std::optional<bool> answer;
  gs.Authenticate([&](bool ok) { answer = ok; });
  e.RunFrames(3, kFrame);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  EXPECT_FALSE(gs.IsAuthenticated());
  gs.ReportProgress("achievement_warming_the_tires", 100);
  EXPECT_FALSE(gs.Progress("achievement_warming_the_tires"));
  EXPECT_FALSE(fs::exists(profile)) << "the first game's profile is not opened here";
  size_t lines = 0;
  // Adds 1 for each line that holds the text. Both the sign-in and the progress report were turned
  // down, yet they may log it only once between them.
  for (const auto& l : e.log.Lines()) lines += l.text.find("in use by another Countersteer") != std::string::npos;
  EXPECT_EQ(lines, 1u) << "one line per session";
}

TEST(SecondInstance, ThePlayerIsToldThisWindowKeepsNothing) {
  TempDir dir;
  const std::string path = dir.File("save.db");
  Log quiet;
  SqliteStore first(path, quiet);
  first.SetString("language", "japanese");
  first.Flush();
  Engine e;
  SqliteStore::Settings settings;
  settings.inUseElsewhere = true;
  SqliteStore store(path, e.log, settings);
  auto texts = std::make_shared<TextTable>();
  std::string error;
  ASSERT_TRUE(texts->LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  SaveNotice notice(e, store, texts);
  e.RunSeconds(1.0f, kFrame);
  // A session without a save file has the same save state, NotKept, but shows "save.notKept", so
  // the notice has to tell the two apart by more than that state.
  EXPECT_EQ(notice.shownId(), "save.inUse");
}

} // namespace
