#include "content/screens/ReplayScreen.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "content/screens/MenuKit.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTheme.h"
#include "events/MedalTier.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "services/ReplayPlayer.h"
#include "services/ReplayScrubBar.h"

namespace cs {

using namespace theme;

namespace {

constexpr float kBarWidth = 1500; // canvas units

// The medal caption for the replay's "Medal" ("Gold" -> "GOLD" in the stored language);
// empty for a value that is no tier.
std::string MedalCaption(const ReplayRecorder::Replay& r, const TextTable& texts, const std::string& language) {
  const std::string* medal = r.Metadata("Medal");
  if (!medal) return {};
  std::string stored = *medal;
  for (char& c : stored) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (!ParseStoredMedal(stored)) return {};
  return texts.Get("medal." + stored, language);
}

// "RUN TIME 0:42.0" for the replay's "Time" in seconds; empty when it has none that reads.
std::string RunTimeCaption(const ReplayRecorder::Replay& r, const TextTable& texts, const std::string& language) {
  const std::string* time = r.Metadata("Time");
  if (!time || time->empty()) return {};
  char* end = nullptr;
  const float seconds = std::strtof(time->c_str(), &end);
  if (end != time->c_str() + time->size() || !std::isfinite(seconds) || seconds < 0 || seconds > 360000) return {};
  return FillText(texts.Get("replay.runTime", language), {{"time", ReplayPlayer::FormatClock(seconds)}});
}

} // namespace

void BuildReplayScreen(Engine& e, ReplayPlayer& player, const TextTable& texts) {
  const std::string language = ServicesOf(e).store().GetString(keys::kLanguage);
  auto text = [&](std::string_view id) -> const std::string& { return texts.Get(id, language, &e.log); };
  const ReplayRecorder::Replay& replay = player.replay();

  e.BeginBatch();
  GameObject& root = e.CreateObject("ReplayControls", &player.transform());
  root.layer = kUiLayer;
  root.AddComponent<Canvas>().sortingOrder = 31500; // over the game's screens and overlays
  Transform& rt = root.transform();

  // A clear cover first, so everything else lies on top of it.
  AddCover(e, rt, "InputShield", {0, 0, 0, 0});

  // --- top band: what is being replayed ---
  GameObject& top = AddUiObject(e, rt, "ReplayTopBand");
  PlaceRect(top, {0, 1}, {1, 1}, {0, -85}, {0, 170});
  top.AddComponent<Image>().color = kPanel;
  // The event's display name; a replay of an event the game does not know is a plain replay.
  std::string title = text("replay.title");
  if (const std::string* ev = replay.Metadata("Event"); ev && texts.Has(textid::EventTitle(*ev)))
    title = text(textid::EventTitle(*ev));
  AddCaption(e, top.transform(), "ReplayTitle", title, {0, 25}, {1800, 90}, {60, kText, true});
  std::string detail = MedalCaption(replay, texts, language);
  const std::string runTime = RunTimeCaption(replay, texts, language);
  if (!runTime.empty()) detail += (detail.empty() ? "" : "    ") + runTime;
  AddCaption(e, top.transform(), "ReplayDetail", detail, {0, -45}, {1800, 56}, {36, kMutedText, true});

  // --- bottom band: the controls ---
  GameObject& bottom = AddUiObject(e, rt, "ReplayBottomBand");
  PlaceRect(bottom, {0, 0}, {1, 0}, {0, 125}, {0, 250});
  bottom.AddComponent<Image>().color = kPanel;
  Transform& bt = bottom.transform();

  // The bar takes presses over a taller strip than it draws, so it is easy to catch.
  GameObject& bar = AddUiObject(e, bt, "ScrubBar");
  PlaceRect(bar, {0.5f, 0}, {0, 200}, {kBarWidth, 56});
  Image& barHit = bar.AddComponent<Image>();
  barHit.color = {0, 0, 0, 0};
  bar.AddComponent<ReplayScrubBar>().player = &player;
  GameObject& track = AddUiObject(e, bar.transform(), "ScrubTrack");
  PlaceRect(track, {0.5f, 0.5f}, {0, 0}, {kBarWidth, 14});
  Image& trackImage = track.AddComponent<Image>();
  trackImage.color = {1, 1, 1, 0.2f};
  trackImage.raycastTarget = false;
  GameObject& fill = AddUiObject(e, bar.transform(), "ScrubFill");
  RectTransform& fillRect = PlaceRect(fill, {0, 0.5f}, {0, 0}, {0, 14});
  fillRect.pivot = {0, 0.5f};
  Image& fillImage = fill.AddComponent<Image>();
  fillImage.color = kReady;
  fillImage.raycastTarget = false;
  GameObject& knob = AddUiObject(e, bar.transform(), "ScrubKnob");
  RectTransform& knobRect = PlaceRect(knob, {0, 0.5f}, {0, 0}, {26, 48});
  Image& knobImage = knob.AddComponent<Image>();
  knobImage.color = kText;
  knobImage.raycastTarget = false;
  player.scrubFill = &fillRect;
  player.scrubKnob = &knobRect;
  player.scrubWidth = kBarWidth;

  auto button = [&](const std::string& name, std::string_view id, float x, float width, ButtonRole role) -> Button& {
    return cs::AddButton(e, bt, name, text(id), {x, 110}, {width, 96}, ButtonLook(role, 40, {0.5f, 0}));
  };
  Button& play = button("PlayBTN", "replay.pause", -640, 300, ButtonRole::Primary);
  Button& slower = button("SlowerBTN", "replay.slower", -310, 300, ButtonRole::Secondary);
  player.speedText = &AddCaption(e, bt, "SpeedText", ReplayPlayer::FormatSpeed(player.speed()), {-90, 110}, {140, 96},
                                 {44, kText, true, TextAnchor::MiddleCenter, {0.5f, 0}});
  Button& faster = button("FasterBTN", "replay.faster", 130, 300, ButtonRole::Secondary);
  player.clockText = &AddCaption(e, bt, "ClockText", "", {490, 110}, {400, 96},
                                 {38, kText, true, TextAnchor::MiddleCenter, {0.5f, 0}});
  Button& close = button("CloseBTN", "replay.close", 830, 220, ButtonRole::Secondary);
  AddCaption(e, bt, "ReplayKeys", text("replay.keys"), {0, 28}, {1800, 40},
             {24, kMutedText, false, TextAnchor::MiddleCenter, {0.5f, 0}});

  player.playText = CaptionOf(play);
  player.playCaption = text("replay.play");
  player.pauseCaption = text("replay.pause");
  Bind(play, player, &ReplayPlayer::TogglePlay);
  Bind(slower, player, &ReplayPlayer::Slower);
  Bind(faster, player, &ReplayPlayer::Faster);
  Bind(close, player, &ReplayPlayer::Close);
  // Space is play/pause and Escape closes, whichever button was clicked last: a click leaves
  // no focus behind that Space would press again.
  play.isDefault = true;
  close.isCancel = true;
  for (Button* b : {&play, &slower, &faster}) b->AddListener([&e] { e.ui().ClearSelection(); });
  e.EndBatch();
  player.Refresh();
}

} // namespace cs
