// The run of an event: spawn, countdown, finish, pause, leaving, and the results.
#include <gtest/gtest.h>

#include <cmath>

#include "driving/CarController.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "events/EventManager.h"
#include "events/LineManager.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

// A track scene reduced to what the run flow touches: a car body on layer 8, the start
// point, cameras, panels, captions, images and a line sampler on "LineNode".
struct RunFixture {
  // The store and the fakes are declared before the engine because members are destroyed in
  // reverse order: the engine, whose services use them, goes first.
  MemoryStore store;
  FakeHaptics haptics;
  FakeRecorder recorder;
  FakeAds ads;
  FakeGameServices gameServices;
  Engine e{7};
  // Set by Build on each load of the event scene, so go through this pointer again after a reload
  // instead of keeping a copy. Loading MainMenu does not refresh it.
  EventManager* em = nullptr;
  // Neither this count nor the index list is reset by a reload, so both cover all the cars built
  // since the fixture was made.
  int carsBuilt = 0;
  std::vector<int> builtIndex;

  // Objects start inactive unless asked otherwise, which lets a test see that the run flow
  // switched a panel or caption on.
  GameObject& Ui(const std::string& name, bool active = false) {
    GameObject& o = e.CreateObject(name);
    o.SetActive(active);
    return o;
  }
  Text* Caption(const std::string& name) {
    GameObject& o = Ui(name);
    return &o.AddComponent<Text>();
  }

  // The services are set before the scene is loaded, so the first run already reads the test store
  // and talks to the fakes. MainMenu is scene 0 and the event is scene 1, which is why the tests
  // reload with LoadScene(1). The scene name doubles as the store key of the event's best finish.
  explicit RunFixture(const std::string& sceneName = "TheOval_Event_1") {
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetHaptics(haptics);
    ServicesOf(e).SetRecorder(recorder);
    ServicesOf(e).SetAdverts(ads);
    ServicesOf(e).SetGameServices(gameServices);
    e.RegisterScene("MainMenu", 0, [](Engine& en) { en.CreateObject("Menu"); });
    e.RegisterScene(sceneName, 1, [this](Engine&) { Build(); });
    e.LoadSceneNow(sceneName);
  }

  // The returned function runs when a car is spawned, not here. It notes its index, which is how a
  // test tells which entry of the list was chosen.
  Template CarTemplate(int index) {
    return [this, index](Engine& en) -> GameObject& {
      ++carsBuilt;
      builtIndex.push_back(index);
      GameObject& car = en.CreateObject("Car_" + std::to_string(index));
      car.layer = 8;
      car.tag = "Player";
      en.CreateObject("CamTarget", &car.transform());
      car.AddComponent<Rigidbody>().mass = 1000;
      car.AddComponent<BoxCollider>().size = Vec3(2, 1, 4);
      return car;
    };
  }

