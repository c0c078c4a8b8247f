// The music player: fades in and out over a second of game time, survives scene loads and
// restarts music after a scene change when nothing plays.
#include <gtest/gtest.h>

#include <set>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "frontend/MusicManager.h"

using namespace cs;

namespace {

// Runs the music player in an engine stepped at this fixed frame time and watches the volume, the
// playing state and the play count of its source. Create wires the player but starts nothing; the
// first frame after it picks a loop and begins the fade-in. As fades advance with game time, the
// expected volume follows from the seconds run, give or take about a frame and a half. Unchanged
// play counts show that a scene load did not restart the music.
constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<const AudioClip> Loop(const std::string& name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(4410, 0.0f); // a tenth of a second, looped
  return c;
}

struct MusicFixture : ::testing::Test {
  Engine e{3};
  MusicManager* music = nullptr;
  AudioSource* source = nullptr;

  MusicFixture() {
    // Neither scene creates a music player, so one found after a load can only be the one that was
    // carried over.
    e.RegisterScene("MainMenu", 0, [](Engine& en) { en.CreateObject("Menu"); });
    e.RegisterScene("TheOval_Event_1", 1, [](Engine& en) { en.CreateObject("Track"); });
    e.LoadSceneNow("MainMenu");
  }

  void Create(int loopCount = 3) {
    GameObject& o = e.CreateObject("MusicPlayer");
    source = &o.AddComponent<AudioSource>();
    source->output = MixerGroup::Music;
    music = &o.AddComponent<MusicManager>();
    // The loops are in place before the first frame, which already picks one. A count of 0 leaves
    // the list empty for the test without music.
    for (int i = 0; i < loopCount; ++i) music->loops.push_back(Loop("loop" + std::to_string(i)));
  }

  void Run(float seconds) { e.RunSeconds(seconds, kFrame); }
  void LoadAndRun(const std::string& scene) {
    e.LoadScene(scene);
    e.Frame(kFrame); // the load happens at the end of this frame
  }
};

TEST_F(MusicFixture, FirstFrameFadesInALoopLinearlyOverOneSecond) {
  Create();
  e.Frame(kFrame);
  ASSERT_EQ(music->myAudio, source);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop);
  ASSERT_NE(source->clip, nullptr);
  EXPECT_EQ(source->clip->name.rfind("loop", 0), 0u);

  float previous = source->volume();
  EXPECT_LT(previous, 0.05f);
  for (int frame = 1; frame <= 70; ++frame) {
    e.Frame(kFrame);
    float v = source->volume();
    EXPECT_GE(v, previous) << "frame " << frame;
    // One frame's step of game time per frame.
    EXPECT_NEAR(v, std::min(1.0f, frame * kFrame), kFrame * 1.5f) << "frame " << frame;
    previous = v;
  }
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);

  // The fade has ended: it no longer writes the volume.
  source->SetVolume(0.3f);
  Run(0.5f);
  EXPECT_FLOAT_EQ(source->volume(), 0.3f);
}

TEST_F(MusicFixture, FadeOffStartsFromFullAndStopsPlaybackAfterOneSecond) {
  Create();
  Run(1.5f);
  source->SetVolume(0.4f); // whatever the volume is, the fade-out starts from 1
  music->FadeOff();
  // The jump to full volume happens in the call itself, before another frame runs.
  EXPECT_NEAR(source->volume(), 1.0f, kFrame * 1.5f);
  Run(0.5f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->volume(), 0.5f, kFrame * 1.5f);
  // Brings the total to 1.05 seconds, just past the end of the fade, where playback and looping
  // are both switched off.
  Run(0.55f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(source->loop);
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
}

TEST_F(MusicFixture, SurvivesSceneLoadsAndKeepsPlayingThroughThem) {
  Create();
  Run(1.5f);
  const int plays = source->playCount;
  auto clip = source->clip;
  LoadAndRun("TheOval_Event_1");
  ASSERT_EQ(e.FindObjectOfType<MusicManager>(), music);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->playCount, plays); // no restart, no new loop
  EXPECT_EQ(source->clip, clip);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
}

