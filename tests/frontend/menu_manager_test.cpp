// The menu controller: where a player starts, the panel change (its timing in game time,
// dropped requests, the leaving sounds), the overlays, the showcase car and the service
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "FrontendFixture.h"
#include "driving/RotateWheel.h"
#include "frontend/MenuManager.h"
#include "frontend/MusicManager.h"
#include "platform/StoreKeys.h"

using namespace cs;
using namespace cs::fetest;

namespace {

// Builds a complete menu out of plain objects and recording fakes, requests panels, and checks
// what opened, closed, sounded and pulsed. An index from 0 to 5 in the order of these names stands
// for a panel everywhere: in the fixture's arrays, in Request and Go, and in the sound table.
// Store keys, platform and network answers must be set before Build, because its closing Frame
// runs the menu's start code. A change finishes only after its wait in game time, so tests let the
// clock run before they look at the new panel.
const char* kPanelNames[6] = {"MainPanel", "GaragePanel", "EventPanel", "CustomizePanel", "OptionsPanel", "ConfirmPanel"};

// Makes a short silent clip. The name is the part that counts, since LastClip tells sounds apart
// by it.
std::shared_ptr<const AudioClip> Clip(const char* name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(100, 0.0f);
  return c;
}

// A car as the showcase sees it: the four wheel containers, each with a mount, and a body.
GameObject& BuildToyCar(Engine& e) {
  GameObject& car = e.CreateObject("ToyCar");
  e.CreateObject("Body", &car.transform());
  // The names carry meaning: the showcase test uses them to tell front wheels from rear wheels and
  // both from the body.
  for (const char* n : {"WheelBase_FL", "WheelBase_FR", "WheelBase_RL", "WheelBase_RR"}) {
    GameObject& base = e.CreateObject(n, &car.transform());
    // The showcase puts its spinner on the first child of a wheel container, so each container
    // needs one. Body has no child and must end up without a spinner.
    e.CreateObject("WheelMount", &base.transform());
  }
  return car;
}

// The pointers are null until Build fills them, so a test calls Build or StartOnMain before it
// uses Panel, Request, Go or LastClip.
struct MenuFixture : FrontendFixture {
  MenuManager* menu = nullptr;
  FakeUiMotion* panelMotion[6]{};
  FakeUiMotion* welcome = nullptr;
  FakeUiMotion* tutorial = nullptr;
  GameObject* panels[6]{};
  AudioSource* audio = nullptr;
  // Raised by both car builders, so a test can tell a rebuilt showcase from one that was merely
  // shown again.
  int carsBuilt = 0;

  GameObject& Panel(int i) { return *panels[i]; }

