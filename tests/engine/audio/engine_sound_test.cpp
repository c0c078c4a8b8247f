// The car's engine voice: its rpm input, its pitch, its glide and its place in the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/EngineSound.h"
#include "engine/core/Engine.h"

using namespace cs;

namespace {

constexpr int kRate = 44100;

std::vector<float> Render(EngineSound& v, int frames) {
  std::vector<float> out(size_t(frames), 0.0f);
  // In device-sized blocks, as the mixer would call it.
  for (int i = 0; i < frames; i += 512) v.Generate(out.data() + i, std::min(512, frames - i), kRate);
  return out;
}

// Pitch by autocorrelation: the first lag whose normalised correlation comes within 10% of
// the best over the searched range (so the period, not a multiple of it, wins).
float EstimateFrequency(const std::vector<float>& x, float loHz, float hiHz) {
  const int minLag = int(float(kRate) / hiHz), maxLag = int(float(kRate) / loHz);
  const int n = int(x.size()) - maxLag;
  std::vector<double> r(size_t(maxLag + 1), 0.0);
  double best = -1;
  for (int lag = minLag; lag <= maxLag; ++lag) {
    double num = 0, ea = 0, eb = 0;
    for (int i = 0; i < n; ++i) {
      num += double(x[size_t(i)]) * x[size_t(i + lag)];
      ea += double(x[size_t(i)]) * x[size_t(i)];
      eb += double(x[size_t(i + lag)]) * x[size_t(i + lag)];
    }
    r[size_t(lag)] = num / std::sqrt(ea * eb + 1e-12);
    best = std::max(best, r[size_t(lag)]);
  }
  for (int lag = minLag + 1; lag < maxLag; ++lag)
    if (r[size_t(lag)] >= 0.9 * best && r[size_t(lag)] >= r[size_t(lag - 1)] && r[size_t(lag)] >= r[size_t(lag + 1)]) {
      // Parabolic interpolation around the peak for a fractional lag.
      double a = r[size_t(lag - 1)], b = r[size_t(lag)], c = r[size_t(lag + 1)];
      double d = a - 2 * b + c;
      double off = d != 0 ? 0.5 * (a - c) / d : 0.0;
      return float(kRate / (lag + off));
    }
  return 0;
}

// A voice on its own, authored wider than a car's range so the tests reach both limits and a
// drift's 7499 rpm.
struct CarRig {
  Engine e;
  GameObject& car = e.CreateObject("Car");
  EngineSound& voice = Wide(car.AddComponent<EngineSound>());
  static EngineSound& Wide(EngineSound& v) {
    v.SetRange(800, 8000);
    return v;
  }
};

} // namespace

TEST(EngineSound, TheLatestRpmWrittenIsTheOneTheVoiceSounds) {
  CarRig r;
  for (int i = 0; i < 5; ++i) r.voice.currentRPM = 1200.0f + 100.0f * float(i);
  float read = r.voice.currentRPM;
  EXPECT_EQ(read, 1600.0f);
  EXPECT_EQ(r.voice.currentRPM.audioValue(), 1600.0f);
  Render(r.voice, 64);
  EXPECT_EQ(r.voice.voiceRPM(), 1600.0f) << "the first value is taken at once, not glided to";
}

TEST(EngineSound, SoundsTheRangeItIsGiven) {
  // The car's own range (1200..7000 by default): idle is the car's idle, and a drift's
  // 7499 rpm is held at the car's top.
  struct Case {
    float rpm;
    float heardRpm;
  } cases[] = {{800, 1200}, {1200, 1200}, {4500, 4500}, {7000, 7000}, {7499, 7000}};
  for (const Case& c : cases) {
    Engine e;
    EngineSound& voice = e.CreateObject("Car").AddComponent<EngineSound>();
    voice.currentRPM = c.rpm;
    Render(voice, 4096);
    EXPECT_NEAR(voice.voiceRPM(), c.heardRpm, 1.0f) << c.rpm;
    EXPECT_NEAR(voice.FiringFrequency(c.rpm), c.heardRpm / 30.0f, 0.01f) << c.rpm;
  }
}