  // Runs on each load of the event scene and points `em` at the new manager.
  void Build() {
    GameObject& start = e.CreateObject("StartPos");
    start.transform().localPosition = Vec3(0, 0.5f, 0);
    start.transform().localRotation = AngleAxis(30, vec3::up);
    GameObject& trackCam = e.CreateObject("TrackCamera");
    GameObject& gameCam = e.CreateObject("GameCamera");
    GameObject& line = e.CreateObject("LineNode");
    LineManager& lm = line.AddComponent<LineManager>();
    GameObject& o = e.CreateObject("EventManager");
    // The component is added before its fields are filled, so it must not spawn a car until Build
    // has returned. The spawn still happens inside LoadSceneNow: the first test finds a car
    // without running a frame.
    em = &o.AddComponent<EventManager>();
    em->carModels = {CarTemplate(0), CarTemplate(1)};
    em->startPos = &start.transform();
    em->trackCamera = &trackCam.AddComponent<Camera>();
    em->gameCamera = &gameCam.AddComponent<Camera>();
    // Begin swaps the cameras and the results swap them back, so the run has to start with the
    // track camera as the one in use.
    em->gameCamera->SetEnabled(false);
    em->lineManager = &lm;
    em->startPanel = &Ui("StartPanel", true);
    em->endPanel = &Ui("EndPanel");
    em->pausePanel = &Ui("PausePanel");
    em->doubleCoinsButton = &Ui("DoubleCoins");
    em->replayButton = &Ui("Replay");
    em->readyText = Caption("Ready");
    em->goText = Caption("Go");
    em->finishText = Caption("Finish");
    em->coinsEarnedText = &Ui("CoinsEarned", true).AddComponent<Text>();
    // A placeholder that an incomplete run must leave as it is.
    em->coinsEarnedText->text = "--";
    em->coinBalanceText = &Ui("CoinBalance", true).AddComponent<Text>();
    em->incompleteText = Caption("Incomplete");
    em->bronzeText = Caption("Bronze");
    em->silverText = Caption("Silver");
    em->goldText = Caption("Gold");
    em->platinumText = Caption("Platinum");
    em->medalImage = &Ui("Medal", true).AddComponent<Image>();
    em->wheelImage = &Ui("Wheel", true).AddComponent<Image>();
    em->brakeImage = &Ui("Brake", true).AddComponent<Image>();
    em->pauseImage = &Ui("Pause", true).AddComponent<Image>();
    for (int i = 0; i < 3; ++i) {
      em->angleStars[size_t(i)] = &Ui("A" + std::to_string(i), true).AddComponent<Image>();
      em->lineStars[size_t(i)] = &Ui("L" + std::to_string(i), true).AddComponent<Image>();
      em->speedStars[size_t(i)] = &Ui("S" + std::to_string(i), true).AddComponent<Image>();
      em->styleStars[size_t(i)] = &Ui("T" + std::to_string(i), true).AddComponent<Image>();
    }
    // Angle targets rise because a larger average is better; line targets (metres) and speed
    // targets (seconds) fall because smaller is better. Reaching a target exactly earns its star:
    // an angle of 9 gives two stars, a line of 5 gives two.
    em->angleTarget1 = 6, em->angleTarget2 = 9, em->angleTarget3 = 12;
    em->lineTarget1 = 8, em->lineTarget2 = 5, em->lineTarget3 = 3;
    em->speedTarget1 = 40, em->speedTarget2 = 30, em->speedTarget3 = 20;
    em->styleTarget1 = 1, em->styleTarget2 = 6, em->styleTarget3 = 4;
    // Least star totals for the tiers. Four categories of up to three stars make 12 at most, so 8
    // stars fall between 6 and 9 and give silver.
    em->platinum = 11, em->gold = 9, em->silver = 6, em->bronze = 3;
    em->bronzeCoins = 100, em->silverCoins = 200, em->goldCoins = 400, em->platinumCoins = 800;
  }

  void Run(float seconds) { e.RunSeconds(seconds, 1.0f / 60); }

  // A car controller that only carries the statistics the results read.
  CarController& Stats(float driftTime, int initiations, std::vector<float> samples) {
    // Static, so the names stay distinct across reloads and fixtures in the same process.
    static int n = 0;
    GameObject& o = e.CreateObject("Stats" + std::to_string(n++));
    CarController& cc = o.AddComponent<CarController>();
    cc.SetEnabled(false);
    cc.driftTime = driftTime;
    cc.initiations = initiations;
    cc.records = std::move(samples);
    // The results read their statistics through this pointer, so it must be replaced before the
    // scoring, which comes 2 s after the finish.
    em->carController = &cc;
    return cc;
  }

  // Begins, drives `runSeconds` of live time, finishes, and sets the run's statistics.
  void FinishRun(float runSeconds, float driftShare, int initiations, std::vector<float> angles,
                 std::vector<float> lines) {
    // The order matters: the statistics go in after EventFinished, when the timer holds the run's
    // length, and before the scoring 2 s later. Anything set after the last Run would come too
    // late to count.
    em->Begin();
    Run(3.0f + runSeconds);
    em->EventFinished();
    // Taken from the measured timer rather than from runSeconds, so the drift share comes out as
    // asked even if the run is a frame longer or shorter.
    Stats(em->timer * driftShare, initiations, std::move(angles));
    em->lineManager->records = std::move(lines);
    Run(4.0f); // 2 s to the scoring, 1.5 s to the replay offer
  }
};

} // namespace

