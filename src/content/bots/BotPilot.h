#pragma once
// The bot as a player in a window: on a track screen it taps BEGIN, puts the bot driver at
// the wheel, and once the results are complete it taps RESTART after a pause, so the game
// can be watched playing itself (`countersteer --bot`). It acts only through pointer taps
// on the screen's buttons; the driving is the bot driver's.
#include "engine/core/Engine.h"

namespace cs {

class BotPilot : public Component {
public:
  float beginDelay = 0.5f;   // seconds on the start panel before BEGIN is tapped
  float restartDelay = 4.0f; // seconds on the complete results before RESTART is tapped
  int tapPointer = 102;      // the bot's third finger (the wheel and brake have 100 and 101)

  void Start() override;
  void Update() override;

private:
  void Tap(const GameObject& button);
  float waited_ = 0;
  bool begun_ = false;
  bool releasePending_ = false;
  Vec2 tapAt_{0, 0};
};

// The middle of a UI object's rectangle on the screen; false when it has none.
bool ScreenCentreOf(const GameObject& o, Vec2& out);

// A finger (`pointer`) down on the object's middle in one frame of `frame` seconds and up in
// the next: a click when nothing lies on top of it. False when the object has no place on
// the screen (nothing is pressed then).
bool TapOnScreen(Engine& engine, const GameObject& o, int pointer, float frame);

// Puts a BotPilot into the loaded scene.
void AddBotPilot(Engine& engine);

} // namespace cs
