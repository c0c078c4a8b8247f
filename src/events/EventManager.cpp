#include "events/EventManager.h"

#include <charconv>
#include <cmath>
#include <string>

#include "driving/CarController.h"
#include "driving/FollowCam.h"
#include "events/GhostCar.h"
#include "events/LineManager.h"
#include "events/Scoring.h"
#include "frontend/MusicManager.h"
#include "platform/IGameServices.h"
#include "platform/IHaptics.h"
#include "platform/IRecorder.h"
#include "platform/IStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

// Numbers in log lines and labels read as the shortest text that reads back the same.
std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

constexpr Color kStarTint{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};

void Show(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
void Show(Component* c, bool on) {
  if (c) c->gameObject().SetActive(on);
}
bool Shown(const Component* c) { return c && c->gameObject().activeSelf(); }
void SetText(Text* t, const std::string& s) {
  if (t) t->text = s;
}

} // namespace

// --- creation ------------------------------------------------------------------------------

void EventManager::Awake() {
  self_ = this;
  IStore& store = ServicesOf(engine()).store();
  // 1-2. the saved car at the start point
  int32_t index = store.GetInt(keys::kSelectedCar);
  if (index < 0 || index >= int32_t(carModels.size())) {
    if (!carModels.empty())
      engine().log.Warning("EventManager: saved selectedCar " + std::to_string(index) + " is not in the car list (" +
                           std::to_string(carModels.size()) + " cars); spawning car 0");
    index = 0;
  }
  if (carModels.empty() || !startPos) {
    engine().log.Error("EventManager: the scene has no car templates or no start point; no car is spawned");
  } else {
    GameObject& car = engine().Instantiate(carModels[size_t(index)], startPos->position(), startPos->rotation());
    spawnedCar_ = index;
    // 3. the chase camera follows the car's first child
    if (followCam) followCam->target = car.transform().GetChild(0);
    // 4. body and driving model; the car's appearance paints itself
    playerRb = car.GetComponent<Rigidbody>();
    carController = car.GetComponent<CarController>();
    if (carController) carController->SetEnabled(true);
  }
  // 5. the dial points at the start heading, so the car does not turn when the run starts
  if (wheelImage && startPos) {
    float yaw = EulerAngles(startPos->rotation()).y;
    wheelImage->transform().SetRotation(AngleAxis(-yaw, vec3::forward));
  }
  // 6. partners
  musicManager = engine().FindObjectOfType<MusicManager>();
  if (!myAudio) myAudio = GetComponent<AudioSource>();
  if (!masterMixer) masterMixer = &engine().audio().mixer;
  // 7. let the car drop onto the track, then hold it
  StartRoutine(DelayRB());
  // 8.
  if (scenes::IsTutorial(engine().activeScene().name)) tutorial = true;
}

void EventManager::Start() {
  IStore& store = ServicesOf(engine()).store();
  if (store.HasKey(keys::kFeedback) && store.GetInt(keys::kFeedback) == 0) feedback = false;
}

Routine EventManager::DelayRB() {
  co_await Seconds(0.25f);
  if (playerRb) playerRb->SetKinematic(true);
}

// --- per frame -----------------------------------------------------------------------------

void EventManager::Update() {
  if (eventStarted) timer += engine().time.deltaTime();
  // The results come back when the replay player closes.
  if (replayShown_ && !ServicesOf(engine()).recorder().IsPlaying()) {
    replayShown_ = false;
    Show(endPanel, true);
  }
  if (engine().input.GetKeyDown(Key::A)) engine().time.timeScale = engine().time.timeScale == 1.0f ? 0.0f : 1.0f;
}

// --- run flow ------------------------------------------------------------------------------

void EventManager::RecordCarLook(IRecorder& rec) const {
  if (spawnedCar_ < 0) return;
  // The keys the car's appearance fitted it from when it was created (absent: its built-in look).
  IStore& store = ServicesOf(engine()).store();
  rec.SetMetadata("Car", std::to_string(spawnedCar_));
  const std::string paint = keys::CarKey(spawnedCar_, keys::kPrimarySuffix);
  if (store.HasKey(paint)) rec.SetMetadata("Paint", store.GetString(paint));
  const std::pair<const char*, std::string_view> styles[] = {
      {"Wheels", keys::kWheelStyleSuffix}, {"Hood", keys::kHoodStyleSuffix}, {"Spoiler", keys::kSpoilerStyleSuffix}};
  for (const auto& [name, suffix] : styles) {
    const std::string key = keys::CarKey(spawnedCar_, suffix);
    if (store.HasKey(key)) rec.SetMetadata(name, std::to_string(store.GetInt(key)));
  }
}

void EventManager::Begin() {
  Pulse();
  if (playerRb) playerRb->SetKinematic(false);
  PlayClip(confirm);
  if (gameCamera) gameCamera->SetEnabled(true);
  if (trackCamera) trackCamera->SetEnabled(false);
  Show(startPanel, false);
  if (musicManager) musicManager->FadeOff();
  StartRoutine(CountDown());
  IRecorder& rec = ServicesOf(engine()).recorder();
  if (rec.IsSupported() && !tutorial) {
    rec.StartRecording();
    RecordCarLook(rec);
  }
  // The ghost sets off with the recording it was made from: both count from the begin.
  if (ghost) ghost->Begin();
}

