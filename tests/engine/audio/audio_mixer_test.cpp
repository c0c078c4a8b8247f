// Sources, the mixer's groups and the software mix, on the headless engine (null device).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

using namespace cs;

namespace {

// With every sample equal, the read position, interpolation and loop seams cannot alter the value,
// so whatever comes out of a mix shows the gain alone. The sample count is truncated to a whole
// number: 0.5 s at 44100 Hz gives 22050 samples.
std::shared_ptr<AudioClip> ConstantClip(float value, float seconds, int rate = 44100) {
  auto c = std::make_shared<AudioClip>();
  c->name = "constant";
  c->sampleRate = rate;
  c->samples.assign(size_t(seconds * float(rate)), value);
  return c;
}

// Returns a source that is set up but not yet playing. The engine owns it, so the reference is
// good only until its object is destroyed. The clip may be null, for tests that use one-shots or a
// generator.
AudioSource& MakeSource(Engine& e, MixerGroup group, std::shared_ptr<AudioClip> clip, bool loop = true) {
  GameObject& o = e.CreateObject("src");
  AudioSource& s = o.AddComponent<AudioSource>();
  s.output = group;
  s.clip = std::move(clip);
  s.loop = loop;
  return s;
}

// The buffer starts at -9, which no limited mix can produce, so a sample that Mix failed to write
// shows up in the checks.
std::vector<float> MixFrames(Engine& e, int frames, int rate = 44100) {
  std::vector<float> out(size_t(frames), -9.0f);
  e.audio().Mix(out.data(), frames, rate);
  return out;
}

// Adds a fixed value to every sample, like a very boring engine.
struct DcGenerator : IAudioGenerator {
  float value = 0.2f;
  // Counts blocks, not samples: one Mix of 32 frames adds one.
  int calls = 0;
  void Generate(float* out, int frames, int) override {
    ++calls;
    for (int i = 0; i < frames; ++i) out[i] += value;
  }
};

} // namespace

// Gain is 10^(dB / 20), so -6 dB gives 10^-0.3 = 0.501187. From -80 down it is cut to true silence
// instead of 0.0001, while -79.9 is still faintly audible. The tolerance is a tenth of that
// smallest gain, so the two cannot be confused. NaN also gives silence.
TEST(AudioMixer, DecibelsToGain) {
  struct Case {
    float db;
    float gain;
  } cases[] = {{0, 1.0f}, {-6, 0.501187f}, {-20, 0.1f}, {6, 1.995262f}, {-79.9f, 1.0116e-4f},
               {-80, 0.0f}, {-100, 0.0f}, {NAN, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-5f) << c.db << " dB";
}

TEST(AudioMixer, ParametersAreNamedAndKeptInRange) {
  AudioMixer m;
  float v = 123;
  for (const char* name : {"MasterVol", "MusicVol", "SFXVol"}) {
    EXPECT_TRUE(m.GetFloat(name, v)) << name;
    EXPECT_EQ(v, 0.0f) << name;
  }
  struct Case {
    const char* name;
    float set;
    bool accepted;
    // Values are clamped to -80 to 20 dB, and clamping still counts as accepted. The order matters
    // because all rows share one mixer: the refused NaN must leave SFXVol at the -80 set by the
    // second row. An unknown name is refused by both calls, so its last column is not compared.
    float read;
  } cases[] = {{"MusicVol", -10, true, -10}, {"SFXVol", -80, true, -80}, {"MasterVol", -200, true, -80},
               {"MasterVol", 50, true, 20}, {"SFXVol", NAN, false, -80}, {"Volume", -3, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.SetFloat(c.name, c.set), c.accepted) << c.name << " " << c.set;
    if (m.GetFloat(c.name, v)) {
      EXPECT_EQ(v, c.read) << c.name << " " << c.set;
    }
  }
  EXPECT_FALSE(m.GetFloat("Volume", v));
}

TEST(AudioMixer, GroupsRouteThroughMaster) {
  struct Case {
    float master, music, sfx;
    float musicGain, sfxGain;
  } cases[] = {
      {0, 0, 0, 1, 1},
      {0, -80, 0, 0, 1},          // music off, effects still play
      {0, 0, -80, 1, 0},
      {-80, 0, 0, 0, 0},          // the pause silences everything
      {-6, -6, 0, 0.251189f, 0.501187f},
  };
  for (const Case& c : cases) {
    Engine e;
    e.audio().mixer.SetFloat("MasterVol", c.master);
    e.audio().mixer.SetFloat("MusicVol", c.music);
    e.audio().mixer.SetFloat("SFXVol", c.sfx);
    AudioSource& music = MakeSource(e, MixerGroup::Music, ConstantClip(0.5f, 1));
    AudioSource& sfx = MakeSource(e, MixerGroup::SFX, ConstantClip(0.25f, 1));
    music.Play();
    sfx.Play();
    auto out = MixFrames(e, 64);
    // Master and group gains multiply, and the sources then add up. In the last row music passes
    // two stages of -6 dB, 0.501187 squared = 0.251189, so the sum is 0.5 * 0.251189 + 0.25 *
    // 0.501187, about 0.251. The loudest row reaches 0.75, which stays clear of the output limit.
    const float want = 0.5f * c.musicGain + 0.25f * c.sfxGain;
    for (float s : out) ASSERT_NEAR(s, want, 1e-5f) << c.master << "/" << c.music << "/" << c.sfx;
  }
}

TEST(AudioSource, VolumeIsLimitedToUnitRange) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, ConstantClip(0.5f, 1));
  struct Case {
    float set, read;
  } cases[] = {{0.3f, 0.3f}, {1.0f, 1.0f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}, {0.0f, 0.0f}};
  // Finite values are clamped to 0 to 1, but infinity reads back as 0 and not 1: anything that is
  // not a finite number means silence.
  for (const Case& c : cases) {
    s.SetVolume(c.set);
    EXPECT_EQ(s.volume(), c.read) << c.set;
  }
}

