/*
 * Drives the event picker, which shows an event object from the list with its medal caption and
 * lock state. The object's name serves both as the store key of its best finish and as the scene
 * that Begin loads. Start seeds missing results and counts medals into the fields IsLocked reads,
 * so it has to run before ShowEvent can judge a lock. Cycling works only after EnableCycle, which
 * goes back to the saved event, and stops at Hide.
 */
#include "events/EventSelector.h"

#include <array>

#include "engine/core/Engine.h"
#include "events/MedalTier.h"
#include "frontend/OptionsManager.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/IRecorder.h"
#include "platform/IStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

// Order matters: entry i is captioned by child i + 1 of the event object, so "gold" at 3 lights
// child 4. Start stores entry 0 for an event with no result.
constexpr std::array<std::string_view, 5> kTierValues = {"incomplete", "bronze", "silver", "gold", "platinum"};

void SetShown(GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}

} // namespace

void EventSelector::OnEnable() { OptionsManager::OnFeedbackChanged.Subscribe(this, &EventSelector::ChangeFeedback); }
void EventSelector::OnDisable() { OptionsManager::OnFeedbackChanged.Unsubscribe(this, &EventSelector::ChangeFeedback); }
// Flips the cached flag without rereading the store, so it relies on one notification per change.
void EventSelector::ChangeFeedback() { feedback = !feedback; }

// An old or edited save may hold a position the list does not have: it reads as the first
// event, with one line in the log, instead of indexing past the list.
void EventSelector::ReadPrevEvent() {
  IStore* store = &ServicesOf(engine()).store();
  if (!store->HasKey(keys::kPrevEvent)) return;
  // prevEvent keeps the raw stored number; only index is corrected. With no stored key both stay
  // as they were.
  prevEvent = store->GetInt(keys::kPrevEvent);
  index = prevEvent;
  if (index < 0 || index >= int32_t(objects.size())) {
    engine().log.Warning("[events] stored prevEvent " + std::to_string(prevEvent) + " is outside the " +
                         std::to_string(objects.size()) + " events; the picker starts at the first");
    index = 0;
  }
}

void EventSelector::Start() {
  IStore* store = &ServicesOf(engine()).store();
  // 1.
  ReadPrevEvent();
  // 2.
  if (store)
    for (GameObject* o : objects)
      if (o && !store->HasKey(o->name)) store->SetString(o->name, kTierValues[0]);
  // 3.
  myAudio = GetComponent<AudioSource>();
  // 4. only a missing level: the player's choice on the options panel stays
  if (store && !store->HasKey(keys::kMusicVolume)) store->SetInt(keys::kMusicVolume, 2);
  // 5., 6.
  CountProgress();
  // 7.
  if (store && store->HasKey(keys::kFeedback) && store->GetInt(keys::kFeedback) == 0) feedback = false;
}

// Adds to the member counters without clearing them first, so a second call on the same object
// would count the medals again.
void EventSelector::CountProgress() {
  Services& services = ServicesOf(engine());
  IStore* store = &services.store();
  IGameServices* gs = &services.gameServices();
  const GameServiceIds& ids = services.gameServiceIds();
  struct Track {
    int32_t* medals;
    int32_t* mirror;
    int32_t* platinums;
    const ServiceId& completion;
    const ServiceId& mastery;
  };
  // Row t must describe the track of kTrackPrefixes[t], since the event keys are built from that
  // prefix.
  const Track tracks[keys::kTrackCount] = {
      {&theOval, &theOvalMedals, &theOvalPlatinums, ids.achievement_the_oval__completionist,
       ids.achievement_the_oval__mastery},
      {&theMomument, &theMomumentMedals, &theMomumentPlatinums, ids.achievement_monument__completionist,
       ids.achievement_monument__mastery},
      {&theKey, &theKeyMedals, &theKeyPlatinums, ids.achievement_the_key__completionist,
       ids.achievement_the_key__mastery},
      {&theCreature, &theCreatureMedals, &theCreaturePlatinums, ids.achievement_creature__completionist,
       ids.achievement_creature__mastery},
      {&theSerpent, &theSerpentMedals, &theSerpentPlatinums, ids.achievement_serpent__completionist,
       ids.achievement_serpent__mastery},
      {&theCapital, &theCapitalMedals, &theCapitalPlatinums, ids.achievement_capital__completionist,
       ids.achievement_capital__mastery},
  };
  for (int t = 0; t < keys::kTrackCount; ++t) {
    const Track& tr = tracks[t];
    for (int n = 1; n <= keys::kEventsPerTrack; ++n) {
      std::string key = keys::EventKey(keys::kTrackPrefixes[size_t(t)], n);
      if (std::optional<MedalTier> tier = ReadBestFinish(*store, key, engine().log)) {
        // The first event without a medal ends the counting for every track.
        if (*tier == MedalTier::Incomplete) return;
        ++*tr.medals;
        *tr.mirror = *tr.medals;
        if (*tier == MedalTier::Platinum) ++*tr.platinums;
      }
      // Tested inside the event loop, so the report goes out once the fifth medal is counted,
      // before a later track can end the method.
      if (gs && *tr.mirror == 5) gs->ReportProgress(tr.completion.value(), 100.0);
      if (gs && *tr.platinums == 5) gs->ReportProgress(tr.mastery.value(), 100.0);
    }
  }
  // Reached only when no event read as incomplete, because the early return above skips this total
  // as well.
  int32_t platinums = 0;
  for (const Track& tr : tracks) platinums += *tr.platinums;
  if (gs && platinums == keys::kEventCount) gs->ReportProgress(ids.achievement_tire_slayer.value(), 100.0);
}

