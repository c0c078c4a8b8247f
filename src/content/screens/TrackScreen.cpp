// Sections: start panel · countdown · end panel · pause overlay · controls.
#include "content/screens/TrackScreen.h"

#include "content/EventScene.h"
#include "content/SceneParts.h"
#include "content/Sprites.h"
#include "content/screens/ResultsPanel.h"
#include "content/screens/TrackHud.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/RunTrace.h"
#include "events/Scoring.h"
#include "platform/IStore.h"
#include "platform/Layers.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

using namespace theme;

static_assert(kUiLayer == layers::kUi, "the theme builds on the game's UI layer");

// Builds the track's whole interface under the driving canvas and hands the parts to the manager,
// TrackHud and ResultsPanel as pointers. The start panel is the one panel left active; the end
// panel, the pause overlay, the captions and the live figures are built hidden and wait to be
// switched on.
void BuildTrackScreen(Engine& e, EventManager& em, const EventData& ev, const std::string& track,
                      const TextTable& texts, float roadWidth) {
  const IStore& store = ServicesOf(e).store();
  // The language is read once, here, so a language stored later does not change captions that are
  // already built.
  const std::string language = store.GetString(keys::kLanguage);
  auto text = [&](std::string_view id) -> const std::string& { return texts.Get(id, language, &e.log); };

  e.BeginBatch();
  DrivingHud hud = BuildDrivingHud(e);
  Transform& canvas = hud.canvas->transform();

  // --- start panel: a card in the middle, clear of the wheel and the brake ---
  {
    GameObject& p = AddPanel(e, canvas, "StartPanel", {0, 40}, {900, 560});
    em.startPanel = &p;
    Transform& pt = p.transform();
    AddCaption(e, pt, "TrackName", text(textid::TrackTitle(track)), {0, 215}, {800, 60}, {36, kMutedText, true});
    AddCaption(e, pt, "EventTitle", text(textid::EventTitle(ev.scene)), {0, 135}, {860, 100}, kTitle);
    AddCaption(e, pt, "EventSummary", text(textid::EventSummary(ev.scene)), {0, 50}, {860, 60}, kBody);
    // A tutorial is no event of a track: it has no "event n of 5".
    if (!scenes::IsTutorial(ev.scene)) {
      const std::string n = std::to_string(ev.number), count = std::to_string(keys::kEventsPerTrack);
      std::string number = FillText(text("track.eventNumber"), {{"number", n}, {"count", count}});
      AddCaption(e, pt, "EventNumber", number, {0, -20}, {860, 50}, kSmall);
    }
    Button& begin = AddButton(e, pt, "BeginBTN", text("track.begin"), {0, -145}, {420, 130}, ButtonRole::Primary, 56);
    Bind(begin, em, &EventManager::Begin);
    begin.isDefault = true;
    Bind(AddButton(e, pt, "StartMenuBTN", text("common.menu"), {0, -245}, {220, 60}, ButtonRole::Secondary, 30), em,
         &EventManager::MainMenu);
  }

  // --- countdown and finish captions ---
  em.readyText =
      &AddCaption(e, canvas, "ReadyText", text("track.ready"), {0, 160}, {900, 220}, OverScene({150, kReady, true}));
  em.goText = &AddCaption(e, canvas, "GoText", text("track.go"), {0, 160}, {900, 220}, OverScene({170, kGo, true}));
  em.finishText = &AddCaption(e, canvas, "FinishText", text("track.finish"), {0, 160}, {1100, 220}, kCountdown);
  // These are hidden through their objects. TrackHud uses the Text component's own enabled flag to
  // hide them under the pause, so leaving the pause does not bring up a caption whose object is
  // off.
  for (Text* t : {em.readyText, em.goText, em.finishText}) t->gameObject().SetActive(false);

  // --- end panel: the four categories with what was measured on the left, the medal and
  // the coins in the middle, the results map on the right ---
  {
    GameObject& p = AddPanel(e, canvas, "EndPanel", {0, 0}, {1840, 1010});
    em.endPanel = &p;
    Transform& pt = p.transform();
    AddCaption(e, pt, "ResultTitle", text(textid::EventTitle(ev.scene)), {0, 440}, {1700, 90}, {60, kText, true});
    // ResultsPanel sits on the end panel itself and gets its texts, formats and map below. The
    // texts stay empty until its Fill runs.
    ResultsPanel& results = p.AddComponent<ResultsPanel>();
    results.eventManager = &em;
    results.roadWidth = roadWidth;
    // Inside this block the local name hides the scoring Category, which ResultsPanel uses to look
    // up targets.
    struct Category {
      const char* name;
      const char* textId;
      const char* detailId;
      // This is a reference to the manager's own array, so the pictures made in the loop land
      // directly in em.
      std::array<Image*, 3>& stars;
    };
    // The rows must keep the scoring order, because ResultsPanel pairs row c with its own measured
    // value c. Swapping two rows here would put one category's figures beside another's name.
    Category categories[kCategoryCount] = {{"Angle", "results.angle", "results.detail.angle", em.angleStars},
                                           {"Line", "results.line", "results.detail.line", em.lineStars},
                                           {"Speed", "results.speed", "results.detail.speed", em.speedStars},
                                           {"Style", "results.style", "results.detail.style", em.styleStars}};
    for (int c = 0; c < kCategoryCount; ++c) {
      float y = 320 - 140 * float(c);
      const Category& cat = categories[c];
      AddCaption(e, pt, std::string(cat.name) + "Label", text(cat.textId), {-700, y}, {340, 80},
                 {46, kText, true, TextAnchor::MiddleLeft});
      // cat is const, but that does not reach through its reference member, so the stars can still
      // be assigned. They stand at x = -420, -324 and -228, while their names count from 1.
      for (int s = 0; s < 3; ++s)
        cat.stars[size_t(s)] = &AddPicture(e, pt, std::string(cat.name) + "Star_" + std::to_string(s + 1),
                                           GetSprite(SpriteKind::ResultStar, 128), {-420 + 96 * float(s), y},
                                           {84, 84}, kUnearnedStar);
      results.detailFormats[size_t(c)] = text(cat.detailId);
      results.detailTexts[size_t(c)] = &AddCaption(e, pt, std::string(cat.name) + "Detail", "", {-470, y - 60}, {800, 44},
                                                   {26, kMutedText, false, TextAnchor::MiddleLeft});
    }
    results.notMeasuredText = text("results.notMeasured");
    results.summaryFormat = text("results.summary");
    results.summaryText = &AddCaption(e, pt, "RunSummaryText", "", {-470, -260}, {800, 50}, {32, kText, true, TextAnchor::MiddleLeft});
    results.reasonFormat = text("results.notJudged");
    results.reasonText = &AddCaption(e, pt, "NotJudgedText", "", {-440, -325}, {860, 80}, {28, kReady, true, TextAnchor::MiddleLeft});
    results.reasonText->gameObject().SetActive(false);

    em.medalImage = &AddPicture(e, pt, "MedalImage", GetSprite(SpriteKind::Medal, 256), {160, 230}, {230, 230});
    struct Tier {
      const char* name;
      const char* textId;
      // A reference to the manager's pointer, so assigning t.field in the loop sets em.bronzeText
      // and the others.
      Text*& field;
    };
    // The order must match kTierColors, which is indexed by the same k.
    Tier tiers[5] = {{"IncompleteText", "medal.incomplete", em.incompleteText},
                     {"BronzeText", "medal.bronze", em.bronzeText},
                     {"SilverText", "medal.silver", em.silverText},
                     {"GoldText", "medal.gold", em.goldText},
                     {"PlatinumText", "medal.platinum", em.platinumText}};
    for (size_t k = 0; k < std::size(tiers); ++k) {
      const Tier& t = tiers[k];
      // All five captions share one place, so they start hidden and are meant to be shown one at a
      // time.
      t.field = &AddCaption(e, pt, t.name, text(t.textId), {160, 60}, {520, 80}, {48, kTierColors[k], true});
      t.field->gameObject().SetActive(false);
    }
    AddCaption(e, pt, "CoinsEarnedLabel", text("results.coinsEarned"), {100, -40}, {300, 60},
               {30, kMutedText, false, TextAnchor::MiddleLeft});
    em.coinsEarnedText =
        &AddCaption(e, pt, "CoinsEarnedText", "0", {300, -40}, {160, 60}, {40, kCoins, true, TextAnchor::MiddleRight});
    AddCaption(e, pt, "CoinBalanceLabel", text("results.balance"), {100, -110}, {300, 60},
               {30, kMutedText, false, TextAnchor::MiddleLeft});
    em.coinBalanceText =
        &AddCaption(e, pt, "CoinBalanceText", "0", {300, -110}, {160, 60}, {40, kText, true, TextAnchor::MiddleRight});

    // The results map, on a dark card of its own.
    GameObject& mapCard = AddPanel(e, pt, "ResultsMap", {640, 90}, {500, 560}, kBackdrop);
    // The card's rectangle is both the size DrawMap scales to and the parent of its segments, so
    // resizing the card rescales the map.
    results.map = mapCard.GetComponent<RectTransform>();
    AddCaption(e, pt, "MapLegend", text("results.mapLegend"), {640, -225}, {560, 50}, {20, kMutedText, false});

    Button& doubleCoins = AddButton(e, pt, "DoubleCoinsBTN", text("results.doubleCoins"), {-540, -420}, {320, 100},
                                    ButtonRole::Reward, 34);
    Button& replay =
        AddButton(e, pt, "ReplayBTN", text("results.replay"), {-180, -420}, {320, 100}, ButtonRole::Secondary, 38);
    Bind(doubleCoins, em, &EventManager::DoubleCoins);
    Bind(replay, em, &EventManager::ViewReplay);
    Bind(AddButton(e, pt, "RestartBTN", text("common.restart"), {180, -420}, {320, 100}, ButtonRole::Primary, 38), em,
         &EventManager::Restart);
    Bind(AddButton(e, pt, "MenuBTN", text("common.menu"), {540, -420}, {320, 100}, ButtonRole::Secondary, 38), em,
         &EventManager::MainMenu);
    // The manager keeps these two objects so that it can show them. Until then the panel offers
    // only RESTART and MENU.
    em.doubleCoinsButton = &doubleCoins.gameObject();
    em.replayButton = &replay.gameObject();
    em.doubleCoinsButton->SetActive(false);
    em.replayButton->SetActive(false);
    // ResultsPanel takes an active end panel as the sign to fill itself in, once. Left on here, it
    // would use up that one fill before there is a run to show.
    p.SetActive(false);

    // The trace goes on the manager's object, which does not go off with the end panel during the
    // run. ResultsPanel reads its points when it draws the map.
    RunTrace& trace = em.gameObject().AddComponent<RunTrace>();
    trace.eventManager = &em;
    results.trace = &trace;
  }

  // --- pause overlay: over the whole screen, on top of everything else ---
  {
    GameObject& p = AddCover(e, canvas, "PausePanel", kShade);
    em.pausePanel = &p;
    Transform& pt = p.transform();
    AddCaption(e, pt, "PausedText", text("pause.title"), {0, 260}, {900, 160}, kScreenTitle);
    Button& resume = AddButton(e, pt, "ResumeBTN", text("pause.resume"), {0, 70}, {520, 120}, ButtonRole::Primary);
    // The pause button is bound to the same TogglePause, so one method both pauses and resumes.
    Bind(resume, em, &EventManager::TogglePause);
    resume.isDefault = true;
    resume.isCancel = true; // Escape resumes as it paused
    Bind(AddButton(e, pt, "PauseRestartBTN", text("common.restart"), {0, -80}, {520, 120}, ButtonRole::Secondary), em,
         &EventManager::Restart);
    Bind(AddButton(e, pt, "PauseMenuBTN", text("common.menu"), {0, -230}, {520, 120}, ButtonRole::Secondary), em,
         &EventManager::MainMenu);
    p.SetActive(false);
  }

  // --- live figures, top left, clear of the wheel, the brake and the pause button ---
  {
    // TrackHud sits on the canvas object and not on LiveFigures, because its LateUpdate switches
    // LiveFigures on and off and has to keep running while they are hidden.
    TrackHud& live = hud.canvas->gameObject().AddComponent<TrackHud>();
    live.eventManager = &em;
    live.wheelBackground = hud.wheelBackground;
    // This must be read before the end of the function sets the ring's alpha to 0. TrackHud puts
    // this value back when the wheel shows, so reading it later would leave the ring invisible for
    // good.
    live.wheelRingAlpha = hud.wheelBackground->color.a;
    GameObject& root = AddUiObject(e, canvas, "LiveFigures");
    StretchRect(root);
    live.liveRoot = &root;
    Transform& rt = root.transform();
    // The {0, 1} anchor measures from the top left corner, so x grows to the right and y goes
    // negative downwards. The caption starts as "0:00.0".
    live.runTimeText = &AddCaption(e, rt, "RunTimeText", TrackHud::FormatRunTime(0), {230, -70}, {400, 90},
                                   OverScene({64, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
    live.driftFormat = text("hud.drift");
    // The caption starts at 0 percent. TrackHud remembers -1 as the last percent shown, so its
    // first pass with the controls on writes the caption again.
    live.driftText = &AddCaption(e, rt, "DriftText", FillText(live.driftFormat, {{"percent", "0"}, {"gate", TrackHud::GateText()}}),
                                 {480, -140}, {900, 50}, OverScene({36, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
    // The bar: its fill grows from the left; the mark stands at the share a run must reach.
    GameObject& bar = AddUiObject(e, rt, "DriftBar");
    PlaceRect(bar, {0, 1}, {230, -190}, {live.driftBarWidth, 22});
    Image& barImage = bar.AddComponent<Image>();
    barImage.color = kShade;
    barImage.raycastTarget = false;
    GameObject& fill = AddUiObject(e, bar.transform(), "DriftFill");
    // The fill starts with no width and its pivot is on the left edge, so TrackHud only has to set
    // sizeDelta.x: 30 percent of a 400-wide bar is 120.
    RectTransform& fr = PlaceRect(fill, {0, 0.5f}, {0, 0}, {0, 22});
    fr.pivot = {0, 0.5f};
    live.driftFill = &fr;
    live.driftFillImage = &fill.AddComponent<Image>();
    live.driftFillImage->color = kReady;
    live.driftFillImage->raycastTarget = false;
    GameObject& mark = AddUiObject(e, bar.transform(), "DriftGateMark");
    // This is the same formula as TrackHud's fill width, so the fill's right end meets the mark
    // exactly at the gate. With a gate of 45 and a bar of 400 that is 180 from the left. The mark
    // is taller than the bar, so it stays visible over the fill.
    PlaceRect(mark, {0, 0.5f}, {live.driftBarWidth * kScoringGate / 100.0f, 0}, {6, 40});
    Image& markImage = mark.AddComponent<Image>();
    markImage.color = kText;
    markImage.raycastTarget = false;
    live.lapFormat = text("hud.lap");
    // Left empty because the laps come from the finish gate, which TrackHud looks up in Start.
    // There it also hides this caption when the run has no laps.
    live.lapText = &AddCaption(e, rt, "LapText", "", {640, -70}, {400, 60}, OverScene({44, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
    // One meter per category under the bar: its name and three stars.
    const char* meterNames[kCategoryCount] = {"Angle", "Line", "Speed", "Style"};
    // The meters use the end panel's text ids and category order, so a category has the same name
    // in both places and meterStars[c] matches the judgement's index.
    const char* meterTexts[kCategoryCount] = {"results.angle", "results.line", "results.speed", "results.style"};
    for (int c = 0; c < kCategoryCount; ++c) {
      const float y = -250 - 58 * float(c);
      AddCaption(e, rt, std::string(meterNames[c]) + "MeterLabel", text(meterTexts[c]), {150, y}, {240, 50},
                 OverScene({32, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
      for (int k = 0; k < 3; ++k) {
        Image& star = AddPicture(e, rt, std::string(meterNames[c]) + "Meter_" + std::to_string(k + 1),
                                 GetSprite(SpriteKind::ResultStar, 64), {0, 0}, {46, 46}, kUnearnedStar);
        // The picture is made at a provisional place and is now anchored to the top left corner
        // like its label. The stars stand at x = 300, 352 and 404.
        PlaceRect(star.gameObject(), {0, 1}, {300 + 52 * float(k), y}, {46, 46});
        live.meterStars[size_t(c)][size_t(k)] = &star;
      }
    }
    // TrackHud shows the figures once the wheel's picture is enabled.
    root.SetActive(false);

    Text& missed = AddCaption(e, canvas, "MissedCheckpointText", text("hud.missedCheckpoint"), {0, 240}, {1400, 80},
                              OverScene({48, kReady, true}));
    // Both signs hang on the canvas, outside LiveFigures. The clock sign depends only on the pause
    // and the time scale, so it can show while the live figures are hidden.
    live.missedCheckpointSign = &missed.gameObject();
    missed.gameObject().SetActive(false);

    Text& sign = AddCaption(e, canvas, "ClockStoppedText", text("hud.clockStopped"), {0, 330}, {1400, 90},
                            OverScene({56, kReady, true}));
    live.clockStoppedSign = &sign.gameObject();
    sign.gameObject().SetActive(false);
  }

  // --- controls: the pause button and the controls appear with the countdown ---
  Bind(*hud.pauseButton, em, &EventManager::TogglePause);
  hud.pauseButton->isCancel = true; // Escape pauses while the button shows; RESUME takes it then
  em.wheelImage = hud.wheelImage;
  em.brakeImage = hud.brakeImage;
  em.pauseImage = hud.pauseImage;
  // The wheel's enabled flag is also TrackHud's test for whether the controls are shown. Turning
  // it off here keeps the ring, the live figures and the missed-checkpoint sign hidden until the
  // wheel is enabled.
  em.wheelImage->SetEnabled(false);
  em.brakeImage->SetEnabled(false);
  em.pauseImage->SetEnabled(false);
  // Only the alpha is cleared; the image stays enabled because it takes the finger on the wheel.
  hud.wheelBackground->color.a = 0; // the ring shows with the wheel
  e.EndBatch();
}

} // namespace cs