Routine EventManager::CountDown() {
  Show(readyText, true);
  SetControlsShown(true);
  co_await Seconds(3);
  Show(readyText, false);
  Show(goText, true);
  eventStarted = true;
  if (playerRb) playerRb->SetKinematic(false);
  co_await Seconds(1);
  Show(readyText, false);
  Show(goText, false);
}

void EventManager::EventFinished() {
  if (!eventStarted) return; // a finish before the run is live, or a second crossing
  if (musicManager) musicManager->FadeOn();
  Show(finishText, true);
  if (playerRb) playerRb->SetKinematic(true);
  eventStarted = false;
  StartRoutine(ShowScoreboard());
}

void EventManager::TogglePause() {
  Pulse();
  if (isPaused) {
    isPaused = false;
    Show(pausePanel, false);
    PlayClip(confirm);
    engine().time.timeScale = 1;
    SetControlsShown(true);
    SetMasterVolume(0);
  } else {
    PlayClip(menuForward);
    isPaused = true;
    Show(pausePanel, true);
    engine().time.timeScale = 0;
    SetControlsShown(false);
    SetMasterVolume(-80);
  }
}

void EventManager::Restart() { LeaveScene(confirm, true); }
void EventManager::MainMenu() { LeaveScene(menuBack, false); }

void EventManager::LeaveScene(const std::shared_ptr<const AudioClip>& clip, bool reload) {
  Pulse();
  IRecorder& rec = ServicesOf(engine()).recorder();
  if (rec.IsSupported() && rec.IsRecording()) rec.StopRecording();
  PlayClip(clip);
  SetMasterVolume(0);
  engine().time.timeScale = 1;
  if (reload)
    engine().LoadScene(engine().activeScene().buildIndex);
  else
    engine().LoadScene(scenes::kMainMenu);
}

// --- results -------------------------------------------------------------------------------

Routine EventManager::ShowScoreboard() {
  Log& log = engine().log;
  Services& services = ServicesOf(engine());
  IStore& store = services.store();
  // 1-2. the controls leave the screen
  SetControlsShown(false);
  co_await Seconds(2);

  // 3. drift share of the run
  starTotal = 0;
  judgement = JudgeNow();
  driftPercentage = judgement.driftPercentage;
  log.Info("Drift Percentage: " + FormatFloat(driftPercentage));

  // 4-8. the four categories, only from 45 % drifting up (NaN fails the test)
  auto tint = [](std::array<Image*, 3>& stars, int n) {
    for (int i = 0; i < n && i < 3; ++i)
      if (stars[size_t(i)]) stars[size_t(i)]->color = kStarTint;
  };
  if (judgement.judged) {
    int n = judgement.Earned(Category::Angle);
    tint(angleStars, n);
    starTotal += n;
    log.Info("Avg angle : " + FormatFloat(judgement.angle));

    n = judgement.Earned(Category::Line);
    tint(lineStars, n);
    starTotal += n;
    if (n == 3) log.Info("3 star");
    log.Info("Line : " + FormatFloat(judgement.line));

    timer = judgement.time;
    n = judgement.Earned(Category::Speed);
    tint(speedStars, n);
    starTotal += n;
    log.Info("Speed : " + FormatFloat(timer));

    n = judgement.Earned(Category::Style);
    tint(styleStars, n);
    starTotal += n;
    log.Info("Initiations : " + std::to_string(judgement.initiations));
  }

  // 9. the stored best finish of this event
  const std::string sceneName = engine().activeScene().name;
  const std::optional<MedalTier> bestTier = ReadBestFinish(store, sceneName, log);
  const std::string best = bestTier ? std::string(StoredMedalName(*bestTier)) : std::string();

  // 10. the tier
  resultTier = ChooseTier(starTotal, platinum, gold, silver, bronze);

  if (resultTier != MedalTier::Incomplete) {
    // 11. a medal: tint, caption, coins, best finish, first medal
    struct TierView {
      Color color;
      Text* caption;
      int32_t coins;
    };
    TierView v = resultTier == MedalTier::Platinum ? TierView{platinumColor, platinumText, platinumCoins}
                 : resultTier == MedalTier::Gold   ? TierView{goldColor, goldText, goldCoins}
                 : resultTier == MedalTier::Silver ? TierView{silverColor, silverText, silverCoins}
                                                   : TierView{bronzeColor, bronzeText, bronzeCoins};
    if (medalImage) medalImage->color = v.color;
    Show(v.caption, true);
    coinsEarned = v.coins;
    SetText(coinsEarnedText, std::to_string(coinsEarned));
    int32_t balance = AddCoins(store.GetInt(keys::kCoinBalance), v.coins);
    store.SetInt(keys::kCoinBalance, balance);
    SetText(coinBalanceText, std::to_string(balance));
    if (UpgradesBestFinish(best, resultTier)) store.SetString(sceneName, StoredMedalName(resultTier));
    // A practice lap's medal is no event's: the first-medal achievement waits for a real one.
    if (!tutorial && !store.HasKey(keys::kFirstMedal)) {
      store.SetInt(keys::kFirstMedal, 1);
      services.gameServices().ReportProgress(services.gameServiceIds().achievement_warming_the_tires, 100.0);
    }
  } else {
    // 12. no medal: nothing is paid or stored
    incomplete = true;
    if (medalImage) medalImage->color = incompleteColor;
    Show(incompleteText, true);
    SetText(coinBalanceText, std::to_string(store.GetInt(keys::kCoinBalance)));
  }

  // 13. the end panel over the track camera
  Show(finishText, false);
  Show(endPanel, true);
  if (gameCamera) gameCamera->SetEnabled(false);
  if (trackCamera) trackCamera->SetEnabled(true);

  // 14. the double-coins offer
  // A medal that pays nothing (the tutorial's) has nothing to double: no advert for it.
  if (!incomplete && coinsEarned > 0 && services.adverts().IsReady(kRewardedPlacement)) Show(doubleCoinsButton, true);

  // 15-16. close the recording and offer the replay. A tutorial run recorded nothing: the
  // last recording is an earlier event's, and naming it after this run would relabel it.
  co_await Seconds(1.5f);
  IRecorder& rec = ServicesOf(engine()).recorder();
  if (rec.IsSupported() && !tutorial) {
    rec.StopRecording();
    rec.SetMetadata("Event", sceneName);
    MedalTier shown = Shown(platinumText) ? MedalTier::Platinum
                      : Shown(goldText)   ? MedalTier::Gold
                      : Shown(silverText) ? MedalTier::Silver
                      : Shown(bronzeText) ? MedalTier::Bronze
                                          : MedalTier::Incomplete;
    rec.SetMetadata("Medal", RecordingMedalName(shown));
    rec.SetMetadata("Time", FormatFloat(timer));
    // A judged run may become the event's ghost; one that was not judged never does.
    if (IsJudged(driftPercentage)) rec.OfferBestRun(sceneName, int(resultTier), starTotal);
    Show(replayButton, true);
  }
}