TEST(EngineSound, FundamentalFollowsRpm) {
  struct Case {
    float rpm;
    int cylinders;
    float hz; // rpm / 60 * cylinders / 2
  } cases[] = {{1200, 4, 40}, {3000, 4, 100}, {6000, 4, 200}, {7499, 4, 249.97f}, {3000, 6, 150}, {3000, 8, 200}};
  for (const Case& c : cases) {
    CarRig r;
    r.voice.cylinders = c.cylinders;
    r.voice.currentRPM = c.rpm;
    EXPECT_NEAR(r.voice.FiringFrequency(c.rpm), c.hz, 0.01f);
    Render(r.voice, kRate / 4); // settle
    float f = EstimateFrequency(Render(r.voice, kRate / 4), 20, 600);
    EXPECT_NEAR(f, c.hz, 0.02f * c.hz) << c.rpm << " rpm, " << c.cylinders << " cylinders";
  }
}

TEST(EngineSound, RpmOutsideItsRangeIsHeldAtTheLimits) {
  struct Case {
    float rpm;
    float heardRpm;
  } cases[] = {{1, 800}, {300, 800}, {12000, 8000}, {INFINITY, 8000}};
  for (const Case& c : cases) {
    CarRig r;
    r.voice.currentRPM = c.rpm;
    Render(r.voice, 4096);
    EXPECT_NEAR(r.voice.voiceRPM(), c.heardRpm, 1.0f) << c.rpm;
    std::vector<float> out = Render(r.voice, 1024);
    for (float s : out) ASSERT_TRUE(std::isfinite(s)) << c.rpm;
  }
}

TEST(EngineSound, NoSpeedMeansTheEngineIsOff) {
  auto peak = [](const std::vector<float>& x) {
    float p = 0;
    for (float v : x) p = std::max(p, std::abs(v));
    return p;
  };
  struct Case {
    const char* name;
    float rpm;
  } offCases[] = {{"never written", -1}, {"zero", 0}, {"negative", -50}, {"not a number", NAN}};
  for (const Case& c : offCases) {
    CarRig r;
    if (c.rpm != -1) r.voice.currentRPM = c.rpm;
    EXPECT_EQ(peak(Render(r.voice, 4096)), 0.0f) << c.name;
    EXPECT_EQ(r.voice.voiceRPM(), 0.0f) << c.name;
  }
  // Switching off fades out within a few tens of milliseconds instead of cutting.
  CarRig r;
  r.voice.currentRPM = 3000;
  std::vector<float> running = Render(r.voice, kRate / 10);
  r.voice.currentRPM = 0;
  std::vector<float> fade = Render(r.voice, kRate / 100);
  float jump = std::abs(fade[0] - running.back());
  float steadyJump = 0;
  for (size_t i = 1; i < running.size(); ++i) steadyJump = std::max(steadyJump, std::abs(running[i] - running[i - 1]));
  EXPECT_LE(jump, steadyJump);
  EXPECT_GT(peak(fade), 0.0f);
  Render(r.voice, kRate / 20);
  EXPECT_EQ(peak(Render(r.voice, 1024)), 0.0f);
}

