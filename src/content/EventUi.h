#pragma once
// The track screen's UI, on one canvas (reference 1920 x 1080) over the driving controls:
//
//   StartPanel   the event's name and summary, "BEGIN" (BeginBTN) and "MENU" (StartMenuBTN)
//   ReadyText, GoText, FinishText        "READY", "GO!", "FINISH"
//   SteeringWheel / WheelImage, BrakeBTN, PauseBTN   the driving controls (SceneParts)
//   PausePanel   "RESUME", "RESTART", "MENU"
//   EndPanel     "ANGLE", "LINE", "SPEED", "STYLE" with three stars each, the medal and its
//                caption ("INCOMPLETE" … "PLATINUM"), coins earned and balance, "DOUBLE COINS"
//                (DoubleCoinsBTN), "REPLAY" (ReplayBTN), "RESTART" (RestartBTN), "MENU" (MenuBTN)
//
// BuildEventUi builds it, wires every UI field of the event run and binds the buttons to the
// run's operations. Everything starts as the run's first state shows it: the start panel up,
// the captions, panels, result buttons and tier captions hidden, the controls switched off.
#include <array>

#include "content/SceneParts.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"

namespace cs {

class EventManager;
struct EventData;

inline constexpr Color kUnearnedStar{0.3f, 0.31f, 0.34f, 1}; // a star's scene colour; earned ones are tinted

struct EventUi {
  DrivingHud hud;
  GameObject* startPanel = nullptr;
  Button* beginButton = nullptr;
  Button* startMenuButton = nullptr;
  Text* readyText = nullptr;
  Text* goText = nullptr;
  Text* finishText = nullptr;
  GameObject* pausePanel = nullptr;
  Button* resumeButton = nullptr;
  Button* pauseRestartButton = nullptr;
  Button* pauseMenuButton = nullptr;
  GameObject* endPanel = nullptr;
  std::array<std::array<Image*, 3>, 4> stars{}; // angle, line, speed, style
  Image* medalImage = nullptr;
  std::array<Text*, 5> tierTexts{};             // incomplete, bronze, silver, gold, platinum
  Text* coinsEarnedText = nullptr;
  Text* coinBalanceText = nullptr;
  Button* doubleCoinsButton = nullptr;
  Button* replayButton = nullptr;
  Button* restartButton = nullptr;
  Button* menuButton = nullptr;
};

EventUi BuildEventUi(Engine& engine, EventManager& eventManager, const EventData& event);

// The picture of a result star and of the medal, drawn in code (white, so a tint colours them).
std::shared_ptr<const Sprite> StarSprite();
std::shared_ptr<const Sprite> MedalSprite();

// The look of the game's own buttons, shared with the menu: the rounded picture in `color`
// with a bold caption.
ButtonStyle GameButton(Color color, float fontSize = 44);

} // namespace cs
