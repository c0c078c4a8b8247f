// The tutorial: reached from the menu both ways a player finds it, its lessons paged, a lap
// driven by the bot, and back to the menu; what its name changes in a run (no angle
// samples, no line sampler, no recording, nothing paid or stored); its data rules; and a
// game without a tutorial, whose menu offers none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "content/EventData.h"
#include "content/EventScene.h"
#include "content/Scenes.h"
#include "content/bots/BotPilot.h"
#include "content/bots/TutorialRun.h"
#include "content/screens/ResultsPanel.h"
#include "driving/CarController.h"
#include "engine/core/Engine.h"
#include "events/EventManager.h"
#include "frontend/MenuManager.h"
#include "frontend/TutorialManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

namespace cs {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Game {
  Engine e{5};
  MemoryStore store{&e.log};
  FakeRecorder recorder;
  FakeAds ads; // always ready
  FakeGameServices gameServices;

  explicit Game(const std::string& dataDir = "") {
    if (!dataDir.empty()) e.dataDir = dataDir;
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetGameServices(gameServices);
    ServicesOf(e).SetRecorder(recorder);
    ServicesOf(e).SetAdverts(ads);
    store.SetInt(keys::kFirstCar, 1); // a player who has bought a car: the menu opens on the main panel
    store.SetInt(keys::kCoinBalance, 500);
    EXPECT_TRUE(RegisterScenes(e));
  }
  void Menu() {
    e.LoadSceneNow(scenes::kMainMenu);
    e.RunSeconds(0.5f, kFrame);
  }
};

TEST(Tutorial, APlayerReachesItFromTheMenuDrivesItAndIsBackInTheMenu) {
  struct Case {
    TutorialEntry entry;
    const char* how;
  } cases[] = {{TutorialEntry::MainPanel, "the main panel's TUTORIAL"},
               {TutorialEntry::EventOverlay, "the event panel's tutorial overlay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Game g;
    g.Menu();
    TutorialRunResult r = RunTutorialFromMenu(g.e, c.entry);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(scenes::IsTutorial(r.scene)) << r.scene;
    EXPECT_EQ(r.lessons, 6);
    EXPECT_TRUE(r.run.ok);
    EXPECT_GT(r.run.time, 5.0f) << "a lap was driven";
    EXPECT_EQ(g.e.activeScene().name, scenes::kMainMenu);
    // A practice run pays nothing, keeps no best finish and records nothing.
    EXPECT_EQ(r.run.coins, 0);
    EXPECT_EQ(g.store.GetInt(keys::kCoinBalance), 500);
    EXPECT_FALSE(g.store.HasKey(r.scene));
    EXPECT_EQ(g.recorder.Count(RecorderCall::StartRecording), 0);
    // Passing the overlay's last page, by either of its buttons, finishes the overlay.
    EXPECT_EQ(g.store.HasKey(keys::kCompletedTutorial), c.entry == TutorialEntry::EventOverlay);
  }
}

// What the name changes: the car keeps no sideways-speed samples and is not projected onto
// the line, there is no line sampler, and the results leave the last recording (an earlier
// event's) alone: no stop, no metadata, no replay offered.
TEST(Tutorial, ItsRunSamplesNoAnglesHasNoLineSamplerAndLeavesTheLastRecordingAlone) {
  Game g;
  g.e.LoadSceneNow("Tutorial");
  EventRunResult run = PlayLoadedEvent(g.e, "Tutorial");
  ASSERT_TRUE(run.ok) << run.error;
  EventManager* em = g.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  EXPECT_TRUE(em->tutorial);
  EXPECT_EQ(em->lineManager, nullptr);
  ASSERT_NE(em->carController, nullptr);
  EXPECT_TRUE(em->carController->tutorial);
  EXPECT_TRUE(em->carController->records.empty());
  EXPECT_TRUE(std::isnan(em->carController->GetAverageAngle()));
  EXPECT_EQ(run.angle, 0);
  EXPECT_EQ(run.line, 0);
  EXPECT_TRUE(g.recorder.calls.empty()) << "the recorder was used " << g.recorder.calls.size() << " times";
  EXPECT_TRUE(g.recorder.metadataCalls.empty());
  EXPECT_FALSE(em->replayButton->activeSelf());
  // The end panel says the two unmeasured categories were not measured (not "AVERAGE -").
  ResultsPanel* panel = g.e.FindObjectOfType<ResultsPanel>();
  ASSERT_NE(panel, nullptr);
  panel->Fill();
  EXPECT_EQ(panel->detailTexts[size_t(Category::Angle)]->text, "NOT MEASURED IN THIS RUN");
  EXPECT_EQ(panel->detailTexts[size_t(Category::Line)]->text, "NOT MEASURED IN THIS RUN");
  EXPECT_NE(panel->detailTexts[size_t(Category::Speed)]->text.find(" S "), std::string::npos)
      << panel->detailTexts[size_t(Category::Speed)]->text;
  // A medal that pays nothing offers no advert to double it.
  EXPECT_NE(run.tier, MedalTier::Incomplete);
  EXPECT_FALSE(em->doubleCoinsButton->activeSelf());
  // A practice medal is not the install's first medal: nothing is reported or stored for it.
  const std::string firstMedal(ServicesOf(g.e).gameServiceIds().achievement_warming_the_tires.value());
  auto firstMedalReports = [&] {
    return std::count_if(g.gameServices.progress.begin(), g.gameServices.progress.end(),
                         [&](const auto& p) { return p.achievementId == firstMedal; });
  };
  EXPECT_TRUE(g.gameServices.progress.empty()) << g.gameServices.progress.front().achievementId;
  EXPECT_TRUE(g.gameServices.scores.empty());
  EXPECT_FALSE(g.store.HasKey(keys::kFirstMedal));
  // An event outside the tutorial still records, offers its replay and doubles its coins.
  g.e.LoadSceneNow("TheOval_Event_2");
  EventRunResult oval = PlayLoadedEvent(g.e, "TheOval_Event_2");
  ASSERT_TRUE(oval.ok);
  EXPECT_EQ(g.recorder.Count(RecorderCall::StartRecording), 1);
  EXPECT_EQ(g.recorder.metadata["Event"], "TheOval_Event_2");
  // The recording names the car and the look it was driven with, for its replay.
  const int selected = g.store.GetInt(keys::kSelectedCar);
  EXPECT_EQ(g.recorder.metadata["Car"], std::to_string(selected));
  EXPECT_EQ(g.recorder.metadata["Paint"], g.store.GetString(keys::CarKey(selected, keys::kPrimarySuffix)));
  EXPECT_EQ(g.recorder.metadata["Wheels"], std::to_string(g.store.GetInt(keys::CarKey(selected, keys::kWheelStyleSuffix))));
  EXPECT_EQ(g.recorder.metadata.count("Spoiler"), 1u);
  em = g.e.FindObjectOfType<EventManager>();
  EXPECT_EQ(em->doubleCoinsButton->activeSelf(), oval.coins > 0) << FormatEventLine(oval);
  // The first real medal is the one the achievement waited for.
  ASSERT_NE(oval.tier, MedalTier::Incomplete) << FormatEventLine(oval);
  EXPECT_EQ(firstMedalReports(), 1);
  EXPECT_TRUE(g.store.HasKey(keys::kFirstMedal));
}

// The lessons are a TutorialManager over the start panel: BEGIN takes no press while they
// are up, each NEXT shows the next page, and the last closes them.
TEST(Tutorial, TheLessonsCoverTheStartPanelUntilTheLastPageIsPassed) {
  Game g;
  g.e.LoadSceneNow("Tutorial");
  g.e.RunSeconds(0.5f, kFrame);
  TutorialManager* t = g.e.FindObjectOfType<TutorialManager>();
  EventManager* em = g.e.FindObjectOfType<EventManager>();
  ASSERT_TRUE(t && em);
  ASSERT_TRUE(LessonsUp(g.e));
  ASSERT_TRUE(TapOnScreen(g.e, *g.e.Find("BeginBTN"), 104, kFrame));
  EXPECT_TRUE(em->startPanel->activeSelf()) << "BEGIN under the lessons took the press";
  for (size_t page = 0; page < t->tutorialMenus.size(); ++page) {
    for (size_t i = 0; i < t->tutorialMenus.size(); ++i)
      EXPECT_EQ(t->tutorialMenus[i]->activeSelf(), i == page) << "page " << i + 1 << " while reading " << page + 1;
    GameObject* next = ShownLessonButton(g.e);
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(TapOnScreen(g.e, *next, 104, kFrame));
  }
  g.e.RunSeconds(0.5f, kFrame);
  EXPECT_FALSE(LessonsUp(g.e));
  ASSERT_TRUE(TapOnScreen(g.e, *g.e.Find("BeginBTN"), 104, kFrame));
  EXPECT_FALSE(em->startPanel->activeSelf()) << "BEGIN starts the run once the lessons are read";
}

// RESTART is another lap for a player who has just had the lessons: the reloaded scene opens
// on the start panel. Entering the tutorial again from the menu shows the lessons again.
TEST(Tutorial, RestartGoesStraightToTheStartPanelAndTheMenuBringsTheLessonsBack) {
  Game g;
  g.Menu();
  g.e.LoadScene("Tutorial");
  g.e.RunSeconds(0.5f, kFrame);
  ASSERT_TRUE(LessonsUp(g.e));
  EventRunResult run = PlayLoadedEvent(g.e, "Tutorial");
  ASSERT_TRUE(run.ok) << run.error;
  g.e.FindObjectOfType<EventManager>()->Restart();
  g.e.RunSeconds(0.5f, kFrame);
  ASSERT_TRUE(scenes::IsTutorial(g.e.activeScene().name));
  EXPECT_FALSE(LessonsUp(g.e)) << "the lessons came back on RESTART";
  EventManager* em = g.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  ASSERT_TRUE(TapOnScreen(g.e, *g.e.Find("BeginBTN"), 104, kFrame));
  EXPECT_FALSE(em->startPanel->activeSelf()) << "BEGIN takes the press at once";

  em->MainMenu();
  g.e.RunSeconds(0.5f, kFrame);
  ASSERT_EQ(g.e.activeScene().name, scenes::kMainMenu);
  g.e.LoadScene("Tutorial");
  g.e.RunSeconds(0.5f, kFrame);
  EXPECT_TRUE(LessonsUp(g.e)) << "a new visit from the menu teaches again";
}

// On a computer Space and Enter read on through the lessons (never BEGIN under them), and
// once the lessons are gone they press BEGIN.
TEST(Tutorial, TheKeysReadOnThroughTheLessonsAndThenBegin) {
  for (Key key : {Key::Space, Key::Return}) {
    Game g;
    g.e.LoadSceneNow("Tutorial");
    g.e.RunSeconds(0.5f, kFrame);
    TutorialManager* t = g.e.FindObjectOfType<TutorialManager>();
    EventManager* em = g.e.FindObjectOfType<EventManager>();
    ASSERT_TRUE(t && em);
    auto press = [&] {
      g.e.input.SetKey(key, true);
      g.e.Frame(kFrame);
      g.e.input.SetKey(key, false);
      g.e.Frame(kFrame);
    };
    for (size_t page = 1; page < t->tutorialMenus.size(); ++page) {
      press();
      EXPECT_EQ(t->tutorialIndex, int32_t(page));
      EXPECT_TRUE(em->startPanel->activeSelf());
    }
    press();
    g.e.RunSeconds(0.5f, kFrame);
    EXPECT_FALSE(LessonsUp(g.e));
    EXPECT_TRUE(em->startPanel->activeSelf()) << "the last page's press only closed the lessons";
    press();
    EXPECT_FALSE(em->startPanel->activeSelf()) << "the next press begins the run";
  }
}

// The window's bot reads the lessons a page a beat before it presses BEGIN.
TEST(Tutorial, TheWindowBotPagesTheLessonsAndDrives) {
  Game g;
  g.e.LoadSceneNow("Tutorial");
  AddBotPilot(g.e);
  EventManager* em = g.e.FindObjectOfType<EventManager>();
  bool started = false;
  for (int frame = 0; frame < 60 * 20 && !started; ++frame) {
    g.e.Frame(kFrame);
    started = em->eventStarted;
  }
  EXPECT_TRUE(started);
  EXPECT_FALSE(LessonsUp(g.e));
}

TEST(Tutorial, ATutorialScenesNameIsPlainAndThereIsOne) {
  const std::string head = R"({"track": "Tutorial", "events": [{"scene": ")";
  const std::string tail = R"(", "title": "T", "summary": "",
    "start": {"at": 0.03, "direction": "forward"}, "finish": {"at": 0.0, "laps": 1},
    "targets": {"angle": [9, 13, 15], "line": [7, 4, 3], "speed": [30, 26, 23], "style": [1, 3, 2]},
    "medals": {"bronze": 2, "silver": 3, "gold": 5, "platinum": 6},
    "coins": {"bronze": 0, "silver": 0, "gold": 0, "platinum": 0},
    "tints": {"incomplete": "73737AFF", "bronze": "CC8033FF", "silver": "C7CCD9FF", "gold": "FFD11AFF",
              "platinum": "CCF2FFFF"}}]})";
  struct Case {
    const char* scene;
    bool ok;
  } cases[] = {{"Tutorial", true},          {"DriftTutorial_2", true}, {"Tutorial_Event_1", true},
               {"Tutorial/../x", false},    {"Tutorial Run", false},   {"Practice", false}};
  for (const Case& c : cases) {
    EventSet set;
    std::string error;
    EXPECT_EQ(ParseEventSet(head + c.scene + tail, "t.json", set, error), c.ok) << c.scene << ": " << error;
    if (c.ok) EXPECT_EQ(set.events.at(0).number, 1) << c.scene;
    else EXPECT_NE(error.find("\"events[0].scene\""), std::string::npos) << error;
  }

  // A second tutorial file is refused with a line; the first one stays the menu's.
  TempDir dir;
  std::filesystem::copy(CS_DATA_DIR, dir.path() / "data", std::filesystem::copy_options::recursive);
  std::string text;
  {
    std::ifstream in(dir.File("data/events/Tutorial.json"));
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t at = text.find("\"scene\": \"Tutorial\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string("\"scene\": \"Tutorial\"").size(), "\"scene\": \"ZTutorial\"");
  std::ofstream(dir.File("data/events/ZTutorial.json")) << text;
  Game g((dir.path() / "data").string());
  EXPECT_TRUE(g.e.HasScene("Tutorial"));
  EXPECT_FALSE(g.e.HasScene("ZTutorial"));
  EXPECT_TRUE(g.e.log.ContainsSubstring("\"ZTutorial\" is a second tutorial"));
  g.Menu();
  EXPECT_EQ(g.e.FindObjectOfType<MenuManager>()->tutorialScene, "Tutorial");
}