  // Builds the menu; Start runs on the first frame.
  void Build() {
    GameObject& root = e.CreateObject("MenuManager");
    audio = &root.AddComponent<AudioSource>();
    menu = &root.AddComponent<MenuManager>();
    for (int i = 0; i < 6; ++i) {
      panels[i] = &e.CreateObject(kPanelNames[i]);
      panelMotion[i] = &panels[i]->AddComponent<FakeUiMotion>();
    }
    menu->mainPanel = panels[0];
    menu->mainMotions = {panelMotion[0]};
    menu->garagePanel = panels[1];
    menu->garageMotions = {panelMotion[1]};
    menu->eventPanel = panels[2];
    menu->eventMotions = {panelMotion[2]};
    menu->customizePanel = panels[3];
    menu->customizeMotions = {panelMotion[3]};
    menu->optionsPanel = panels[4];
    menu->optionsMotions = {panelMotion[4]};
    menu->confirmPanel = panels[5];
    menu->confirmMotions = {panelMotion[5]};
    welcome = &e.CreateObject("Welcome").AddComponent<FakeUiMotion>();
    tutorial = &e.CreateObject("Tutorial").AddComponent<FakeUiMotion>();
    menu->welcomeMotion = welcome;
    menu->tutorialMotion = tutorial;
    for (int i = 0; i < 2; ++i) menu->welcomeMenus.push_back(&e.CreateObject("WelcomePage" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) menu->tutorialMenus.push_back(&e.CreateObject("TutorialPage" + std::to_string(i)));
    // Only page 0 of each overlay starts visible, hence the loops from 1; paging is then seen as
    // one page going off and the next coming on.
    for (size_t i = 1; i < menu->welcomeMenus.size(); ++i) menu->welcomeMenus[i]->SetActive(false);
    for (size_t i = 1; i < menu->tutorialMenus.size(); ++i) menu->tutorialMenus[i]->SetActive(false);
    menu->iosServicesBtn = &e.CreateObject("IosServicesBTN");
    menu->androidServicesBtn = &e.CreateObject("AndroidServicesBTN");
    menu->videoServiceBtn = &e.CreateObject("VideoServiceBTN");
    menu->showcaseTrack = &e.CreateObject("ShowcaseTrack");
    menu->showcaseParticles = &e.CreateObject("ShowcaseParticles");
    menu->showcaseCarPos = &e.CreateObject("ShowcaseCarPos").transform();
    // A position away from the origin, so a car that was never moved to its place fails the
    // comparison with (1, 2, 3).
    menu->showcaseCarPos->localPosition = {1, 2, 3};
    menu->menuForward = Clip("forward");
    menu->menuBack = Clip("back");
    menu->menuConfirm = Clip("confirm");
    // Two models make 0 and 1 the valid selections, which leaves 99 clearly out of range in the
    // test for a bad stored car.
    for (int i = 0; i < 2; ++i)
      menu->carModels.push_back([this](Engine& en) -> GameObject& {
        ++carsBuilt;
        return BuildToyCar(en);
      });
    // Used by the menu when no music player exists yet. The tests count MusicManager objects and
    // expect one, whether it came from here or was there before.
    menu->musicManagerTemplate = [](Engine& en) -> GameObject& {
      GameObject& o = en.CreateObject("MusicPlayer");
      o.AddComponent<AudioSource>();
      o.AddComponent<MusicManager>();
      return o;
    };
    Frame();
  }
  void StartOnMain() {
    // A stored first car is what moves the start from the garage to the main panel, and it must be
    // there before the menu's first frame.
    store.SetInt(keys::kFirstCar, 1);
    Build();
  }
  // Gives the name of the clip set on the source, or an empty text when none is set, so a string
  // comparison never receives null. A clip stays set after it has played, so silence has to be
  // checked through playCount instead.
  const char* LastClip() const { return audio->clip ? audio->clip->name.c_str() : ""; }
  int Index(const GameObject* panel) const {
    for (int i = 0; i < 6; ++i)
      if (panels[i] == panel) return i;
    return -1;
  }
  // Goes through the public entry points, so the guard against overlapping changes, the sound and
  // the pulse all run as they do for a button. A number outside 0 to 5 requests nothing.
  void Request(int i) {
    switch (i) {
    case 0: menu->MainMenu(); break;
    case 1: menu->GarageMenu(); break;
    case 2: menu->EventMenu(); break;
    case 3: menu->CustomizeMenu(); break;
    case 4: menu->OptionsMenu(); break;
    case 5: menu->ConfirmMenu(); break;
    }
  }
  // Requests a panel and runs the change to its end.
  void Go(int i) {
    Request(i);
    // A little more than the third of a second a change needs. This is game time, so with the time
    // scale at 0 the change would still be pending afterwards.
    Run(0.4f);
  }
};

// --- where a player starts ---------------------------------------------------------------

TEST_F(MenuFixture, FreshInstallStartsInTheGarageWithTheWelcomeOverlay) {
  Build();
  EXPECT_EQ(menu->activePanel, panels[1]);
  EXPECT_EQ(panelMotion[1]->state, UiMotionState::Open);
  EXPECT_EQ(panelMotion[1]->opensPlayed, 1);
  EXPECT_EQ(panelMotion[0]->opensPlayed, 0);
  EXPECT_EQ(welcome->opensPlayed, 1);
  // The garage start builds no showcase car; that happens on entry to the main panel.
  EXPECT_EQ(menu->showcaseCar, nullptr);
  EXPECT_EQ(haptics.initialiseCount, 1);
  EXPECT_EQ(ratePrompt.showIfDueCount, 1);
  EXPECT_EQ(e.FindObjectsOfType<MusicManager>().size(), 1u);
}

TEST_F(MenuFixture, WithAFirstCarItStartsOnTheMainPanelWithTheShowcase) {
  StartOnMain();
  EXPECT_EQ(menu->activePanel, panels[0]);
  EXPECT_EQ(panelMotion[0]->state, UiMotionState::Open);
  EXPECT_EQ(welcome->opensPlayed, 0);
  ASSERT_NE(menu->showcaseCar, nullptr);
  EXPECT_EQ(menu->showcaseCar->transform().position(), Vec3(1, 2, 3));
}

TEST_F(MenuFixture, AMusicPlayerThatExistsIsKept) {
  // The player is in place before the menu starts, so the menu must find it and leave its template
  // unused; a second one would make the count 2.
  GameObject& o = e.CreateObject("MusicPlayer");
  o.AddComponent<AudioSource>();
  o.AddComponent<MusicManager>();
  Build();
  EXPECT_EQ(e.FindObjectsOfType<MusicManager>().size(), 1u);
}

TEST_F(MenuFixture, StoredHapticsOffSilencesThePanelChange) {
  // The menu takes its haptics setting from the store when it starts, so the key goes in before
  // Build. With haptics on, the same change would give one pulse.
  store.SetInt(keys::kFeedback, 0);
  Build();
  EXPECT_FALSE(menu->feedback);
  Go(0);
  EXPECT_EQ(Selections(), 0);
}

// --- the panel change ---------------------------------------------------------------------

TEST_F(MenuFixture, TheChangeWaitsAThirdOfASecondOfGameTime) {
  StartOnMain();
  menu->OptionsMenu();
  EXPECT_FALSE(menu->canCycle);
  EXPECT_EQ(panelMotion[0]->state, UiMotionState::Closed) << "closed and marked closed at once";
  EXPECT_EQ(Selections(), 1);
  // The two runs straddle the wait: after 0.30 seconds the new panel must not have opened, and
  // after 0.36 in total it must have, with the limit lying near 0.33.
  Run(0.30f);
  EXPECT_EQ(panelMotion[4]->opensPlayed, 0);
  Run(0.06f);
  EXPECT_EQ(panelMotion[4]->state, UiMotionState::Open);
  EXPECT_EQ(menu->activePanel, panels[4]);
  EXPECT_TRUE(menu->canCycle);
}

TEST_F(MenuFixture, AStoppedClockHoldsTheChange) {
  StartOnMain();
  menu->EventMenu();
  // The clock stops after the request, so the whole wait is still ahead. Two seconds of frames at
  // scale 0 add nothing to it, and the 0.4 seconds after the restart are enough to finish.
  e.time.timeScale = 0;
  Run(2);
  EXPECT_FALSE(menu->canCycle);
  EXPECT_EQ(panelMotion[2]->opensPlayed, 0);
  e.time.timeScale = 1;
  Run(0.4f);
  EXPECT_TRUE(menu->canCycle);
  EXPECT_EQ(menu->activePanel, panels[2]);
}

TEST_F(MenuFixture, RequestsDuringAChangeAreDropped) {
  StartOnMain();
  menu->OptionsMenu();
  Run(0.1f);
  // At 0.1 seconds canCycle is still false, so both requests fall away before they close, pulse or
  // queue anything. The single pulse counted below belongs to the options request.
  menu->GarageMenu();
  menu->EventMenu();
  Run(0.5f);
  EXPECT_EQ(menu->activePanel, panels[4]);
  EXPECT_EQ(panelMotion[1]->opensPlayed, 0);
  EXPECT_EQ(panelMotion[2]->opensPlayed, 0);
  EXPECT_EQ(Selections(), 1);
}

TEST_F(MenuFixture, TheSamePanelAgainClosesAndReopensIt) {
  StartOnMain();
  Go(1);
  // Asking for the panel already showing is a full change, not a shortcut: the first Go opens the
  // garage once, the second closes it and opens it again, giving one close and two opens.
  Go(1);
  EXPECT_EQ(panelMotion[1]->closesPlayed, 1);
  EXPECT_EQ(panelMotion[1]->opensPlayed, 2);
  EXPECT_STREQ(LastClip(), "forward");
  EXPECT_EQ(menu->activePanel, panels[1]);
}

TEST_F(MenuFixture, AnUnknownPanelIsNeitherClosedNorOpenedAndTheMenuRecovers) {
  StartOnMain();
  GameObject& stray = e.CreateObject("SecretPanel");
  int playsBefore = audio->playCount;
  e.RunPendingStarts();
  // The routine is started directly because none of the menu's entry points leads to a panel
  // outside the six.
  menu->StartRoutine(menu->ChangePanel(&stray));
  Run(0.4f);
  // The active panel keeps its old value although that panel has been closed, so the next request
  // still leaves from a panel the menu knows.
  EXPECT_EQ(menu->activePanel, panels[0]);
  EXPECT_EQ(panelMotion[0]->closesPlayed, 1) << "the panel left is still closed";
  EXPECT_TRUE(menu->canCycle);
  // Leaving from an unknown panel: nothing closes and no sound plays.
  menu->activePanel = &stray;
  playsBefore = audio->playCount;
  Go(4);
  // The play count is compared, not the clip, because the clip from an earlier change may still be
  // set on the source.
  EXPECT_EQ(audio->playCount, playsBefore);
  EXPECT_EQ(menu->activePanel, panels[4]);
}

// One change between two panel indices. The purchase flag only matters in the rows that leave the
// confirm panel, where it decides between the confirm and the back sound.
struct SoundCase {
  int from, to;
  bool madePurchase;
  const char* clip;
};

class LeavingSound : public MenuFixture, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(LeavingSound, FollowsThePanelLeftAndThePanelEntered) {
  const SoundCase c = GetParam();
  StartOnMain();
  if (c.from != 0) Go(c.from);
  // Stops the test here if the starting panel was not reached, since the sound depends on the
  // panel being left.
  ASSERT_EQ(Index(menu->activePanel), c.from);
  // Set after Go on purpose: every finished change clears the flag, so setting it earlier would
  // lose it on the way to the starting panel.
  menu->madePurchase = c.madePurchase;
  Request(c.to);
  // Checked before any time passes, because the sound belongs to the request and not to the later
  // opening.
  EXPECT_STREQ(LastClip(), c.clip);
  Run(0.4f);
  EXPECT_FALSE(menu->madePurchase) << "cleared at the end of every change";
}

// The sound depends on the pair, not on the target alone: entering the main panel is "back" from
// the garage, the events or the options, but "forward" from the customize panel. Leaving the
// confirm panel for the garage is "confirm" after a purchase and "back" without one.
INSTANTIATE_TEST_SUITE_P(Table, LeavingSound,
                         ::testing::Values(SoundCase{0, 1, false, "forward"}, SoundCase{0, 4, false, "forward"},
                                           SoundCase{1, 0, false, "back"}, SoundCase{1, 3, false, "forward"},
                                           SoundCase{1, 5, false, "forward"}, SoundCase{3, 1, false, "back"},
                                           SoundCase{3, 0, false, "forward"}, SoundCase{3, 5, false, "forward"},
                                           SoundCase{2, 0, false, "back"}, SoundCase{4, 0, false, "back"},
                                           SoundCase{5, 1, true, "confirm"}, SoundCase{5, 3, true, "confirm"},
                                           SoundCase{5, 1, false, "back"}));

// --- showcase ------------------------------------------------------------------------------

TEST_F(MenuFixture, EveryEntryToTheMainPanelRebuildsAPosedShowcase) {
  StartOnMain();
  // This handle turns false once the object is destroyed, which allows the old car to be checked
  // after menu->showcaseCar points to its replacement.
  Ref<GameObject> first(menu->showcaseCar);
  Go(1);
  EXPECT_FALSE(menu->showcaseCar->activeSelf()) << "hidden while another panel shows";
  EXPECT_FALSE(menu->showcaseTrack->activeSelf());
  EXPECT_FALSE(menu->showcaseParticles->activeSelf());
  // The selection changes while another panel shows and is used on the next entry to the main
  // panel. The count of 2 is one car at the start and one on return; the garage visit builds none.
  store.SetInt(keys::kSelectedCar, 1);
  Go(0);
  EXPECT_FALSE(first) << "the old copy is destroyed";
  EXPECT_EQ(carsBuilt, 2);
  GameObject* car = menu->showcaseCar;
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->activeSelf());
  EXPECT_TRUE(menu->showcaseTrack->activeSelf());
  for (Transform* child : car->transform().children()) {
    const std::string& n = child->gameObject().name;
    // A child without children of its own, such as Body, yields null here instead of being looked
    // into.
    RotateWheel* spinner = child->GetChild(0) ? child->GetChild(0)->gameObject().GetComponent<RotateWheel>() : nullptr;
    if (n == "WheelBase_FL" || n == "WheelBase_FR") {
      ASSERT_NE(spinner, nullptr) << n;
      // Front wheels are posed steered by 50 degrees and turning slowly at 30; the rear ones point
      // straight ahead and spin ten times as fast, at 300.
      EXPECT_FLOAT_EQ(spinner->speed, 30);
      EXPECT_NEAR(EulerAngles(child->localRotation).y, 50, 1e-3);
    } else if (n == "WheelBase_RL" || n == "WheelBase_RR") {
      ASSERT_NE(spinner, nullptr) << n;
      EXPECT_FLOAT_EQ(spinner->speed, 300);
      EXPECT_NEAR(EulerAngles(child->localRotation).y, 0, 1e-3);
    } else {
      EXPECT_EQ(spinner, nullptr) << n;
    }
  }
}

TEST_F(MenuFixture, ASelectedCarOutsideTheListShowsTheFirstCar) {
  store.SetInt(keys::kSelectedCar, 99);
  StartOnMain();
  EXPECT_NE(menu->showcaseCar, nullptr);
  // With two models, 99 points past the end. The menu still puts a car on show and logs the stored
  // number, so the bad value can be traced.
  EXPECT_TRUE(e.log.ContainsSubstring("selectedCar 99"));
}

// --- overlays ------------------------------------------------------------------------------

TEST_F(MenuFixture, WelcomePagesStepWithAPulseAndTheLastClosesWithout) {
  Build();
  menu->NextWelcomeMenu();
  EXPECT_FALSE(menu->welcomeMenus[0]->activeSelf());
  EXPECT_TRUE(menu->welcomeMenus[1]->activeSelf());
  EXPECT_EQ(Selections(), 1);
  // The second press leaves the last page, so it closes the overlay and gives no pulse: the count
  // stays at the 1 from the first press.
  menu->NextWelcomeMenu();
  EXPECT_FALSE(menu->welcomeMenus[1]->activeSelf());
  EXPECT_EQ(welcome->closesPlayed, 1);
  EXPECT_EQ(Selections(), 1);
  // Finishing the welcome pages must not mark the tutorial as done, or it would never open on the
  // event panel.
  EXPECT_FALSE(store.HasKey(keys::kCompletedTutorial));
  menu->NextWelcomeMenu(); // past the end: nothing
  EXPECT_EQ(welcome->closesPlayed, 1);
}

TEST_F(MenuFixture, TheTutorialOpensOnEachEventVisitUntilPagedThrough) {
  StartOnMain();
  Go(2);
  EXPECT_EQ(tutorial->opensPlayed, 1);
  menu->NextTutorialMenu();
  tutorial->Finish();
  Go(0);
  // The tutorial has only reached its second page, so the stepper has not closed it. The test
  // closes it by hand before the next event visit.
  tutorial->Close();
  tutorial->Finish();
  Go(2);
  EXPECT_EQ(tutorial->opensPlayed, 2);
  EXPECT_TRUE(menu->tutorialMenus[1]->activeSelf()) << "it goes on at the page where it was left";
  // From page 1 these two presses go to page 2 and then past the end, and it is the last one that
  // stores the completed key.
  menu->NextTutorialMenu();
  menu->NextTutorialMenu();
  EXPECT_EQ(store.GetInt(keys::kCompletedTutorial), 1);
  tutorial->Finish();
  Go(0);
  Go(2);
  // The third event visit finds the completed key, so the count stays at the 2 opens of the
  // earlier visits.
  EXPECT_EQ(tutorial->opensPlayed, 2);
}

// --- service buttons ----------------------------------------------------------------------

struct ServiceCase {
  RuntimePlatform platform;
  bool online;
  // Affects the video button alone; the platform buttons ignore it.
  bool recorderSupported;
  bool ios, android, video;
};

class ServiceButtons : public MenuFixture, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ServiceButtons, ShowOnlyWhenOnlineAndForThePlatform) {
  const ServiceCase c = GetParam();
  platform.platform = c.platform;
  // Reachability, platform and recorder support are set before the menu starts, as the buttons are
  // checked right after its first frame.
  network.answer = c.online ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
  recorder.supported = c.recorderSupported;
  StartOnMain();
  EXPECT_EQ(menu->iosServicesBtn->activeSelf(), c.ios);
  EXPECT_EQ(menu->androidServicesBtn->activeSelf(), c.android);
  EXPECT_EQ(menu->videoServiceBtn->activeSelf(), c.video);
}

