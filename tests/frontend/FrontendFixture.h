#pragma once
// A menu scene's services as doubles, registered in a headless engine: the store in memory,
// recording haptics, game services, network, recorder and rate prompt. The settings
// notifications are static, so each fixture starts and ends with them empty.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "events/LeaderboardManager.h"
#include "frontend/OptionsManager.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "support/Fakes.h"

namespace cs::fetest {

inline constexpr float kFrame = 1.0f / 60.0f;

struct FrontendFixture : ::testing::Test {
  Engine e;
  MemoryStore store{&e.log};
  FakeHaptics haptics;
  FakeGameServices gameServices;
  FakeNetwork network;
  FakeRecorder recorder;
  FakeRatePrompt ratePrompt;
  FakePlatformQuery platform;

  FrontendFixture() {
    OptionsManager::OnFeedbackChanged.Clear();
    OptionsManager::OnLanguageChanged.Clear();
    Services& s = ServicesOf(e);
    s.SetStore(store);
    s.SetHaptics(haptics);
    s.SetGameServices(gameServices);
    s.SetNetwork(network);
    s.SetRecorder(recorder);
    s.SetRatePrompt(ratePrompt);
    s.SetPlatform(platform);
  }
  ~FrontendFixture() override {
    OptionsManager::OnFeedbackChanged.Clear();
    OptionsManager::OnLanguageChanged.Clear();
  }
  void Run(float seconds) { e.RunSeconds(seconds, kFrame); }
  void Frame() { e.Frame(kFrame); }
  int Selections() const { return haptics.Count(HapticPulse::Selection); }
};

} // namespace cs::fetest