// Without a tutorial scene the menu offers none: no TUTORIAL button, the overlay keeps its
// four pages, and the entry point only says why it stays.
TEST(Tutorial, AGameWithoutATutorialOffersNone) {
  TempDir dir;
  std::filesystem::copy(CS_DATA_DIR, dir.path() / "data", std::filesystem::copy_options::recursive);
  std::filesystem::remove(dir.path() / "data/events/Tutorial.json");
  Game g((dir.path() / "data").string());
  g.Menu();
  MenuManager* menu = g.e.FindObjectOfType<MenuManager>();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->tutorialScene.empty());
  EXPECT_EQ(g.e.Find("TutorialBTN"), nullptr);
  EXPECT_EQ(menu->tutorialMenus.size(), 4u);
  menu->PlayTutorial();
  g.e.Frame(kFrame);
  EXPECT_EQ(g.e.activeScene().name, scenes::kMainMenu);
  EXPECT_TRUE(g.e.log.ContainsSubstring("has no scene in this build; staying in the menu"));

  // With one, the entry point is refused while a panel change runs, as the panels' are.
  Game full;
  full.Menu();
  MenuManager* m = full.e.FindObjectOfType<MenuManager>();
  EXPECT_EQ(m->tutorialMenus.size(), 5u);
  ASSERT_NE(full.e.Find("TutorialBTN"), nullptr);
  m->OptionsMenu();
  ASSERT_FALSE(m->canCycle);
  m->PlayTutorial();
  full.e.Frame(kFrame);
  EXPECT_EQ(full.e.activeScene().name, scenes::kMainMenu);
  full.e.RunSeconds(0.5f, kFrame);
  m->PlayTutorial();
  full.e.Frame(kFrame);
  EXPECT_EQ(full.e.activeScene().name, "Tutorial");
}

} // namespace
} // namespace cs
