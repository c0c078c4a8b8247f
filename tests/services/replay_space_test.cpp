// A replay never takes the disk space the saved progress needs: below the recorder's
// threshold of free space it is not written and stays in memory only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "engine/core/Engine.h"
#include "services/ReplayRecorder.h"

using namespace cs;

namespace {

TEST(ReplaySpace, AReplayIsSkippedWhenItWouldEatIntoTheSpaceKeptFree) {
  TempDir dir;
  CS_RUN_ON_SMALL_DISK(dir.File("disk"), 8 << 20, [&](SmallDisk& disk) {
    Engine e;
    GameObject& car = e.CreateObject("Car");
    car.tag = "Player";
    ReplayRecorder recorder(e, disk.File("replays"));
    recorder.keepFreeBytes = 6 << 20;
    auto record = [&] {
      recorder.StartRecording();
      e.RunSeconds(1.0f, 1.0f / 60.0f);
      recorder.StopRecording();
    };
    record();
    ASSERT_EQ(recorder.SavedReplays().size(), 1u); // 8 MB free: room enough

    // Something else takes 3 MB: fewer than 6 MB are left, so the next replay is not written.
    std::ofstream(disk.File("other")) << std::string(3 << 20, 'o');
    record();
    EXPECT_EQ(recorder.SavedReplays().size(), 1u);
    ASSERT_NE(recorder.LastRecording(), nullptr);
    EXPECT_FALSE(recorder.LastRecording()->samples.empty()); // kept in memory for playback
    EXPECT_TRUE(recorder.LastRecording()->file.empty());
    EXPECT_TRUE(e.log.ContainsSubstring("[replay] not saved"));
  });
}

} // namespace