TEST(EventRun, SpawnsTheSavedCarAtTheStartAndHoldsIt) {
  RunFixture f;
  EXPECT_EQ(f.builtIndex, std::vector<int>{0});
  ASSERT_NE(f.em->playerRb, nullptr);
  EXPECT_NEAR(Angle(f.em->playerRb->gameObject().transform().rotation(), AngleAxis(30, vec3::up)), 0, 1e-3);
  // The dial points at the start heading: its picture is turned by minus the yaw.
  EXPECT_NEAR(EulerAngles(f.em->wheelImage->transform().rotation()).z, 330, 1e-3);
  // The body starts out free so that it can settle on its own, and is held after that.
  EXPECT_FALSE(f.em->playerRb->isKinematic());
  f.Run(0.3f);
  EXPECT_TRUE(f.em->playerRb->isKinematic()); // settled after 0.25 s
  EXPECT_FALSE(f.em->eventStarted);
}

TEST(EventRun, ASavedCarOutsideTheListSpawnsCarZeroWithOneLogLine) {
  RunFixture f;
  f.store.SetInt(keys::kSelectedCar, 5);
  // The fixture's constructor has already spawned a car from the empty store, so the scene must be
  // loaded again for the saved index to be read. The load takes effect at the end of the frame.
  f.e.LoadScene(1);
  f.e.Frame(0.016f);
  // The last entry is the one to check, as the first load also added a 0. The list holds cars 0
  // and 1, so 5 is out of range.
  EXPECT_EQ(f.builtIndex.back(), 0);
  EXPECT_TRUE(f.e.log.ContainsSubstring("selectedCar 5"));
}

TEST(EventRun, CountdownGoesLiveAfterThreeSecondsAndTimesTheRun) {
  RunFixture f;
  // Long enough for the car to settle and be held, so that the later check shows the start of the
  // run letting it go.
  f.Run(0.5f);
  f.em->Begin();
  EXPECT_TRUE(f.em->gameCamera->enabled());
  EXPECT_FALSE(f.em->trackCamera->enabled());
  EXPECT_FALSE(f.em->startPanel->activeSelf());
  EXPECT_TRUE(f.em->readyText->gameObject().activeSelf());
  EXPECT_EQ(f.recorder.Count(RecorderCall::StartRecording), 1);
  // 2.9 s and then 3.1 s in all put the start of the run between two checks on either side of 3 s.
  f.Run(2.9f);
  EXPECT_FALSE(f.em->eventStarted);
  f.Run(0.2f);
  EXPECT_TRUE(f.em->eventStarted);
  EXPECT_TRUE(f.em->goText->gameObject().activeSelf());
  EXPECT_FALSE(f.em->playerRb->isKinematic());
  f.Run(1.0f);
  EXPECT_FALSE(f.em->goText->gameObject().activeSelf());
  // 2.9 + 0.2 + 1.0 = 4.1 s since Begin, less the 3 s countdown, leaves 1.1 s.
  EXPECT_NEAR(f.em->timer, 1.1f, 0.05f);
}

TEST(EventRun, FinishBeforeTheRunIsLiveDoesNothingAndTwoCrossingsScoreOnce) {
  RunFixture f;
  f.store.SetInt(keys::kCoinBalance, 1000);
  f.em->EventFinished(); // before Begin
  f.em->Begin();
  f.Run(1);
  f.em->EventFinished(); // during the countdown
  EXPECT_FALSE(f.em->finishText->gameObject().activeSelf());
  f.Run(10);
  f.em->EventFinished();
  // Must come before the scoring. Drift time equal to the timer is a share of 100 %, and with the
  // line sample below the run reaches platinum.
  f.Stats(f.em->timer, 3, {13, 13}); // drifting all the run
  f.em->lineManager->records = {2};
  f.em->EventFinished(); // a second crossing
  f.Run(4);
  EXPECT_TRUE(f.em->endPanel->activeSelf());
  // Scoring the run twice would pay 800 twice and leave 2600.
  EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 1000 + 800);
}