TEST(AudioSource, MixScalesAKnownClipByVolume) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, ConstantClip(0.8f, 1));
  s.SetVolume(0.5f);
  s.Play();
  for (float v : MixFrames(e, 128)) ASSERT_NEAR(v, 0.4f, 1e-6f);
  // The source is already playing, so this shows that a group change reaches it at the next mix
  // without another Play.
  e.audio().mixer.SetFloat("SFXVol", -6);
  for (float v : MixFrames(e, 128)) ASSERT_NEAR(v, 0.4f * 0.501187f, 1e-5f);
  s.Stop();
  for (float v : MixFrames(e, 128)) ASSERT_EQ(v, 0.0f);
}

TEST(AudioSource, MixResamplesByClipRateAndPitch) {
  // A ramp 0, 0.1, 0.2 ... at 22050 Hz mixed at 44100 Hz is read at half steps.
  Engine e;
  auto clip = std::make_shared<AudioClip>();
  clip->sampleRate = 22050;
  for (int i = 0; i < 100; ++i) clip->samples.push_back(0.01f * float(i));
  AudioSource& s = MakeSource(e, MixerGroup::SFX, clip, false);
  s.Play();
  auto out = MixFrames(e, 8);
  // Each output sample advances the clip by clip rate / output rate * pitch = 22050 / 44100 * 1 =
  // 0.5 samples. Odd outputs fall between two samples and are interpolated: output 1 is halfway
  // between 0 and 0.01, so 0.005.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[size_t(i)], 0.005f * float(i), 1e-6f) << i;
  s.pitch = 2.0f; // now one clip sample per output sample
  // Play on a source that is already playing starts again from the beginning. Without that, the
  // second mix would carry on at clip sample 4, where the first eight half steps ended.
  s.Play();
  out = MixFrames(e, 8);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[size_t(i)], 0.01f * float(i), 1e-6f) << i;
}

TEST(AudioSource, MixEndsAOneOffClipAndWrapsALoop) {
  Engine e;
  // The length is exactly 100 samples at the mixing rate, so index 99 is the last one heard and
  // the rest of the buffer must be filled with zeros.
  AudioSource& once = MakeSource(e, MixerGroup::SFX, ConstantClip(0.5f, 100.0f / 44100.0f), false);
  once.Play();
  auto out = MixFrames(e, 150);
  EXPECT_NEAR(out[99], 0.5f, 1e-6f);
  EXPECT_EQ(out[100], 0.0f);
  EXPECT_EQ(out[149], 0.0f);
  // No frame has run, so it was the mix itself that ended the playback.
  EXPECT_FALSE(once.isPlaying());

  once.loop = true;
  once.Play();
  // 250 frames take the 100-sample clip through its seam twice and halfway into a third pass; a
  // gap at either seam would show as a dip.
  out = MixFrames(e, 250);
  for (float v : out) ASSERT_NEAR(v, 0.5f, 1e-6f);
  EXPECT_TRUE(once.isPlaying());
}

TEST(AudioSource, MixOutputIsLimited) {
  Engine e;
  // The sum is 4 * 0.9 = 3.6, which must come out as exactly 1.
  for (int i = 0; i < 4; ++i) MakeSource(e, MixerGroup::SFX, ConstantClip(0.9f, 1)).Play();
  for (float v : MixFrames(e, 32)) ASSERT_EQ(v, 1.0f);
}