void EventManager::DoubleCoins() {
  Pulse();
  Ref<EventManager> self = this;
  ServicesOf(engine()).adverts().Show(kRewardedPlacement, [self](AdResult r) {
    if (self) self->OnAdResult(r); // the scene may have been left while the advert showed
  });
}

void EventManager::OnAdResult(AdResult result) {
  switch (result) {
  case AdResult::Failed:
    engine().log.Error("The ad failed to be shown.");
    break;
  case AdResult::Skipped:
    engine().log.Info("The ad was skipped before reaching the end.");
    break;
  case AdResult::Finished: {
    IStore& store = ServicesOf(engine()).store();
    int32_t balance = AddCoins(store.GetInt(keys::kCoinBalance), coinsEarned);
    store.SetInt(keys::kCoinBalance, balance);
    SetText(coinBalanceText, std::to_string(balance));
    SetText(coinsEarnedText, std::to_string(AddCoins(coinsEarned, coinsEarned)));
    Show(doubleCoinsButton, false);
    Pulse(true);
    break;
  }
  }
}

void EventManager::ViewReplay() {
  Pulse();
  IRecorder& rec = ServicesOf(engine()).recorder();
  rec.PlayLastRecording();
  // The results step aside for the full-screen player (Update brings them back).
  if (rec.IsPlaying()) {
    Show(endPanel, false);
    replayShown_ = true;
  }
}

// --- the run so far -------------------------------------------------------------------------

RunFigures EventManager::Figures() const {
  RunFigures f;
  f.runTime = timer;
  if (carController) {
    f.driftTime = carController->driftTime;
    f.averageAngle = carController->GetAverageAngle();
    f.initiations = carController->initiations;
  }
  if (lineManager) f.averageDistance = lineManager->GetAverageDist();
  return f;
}

EventTargets EventManager::Targets() const {
  EventTargets t;
  t.of[size_t(Category::Angle)] = {angleTarget1, angleTarget2, angleTarget3};
  t.of[size_t(Category::Line)] = {lineTarget1, lineTarget2, lineTarget3};
  t.of[size_t(Category::Speed)] = {speedTarget1, speedTarget2, speedTarget3};
  t.of[size_t(Category::Style)] = {styleTarget1, styleTarget2, styleTarget3};
  return t;
}

// --- helpers -------------------------------------------------------------------------------

void EventManager::Pulse(bool success) {
  if (!feedback) return;
  IHaptics& h = ServicesOf(engine()).haptics();
  success ? h.Success() : h.Selection();
}

void EventManager::PlayClip(const std::shared_ptr<const AudioClip>& clip) {
  if (myAudio && clip) myAudio->PlayOneShot(clip);
}

void EventManager::SetControlsShown(bool shown) {
  if (wheelImage) wheelImage->SetEnabled(shown);
  if (brakeImage) brakeImage->SetEnabled(shown);
  if (pauseImage) pauseImage->SetEnabled(shown);
}

void EventManager::SetMasterVolume(float db) {
  if (masterMixer) masterMixer->SetFloat("MasterVol", db);
}

} // namespace cs
