// Replays and ghosts in the real event scenes, with the real recorder on a folder of its own:
// the bot's judged run becomes the event's ghost, which drives the same start and touches
// nothing; the setting hides it; the results step aside for the replay player, whose screen
// shows the event's display name and whose controls move the replay.
#include <gtest/gtest.h>

#include <cmath>

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/Scenes.h"
#include "content/bots/EventRun.h"
#include "content/screens/ReplayScreen.h"
#include "engine/core/Render.h"
#include "engine/physics/Physics.h"
#include "engine/ui/pointer_helper.h"
#include "events/EventManager.h"
#include "events/GhostCar.h"
#include "events/Scoring.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "services/ReplayPlayer.h"
#include "services/ReplayRecorder.h"
#include "support/TempDir.h"

namespace cs {
namespace {

constexpr const char* kEvent = "TheOval_Event_1";
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFinger = 7; // the bot pilot, still in the scene after its run, has 100 and 101

void PressKey(Engine& e, Key k) {
  e.input.SetKey(k, true);
  e.Frame(kFrame);
  e.input.SetKey(k, false);
  e.Frame(kFrame);
}

struct ReplayGame {
  TempDir dir;
  Engine e{3};
  MemoryStore store;
  ReplayRecorder recorder{e, dir.path() / "replays"};
  std::shared_ptr<const TextTable> texts = ContentLibrary(e.dataDir).Texts(e.log);