TEST(AudioSource, NullDeviceAdvancesInRealTime) {
  struct Case {
    bool loop;
    float pitch;
    float timeScale;
    float runFor;
    bool playingAfter;
  } cases[] = {
      {false, 1, 1, 0.4f, true},  {false, 1, 1, 0.6f, false}, // a 0.5 s clip
      {false, 2, 1, 0.3f, false}, {false, 0.5f, 1, 0.9f, true},
      {false, 1, 0, 0.6f, false}, // real time moves it even when the game is paused
      {true, 1, 1, 3.0f, true},
  };
  // With no device asking for samples, frames move the playback. The position is run time * pitch
  // against a clip of 0.5 s: 0.3 s at pitch 2 covers 0.6 and ends, while 0.9 s at pitch 0.5 covers
  // only 0.45 and goes on.
  for (const Case& c : cases) {
    Engine e;
    AudioSource& s = MakeSource(e, MixerGroup::SFX, ConstantClip(0.1f, 0.5f), c.loop);
    s.pitch = c.pitch;
    e.time.timeScale = c.timeScale;
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    e.RunSeconds(c.runFor);
    EXPECT_EQ(s.isPlaying(), c.playingAfter) << "loop " << c.loop << " pitch " << c.pitch << " for " << c.runFor;
    if (c.loop) {
      EXPECT_LT(s.playbackTime(), 0.5f);
    }
  }
}

TEST(AudioSource, PlayWithoutClipDoesNotPlay) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, nullptr);
  s.Play();
  EXPECT_FALSE(s.isPlaying());
  // Counts only plays that really started, so a refused one leaves it at zero.
  EXPECT_EQ(s.playCount, 0);
}

TEST(AudioSource, OneShotsCountMixAndArePruned) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, nullptr);
  auto a = ConstantClip(0.2f, 0.1f);
  auto b = ConstantClip(0.3f, 0.3f);
  s.PlayOneShot(a);
  s.PlayOneShot(b, 0.5f);
  s.PlayOneShot(nullptr); // ignored, with a warning
  EXPECT_EQ(s.oneShotCount, 2);
  EXPECT_EQ(s.lastOneShot, b);
  EXPECT_FALSE(s.isPlaying()); // one-shots are not the source's own playback
  EXPECT_TRUE(e.log.ContainsSubstring("PlayOneShot without a clip"));
  auto out = MixFrames(e, 16);
  // A one-shot has its own volume factor: 0.2 * 1 + 0.3 * 0.5 = 0.35. The source needs no clip of
  // its own for this.
  EXPECT_NEAR(out[0], 0.2f + 0.15f, 1e-6f);

  // After 0.2 s the 0.1 s clip is over and the 0.3 s one is not; after 0.4 s both are. Ended
  // entries leave oneShots, while oneShotCount is a running total and stays at 2.
  e.RunSeconds(0.2f);
  ASSERT_EQ(s.oneShots.size(), 1u); // the short one has ended
  e.RunSeconds(0.2f);
  EXPECT_TRUE(s.oneShots.empty());
  EXPECT_EQ(s.oneShotCount, 2);
}

TEST(AudioSource, OneShotsFollowGroupAndVolume) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::Music, nullptr);
  s.SetVolume(0.5f);
  s.PlayOneShot(ConstantClip(0.4f, 1), 0.5f);
  // Clip value, one-shot volume and source volume multiply: 0.4 * 0.5 * 0.5 = 0.1. The group's
  // gain is applied on each mix, so muting music also silences a one-shot already under way.
  EXPECT_NEAR(MixFrames(e, 4)[0], 0.1f, 1e-6f);
  e.audio().mixer.SetFloat("MusicVol", -80);
  EXPECT_EQ(MixFrames(e, 4)[0], 0.0f);
}

TEST(AudioSource, PlayOnAwakeAndDisableStops) {
  Engine e;
  GameObject& o = e.CreateObject("music");
  // The batch holds back the wake-up until EndBatch, so the clip and playOnAwake are in place when
  // the source looks at them.
  e.BeginBatch();
  AudioSource& s = o.AddComponent<AudioSource>();
  s.clip = ConstantClip(0.1f, 2);
  s.loop = true;
  s.playOnAwake = true;
  e.EndBatch();
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.playCount, 1);
  s.PlayOneShot(ConstantClip(0.1f, 1));
  // Disabling ends the looping clip and also drops pending one-shots, so neither resumes where it
  // left off.
  o.SetActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.oneShots.empty());
  o.SetActive(true); // enabled again: plays on awake again
  EXPECT_TRUE(s.isPlaying());
}