TEST(EventRun, PauseDuringTheCountdownResumesWithTheRemainingTime) {
  RunFixture f;
  f.em->Begin();
  f.Run(1);
  f.em->TogglePause();
  float vol = 0;
  EXPECT_TRUE(f.e.audio().mixer.GetFloat("MasterVol", vol));
  EXPECT_FLOAT_EQ(vol, -80);
  EXPECT_TRUE(f.em->pausePanel->activeSelf());
  EXPECT_FALSE(f.em->wheelImage->enabled());
  // Ten seconds on a stopped clock, more than three times the whole countdown, must use up none of
  // it.
  f.Run(10);
  EXPECT_FALSE(f.em->eventStarted);
  f.em->TogglePause();
  EXPECT_FLOAT_EQ(f.e.time.timeScale, 1);
  // One second passed before the pause, so this reaches 2.9 s of countdown and the next step 3.1
  // s.
  f.Run(1.9f);
  EXPECT_FALSE(f.em->eventStarted);
  f.Run(0.2f);
  EXPECT_TRUE(f.em->eventStarted);
}

// The key changes the time scale alone: the overlay stays up and the volume stays at -80, unlike
// TogglePause, which handles all of them together.
TEST(EventRun, KeyAWithThePauseOverlayUpOnlyRestartsTheClock) {
  RunFixture f;
  f.em->TogglePause();
  f.e.input.SetKey(Key::A, true);
  f.e.Frame(0.016f);
  EXPECT_FLOAT_EQ(f.e.time.timeScale, 1);
  EXPECT_TRUE(f.em->pausePanel->activeSelf());
  float vol = 0;
  f.e.audio().mixer.GetFloat("MasterVol", vol);
  EXPECT_FLOAT_EQ(vol, -80);
  // The key has to be seen released for a frame before the next SetKey counts as a new press. That
  // second press stops the clock again.
  f.e.input.SetKey(Key::A, false);
  f.e.Frame(0.016f);
  f.e.input.SetKey(Key::A, true);
  f.e.Frame(0.016f);
  EXPECT_FLOAT_EQ(f.e.time.timeScale, 0);
}

TEST(EventRun, BackToMenuFromPauseRestoresClockAndVolumeAndStopsRecording) {
  RunFixture f;
  f.em->Begin();
  f.Run(1);
  f.em->TogglePause();
  f.em->MainMenu();
  // The menu scene is loaded at the end of a frame, so the active scene must not be checked before
  // one has run.
  f.e.Frame(0.016f);
  EXPECT_EQ(f.e.activeScene().name, "MainMenu");
  EXPECT_FLOAT_EQ(f.e.time.timeScale, 1);
  // Starts at -1 so that the 0 checked below has to come from the mixer.
  float vol = -1;
  f.e.audio().mixer.GetFloat("MasterVol", vol);
  EXPECT_FLOAT_EQ(vol, 0);
  EXPECT_EQ(f.recorder.Count(RecorderCall::StopRecording), 1);
}

TEST(EventRun, RestartReloadsTheSameEvent) {
  RunFixture f;
  f.em->Restart();
  f.e.Frame(0.016f);
  EXPECT_EQ(f.e.activeScene().name, "TheOval_Event_1");
  // One car from the fixture's first load and one from the restart.
  EXPECT_EQ(f.carsBuilt, 2);
}

TEST(EventRun, TutorialScenesAreNotRecorded) {
  // The fixture builds the same objects as for the other events; the scene name alone makes the
  // run a tutorial.
  RunFixture f("Tutorial_Event");
  EXPECT_TRUE(f.em->tutorial);
  f.em->Begin();
  EXPECT_EQ(f.recorder.Count(RecorderCall::StartRecording), 0);
}

TEST(EventRun, HapticsFollowTheSavedSetting) {
  {
    RunFixture f; // no "feedback" key: every action pulses
    f.e.Frame(0.016f);
    f.em->Begin();
    f.em->TogglePause();
    f.em->TogglePause();
    // One pulse for Begin and one for each of the two pause toggles.
    EXPECT_EQ(f.haptics.Count(HapticPulse::Selection), 3);
  }
  {
    RunFixture f;
    f.store.SetInt(keys::kFeedback, 0);
    f.e.LoadScene(1);
    f.e.Frame(0.016f); // the load happens at the end of this frame
    f.e.Frame(0.016f); // the new run reads the setting on its first frame
    f.em->Begin();
    f.em->TogglePause();
    // Restart is called from the paused state and must stay silent as well.
    f.em->Restart();
    EXPECT_TRUE(f.haptics.pulses.empty());
  }
}

