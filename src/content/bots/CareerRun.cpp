#include "content/bots/CareerRun.h"

#include <cstdio>
#include <set>

#include "content/Scenes.h"
#include "content/bots/BotPilot.h"
#include "content/bots/EventRun.h"
#include "events/EventSelector.h"
#include "platform/IGameServices.h"
#include "platform/IStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTapPointer = 103;        // a finger of its own, apart from the event bot's
constexpr float kSettle = 0.5f;         // longer than any panel change or overlay motion
constexpr int kMaxEvents = keys::kEventCount;

// Passes every call on and keeps the achievement ids reported on the way.
class CountingGameServices final : public IGameServices {
public:
  explicit CountingGameServices(IGameServices& inner) : inner_(inner) {}
  std::set<std::string> reported;

  void SetDebugLogging(bool on) override { inner_.SetDebugLogging(on); }
  void Activate() override { inner_.Activate(); }
  void Authenticate(std::function<void(bool)> onDone) override { inner_.Authenticate(std::move(onDone)); }
  bool IsAuthenticated() const override { return inner_.IsAuthenticated(); }
  void ReportScore(int64_t score, std::string_view id, std::function<void(bool)> onDone) override {
    inner_.ReportScore(score, id, std::move(onDone));
  }
  void ReportProgress(std::string_view id, double percent) override {
    reported.emplace(id);
    inner_.ReportProgress(id, percent);
  }
  void ShowLeaderboard(std::string_view id) override { inner_.ShowLeaderboard(id); }
  void ShowAllLeaderboards() override { inner_.ShowAllLeaderboards(); }
  void ShowAchievements() override { inner_.ShowAchievements(); }

private:
  IGameServices& inner_;
};

bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }

// A finger down on a shown button's middle in one frame and up in the next.
bool Tap(Engine& e, const std::string& name, std::string& error) {
  GameObject* o = e.Find(name);
  Vec2 c;
  if (!o || !ScreenCentreOf(*o, c)) {
    error = "the menu shows no " + name;
    return false;
  }
  e.input.PushPointer({kTapPointer, PointerPhase::Down, c});
  e.Frame(kFrame);
  e.input.PushPointer({kTapPointer, PointerPhase::Up, c});
  e.Frame(kFrame);
  return true;
}

void Wait(Engine& e, float seconds) { e.RunSeconds(seconds, kFrame); }

// Taps the overlay's next button until the overlay has closed.
bool PageThrough(Engine& e, const char* overlay, const char* next, std::string& error) {
  for (int i = 0; i < 10 && Shown(e.Find(overlay)); ++i) {
    if (!Tap(e, next, error)) return false;
    Wait(e, kSettle);
  }
  if (Shown(e.Find(overlay))) {
    error = std::string(overlay) + " stays open after its pages";
    return false;
  }
  return true;
}

// The event the picker shows, as the screen shows it.
struct Shown_ {
  std::string name;
  bool locked = true;
  bool medal = false; // a tier caption other than "Incomplete"
};

Shown_ ShownEvent(EventSelector& picker) {
  Shown_ s;
  for (GameObject* o : picker.objects)
    if (o && o->activeSelf()) {
      s.name = o->name;
      Transform* none = o->transform().GetChild(1);
      s.medal = true;
      if (none)
        if (auto* t = none->gameObject().GetComponent<Text>(); t && t->enabled()) s.medal = false;
    }
  s.locked = Shown(picker.lockPanel);
  return s;
}

int TracksOpen(EventSelector& picker) {
  int open = 0;
  for (std::string_view prefix : keys::kTrackPrefixes)
    if (!picker.IsLocked(keys::EventKey(prefix, 1))) ++open;
  return open;
}

// From the main panel to a begun event; false with `error`, or with `done` when nothing
// is left to play.
bool BeginNext(Engine& e, bool untilMedals, std::string& chosen, bool& done, std::string& error) {
  done = false;
  if (!Tap(e, "EventsBTN", error)) return false;
  Wait(e, kSettle);
  if (!PageThrough(e, "TutorialOverlay", "TutorialNextBTN", error)) return false;
  EventSelector* picker = e.FindObjectOfType<EventSelector>();
  if (!picker || !picker->canCycle) {
    error = "the event panel did not open its picker";
    return false;
  }
  // Step right through the whole list once, from where the picker opened: the first open
  // event without a medal wins. Failing that, a full turn brings the picker back where it
  // opened, and it steps on to the first open event after that one (or that one itself).
  const int count = int(picker->objects.size());
  bool found = false;
  int fallback = -1;
  for (int i = 0; i < count && !found; ++i) {
    Shown_ s = ShownEvent(*picker);
    bool playable = !s.locked && e.HasScene(s.name);
    if (playable && !s.medal) {
      found = true;
      break;
    }
    if (playable && (i == 0 || fallback <= 0)) fallback = i; // a later one beats the one it opened on
    if (!Tap(e, "EventRightBTN", error)) return false;
  }
  if (!found) {
    if (untilMedals || fallback < 0) {
      done = true;
      return Tap(e, "EventsBackBTN", error);
    }
    for (int i = 0; i < fallback; ++i)
      if (!Tap(e, "EventRightBTN", error)) return false;
  }
  chosen = ShownEvent(*picker).name;
  if (!Tap(e, "EventBeginBTN", error)) return false;
  if (e.activeScene().name != chosen) {
    error = "BEGIN on " + chosen + " did not load its scene";
    return false;
  }
  return true;
}

} // namespace