TEST(AudioSystem, RegistrationFollowsLifetime) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, ConstantClip(0.5f, 1));
  s.Play();
  ASSERT_EQ(e.audio().sources().size(), 1u);
  e.Destroy(s.gameObject());
  // The source is expected to be gone from the list once a frame has followed Destroy.
  e.Frame(1 / 60.f);
  EXPECT_TRUE(e.audio().sources().empty());
  for (float v : MixFrames(e, 16)) EXPECT_EQ(v, 0.0f);
}

TEST(AudioSystem, ChangingTheClipWhilePlayingRestartsIt) {
  Engine e;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, ConstantClip(0.5f, 1));
  s.Play();
  e.RunSeconds(0.5f);
  EXPECT_NEAR(s.playbackTime(), 0.5f, 0.02f);
  s.clip = ConstantClip(0.25f, 1);
  // The swap is noticed in the next frame, not at the assignment. Playback then starts over, so
  // the position falls from about 0.5 s to at most a few hundredths.
  e.Frame(1 / 60.f);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_LT(s.playbackTime(), 0.05f);
  EXPECT_NEAR(MixFrames(e, 4)[0], 0.25f, 1e-6f);
}

TEST(AudioSystem, GeneratorsMixWithTheirSourceGain) {
  Engine e;
  DcGenerator gen;
  AudioSource& s = MakeSource(e, MixerGroup::SFX, nullptr);
  s.SetGenerator(&gen);
  s.SetVolume(0.5f);
  s.Play();
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(MixFrames(e, 32)[31], 0.1f, 1e-6f);
  EXPECT_EQ(gen.calls, 1);
  e.RunSeconds(5); // a generator never runs out
  EXPECT_TRUE(s.isPlaying());
  // The generator is a local declared after the engine and is therefore destroyed first, so it is
  // detached while both still exist. The call count stays at 1 because frames on the null device
  // do not call it.
  s.SetGenerator(nullptr);
  s.Stop();
  EXPECT_EQ(MixFrames(e, 8)[0], 0.0f);
  EXPECT_EQ(gen.calls, 1);
}

TEST(AudioSystem, MixRefusesBadArguments) {
  Engine e;
  MakeSource(e, MixerGroup::SFX, ConstantClip(0.5f, 1)).Play();
  e.audio().Mix(nullptr, 64, 44100); // must not crash
  std::vector<float> out(8, 7.0f);
  // A rate of zero cannot be mixed, but the buffer is usable and must be cleared, so the old
  // sevens may not remain. The negative frame count below only has to return.
  e.audio().Mix(out.data(), 8, 0);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  e.audio().Mix(out.data(), -3, 44100);
}

TEST(AudioSystem, MixFromAnotherThreadWhileTheGameRuns) {
  // The device calls Mix on its own thread; the game keeps playing, stopping and creating
  // sources. Under the sanitizer build this catches unlocked access.
  Engine e;
  // All sources share this clip. It lasts 0.05 s, about three frames, so those that do not loop
  // also run out by themselves while the other thread is mixing.
  auto clip = ConstantClip(0.1f, 0.05f);
  std::atomic<bool> stop{false};
  std::atomic<int> mixes{0};
  std::thread device([&] {
    std::vector<float> buf(256);
    while (!stop.load()) {
      e.audio().Mix(buf.data(), 256, 44100);
      for (float v : buf) ASSERT_TRUE(v >= -1.0f && v <= 1.0f);
      ++mixes;
    }
  });
  std::vector<AudioSource*> made;
  for (int i = 0; i < 200; ++i) {
    AudioSource& s = MakeSource(e, i % 2 ? MixerGroup::Music : MixerGroup::SFX, clip, i % 3 == 0);
    s.Play();
    s.PlayOneShot(clip, 0.5f);
    made.push_back(&s);
    if (i % 10 == 9) {
      for (AudioSource* m : made) e.Destroy(m->gameObject());
      // The objects were just destroyed, so the pointers must be dropped before the next round of
      // ten.
      made.clear();
    }
    // Runs from 0 down to -79 dB and round again, changing a gain the other thread is reading.
    e.audio().mixer.SetFloat("SFXVol", float(-(i % 80)));
    e.Frame(1 / 60.f);
  }
  while (mixes.load() < 5) std::this_thread::yield();
  stop = true;
  // The thread uses the engine and the flags by reference, so it must have finished before they go
  // out of scope.
  device.join();
  EXPECT_GE(mixes.load(), 5);
}