// --- results ------------------------------------------------------------------------------

TEST(Results, ScoresAMedalPaysCoinsAndUpgradesTheBestFinish) {
  // One finished run and its expected outcome. A null `stored` leaves the best-finish key absent,
  // which is different from storing "incomplete": without the key the event is not listed and its
  // medal is not kept.
  struct Case {
    const char* name;
    float run;       // live seconds
    float share;     // drift share of the run
    int initiations;
    std::vector<float> angles, lines;
    const char* stored; // best finish before; nullptr: no key
    MedalTier want;
    int coins;
    const char* storedAfter; // nullptr: no key
  } cases[] = {
      // angle 12 (3), line 2 (3), speed 19 (3), style 4 at 100 % (3): platinum
      {"platinum", 19, 1.0f, 4, {12, 12}, {2, 2}, "incomplete", MedalTier::Platinum, 800, "platinum"},
      // angle 9 (2), line 5 (2), speed 25 (2), style 5 at 60 % (2): 8 stars, silver
      {"silver", 25, 0.6f, 5, {9}, {5}, "bronze", MedalTier::Silver, 200, "silver"},
      // a bronze finish on an event stored as gold pays bronze and keeps gold
      {"bronze over gold", 45, 0.5f, 9, {6}, {8}, "gold", MedalTier::Bronze, 100, "gold"},
      // a damaged best finish (no tier) reads as incomplete: the medal replaces it
      {"damaged best", 45, 0.5f, 9, {6}, {8}, "diamond", MedalTier::Bronze, 100, "bronze"},
      // no best-finish key: coins are paid, nothing is stored
      {"unlisted", 19, 1.0f, 4, {12}, {2}, nullptr, MedalTier::Platinum, 800, nullptr},
      // under 45 % drifting nothing is scored
      {"gate", 19, 0.44f, 4, {12}, {2}, "incomplete", MedalTier::Incomplete, 0, "incomplete"},
  };
  // A new fixture for each case, so balances and stored finishes cannot carry over. In the bronze
  // rows an angle of 6 and a line of 8 earn one star each and 45 s is slower than the 40 s target,
  // so style has to bring the third star that bronze needs.
  for (auto& c : cases) {
    RunFixture f;
    f.store.SetInt(keys::kCoinBalance, 10500);
    if (c.stored) f.store.SetString("TheOval_Event_1", c.stored);
    f.FinishRun(c.run, c.share, c.initiations, c.angles, c.lines);
    EXPECT_EQ(f.em->resultTier, c.want) << c.name;
    EXPECT_EQ(f.em->coinsEarned, c.coins) << c.name;
    EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 10500 + c.coins) << c.name;
    EXPECT_EQ(f.em->coinBalanceText->text, std::to_string(10500 + c.coins)) << c.name;
    if (c.storedAfter)
      EXPECT_EQ(f.store.GetString("TheOval_Event_1"), c.storedAfter) << c.name;
    else
      EXPECT_FALSE(f.store.HasKey("TheOval_Event_1")) << c.name;
    EXPECT_TRUE(f.em->endPanel->activeSelf());
    EXPECT_TRUE(f.em->trackCamera->enabled());
    EXPECT_FALSE(f.em->gameCamera->enabled());
    EXPECT_EQ(f.recorder.metadata["Event"], "TheOval_Event_1");
    std::string medal(RecordingMedalName(c.want));
    EXPECT_EQ(f.recorder.metadata["Medal"], medal) << c.name;
    EXPECT_TRUE(f.em->replayButton->activeSelf());
  }
}

