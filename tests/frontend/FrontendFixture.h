#pragma once
// A menu scene's services as doubles, registered in a headless engine: the store in memory,
// recording haptics, game services, network, recorder and rate prompt. The settings
// notifications are static, so each fixture starts and ends with them empty.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "events/LeaderboardManager.h"
#include "frontend/OptionsManager.h"
#include "platform/MemoryStore.h"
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
  GameServiceContext gs{store, gameServices, network, e.log};

  FrontendFixture() {
    OptionsManager::OnFeedbackChanged.Clear();
    OptionsManager::OnLanguageChanged.Clear();
    e.services.Set<IStore>(&store);
    e.services.Set<IHaptics>(&haptics);
    e.services.Set<IGameServices>(&gameServices);
    e.services.Set<INetwork>(&network);
    e.services.Set<IRecorder>(&recorder);
    e.services.Set<IRatePrompt>(&ratePrompt);
    e.services.Set<GameServiceContext>(&gs);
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
