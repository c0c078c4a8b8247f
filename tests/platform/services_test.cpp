// The service bundle: always complete (an engine given nothing runs on the null services),
// one bundle per engine, doubles swapped in per slot, and the null services keep the promises
// of their interfaces (exactly one advert result, on a later frame; a motion for any element).
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Engine.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/INetwork.h"
#include "platform/IPlatformQuery.h"
#include "platform/IRatePrompt.h"
#include "platform/IRecorder.h"
#include "platform/IRewardedAds.h"
#include "platform/IStore.h"
#include "platform/IUiMotion.h"
#include "platform/MemoryStore.h"
#include "platform/NullServices.h"
#include "platform/Services.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

// Reaches the services of an engine through ServicesOf and checks what comes back when slots are
// left alone and when they are filled. The bundle belongs to the engine, so its state is kept
// apart from other engines and lasts through the destruction of the engine's objects. Null adverts
// answer through the engine's frames, so those tests must run frames before they look at results,
// while null game services answer inside the call. Motions are looked up per element, and a motion
// component on the element takes precedence over the null one.
TEST(ServiceBundle, AnEngineGivenNothingRunsOnTheNullServices) {
  Engine e;
  Services& s = ServicesOf(e);
  EXPECT_EQ(&ServicesOf(e), &s) << "one bundle per engine";
  EXPECT_FALSE(s.recorder().IsSupported());
  EXPECT_FALSE(s.adverts().IsReady(kRewardedPlacement));
  EXPECT_FALSE(s.gameServices().IsAuthenticated());
  EXPECT_EQ(s.network().Reachability(), NetworkReachability::NotReachable);
  EXPECT_EQ(s.platform().Platform(), RuntimePlatform::Other);
  EXPECT_FALSE(s.platform().IsEditor());
  EXPECT_FALSE(s.store().IsPersistent());
  // Fire-and-forget calls are simply taken.
  s.haptics().Selection();
  s.ratePrompt().ShowIfDue();
  s.recorder().StartRecording();
  EXPECT_FALSE(s.recorder().IsRecording());
  // The identifiers read as their own names until the app loads the account's.
  EXPECT_EQ(s.gameServiceIds().achievement_hot_boy.value(), "achievement_hot_boy");
}

TEST(ServiceBundle, EachEngineKeepsItsOwnNullStore) {
  // Two engines live at the same time, so a store shared between bundles would show the coins of
  // one in the other.
  Engine a, b;
  ServicesOf(a).store().SetInt("coinBalance", 40);
  EXPECT_EQ(ServicesOf(a).store().GetInt("coinBalance"), 40);
  EXPECT_FALSE(ServicesOf(b).store().HasKey("coinBalance"));
}

TEST(ServiceBundle, ASlotGivenADoubleServesItInsteadOfTheNull) {
  Engine e;
  MemoryStore store;
  FakeHaptics haptics;
  FakeNetwork network;
  Services& s = ServicesOf(e);
  // The slot refers to the test's own object and takes no copy: what is written through the bundle
  // below is read back from the local store.
  s.SetStore(store);
  s.SetHaptics(haptics);
  s.SetNetwork(network);
  s.store().SetInt("feedback", 0);
  s.haptics().HeavyImpact();
  // The default of 1 differs from the stored 0, so a write that never arrived would be noticed.
  EXPECT_EQ(store.GetInt("feedback", 1), 0);
  EXPECT_EQ(haptics.pulses, std::vector<HapticPulse>{HapticPulse::HeavyImpact});
  EXPECT_EQ(s.network().Reachability(), NetworkReachability::ViaLocalAreaNetwork);
  EXPECT_FALSE(s.recorder().IsSupported()) << "slots not given a double keep their null service";
}

// Reads the store as its scene goes away, as a component saving its state would.
struct ReadsOnDestroy : Component {
  int* seen = nullptr;
  // The default of -1 marks a store that is reachable but has lost the key.
  void OnDestroy() override { *seen = ServicesOf(engine()).store().GetInt("coinBalance", -1); }
};

TEST(ServiceBundle, OutlivesTheObjectsThatCallItWhenTheEngineGoes) {
  // The null store belongs to the bundle, which the engine keeps until its last object is gone.
  int seen = 0;
  // Held by pointer so the test can destroy the engine at a chosen moment and look at the result
  // afterwards.
  auto e = std::make_unique<Engine>();
  ServicesOf(*e).store().SetInt("coinBalance", 7);
  e->CreateObject("Saver").AddComponent<ReadsOnDestroy>().seen = &seen;
  e->Frame(1.0f / 60.0f);
  e.reset();
  // Three outcomes can be told apart: 0 means OnDestroy never ran, -1 means the saved balance was
  // already gone, and 7 means the store was still whole.
  EXPECT_EQ(seen, 7);
}