// A track opens at exactly five medals on the one before: with theOval at 4 a name containing
// "Monument" is locked, at 5 it opens. A name with none of these words is never locked.
bool EventSelector::IsLocked(const std::string& n) const {
  auto has = [&n](const char* word) { return n.find(word) != std::string::npos; };
  return (has("Monument") && theOval != 5) || (has("TheKey") && theMomument != 5) ||
         (has("Creature") && theKey != 5) || (has("Serpent") && theCreature != 5) ||
         (has("Capital") && theSerpent != 5);
}

void EventSelector::ShowEvent(int32_t at) {
  if (at < 0 || at >= int32_t(objects.size()) || !objects[size_t(at)]) return;
  GameObject& o = *objects[size_t(at)];
  // 1.
  o.SetActive(true);
  // 2. the tier caption; a stored value outside the five shows none
  IStore* store = &ServicesOf(engine()).store();
  // With nothing stored, child 1, the incomplete caption, is lit; 0 means no caption.
  int child = 1;
  if (store && store->HasKey(o.name)) {
    std::string value = store->GetString(o.name);
    child = 0;
    for (size_t i = 0; i < kTierValues.size(); ++i)
      if (value == kTierValues[i]) child = int(i) + 1;
  }
  if (child > 0)
    if (Transform* c = o.transform().GetChild(child))
      if (auto* label = c->gameObject().GetComponent<Text>()) label->SetEnabled(true);
  // 3.
  bool locked = IsLocked(o.name);
  SetShown(lockPanel, locked);
  if (beginImage) beginImage->SetEnabled(!locked);
  if (beginText) beginText->SetEnabled(!locked);
  if (beginButton) beginButton->interactable = !locked;
}

void EventSelector::Cycle(int step) {
  if (!canCycle || objects.empty()) return;
  if (myAudio && cycleBeep) myAudio->PlayOneShot(cycleBeep);
  if (feedback)
    ServicesOf(engine()).haptics().Selection();
  // The old event is hidden before index moves; afterwards its position would be lost and it would
  // stay on screen.
  if (index >= 0 && index < int32_t(objects.size())) SetShown(objects[size_t(index)], false);
  const int32_t count = int32_t(objects.size());
  // The remainder keeps its sign in C++, hence the added count: with 5 events, 0 - 1 gives -1,
  // then 4, while 4 + 1 wraps to 0.
  index = ((index + step) % count + count) % count;
  ShowEvent(index);
}

void EventSelector::CycleLeft() { Cycle(-1); }
void EventSelector::CycleRight() { Cycle(+1); }

void EventSelector::Hide() {
  canCycle = false;
  for (GameObject* o : objects) SetShown(o, false);
}

// Rereading the saved event drops a position that was browsed to but never begun.
void EventSelector::EnableCycle() {
  canCycle = true;
  ReadPrevEvent();
  ShowEvent(index);
}

void EventSelector::Begin() {
  Engine& e = engine();
  if (myAudio && menuForward) myAudio->PlayOneShot(menuForward);
  if (feedback)
    ServicesOf(e).haptics().Selection();
  if (index < 0 || index >= int32_t(objects.size()) || !objects[size_t(index)]) return;
  const std::string& scene = objects[size_t(index)]->name;
  // An event whose track has not been built into this game yet stays in the list but
  // cannot be begun.
  if (!e.HasScene(scene)) {
    e.log.Warning("[events] " + scene + " has no scene in this build; it cannot be begun yet");
    return;
  }
  // Saved only once the scene is known to exist, so a refused begin leaves the remembered event
  // alone.
  ServicesOf(e).store().SetInt(keys::kPrevEvent, index);
  e.LoadScene(scene);
}

void EventSelector::MasterReset() {
  // Empties the whole store, so the coin balance and the settings kept there go too.
  ServicesOf(engine()).store().DeleteAll();
  // The best runs go with the medals they were judged at: no ghost of an erased run.
  ServicesOf(engine()).recorder().ForgetBestRuns();
  engine().LoadScene(scenes::kMainMenu);
}

} // namespace cs
