#pragma once
// One run of the event that a track scene stands for: spawns the selected car at the start
// point behind the start panel, counts down, times the run, ends it at the finish trigger,
// then scores it (ShowScoreboard): stars in four categories, a medal, coins, the stored best
// finish, the first-medal achievement, the double-coins advert and the replay. It also owns
// the pause overlay, restart and back-to-menu, the mute during pause and the recording.
//
//   Awake          spawn the car, aim the wheel, settle routine (DelayRB)
//   Start          the saved haptics setting
//   Update         run timer; key A toggles the clock
//   Begin          start panel -> countdown (CountDown)
//   EventFinished  finish trigger -> results (ShowScoreboard)
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UI.h"
#include "events/MedalTier.h"
#include "events/Scoring.h"
#include "platform/IRewardedAds.h"

namespace cs {

class IRecorder;

class CarController;
class FollowCam;
class GhostCar;
class LineManager;
class MusicManager;

class EventManager : public Component {
public:
  Rigidbody* playerRb = nullptr;          // the spawned car's body; set at creation
  CarController* carController = nullptr; // the spawned car's driving model; set at creation
  Camera* trackCamera = nullptr;          // overview camera behind the start and end panels
  Camera* gameCamera = nullptr;           // the chase camera while driving
  FollowCam* followCam = nullptr;         // its target is set at creation
  std::vector<Template> carModels;        // one per car, in the garage's order
  Transform* startPos = nullptr;          // start position and heading
  LineManager* lineManager = nullptr;     // the driving-line sampler

  float angleTarget1 = 0, angleTarget2 = 0, angleTarget3 = 0; // mean sideways speed, higher is better
  float lineTarget1 = 0, lineTarget2 = 0, lineTarget3 = 0;    // mean line distance, lower is better
  float speedTarget1 = 0, speedTarget2 = 0, speedTarget3 = 0; // run time in seconds, lower is better
  float styleTarget1 = 0, styleTarget2 = 0, styleTarget3 = 0; // drift initiations

  int32_t platinum = 0, gold = 0, silver = 0, bronze = 0; // least star totals per medal

  Color incompleteColor{0.5f, 0.5f, 0.5f, 1}, bronzeColor{0.8f, 0.5f, 0.2f, 1}, silverColor{0.75f, 0.75f, 0.8f, 1},
      goldColor{1, 0.84f, 0, 1}, platinumColor{0.9f, 0.95f, 1, 1};
  int32_t bronzeCoins = 0, silverCoins = 0, goldCoins = 0, platinumCoins = 0;

  GameObject* startPanel = nullptr;
  GameObject* endPanel = nullptr;
  GameObject* pausePanel = nullptr;
  GameObject* doubleCoinsButton = nullptr;
  GameObject* replayButton = nullptr;
  Text* readyText = nullptr;
  Text* goText = nullptr;
  Text* finishText = nullptr;
  Text* coinsEarnedText = nullptr;
  Text* coinBalanceText = nullptr;
  Text* incompleteText = nullptr;
  Text* bronzeText = nullptr;
  Text* silverText = nullptr;
  Text* goldText = nullptr;
  Text* platinumText = nullptr;
  Image* medalImage = nullptr;
  Image* wheelImage = nullptr; // the steering dial's turning image
  Image* brakeImage = nullptr;
  Image* pauseImage = nullptr;
  std::array<Image*, 3> angleStars{};
  std::array<Image*, 3> lineStars{};
  std::array<Image*, 3> speedStars{};
  std::array<Image*, 3> styleStars{};

  int32_t coinsEarned = 0;   // coins paid for this run
  bool eventStarted = false; // the run is live (from the go caption to the finish)
  float timer = 0;           // seconds of run time
  bool isPaused = false;     // the pause overlay is up
  bool incomplete = false;   // the run ended without a medal

  MusicManager* musicManager = nullptr; // the persistent music player; may be absent
  AudioMixer* masterMixer = nullptr;    // exposes "MasterVol" (decibels)
  AudioSource* myAudio = nullptr;       // own sound source
  std::shared_ptr<const AudioClip> confirm, menuForward, menuBack;
  bool tutorial = false;                // the scene is a tutorial scene
  bool feedback = true;                 // haptic feedback on
  GhostCar* ghost = nullptr;            // the best run's ghost, set off by Begin; may be absent

  // --- operations (UI buttons) -----------------------------------------------------------
  void Begin();
  void EventFinished();
  void TogglePause();
  void Restart();
  void MainMenu();
  void DoubleCoins();
  void ViewReplay();
  void OnAdResult(AdResult result); // the rewarded advert's result callback

  // Results of the last scoring, for the end panel, tools and tests.
  MedalTier resultTier = MedalTier::Incomplete;
  int32_t starTotal = 0;
  float driftPercentage = 0;
  RunJudgement judgement;   // what the results scored: values, stars, the drift gate

  // The run so far, measured and judged by the results' own rules (the live meters).
  RunFigures Figures() const;
  EventTargets Targets() const;
  RunJudgement JudgeNow() const { return JudgeRun(Figures(), Targets()); }

  void Awake() override;
  void Start() override;
  void Update() override;

private:
  // The recording carries the car and the look it is driven with ("Car", "Paint", "Wheels",
  // "Hood", "Spoiler"), so its replay shows that car.
  void RecordCarLook(IRecorder& rec) const;
  Routine DelayRB();
  Routine CountDown();
  Routine ShowScoreboard();
  void Pulse(bool success = false);
  void PlayClip(const std::shared_ptr<const AudioClip>& clip);
  void SetControlsShown(bool shown);
  int32_t spawnedCar_ = -1; // the index of the car spawned, -1 when none
  void SetMasterVolume(float db);
  void LeaveScene(const std::shared_ptr<const AudioClip>& clip, bool reload);
  Ref<EventManager> self_;
  bool replayShown_ = false; // the end panel stepped aside for the replay player
};

} // namespace cs
