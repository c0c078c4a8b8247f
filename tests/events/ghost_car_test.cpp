// The ghost of the event's best run: shown only for a kept run of this event that starts at
// this start and while the setting allows, it sets off with Begin, follows the run's clock
// (a pause holds it) and has nothing the physics could touch.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "events/GhostCar.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

constexpr const char* kEvent = "TheOval_Event_2";

// A kept run of 2 s along +z from `start`, 10 placements a second.
RecordedRun StraightRun(const std::string& event, Vec3 start) {
  RecordedRun r;
  r.event = event;
  r.rank = 3;
  r.stars = 9;
  r.sampleRate = 10;
  for (int i = 0; i <= 20; ++i) r.placements.push_back({start + Vec3(0, 0, 5.0f * float(i) / 10.0f), Identity()});
  return r;
}

struct GhostFixture {
  MemoryStore store;
  FakeRecorder recorder;
  Engine e{5};
  Vec3 start{10, 0.5f, -4};
  GhostCar* ghost = nullptr;

  GhostFixture() {
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetRecorder(recorder);
    e.RegisterScene(kEvent, 1, [this](Engine& en) {
      GameObject& sp = en.CreateObject("StartPos");
      sp.transform().localPosition = start;
      en.BeginBatch();
      GameObject& g = en.CreateObject("GhostCar");
      ghost = &g.AddComponent<GhostCar>();
      ghost->startPos = &sp.transform();
      en.CreateObject("GhostBody", &g.transform());
      en.EndBatch();
    });
  }
  bool Load() {
    e.LoadSceneNow(kEvent);
    return ghost->gameObject().activeSelf();
  }
};

struct ShowCase {
  const char* name;
  std::optional<int> setting; // stored "ghosts"; none: absent
  const char* runEvent;       // the kept run's event; null: none kept
  Vec3 runStartOffset;        // from this start
  bool shown;
  const char* logged; // a line naming why not, or null
};

class GhostShows : public ::testing::TestWithParam<ShowCase> {};

TEST_P(GhostShows, OnlyForAKeptRunOfThisEventFromThisStart) {
  const ShowCase& c = GetParam();
  GhostFixture f;
  if (c.setting) f.store.SetInt(keys::kGhosts, *c.setting);
  if (c.runEvent) f.recorder.bestRuns[kEvent] = StraightRun(c.runEvent, f.start + c.runStartOffset);
  EXPECT_EQ(f.Load(), c.shown);
  EXPECT_EQ(f.ghost->HasRun(), c.shown);
  if (c.logged) {
    EXPECT_TRUE(f.e.log.ContainsSubstring(c.logged)) << c.logged;
  }
  if (c.shown) {
    EXPECT_LT(glm::length(f.ghost->transform().position() - (f.start + c.runStartOffset)), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GhostShows,
    ::testing::Values(ShowCase{"KeptRun", std::nullopt, kEvent, {0, 0, 0}, true, nullptr},
                      ShowCase{"SettingOn", 1, kEvent, {0.5f, 0.1f, 0}, true, nullptr},
                      ShowCase{"SettingOff", 0, kEvent, {0, 0, 0}, false, nullptr},
                      ShowCase{"NoKeptRun", std::nullopt, nullptr, {0, 0, 0}, false, nullptr},
                      ShowCase{"AnotherEventsRun", std::nullopt, "TheKey_Event_4", {0, 0, 0}, false,
                               "was recorded on TheKey_Event_4"},
                      ShowCase{"AnotherStart", std::nullopt, kEvent, {0, 0, 12}, false, "starts 12.0 units from this start"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GhostCar, SetsOffWithBeginAndFollowsTheRunsClock) {
  GhostFixture f;
  f.recorder.bestRuns[kEvent] = StraightRun(kEvent, f.start);
  ASSERT_TRUE(f.Load());
  f.e.RunSeconds(1.0f, 1.0f / 60);
  EXPECT_LT(glm::length(f.ghost->transform().position() - f.start), 1e-4f) << "waits at the start for the begin";
  f.ghost->Begin();
  f.e.RunSeconds(0.5f, 1.0f / 60);
  EXPECT_NEAR(f.ghost->transform().position().z - f.start.z, 2.5f, 0.1f);
  f.e.time.timeScale = 0; // paused
  f.e.RunSeconds(1.0f, 1.0f / 60);
  EXPECT_NEAR(f.ghost->transform().position().z - f.start.z, 2.5f, 0.1f);
  f.e.time.timeScale = 1;
  f.e.RunSeconds(5.0f, 1.0f / 60);
  EXPECT_NEAR(f.ghost->transform().position().z - f.start.z, 10.0f, 1e-3f) << "held at the run's end";
}

TEST(GhostCar, ItsTreeHoldsNothingThePhysicsCanTouch) {
  GhostFixture f;
  f.recorder.bestRuns[kEvent] = StraightRun(kEvent, f.start);
  ASSERT_TRUE(f.Load());
  EXPECT_TRUE(f.ghost->gameObject().GetComponentsInChildren<Collider>().empty());
  EXPECT_TRUE(f.ghost->gameObject().GetComponentsInChildren<Rigidbody>().empty());
  // A ray down through where it stands finds nothing on any layer.
  f.ghost->Begin();
  f.e.RunSeconds(0.3f, 1.0f / 60);
  RaycastHit hit;
  EXPECT_FALSE(f.e.physics().Raycast(f.ghost->transform().position() + Vec3(0, 5, 0), -vec3::up, 20, kAllLayers, hit));
}

} // namespace