// The video button needs a connection and a supported recorder on whichever platform, as the Other
// row shows. The platform buttons need a connection and their own platform. Being offline hides
// all three, even with a supported recorder.
INSTANTIATE_TEST_SUITE_P(Table, ServiceButtons,
                         ::testing::Values(ServiceCase{RuntimePlatform::IPhonePlayer, true, true, true, false, true},
                                           ServiceCase{RuntimePlatform::Android, true, true, false, true, true},
                                           ServiceCase{RuntimePlatform::Android, true, false, false, true, false},
                                           ServiceCase{RuntimePlatform::Other, true, true, false, false, true},
                                           ServiceCase{RuntimePlatform::IPhonePlayer, false, true, false, false, false},
                                           ServiceCase{RuntimePlatform::Android, false, true, false, false, false}));

TEST_F(MenuFixture, ServiceEntryPointsPulseThenOpenTheirScreens) {
  StartOnMain();
  gameServices.authenticated = true;
  menu->ShowAchievements();
  menu->ShowVideoService();
  // One pulse for each of the two entry points.
  EXPECT_EQ(Selections(), 2);
  ASSERT_EQ(gameServices.screens.size(), 1u);
  EXPECT_EQ(gameServices.screens[0].kind, GameScreen::Achievements);
  EXPECT_EQ(recorder.Count(RecorderCall::Show), 1);
}

TEST_F(MenuFixture, KeyAStopsAndRestartsTheClock) {
  StartOnMain();
  e.input.SetKey(Key::A, true);
  Frame();
  EXPECT_EQ(e.time.timeScale, 0);
  // The key goes up for one frame so that the next one counts as a new press. The first press sets
  // the time scale to 0, the second sets it back to 1.
  e.input.SetKey(Key::A, false);
  Frame();
  e.input.SetKey(Key::A, true);
  Frame();
  EXPECT_EQ(e.time.timeScale, 1);
}

} // namespace