TEST(NullAdverts, AnswerEveryShowWithOneFailureOnALaterFrame) {
  Engine e;
  std::vector<AdResult> results;
  IRewardedAds& ads = ServicesOf(e).adverts();
  ads.Show(kRewardedPlacement, [&](AdResult r) { results.push_back(r); });
  // A second request is made while the first is unanswered, and with another placement name; each
  // must get its own failure.
  ads.Show("elsewhere", [&](AdResult r) { results.push_back(r); });
  EXPECT_TRUE(results.empty()) << "never from inside Show";
  e.RunFrames(3);
  EXPECT_EQ(results, (std::vector<AdResult>{AdResult::Failed, AdResult::Failed}));
  // A scene load in between does not lose an answer.
  ads.Show(kRewardedPlacement, [&](AdResult r) { results.push_back(r); });
  // The request above is still pending when the scene changes, so an answer tied to the old
  // scene's objects would be lost and the count would stay at 2.
  e.RegisterScene("Empty", 0, [](Engine&) {});
  e.LoadSceneNow("Empty");
  e.RunFrames(2);
  EXPECT_EQ(results.size(), 3u);
}

TEST(NullGameServices, AnswerSignInAndScoresWithFailure) {
  Engine e;
  IGameServices& gs = ServicesOf(e).gameServices();
  std::vector<bool> answers;
  gs.Authenticate([&](bool ok) { answers.push_back(ok); });
  gs.ReportScore(10, "board", [&](bool ok) { answers.push_back(ok); });
  // No frame is run here: unlike adverts, both callbacks have been called by the time the calls
  // return.
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_FALSE(gs.IsAuthenticated());
}

// One call on an element that has no motion of its own. Only Open and Closed appear, because
// without a motion there is no time spent between them.
struct SnapCase {
  UiMotionState from;
  UiMotionCall call;
  UiMotionState to;
};

class NullUiMotionRules : public ::testing::TestWithParam<SnapCase> {};

TEST_P(NullUiMotionRules, AnElementWithoutAMotionChangesStateAtOnce) {
  Engine e;
  GameObject& panel = e.CreateObject("Panel");
  IUiMotion& m = ServicesOf(e).uiMotion().MotionOf(panel);
  EXPECT_EQ(&ServicesOf(e).uiMotion().MotionOf(panel), &m) << "one motion per element";
  // Brings the motion to a known state first, so the rows do not depend on the state a new null
  // motion starts in.
  m.SetStateClosed();
  // The start state is reached through the interface, as there is no state field to write to; any
  // row not starting Open starts Closed.
  if (GetParam().from == UiMotionState::Open) m.SetStateOpen();
  switch (GetParam().call) {
    case UiMotionCall::Open: m.Open(); break;
    case UiMotionCall::Close: m.Close(); break;
    case UiMotionCall::SetStateOpen: m.SetStateOpen(); break;
    case UiMotionCall::SetStateClosed: m.SetStateClosed(); break;
  }
  EXPECT_EQ(m.State(), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    States, NullUiMotionRules,
    ::testing::Values(SnapCase{UiMotionState::Closed, UiMotionCall::Open, UiMotionState::Open},
                      SnapCase{UiMotionState::Open, UiMotionCall::Open, UiMotionState::Open},
                      SnapCase{UiMotionState::Open, UiMotionCall::Close, UiMotionState::Closed},
                      SnapCase{UiMotionState::Closed, UiMotionCall::Close, UiMotionState::Closed},
                      SnapCase{UiMotionState::Closed, UiMotionCall::SetStateOpen, UiMotionState::Open},
                      SnapCase{UiMotionState::Open, UiMotionCall::SetStateClosed, UiMotionState::Closed}));

TEST(NullUiMotion, AnElementsOwnMotionIsTheOneHandedOut) {
  Engine e;
  GameObject& panel = e.CreateObject("Panel");
  FakeUiMotion& own = panel.AddComponent<FakeUiMotion>();
  IUiMotion& m = ServicesOf(e).uiMotion().MotionOf(panel);
  // Compares interface pointers, since the component and its IUiMotion part may lie at different
  // addresses.
  EXPECT_EQ(&m, static_cast<IUiMotion*>(&own));
  m.Open();
  // Opening, not Open, shows that the call reached the element's own motion; the null motion would
  // have snapped to Open.
  EXPECT_EQ(own.State(), UiMotionState::Opening);
  // Asking for the motion must not add a second one to an element that has its own.
  EXPECT_EQ(panel.GetComponents<IUiMotion>().size(), 1u);
}

} // namespace