TEST(EngineSound, RpmStepsGlideWithoutClicks) {
  CarRig r;
  r.voice.currentRPM = 6000;
  Render(r.voice, kRate / 4);
  std::vector<float> steady = Render(r.voice, kRate / 10);
  float steadyJump = 0;
  for (size_t i = 1; i < steady.size(); ++i) steadyJump = std::max(steadyJump, std::abs(steady[i] - steady[i - 1]));

  r.voice.currentRPM = 4000; // a gear change divides by 1.5
  std::vector<float> change = Render(r.voice, 441);
  EXPECT_GT(r.voice.voiceRPM(), 4500.0f); // 10 ms later it is still on its way
  EXPECT_LT(r.voice.voiceRPM(), 6000.0f);
  float jump = std::abs(change[0] - steady.back());
  for (size_t i = 1; i < change.size(); ++i) jump = std::max(jump, std::abs(change[i] - change[i - 1]));
  EXPECT_LE(jump, 1.2f * steadyJump);
  Render(r.voice, kRate / 2);
  EXPECT_NEAR(r.voice.voiceRPM(), 4000.0f, 1.0f);
}

TEST(EngineSound, LevelFollowsVolume) {
  auto rms = [](const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += double(v) * v;
    return std::sqrt(s / double(x.size()));
  };
  CarRig loud, quiet, off;
  quiet.voice.volume = 0.25f;
  off.voice.volume = 0;
  for (CarRig* r : {&loud, &quiet, &off}) r->voice.currentRPM = 3000;
  double a = rms(Render(loud.voice, kRate / 4)), b = rms(Render(quiet.voice, kRate / 4));
  EXPECT_GT(a, 0.05);
  EXPECT_NEAR(b / a, 0.5, 0.01); // 0.25 against the default 0.5
  EXPECT_EQ(rms(Render(off.voice, 1024)), 0.0);
}

TEST(EngineSound, PlaysThroughItsOwnEffectsSource) {
  Engine e;
  GameObject& car = e.CreateObject("Car");
  AudioSource& squeal = car.AddComponent<AudioSource>(); // the car's other sources stay theirs
  EngineSound& voice = car.AddComponent<EngineSound>();
  ASSERT_NE(voice.source, nullptr);
  EXPECT_NE(voice.source, &squeal);
  EXPECT_EQ(squeal.generator, nullptr);
  EXPECT_EQ(voice.source->generator, &voice);
  EXPECT_EQ(voice.source->output, MixerGroup::SFX);
  EXPECT_EQ(&voice.source->gameObject(), &car);
  EXPECT_TRUE(voice.source->isPlaying());

  // The null device: nothing pulls samples and it keeps playing; a mix then sounds the
  // latest speed written.
  for (int i = 0; i < 50; ++i) {
    voice.currentRPM = 2000.0f + float(i);
    e.Frame(0.02f);
  }
  EXPECT_TRUE(voice.source->isPlaying());

  std::vector<float> out(2048);
  e.audio().Mix(out.data(), 2048, kRate);
  EXPECT_EQ(voice.voiceRPM(), 2049.0f);
  float peak = 0;
  for (float s : out) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.05f);
  e.audio().mixer.SetFloat("SFXVol", -80);
  e.audio().Mix(out.data(), 2048, kRate);
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST(EngineSound, ReusesASourceAlreadyWiredToIt) {
  Engine e;
  GameObject& car = e.CreateObject("Car");
  e.BeginBatch();
  AudioSource& wired = car.AddComponent<AudioSource>();
  EngineSound& voice = car.AddComponent<EngineSound>();
  wired.generator = &voice;
  e.EndBatch();
  EXPECT_EQ(voice.source, &wired);
  EXPECT_EQ(car.GetComponents<AudioSource>().size(), 1u);
}

TEST(EngineSound, RemovingTheVoiceUnhooksItsSource) {
  Engine e;
  GameObject& car = e.CreateObject("Car");
  EngineSound& voice = car.AddComponent<EngineSound>();
  AudioSource* src = voice.source;
  e.Destroy(voice);
  e.Frame(1 / 60.f);
  EXPECT_EQ(src->generator, nullptr);
  EXPECT_FALSE(src->isPlaying());
  std::vector<float> out(256, 1.0f);
  e.audio().Mix(out.data(), 256, kRate); // must not call into the destroyed voice
  for (float s : out) EXPECT_EQ(s, 0.0f);
}
