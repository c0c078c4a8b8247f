// Sections: start panel · countdown · end panel · pause overlay · controls.
#include "content/screens/TrackScreen.h"

#include "content/EventScene.h"
#include "content/SceneParts.h"
#include "content/Sprites.h"
#include "content/screens/TrackHud.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "events/Scoring.h"
#include "platform/IStore.h"
#include "platform/Layers.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

using namespace theme;

static_assert(kUiLayer == layers::kUi, "the theme builds on the game's UI layer");

void BuildTrackScreen(Engine& e, EventManager& em, const EventData& ev, const std::string& track,
                      const TextTable& texts) {
  const IStore& store = ServicesOf(e).store();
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
  for (Text* t : {em.readyText, em.goText, em.finishText}) t->gameObject().SetActive(false);

  // --- end panel: the four categories on the left, the medal and the coins on the right ---
  {
    GameObject& p = AddPanel(e, canvas, "EndPanel", {0, 0}, {1400, 900});
    em.endPanel = &p;
    Transform& pt = p.transform();
    AddCaption(e, pt, "ResultTitle", text(textid::EventTitle(ev.scene)), {0, 370}, {1300, 90}, {60, kText, true});
    struct Category {
      const char* name;
      const char* textId;
      std::array<Image*, 3>& stars;
    };
    Category categories[4] = {{"Angle", "results.angle", em.angleStars},
                              {"Line", "results.line", em.lineStars},
                              {"Speed", "results.speed", em.speedStars},
                              {"Style", "results.style", em.styleStars}};
    for (int c = 0; c < 4; ++c) {
      float y = 230 - 120 * float(c);
      const Category& cat = categories[c];
      AddCaption(e, pt, std::string(cat.name) + "Label", text(cat.textId), {-440, y}, {360, 90},
                 {48, kText, true, TextAnchor::MiddleLeft});
      for (int s = 0; s < 3; ++s)
        cat.stars[size_t(s)] = &AddPicture(e, pt, std::string(cat.name) + "Star_" + std::to_string(s + 1),
                                           GetSprite(SpriteKind::ResultStar, 128), {-200 + 120 * float(s), y},
                                           {100, 100}, kUnearnedStar);
    }
    em.medalImage = &AddPicture(e, pt, "MedalImage", GetSprite(SpriteKind::Medal, 256), {390, 150}, {260, 260});
    struct Tier {
      const char* name;
      const char* textId;
      Text*& field;
    };
    Tier tiers[5] = {{"IncompleteText", "medal.incomplete", em.incompleteText},
                     {"BronzeText", "medal.bronze", em.bronzeText},
                     {"SilverText", "medal.silver", em.silverText},
                     {"GoldText", "medal.gold", em.goldText},
                     {"PlatinumText", "medal.platinum", em.platinumText}};
    for (const Tier& t : tiers) {
      t.field = &AddCaption(e, pt, t.name, text(t.textId), {390, -30}, {520, 80}, {56, kText, true});
      t.field->gameObject().SetActive(false);
    }
    AddCaption(e, pt, "CoinsEarnedLabel", text("results.coinsEarned"), {280, -120}, {360, 60},
               {36, kMutedText, false, TextAnchor::MiddleLeft});
    em.coinsEarnedText =
        &AddCaption(e, pt, "CoinsEarnedText", "0", {560, -120}, {220, 60}, {44, kCoins, true, TextAnchor::MiddleRight});
    AddCaption(e, pt, "CoinBalanceLabel", text("results.balance"), {280, -190}, {360, 60},
               {36, kMutedText, false, TextAnchor::MiddleLeft});
    em.coinBalanceText =
        &AddCaption(e, pt, "CoinBalanceText", "0", {560, -190}, {220, 60}, {44, kText, true, TextAnchor::MiddleRight});
    Button& doubleCoins = AddButton(e, pt, "DoubleCoinsBTN", text("results.doubleCoins"), {-480, -340}, {300, 100},
                                    ButtonRole::Reward, 34);
    Button& replay =
        AddButton(e, pt, "ReplayBTN", text("results.replay"), {-160, -340}, {300, 100}, ButtonRole::Secondary, 38);
    Bind(doubleCoins, em, &EventManager::DoubleCoins);
    Bind(replay, em, &EventManager::ViewReplay);
    Bind(AddButton(e, pt, "RestartBTN", text("common.restart"), {160, -340}, {300, 100}, ButtonRole::Primary, 38), em,
         &EventManager::Restart);
    Bind(AddButton(e, pt, "MenuBTN", text("common.menu"), {480, -340}, {300, 100}, ButtonRole::Secondary, 38), em,
         &EventManager::MainMenu);
    em.doubleCoinsButton = &doubleCoins.gameObject();
    em.replayButton = &replay.gameObject();
    em.doubleCoinsButton->SetActive(false);
    em.replayButton->SetActive(false);
    p.SetActive(false);
  }

  // --- pause overlay: over the whole screen, on top of everything else ---
  {
    GameObject& p = AddCover(e, canvas, "PausePanel", kShade);
    em.pausePanel = &p;
    Transform& pt = p.transform();
    AddCaption(e, pt, "PausedText", text("pause.title"), {0, 260}, {900, 160}, kScreenTitle);
    Button& resume = AddButton(e, pt, "ResumeBTN", text("pause.resume"), {0, 70}, {520, 120}, ButtonRole::Primary);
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
    TrackHud& live = hud.canvas->gameObject().AddComponent<TrackHud>();
    live.eventManager = &em;
    live.wheelBackground = hud.wheelBackground;
    live.wheelRingAlpha = hud.wheelBackground->color.a;
    GameObject& root = AddUiObject(e, canvas, "LiveFigures");
    StretchRect(root);
    live.liveRoot = &root;
    Transform& rt = root.transform();
    live.runTimeText = &AddCaption(e, rt, "RunTimeText", TrackHud::FormatRunTime(0), {230, -70}, {400, 90},
                                   OverScene({64, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
    live.driftFormat = text("hud.drift");
    live.driftText = &AddCaption(e, rt, "DriftText", FillText(live.driftFormat, {{"percent", "0"}, {"gate", TrackHud::GateText()}}),
                                 {480, -140}, {900, 50}, OverScene({36, kText, true, TextAnchor::MiddleLeft, {0, 1}}));
    // The bar: its fill grows from the left; the mark stands at the share a run must reach.
    GameObject& bar = AddUiObject(e, rt, "DriftBar");
    PlaceRect(bar, {0, 1}, {230, -190}, {live.driftBarWidth, 22});
    Image& barImage = bar.AddComponent<Image>();
    barImage.color = kShade;
    barImage.raycastTarget = false;
    GameObject& fill = AddUiObject(e, bar.transform(), "DriftFill");
    RectTransform& fr = PlaceRect(fill, {0, 0.5f}, {0, 0}, {0, 22});
    fr.pivot = {0, 0.5f};
    live.driftFill = &fr;
    live.driftFillImage = &fill.AddComponent<Image>();
    live.driftFillImage->color = kReady;
    live.driftFillImage->raycastTarget = false;
    GameObject& mark = AddUiObject(e, bar.transform(), "DriftGateMark");
    PlaceRect(mark, {0, 0.5f}, {live.driftBarWidth * kScoringGate / 100.0f, 0}, {6, 40});
    Image& markImage = mark.AddComponent<Image>();
    markImage.color = kText;
    markImage.raycastTarget = false;
    root.SetActive(false);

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
  em.wheelImage->SetEnabled(false);
  em.brakeImage->SetEnabled(false);
  em.pauseImage->SetEnabled(false);
  hud.wheelBackground->color.a = 0; // the ring shows with the wheel
  e.EndBatch();
}

} // namespace cs