CareerResult RunCareer(Engine& e, const CareerOptions& options) {
  CareerResult r;
  e.random.Seed(options.seed);
  if (e.scenes().empty()) RegisterScenes(e); // once, as for an event run
  Services& services = ServicesOf(e);
  IGameServices& original = services.gameServices();
  CountingGameServices counting(original);
  services.SetGameServices(counting);
  IStore& store = services.store();

  auto finish = [&](bool ok, std::string error) {
    r.ok = ok;
    r.error = std::move(error);
    for (std::string_view k : keys::kEventKeys) {
      std::optional<MedalTier> t = ParseStoredMedal(store.GetString(k));
      if (t && *t >= MedalTier::Bronze) ++r.medals;
    }
    r.balance = store.GetInt(keys::kCoinBalance);
    if (auto* picker = e.FindObjectOfType<EventSelector>()) r.unlocked = TracksOpen(*picker);
    r.achievements = int(counting.reported.size());
    services.SetGameServices(original);
    return r;
  };

  std::string error;
  e.LoadSceneNow(scenes::kMainMenu);
  Wait(e, kSettle);
  // A first start: the welcome pages over the garage, a first car bought (car 0), then on
  // to the main panel.
  if (!PageThrough(e, "WelcomeOverlay", "WelcomeNextBTN", error)) return finish(false, error);
  if (Shown(e.Find("GaragePanel"))) {
    if (!Tap(e, "BuyBTN", error)) return finish(false, error);
    Wait(e, kSettle);
    if (!Tap(e, "ConfirmBTN", error)) return finish(false, error);
    Wait(e, kSettle);
    if (!Tap(e, "GarageMainMenuBTN", error)) return finish(false, error);
    Wait(e, kSettle);
  }
  const int limit = options.events > 0 ? options.events : kMaxEvents;
  for (int n = 0; n < limit; ++n) {
    std::string chosen;
    bool done = false;
    // The wallet's reminders cover the menu until dismissed.
    for (const char* reminder : {"CustomizationReminder", "VehicleReminder"})
      if (Shown(e.Find(reminder)) && !Tap(e, std::string(reminder) + "DismissBTN", error)) return finish(false, error);
    if (!BeginNext(e, options.events <= 0, chosen, done, error)) return finish(false, error);
    if (done) break;
    EventRunResult run = PlayLoadedEvent(e, chosen);
    if (!run.ok) return finish(false, chosen + ": " + run.error);
    r.events.push_back({chosen, run.tier, run.coins, store.GetInt(keys::kCoinBalance)});
    if (!Tap(e, "MenuBTN", error)) return finish(false, error);
    if (e.activeScene().name != scenes::kMainMenu) return finish(false, "MENU on the results did not return to the menu");
    Wait(e, kSettle);
    // Until the first car is bought, every menu start is a first run: welcome and garage again.
    if (!PageThrough(e, "WelcomeOverlay", "WelcomeNextBTN", error)) return finish(false, error);
    if (Shown(e.Find("GaragePanel"))) {
      if (!Tap(e, "GarageMainMenuBTN", error)) return finish(false, error);
      Wait(e, kSettle);
    }
  }
  return finish(true, "");
}

std::string FormatCareerEventLine(const CareerEvent& ev) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "event=%s medal=%s coins=%d balance=%d", ev.event.c_str(),
                std::string(StoredMedalName(ev.tier)).c_str(), int(ev.coins), int(ev.balance));
  return buf;
}

std::string FormatCareerLine(const CareerResult& r) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "career events=%zu medals=%d balance=%d unlocked=%d achievements=%d", r.events.size(),
                r.medals, int(r.balance), r.unlocked, r.achievements);
  return buf;
}

} // namespace cs