TEST_F(MusicFixture, SceneChangeWithMusicStoppedFadesInANewLoop) {
  Create();
  Run(1.5f);
  music->FadeOff();
  // Longer than the fade-out, so the scene change finds silence. That is the condition for
  // starting a new loop.
  Run(1.2f);
  ASSERT_FALSE(source->isPlaying());
  const int plays = source->playCount;
  LoadAndRun("MainMenu");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->loop);
  EXPECT_EQ(source->playCount, plays + 1);
  // The new fade has only just begun when the load frame ends, so the volume is near 0 and not at
  // its old full level.
  EXPECT_LT(source->volume(), 0.1f);
  Run(1.1f);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);
}

TEST_F(MusicFixture, SceneChangeDuringAFadeOutStartsNothingAndTheSceneStaysSilent) {
  Create();
  Run(1.5f);
  music->FadeOff();
  Run(0.4f);
  const int plays = source->playCount;
  LoadAndRun("TheOval_Event_1"); // still fading out: the change sees music playing
  EXPECT_EQ(source->playCount, plays);
  Run(1.0f);
  EXPECT_FALSE(source->isPlaying());
  // The first second outlasts the remaining 0.6 of the fade-out. These three more show that no
  // delayed start follows, since the check at the scene change is not repeated.
  Run(3.0f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->playCount, plays);
}

TEST_F(MusicFixture, FadeOnDuringAFadeOutIsStoppedWhenTheFadeOutEnds) {
  Create();
  Run(1.5f);
  music->FadeOff();
  Run(0.3f);
  const int plays = source->playCount;
  // Starting a fade-in does not cancel the running fade-out. That one is at 0.3 seconds here,
  // still plays at 0.8, and at 1.1 has ended and stopped the new loop as well.
  music->FadeOn();
  EXPECT_EQ(source->playCount, plays + 1);
  EXPECT_TRUE(source->loop);
  // Both routines write the volume; the source keeps playing until the fade-out ends.
  Run(0.5f);
  EXPECT_TRUE(source->isPlaying());
  Run(0.3f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(source->loop);
}

TEST_F(MusicFixture, StoppedGameClockHaltsEveryFade) {
  Create();
  Run(0.5f);
  const float midFadeIn = source->volume();
  ASSERT_GT(midFadeIn, 0.3f);
  ASSERT_LT(midFadeIn, 0.7f);
  // Half the fade is done when the clock stops. The two seconds at scale 0 must leave the volume
  // exactly where it was, and 0.6 seconds after the restart complete the fade.
  e.time.timeScale = 0;
  Run(2.0f);
  EXPECT_FLOAT_EQ(source->volume(), midFadeIn);
  e.time.timeScale = 1;
  Run(0.6f);
  EXPECT_FLOAT_EQ(source->volume(), 1.0f);

  music->FadeOff();
  Run(0.5f);
  const float midFadeOut = source->volume();
  e.time.timeScale = 0;
  Run(3.0f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume(), midFadeOut);
  e.time.timeScale = 1;
  Run(0.6f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(MusicFixture, EveryLoopCanBePickedIncludingTheLast) {
  Create(3);
  e.Frame(kFrame);
  std::set<std::string> picked;
  // Sixty picks from three loops make it very unlikely that one is missed by chance, so a loop
  // absent from the set points to a range that is one short. No frame runs in between; each call
  // sets its clip at once.
  for (int i = 0; i < 60; ++i) {
    music->FadeOn();
    picked.insert(source->clip->name);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"loop0", "loop1", "loop2"}));
}

TEST_F(MusicFixture, NoLoopsIsReportedAndPlaysNothing) {
  // An empty list must lead to a log message and silence, not to a pick from nothing.
  Create(0);
  e.Frame(kFrame);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(e.log.ContainsSubstring("no music loops"));
}

} // namespace