  ReplayGame() {
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetRecorder(recorder);
    recorder.SetPlayerScreen([this](ReplayPlayer& p) { BuildReplayScreen(e, p, *texts); });
    EXPECT_TRUE(RegisterScenes(e));
  }
  // One run of the bot from a fresh load of the event, on a fixed seed.
  EventRunResult Play(uint64_t seed = 3) {
    auto results = RunBotEvent(e, kEvent, 1, seed);
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? EventRunResult{} : results.front();
  }
  GhostCar* Ghost() { return e.FindObjectOfType<GhostCar>(); }
};

TEST(GhostRun, TheBestJudgedRunDrivesFromTheSameStartAndChangesNothingItPasses) {
  // Two games with the same history; the second run of one of them has the ghost on.
  ReplayGame with, without;
  const EventRunResult first = with.Play();
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_TRUE(IsJudged(first.drift)) << "the bot's run on seed 3 is judged";
  ASSERT_TRUE(without.Play().ok);
  ASSERT_EQ(with.recorder.Bests().count(kEvent), 1u);
  const std::string keptFile = with.recorder.Bests().at(kEvent).file;
  EXPECT_EQ(with.recorder.Bests().at(kEvent).rank, int(first.tier));
  EXPECT_EQ(with.recorder.Bests().at(kEvent).stars, first.stars);

  // The event again: the ghost stands where the car stands, at this event's start.
  without.store.SetInt(keys::kGhosts, 0);
  for (ReplayGame* g : {&with, &without}) {
    g->e.random.Seed(3);
    g->e.LoadSceneNow(kEvent);
  }
  EXPECT_EQ(without.Ghost(), nullptr);
  GhostCar* ghost = with.Ghost();
  ASSERT_NE(ghost, nullptr) << "a ghost for the kept run";
  ASSERT_TRUE(ghost->HasRun());
  EventManager* em = with.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  EXPECT_LT(glm::length(ghost->transform().position() - em->startPos->position()), 0.5f);
  // Nothing of it takes part in the physics: no collider, no body, anywhere in its tree.
  EXPECT_TRUE(ghost->gameObject().GetComponentsInChildren<Collider>().empty());
  EXPECT_TRUE(ghost->gameObject().GetComponentsInChildren<Rigidbody>().empty());
  EXPECT_NE(ghost->gameObject().tag, "Player");

  // The same driver on the same seed drives the same run whether a ghost rides on it or not
  // (a ghost that pushed the car or tripped the finish would part them).
  const EventRunResult withGhost = PlayLoadedEvent(with.e, kEvent);
  const EventRunResult alone = PlayLoadedEvent(without.e, kEvent);
  ASSERT_TRUE(withGhost.ok) << withGhost.error;
  ASSERT_TRUE(alone.ok) << alone.error;
  EXPECT_FLOAT_EQ(withGhost.time, alone.time);
  EXPECT_FLOAT_EQ(withGhost.drift, alone.drift);
  EXPECT_EQ(withGhost.stars, alone.stars);
  EXPECT_TRUE(ghost->running);
  // It drove its own run to the end: it stands where the first run's car stopped.
  const ReplayRecorder::Replay* kept = nullptr;
  std::optional<ReplayRecorder::Replay> keptReplay =
      ReplayRecorder::Load(with.recorder.folder() / keptFile, with.e.log);
  ASSERT_TRUE(keptReplay);
  kept = &*keptReplay;
  EXPECT_LT(glm::length(ghost->transform().position() - kept->samples.back().position), 0.05f);
  // Only a run that beats it replaces the kept one.
  const auto& best = with.recorder.Bests().at(kEvent);
  if (!RunBeats(int(withGhost.tier), withGhost.stars, int(first.tier), first.stars))
    EXPECT_EQ(best.file, keptFile);
  else
    EXPECT_NE(best.file, keptFile);
}

// The ghost is the car the kept run was driven with, in its look, whatever car is chosen now.
TEST(GhostRun, IsTheRecordedCarNotTheSelectedOne) {
  ReplayGame g;
  g.store.SetString(keys::CarKey(0, keys::kPrimarySuffix), "FF0000");
  ASSERT_TRUE(g.Play().ok);
  ASSERT_EQ(g.recorder.Bests().count(kEvent), 1u);
  g.store.SetInt(keys::kSelectedCar, 5);
  g.e.LoadSceneNow(kEvent);
  GhostCar* ghost = g.Ghost();
  ASSERT_NE(ghost, nullptr);
  ContentLibrary content(g.e.dataDir);
  ASSERT_TRUE(content.LoadCars(g.e.log));
  ASSERT_NE(MakeCarMeshes(*content.Car(0)).body->vertices.size(), MakeCarMeshes(*content.Car(5)).body->vertices.size());
  const MeshRenderer* body = nullptr;
  int wheels = 0;
  for (MeshRenderer* mr : ghost->gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
    if (mr->gameObject().name == "Body") body = mr;
    if (mr->gameObject().name == "Wheel") ++wheels;
    EXPECT_TRUE(mr->material.transparent) << mr->gameObject().name << ": every part is see-through";
    EXPECT_LT(mr->material.color.a, 1.0f);
    EXPECT_FALSE(mr->castShadows);
  }
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mesh->vertices.size(), MakeCarMeshes(*content.Car(0)).body->vertices.size()) << "car 0's body";
  // The recorded paint, tinted and see-through like the rest (painted vertices draw in it alone).
  const Color paint = body->material.GetColor("_PriColor");
  EXPECT_GT(paint.r, paint.g + 0.2f) << "red stays the strongest";
  EXPECT_GT(paint.r, paint.b + 0.1f);
  EXPECT_LT(paint.a, 1.0f);
  EXPECT_EQ(wheels, 4);
}

struct SettingCase {
  const char* name;
  std::optional<int> stored; // "ghosts"; none: absent
  bool shown;
};

class GhostSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(GhostSetting, DecidesWhetherTheKeptRunShows) {
  ReplayGame g;
  ASSERT_TRUE(g.Play().ok);
  if (GetParam().stored) g.store.SetInt(keys::kGhosts, *GetParam().stored);
  g.e.LoadSceneNow(kEvent);
  EXPECT_EQ(g.Ghost() != nullptr, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Stored, GhostSetting,
                         ::testing::Values(SettingCase{"Absent", std::nullopt, true}, SettingCase{"On", 1, true},
                                           SettingCase{"Off", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GhostRun, AnEventWithoutAKeptRunHasNone) {
  ReplayGame g;
  g.e.LoadSceneNow(kEvent);
  EXPECT_EQ(g.Ghost(), nullptr);
}

// The end panel's replay: the results step aside, the player's screen names the event by its
// title, the controls move the replay, and closing brings the results back.
TEST(ReplayScreen, OpensOverTheResultsAndItsControlsMoveTheReplay) {
  ReplayGame g;
  ASSERT_TRUE(g.Play().ok);
  EventManager* em = g.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  ASSERT_TRUE(em->endPanel->activeSelf());
  ASSERT_TRUE(uitest::Tap(g.e, "ReplayBTN", kFinger));
  ReplayPlayer* player = g.recorder.Player();
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(em->endPanel->activeSelf()) << "the results step aside";

  GameObject* title = g.e.Find("ReplayTitle");
  ASSERT_NE(title, nullptr);
  const std::string shown = title->GetComponent<Text>()->text;
  EXPECT_EQ(shown, g.texts->Get(textid::EventTitle(kEvent), "english"));
  EXPECT_NE(shown, kEvent);

  // Pause holds the replay while time passes.
  ASSERT_TRUE(uitest::Tap(g.e, "PlayBTN", kFinger));
  EXPECT_FALSE(player->playing);
  const float held = player->playTime;
  g.e.RunSeconds(0.5f, kFrame);
  EXPECT_FLOAT_EQ(player->playTime, held);
  EXPECT_EQ(g.e.Find("PlayBTN_Text")->GetComponent<Text>()->text, g.texts->Get("replay.play", "english"));

  // Speed up to the top and no further.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(uitest::Tap(g.e, "FasterBTN", kFinger));
  EXPECT_FLOAT_EQ(player->speed(), 4.0f);
  EXPECT_EQ(g.e.Find("SpeedText")->GetComponent<Text>()->text, "4x");

  // A press a quarter along the bar shows the recorded placement a quarter into the replay.
  auto* bar = g.e.Find("ScrubBar")->GetComponent<RectTransform>();
  Vec2 c[4];
  bar->GetScreenCorners(c);
  const Vec2 quarter = c[0] + (c[3] - c[0]) * 0.25f + (c[1] - c[0]) * 0.5f;
  uitest::TapAt(g.e, quarter, kFinger);
  EXPECT_NEAR(player->playTime, 0.25f * player->Duration(), 0.01f * player->Duration());
  const ReplayRecorder::Sample at = player->replay().At(player->playTime);
  EXPECT_LT(glm::length(g.recorder.Ghost()->transform().position() - at.position), 1e-3f);

  // Space plays and pauses whichever button was clicked last; Escape closes.
  ASSERT_TRUE(uitest::Tap(g.e, "SlowerBTN", kFinger));
  EXPECT_FLOAT_EQ(player->speed(), 2.0f);
  const bool was = player->playing;
  PressKey(g.e, Key::Space);
  EXPECT_NE(player->playing, was);
  EXPECT_FLOAT_EQ(player->speed(), 2.0f) << "not SLOWER, clicked last";
  PressKey(g.e, Key::Space);
  EXPECT_EQ(player->playing, was);
  PressKey(g.e, Key::Escape);
  EXPECT_EQ(g.recorder.Player(), nullptr);
  EXPECT_TRUE(em->endPanel->activeSelf()) << "the results come back";
}

TEST(ReplayScreen, AReplayOfNoKnownEventIsTitledAsAReplay) {
  ReplayGame g;
  ReplayRecorder::Replay r;
  r.samples.resize(3);
  r.metadata = {{"Event", "../../Not_An_Event"}, {"Medal", "Shiny"}, {"Time", "NaN"}};
  ReplayPlayer& p = g.e.CreateObject("Player").AddComponent<ReplayPlayer>();
  p.SetReplay(r);
  BuildReplayScreen(g.e, p, *g.texts);
  EXPECT_EQ(g.e.Find("ReplayTitle")->GetComponent<Text>()->text, g.texts->Get("replay.title", "english"));
  EXPECT_EQ(g.e.Find("ReplayDetail")->GetComponent<Text>()->text, "") << "no made-up medal or time";
}

} // namespace
} // namespace cs