TEST(Results, LogsTheScoringLines) {
  RunFixture f;
  // An average angle of 10.5 is scored as 10, between the targets 9 and 12, which gives the two
  // yellow stars checked below.
  f.FinishRun(19, 1.0f, 4, {10.5f, 10.5f}, {2.5f});
  EXPECT_TRUE(f.e.log.ContainsSubstring("Drift Percentage: "));
  EXPECT_TRUE(f.e.log.Contains("Avg angle : 10")); // 10.5 rounds to even: two stars
  // The sample 2.5 also rounds to the even neighbour, 2, which is within the closest target of 3.
  EXPECT_TRUE(f.e.log.Contains("Line : 2"));
  EXPECT_TRUE(f.e.log.Contains("3 star"));
  // The cast drops the fraction, so the log shows whole seconds cut off, not rounded.
  EXPECT_TRUE(f.e.log.Contains("Speed : " + std::to_string(int(f.em->timer))));
  EXPECT_TRUE(f.e.log.Contains("Initiations : 4"));
  // The earned stars are tinted yellow, the others keep their colour.
  EXPECT_FLOAT_EQ(f.em->angleStars[0]->color.g, 235.0f / 255.0f);
  EXPECT_FLOAT_EQ(f.em->angleStars[1]->color.g, 235.0f / 255.0f);
  EXPECT_FLOAT_EQ(f.em->angleStars[2]->color.g, 1.0f);
}

TEST(Results, NoLineSamplesEarnNoLineStar) {
  RunFixture f;
  f.FinishRun(19, 1.0f, 4, {12}, {});
  // An empty sample list averages to 0 / 0, which is NaN. A NaN fails all ordered comparisons, so
  // no line target is met and the total is 3 + 0 + 3 + 3 = 9.
  EXPECT_EQ(f.em->starTotal, 9);
  EXPECT_TRUE(f.e.log.Contains("Line : NaN"));
}

TEST(Results, FirstMedalIsReportedOncePerInstall) {
  RunFixture f;
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  EXPECT_EQ(f.store.GetInt(keys::kFirstMedal), 1);
  EXPECT_EQ(f.gameServices.progress.size(), 1u);
  // The store belongs to the fixture and outlives the reload, so the first-medal mark is still
  // there for the second run. FinishRun then works on the new manager that Build has set.
  f.em->Restart();
  f.e.Frame(0.016f);
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  EXPECT_EQ(f.gameServices.progress.size(), 1u);
  EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 1600); // paid every run
}

TEST(Results, IncompleteRunsPayAndStoreNothing) {
  RunFixture f;
  f.store.SetInt(keys::kCoinBalance, 50);
  // A drift share of 10 % is far below the 45 % gate, so nothing is scored; the balance is still
  // shown, unchanged.
  f.FinishRun(60, 0.1f, 1, {1}, {50});
  EXPECT_TRUE(f.em->incomplete);
  EXPECT_TRUE(f.em->incompleteText->gameObject().activeSelf());
  EXPECT_EQ(f.em->coinsEarnedText->text, "--");
  EXPECT_EQ(f.em->coinBalanceText->text, "50");
  EXPECT_FALSE(f.store.HasKey(keys::kFirstMedal));
  EXPECT_FALSE(f.em->doubleCoinsButton->activeSelf());
  EXPECT_EQ(f.recorder.metadata["Medal"], "Incomplete");
}

TEST(Results, TheAdvertsThreeOutcomes) {
  RunFixture f;
  f.store.SetInt(keys::kCoinBalance, 1000);
  f.FinishRun(25, 0.6f, 5, {9}, {5}); // silver, 200 coins
  ASSERT_TRUE(f.em->doubleCoinsButton->activeSelf());
  // The advert is asked for here and its outcome arrives through Deliver. A failed or skipped
  // advert pays nothing and leaves the button up, so the player can ask again.
  f.em->DoubleCoins();
  ASSERT_TRUE(f.ads.Deliver(AdResult::Failed));
  EXPECT_TRUE(f.e.log.Contains("The ad failed to be shown."));
  f.em->DoubleCoins();
  ASSERT_TRUE(f.ads.Deliver(AdResult::Skipped));
  EXPECT_TRUE(f.e.log.Contains("The ad was skipped before reaching the end."));
  EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 1200);
  EXPECT_TRUE(f.em->doubleCoinsButton->activeSelf());
  f.em->DoubleCoins();
  ASSERT_TRUE(f.ads.Deliver(AdResult::Finished));
  // The finished advert pays the run's 200 coins a second time: 1000 + 200 + 200. The earned text
  // shows the doubled amount, and the button goes so that it cannot be paid again.
  EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 1400);
  EXPECT_EQ(f.em->coinsEarnedText->text, "400");
  EXPECT_FALSE(f.em->doubleCoinsButton->activeSelf());
  EXPECT_EQ(f.haptics.Count(HapticPulse::Success), 1);
}

