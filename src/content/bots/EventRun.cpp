#include "content/bots/EventRun.h"

#include <cmath>
#include <cstdio>

#include "content/bots/BotDriver.h"
#include "content/bots/BotPilot.h"
#include "content/bots/TutorialRun.h"
#include "events/FinishGate.h"
#include "content/Scenes.h"
#include "engine/ui/UI.h"
#include "driving/CarController.h"
#include "events/EventManager.h"
#include "events/LineManager.h"

namespace cs {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTapPointer = 102;        // the bot's third finger: the wheel and the brake have 100 and 101
constexpr float kSettleSeconds = 0.35f; // the car drops onto its springs before BEGIN is pressed
constexpr float kResultsHold = 1.5f;    // the end panel's wait before the replay offer

// A finger down on the object's middle in one frame and up in the next: a click when
// nothing else lies on top of it.
bool Tap(Engine& e, const GameObject& o, float& clock) {
  if (!TapOnScreen(e, o, kTapPointer, kFrame)) return false;
  clock += 2 * kFrame;
  return true;
}

// Stars the end panel shows earned in one category (an earned star is tinted yellow).
int EarnedStars(const std::array<Image*, 3>& stars) {
  const Color tint{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  int n = 0;
  for (const Image* img : stars)
    if (img && std::abs(img->color.r - tint.r) < 1e-3f && std::abs(img->color.g - tint.g) < 1e-3f &&
        std::abs(img->color.b - tint.b) < 1e-3f)
      ++n;
  return n;
}

bool Shown(const GameObject* o) { return o && o->activeInHierarchy(); }

EventRunResult Fail(EventRunResult r, const std::string& why) {
  r.ok = false;
  r.error = why;
  return r;
}

// One run in the loaded scene, from the start panel to the complete results.
EventRunResult PlayRun(Engine& e, const std::string& name, const std::function<void(BotDriver&)>& setUp,
                       float maxGameSeconds) {
  EventRunResult r;
  r.event = name;
  float clock = 0;
  Ref<EventManager> run(e.FindObjectOfType<EventManager>());
  if (!run) return Fail(r, "the scene has no EventManager");

  for (int i = 0; i < int(std::ceil(kSettleSeconds / kFrame)); ++i) e.Frame(kFrame);
  clock += std::ceil(kSettleSeconds / kFrame) * kFrame;
  // A tutorial's lessons cover the start panel until they are paged through.
  std::string lessons;
  if (!PageThroughLessons(e, clock, lessons)) return Fail(r, lessons);
  GameObject* begin = e.Find("BeginBTN");
  if (!begin) return Fail(r, "the start panel has no BEGIN button (BeginBTN)");
  if (!Tap(e, *begin, clock)) return Fail(r, "the BEGIN button has no place on the screen");
  if (!run) return Fail(r, "the scene was left when BEGIN was pressed");
  if (Shown(run->startPanel) || !run->carController)
    return Fail(r, "pressing BEGIN did not start the countdown");

  GameObject& botObj = e.CreateObject("Bot");
  BotDriver& bot = botObj.AddComponent<BotDriver>();
  bot.car = run->carController;
  if (setUp) setUp(bot);

  Ref<FinishGate> gateRef(e.FindObjectOfType<FinishGate>());
  // Far more than a slow drive needs: 5 units a second over the whole distance; never more
  // than the game-time limit, whatever the finish's distance is (NaN fails every test, so
  // it is asked the other way round).
  const float wanted = 30.0f + (gateRef ? gateRef->requiredDistance / 5.0f : 300.0f);
  const float limit = wanted < maxGameSeconds ? wanted : maxGameSeconds;
  float endShownAt = -1;
  for (;;) {
    e.Frame(kFrame);
    clock += kFrame;
    if (!run) return Fail(r, "the scene was left during the run");
    if (endShownAt < 0 && Shown(run->endPanel)) endShownAt = clock;
    if (Shown(run->replayButton) || (endShownAt >= 0 && clock - endShownAt >= kResultsHold + kFrame)) break;
    if (clock > limit) {
      char buf[256];
      if (gateRef)
        std::snprintf(buf, sizeof buf, "the run did not reach its results within %.0f s of game time (%.0f of %.0f units driven, %d of %d checkpoints passed)",
                      double(limit), double(gateRef->travelled), double(gateRef->requiredDistance), gateRef->nextCheckpoint,
                      int(gateRef->checkpoints.size()));
      else
        std::snprintf(buf, sizeof buf, "the run did not reach its results within %.0f s of game time", double(limit));
      return Fail(r, buf);
    }
  }

  r.tier = run->resultTier;
  r.stars = run->starTotal;
  r.angle = EarnedStars(run->angleStars);
  r.line = EarnedStars(run->lineStars);
  r.speed = EarnedStars(run->speedStars);
  r.style = EarnedStars(run->styleStars);
  r.coins = run->coinsEarned;
  r.time = run->timer;
  r.drift = run->driftPercentage;
  r.gameSeconds = clock;
  if (run->carController) {
    r.avgAngle = run->carController->GetAverageAngle();
    r.initiations = run->carController->initiations;
  }
  r.avgLine = run->lineManager ? run->lineManager->GetAverageDist() : std::nanf("");
  if (r.angle + r.line + r.speed + r.style != r.stars)
    return Fail(r, "the end panel shows " + std::to_string(r.angle + r.line + r.speed + r.style) +
                       " stars but the run scored " + std::to_string(r.stars));
  r.ok = true;
  return r;
}

} // namespace

EventRunResult PlayLoadedEvent(Engine& e, const std::string& name, const std::function<void(BotDriver&)>& setUp) {
  return PlayRun(e, name, setUp, kMaxRunGameSeconds);
}

std::vector<EventRunResult> RunBotEvent(Engine& e, const std::string& name, int runs, uint64_t seed) {
  return RunBotEvent(e, name, runs, seed, {});
}

std::vector<EventRunResult> RunBotEvent(Engine& e, const std::string& name, int runs, uint64_t seed,
                                        const std::function<void(BotDriver&)>& setUp, float maxGameSeconds) {
  std::vector<EventRunResult> results;
  if (runs <= 0) return results;
  e.random.Seed(seed);
  // Registered once: registering again to look for a missing name would report every event
  // file's events as "registered already".
  if (e.scenes().empty()) RegisterScenes(e);
  if (!e.HasScene(name)) {
    EventRunResult r;
    r.event = name;
    results.push_back(Fail(r, "no scene named \"" + name + "\""));
    return results;
  }
  e.LoadSceneNow(name);
  for (int i = 0; i < runs; ++i) {
    results.push_back(PlayRun(e, name, setUp, maxGameSeconds));
    if (!results.back().ok || i + 1 == runs) break;
    // The next run: RESTART on the end panel reloads the scene at the end of the frame.
    Ref<EventManager> old(e.FindObjectOfType<EventManager>());
    GameObject* restart = e.Find("RestartBTN");
    float clock = 0;
    if (!restart || !Tap(e, *restart, clock) || old || !e.FindObjectOfType<EventManager>()) {
      EventRunResult r;
      r.event = name;
      results.push_back(Fail(r, "pressing RESTART on the end panel did not start a fresh run"));
      break;
    }
  }
  return results;
}

std::string FormatEventLine(const EventRunResult& r) {
  char buf[400];
  if (!r.ok) {
    std::snprintf(buf, sizeof buf, "event=%s error=%s", r.event.c_str(), r.error.c_str());
    return buf;
  }
  std::string medal(StoredMedalName(r.tier));
  std::snprintf(buf, sizeof buf, "event=%s medal=%s stars=%d angle=%d line=%d speed=%d style=%d coins=%d time=%.2f drift=%.1f "
                "avgAngle=%.2f avgLine=%.2f initiations=%d",
                r.event.c_str(), medal.c_str(), int(r.stars), r.angle, r.line, r.speed, r.style, int(r.coins), double(r.time),
                double(r.drift), double(r.avgAngle), double(r.avgLine), int(r.initiations));
  return buf;
}

} // namespace cs
