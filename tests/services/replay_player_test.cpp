// The replay player's controls on a recorded drive: pause holds the replay, each speed runs it
// at its factor of real time, a scrub to any time shows the recorded placement of that time,
// the end stops it, and the arrows jump and change speed.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "services/ReplayPlayer.h"
#include "services/ReplayRecorder.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Drives the "car" along +x at 2 units a second of game time.
struct Mover : Component {
  void Update() override { transform().SetPosition(transform().position() + Vec3(2, 0, 0) * engine().time.deltaTime()); }
};

struct PlayerFixture : ::testing::Test {
  TempDir dir;
  Engine e;
  ReplayRecorder recorder{e, dir.path() / "replays"};
  ReplayPlayer* player = nullptr;

  PlayerFixture() {
    GameObject& car = e.CreateObject("Car");
    car.tag = "Player";
    car.AddComponent<Mover>();
    recorder.StartRecording();
    e.RunSeconds(4.0f, kFrame);
    recorder.StopRecording();
    car.SetActive(false); // only the replay moves from here on
    e.time.timeScale = 0; // and it runs in real time, whatever the game clock does
    recorder.PlayLastRecording();
    player = recorder.Player();
  }
  // Where the car was `t` seconds into the recording, give or take the frame the recording
  // started in: it drove at 2 units a second.
  static float RecordedX(float t) { return 2.0f * t; }
  static constexpr float kOneFrameOfDriving = 2.0f / 60.0f + 1e-3f;
  const ReplayRecorder::Sample& Recorded(size_t i) const { return recorder.LastRecording()->samples[i]; }
  float GhostX() const { return recorder.Ghost()->transform().position().x; }
  void Key(cs::Key k) {
    e.input.SetKey(k, true);
    e.Frame(kFrame);
    e.input.SetKey(k, false);
    e.Frame(0); // a frame of no time, so the key's effect is read unmoved
  }
};

TEST_F(PlayerFixture, PauseHoldsTheReplayAndPlayGoesOn) {
  ASSERT_NE(player, nullptr);
  e.RunSeconds(0.5f, kFrame);
  player->TogglePlay();
  const float held = player->playTime;
  e.RunSeconds(1.0f, kFrame);
  EXPECT_FLOAT_EQ(player->playTime, held);
  EXPECT_NEAR(GhostX(), RecordedX(held), kOneFrameOfDriving);
  player->TogglePlay();
  e.RunSeconds(0.5f, kFrame);
  EXPECT_NEAR(player->playTime, held + 0.5f, kFrame);
}

class PlayerSpeed : public PlayerFixture, public ::testing::WithParamInterface<float> {};

TEST_P(PlayerSpeed, RunsAtItsFactorOfRealTime) {
  player->SetSpeed(GetParam());
  EXPECT_FLOAT_EQ(player->speed(), GetParam());
  e.RunSeconds(0.8f, kFrame);
  const float expected = 0.8f * GetParam();
  EXPECT_NEAR(player->playTime, expected, 2 * kFrame * GetParam());
  EXPECT_NEAR(GhostX(), RecordedX(player->playTime), kOneFrameOfDriving);
}

INSTANTIATE_TEST_SUITE_P(Factors, PlayerSpeed, ::testing::Values(0.25f, 0.5f, 1.0f, 2.0f, 4.0f));

TEST_F(PlayerFixture, SpeedStepsStayWithinAQuarterAndFour) {
  struct Step {
    float from;
    bool faster;
    float to;
  };
  for (Step s : {Step{4, true, 4}, Step{2, true, 4}, Step{1, false, 0.5f}, Step{0.25f, false, 0.25f}}) {
    player->SetSpeed(s.from);
    s.faster ? player->Faster() : player->Slower();
    EXPECT_FLOAT_EQ(player->speed(), s.to) << s.from << (s.faster ? " faster" : " slower");
  }
  // Asked for a speed it has not, it takes the nearest as a ratio.
  player->SetSpeed(3);
  EXPECT_FLOAT_EQ(player->speed(), 4.0f);
  player->SetSpeed(0.3f);
  EXPECT_FLOAT_EQ(player->speed(), 0.25f);
}

TEST_F(PlayerFixture, AScrubToAnyTimeShowsTheRecordedPlacement) {
  player->TogglePlay(); // paused, so the frame after the scrub does not move it
  const float duration = player->Duration();
  const size_t last = recorder.LastRecording()->samples.size() - 1;
  ASSERT_NEAR(duration, 4.0f, 0.06f);
  struct Scrub {
    float to;
    float shown;   // the time it lands on
    size_t sample; // the recorded sample there (20 a second)
  };
  for (Scrub s : {Scrub{0, 0, 0}, Scrub{0.35f, 0.35f, 7}, Scrub{1.5f, 1.5f, 30}, Scrub{2.95f, 2.95f, 59},
                  Scrub{duration, duration, last}, Scrub{99, duration, last}, Scrub{-3, 0, 0}, Scrub{NAN, 0, 0}}) {
    player->Seek(s.to);
    e.Frame(kFrame);
    EXPECT_FLOAT_EQ(player->playTime, s.shown) << "seek " << s.to;
    EXPECT_LT(glm::length(recorder.Ghost()->transform().position() - Recorded(s.sample).position), 1e-4f)
        << "seek " << s.to;
  }
  // Between two samples it stands between them.
  player->Seek(1.525f);
  EXPECT_NEAR(GhostX(), (Recorded(30).position.x + Recorded(31).position.x) / 2, 1e-4f);
  player->SeekFraction(0.25f);
  EXPECT_NEAR(player->playTime, 0.25f * duration, 1e-5f);
}

TEST_F(PlayerFixture, TheEndStopsItAndPlayStartsItAgain) {
  player->SetSpeed(4);
  e.RunSeconds(2.0f, kFrame);
  EXPECT_FALSE(player->playing);
  EXPECT_FLOAT_EQ(player->playTime, player->Duration());
  player->TogglePlay();
  EXPECT_TRUE(player->playing);
  EXPECT_FLOAT_EQ(player->playTime, 0.0f);
}

TEST_F(PlayerFixture, ArrowsJumpFiveSecondsAndChangeTheSpeed) {
  player->TogglePlay();
  player->Seek(1);
  Key(Key::Right);
  EXPECT_FLOAT_EQ(player->playTime, player->Duration()) << "held at the end";
  Key(Key::Left);
  EXPECT_FLOAT_EQ(player->playTime, player->Duration() - 5 < 0 ? 0.0f : player->Duration() - 5);
  Key(Key::Up);
  EXPECT_FLOAT_EQ(player->speed(), 2.0f);
  Key(Key::Down);
  Key(Key::Down);
  EXPECT_FLOAT_EQ(player->speed(), 0.5f);
}

TEST(ReplayPlayerClock, Formats) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (Case c : {Case{0, "0:00.0"}, Case{72.34f, "1:12.3"}, Case{59.96f, "1:00.0"}, Case{-2, "0:00.0"},
                 Case{NAN, "0:00.0"}, Case{3600, "60:00.0"}})
    EXPECT_EQ(ReplayPlayer::FormatClock(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(ReplayPlayer::FormatSpeed(0.25f), "0.25x");
  EXPECT_EQ(ReplayPlayer::FormatSpeed(4), "4x");
}

} // namespace