TEST(Results, CoinBalanceSaturatesAtTheLargest32BitValue) {
  RunFixture f;
  // Adding platinum's 800 would give 2147484400, which does not fit in 32 bits, so the balance
  // stops at 2147483647 instead of wrapping to a negative number.
  f.store.SetInt(keys::kCoinBalance, 2147483600);
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  EXPECT_EQ(f.store.GetInt(keys::kCoinBalance), 2147483647);
}

TEST(Results, ReplayIsOfferedAfterTheRecordingClosesAndPlaysOnRequest) {
  RunFixture f;
  f.em->Begin();
  f.Run(23);
  f.em->EventFinished();
  f.Stats(f.em->timer, 4, {12});
  // 3.4 s and then 3.6 s lie on either side of the 3.5 s offer. The recording runs on past the
  // finish line and the scoring, and stops by the time the button appears.
  f.Run(3.4f); // scored at 2 s, the replay offer comes 1.5 s later
  EXPECT_FALSE(f.em->replayButton->activeSelf());
  EXPECT_TRUE(f.recorder.recording);
  f.Run(0.2f);
  EXPECT_TRUE(f.em->replayButton->activeSelf());
  EXPECT_FALSE(f.recorder.recording);
  f.em->ViewReplay();
  EXPECT_EQ(f.recorder.Count(RecorderCall::PlayLastRecording), 1);
}

TEST(Results, AnUnsupportedRecorderIsNeverAskedToRecordAndOffersNoReplay) {
  RunFixture f;
  // Set after the scene has loaded but before Begin, which is early enough because recording
  // starts in Begin.
  f.recorder.supported = false;
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  EXPECT_TRUE(f.recorder.calls.empty());
  EXPECT_FALSE(f.em->replayButton->activeSelf());
}

// --- the driving-line sampler -------------------------------------------------------------

namespace {

// The car held still at (3, 4, 0) with the line marker at the origin: every sample is 5 m,
// a full three-dimensional distance.
void HoldCarAtThreeFour(RunFixture& f) {
  // Until the body is held, and again once the run is live, gravity would pull it down from a
  // height of 4 and change the distance. The marker is never moved from the origin, so the
  // distance is sqrt(9 + 16) = 5; measured on the ground alone it would be 3.
  f.em->playerRb->useGravity = false;
  f.em->playerRb->SetPosition(Vec3(3, 4, 0));
  f.em->playerRb->SetVelocity(Vec3(0));
}

} // namespace

TEST(LineSampler, SamplesEveryThreeSecondsOnlyWhileTheRunIsLive) {
  RunFixture f;
  HoldCarAtThreeFour(f);
  LineManager& lm = *f.em->lineManager;
  EXPECT_TRUE(std::isnan(lm.GetAverageDist())); // no samples: 0 / 0
  // The sampler's 3 s ticks count from the scene load, not from Begin. This second therefore
  // shifts the run against the ticks and keeps the checks away from a tick's exact moment.
  f.Run(1);
  f.em->Begin(); // live at about 4 s: the tick at 3 s falls in the countdown
  f.Run(5.5f);   // to about 6.5 s
  EXPECT_EQ(lm.records.size(), 1u);
  f.Run(3);      // the tick at 9 s
  EXPECT_EQ(lm.records.size(), 2u);
  f.em->EventFinished(); // at about 9.5 s: later ticks are dropped
  // Runs to about 15.5 s, past the ticks at 12 s and 15 s, both of which must add nothing.
  f.Run(6);
  ASSERT_EQ(lm.records.size(), 2u);
  for (float r : lm.records) EXPECT_NEAR(r, 5.0f, 1e-3f);
  EXPECT_NEAR(lm.GetAverageDist(), 5.0f, 1e-3f);
}

