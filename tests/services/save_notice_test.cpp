// What the player is told on screen about their progress: not kept (read-only or no save),
// cannot be saved right now (a full disk), saved again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "platform/TextTable.h"
#include "services/SaveNotice.h"
#include "services/SqliteStore.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<const TextTable> ShippedTexts() {
  auto table = std::make_shared<TextTable>();
  std::string error;
  EXPECT_TRUE(table->LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  return table;
}

std::string Caption(const SaveNotice& notice) {
  GameObject* o = notice.Overlay();
  if (!o) return "";
  for (Text* t : o->GetComponentsInChildren<Text>()) return t->text;
  return "";
}

struct NoticeCase {
  const char* label;
  const char* id;
};

TEST(SaveNotice, TellsWhenProgressCannotBeSavedAndWhenItIsSavedAgain) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 8 << 20, [&](SmallDisk& disk) {
    Engine e;
    e.screen.width = 1920;
    e.screen.height = 1080;
    SqliteStore::Settings settings;
    settings.reserveBytes = 0; // nothing to give up: the full disk shows at once
    SqliteStore store(disk.File("save.db"), e.log, settings);
    const auto texts = ShippedTexts();
    SaveNotice notice(e, store, texts);
    e.RunSeconds(0.2f, kFrame);
    EXPECT_EQ(notice.shownId(), "");
    EXPECT_EQ(notice.Overlay(), nullptr);

    disk.Fill();
    for (int i = 0; i < 100; ++i) store.SetString("pad_" + std::to_string(i), std::string(200, 'x'));
    store.Flush();
    ASSERT_EQ(store.saveState(), SqliteStore::SaveState::Failing);
    e.RunSeconds(0.2f, kFrame);
    EXPECT_EQ(notice.shownId(), "save.failing");
    EXPECT_EQ(Caption(notice), texts->Get("save.failing", "english"));
    // It stays over a scene change, for as long as the disk is full.
    e.RegisterScene("Other", 1, [](Engine&) {});
    e.LoadSceneNow("Other");
    e.RunSeconds(2.0f, kFrame);
    EXPECT_EQ(notice.shownId(), "save.failing");
    EXPECT_NE(notice.Overlay(), nullptr);

    disk.Unfill();
    store.Flush();
    e.RunSeconds(0.2f, kFrame);
    EXPECT_EQ(notice.shownId(), "save.savedAgain");
    EXPECT_EQ(Caption(notice), texts->Get("save.savedAgain", "english"));
    e.RunSeconds(4.0f, kFrame);
    EXPECT_EQ(notice.shownId(), "");
    EXPECT_EQ(notice.Overlay(), nullptr);
  });
}

// A session that will not be kept is said so for the first seconds, in the stored language.
TEST(SaveNotice, SaysAReadOnlySaveKeepsNothingOfThisSession) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 4 << 20, [&](SmallDisk& disk) {
    {
      Log quiet;
      SqliteStore first(disk.File("save.db"), quiet);
      first.SetString("language", "german");
    }
    ASSERT_TRUE(disk.SetReadOnly(true));
    Engine e;
    SqliteStore store(disk.File("save.db"), e.log);
    ASSERT_EQ(store.openResult(), StoreOpenResult::ReadOnly);
    const auto texts = ShippedTexts();
    SaveNotice notice(e, store, texts);
    e.RunSeconds(1.0f, kFrame);
    EXPECT_EQ(notice.shownId(), "save.readOnly");
    EXPECT_EQ(Caption(notice), texts->Get("save.readOnly", "german"));
    e.RunSeconds(7.5f, kFrame);
    EXPECT_EQ(notice.shownId(), "");
    ASSERT_TRUE(disk.SetReadOnly(false));
  });
}

TEST(SaveNotice, SaysASessionWithoutASaveFileIsNotKept) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("save.db")); // a folder where the file should be
  Engine e;
  SqliteStore store(dir.File("save.db"), e.log);
  ASSERT_EQ(store.saveState(), SqliteStore::SaveState::NotKept);
  SaveNotice notice(e, store, ShippedTexts());
  e.RunSeconds(1.0f, kFrame);
  EXPECT_EQ(notice.shownId(), "save.notKept");
  EXPECT_FALSE(Caption(notice).empty());
  EXPECT_NE(Caption(notice), "save.notKept"); // the table holds it
}

} // namespace