TEST(LineSampler, APausedGameAddsNoSamples) {
  RunFixture f;
  HoldCarAtThreeFour(f);
  f.em->Begin();
  f.Run(4);
  // Read rather than assumed, because the tick at 3 s falls right where the countdown ends and may
  // or may not be counted.
  size_t before = f.em->lineManager->records.size();
  f.em->TogglePause();
  f.Run(60);
  EXPECT_EQ(f.em->lineManager->records.size(), before);
  f.em->TogglePause();
  // The run stands at about 4 s, so 3.1 s more passes the tick at 6 s and stops short of the one
  // at 9 s: exactly one new sample.
  f.Run(3.1f);
  EXPECT_EQ(f.em->lineManager->records.size(), before + 1);
}

struct OfferCase {
  const char* name;
  float seconds;             // of live run time
  float driftShare;          // of the run
  std::vector<float> angles; // the car's sideways-speed samples
  std::vector<float> lines;  // the line sampler's distances
  bool offered;              // a judged run is offered, whatever its medal
  MedalTier tier;
};

// Needs no fixture base: each row builds its own RunFixture inside the test.
class BestRunOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(BestRunOffer, OnlyAJudgedRunIsOfferedWithItsTierAndStars) {
  const OfferCase& c = GetParam();
  RunFixture f;
  f.FinishRun(c.seconds, c.driftShare, 4, c.angles, c.lines);
  EXPECT_EQ(f.em->resultTier, c.tier);
  // An ASSERT, because the checks below index the first offer and would read past an empty list.
  ASSERT_EQ(f.recorder.offers.size(), c.offered ? 1u : 0u);
  if (c.offered) {
    EXPECT_EQ(f.recorder.offers[0].event, "TheOval_Event_1");
    EXPECT_EQ(f.recorder.offers[0].rank, int(c.tier));
    EXPECT_EQ(f.recorder.offers[0].stars, f.em->starTotal);
  }
  // Every recorded run carries its time, for the replay's title (rounded when it was scored).
  EXPECT_NEAR(std::stof(f.recorder.metadata["Time"]), c.seconds, 0.05f);
}

// The middle row is just over the 45 % gate but misses the angle, line and speed targets, so it is
// judged and offered without a medal. The last has platinum figures with a 40 % share, so the gate
// alone keeps it from being offered. The function at the end names the tests, so the case names
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Runs, BestRunOffer,
                         ::testing::Values(OfferCase{"Platinum", 19, 1.0f, {12}, {2}, true, MedalTier::Platinum},
                                           OfferCase{"JudgedWithoutAMedal", 45, 0.46f, {1}, {9}, true, MedalTier::Incomplete},
                                           OfferCase{"NotJudged", 19, 0.40f, {12}, {2}, false, MedalTier::Incomplete}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Results, StepAsideForTheReplayPlayerAndComeBackWhenItCloses) {
  RunFixture f;
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  ASSERT_TRUE(f.em->endPanel->activeSelf());
  // Set before ViewReplay because the results follow this flag from frame to frame: they hide
  // while it is true and return once it is false.
  f.recorder.playing = true; // the player opens over the game
  f.em->ViewReplay();
  f.Run(0.5f);
  EXPECT_FALSE(f.em->endPanel->activeSelf());
  f.recorder.playing = false; // closed
  // Three frames at 60 a second, so the panel has to come back almost at once.
  f.Run(0.05f);
  EXPECT_TRUE(f.em->endPanel->activeSelf());
}

TEST(Results, AReplayThatCannotOpenLeavesTheResultsUp) {
  RunFixture f;
  f.FinishRun(19, 1.0f, 4, {12}, {2});
  // The playing flag stays false, so a panel that waited for the player to close could stay hidden
  // for good; it must be up within 0.1 s.
  f.em->ViewReplay(); // the fake opens nothing
  f.Run(0.1f);
  EXPECT_TRUE(f.em->endPanel->activeSelf());
}
