#pragma once
// The tutorial as the bot plays it, through the screen only: the lessons over the start
// panel are paged with their next buttons, the lap is the event bot's, and the tutorial is
// reached from the menu and left for it as a player does (the main panel's TUTORIAL, or the
// event panel's tutorial overlay and its last page's PLAY TUTORIAL; MENU on the results).
#include <string>

#include "content/bots/EventRun.h"
#include "engine/core/Engine.h"

namespace cs {

// The tutorial's card of lessons is on the screen (open, or still closing).
bool LessonsUp(Engine& engine);
// The next button of the lesson shown, or null.
GameObject* ShownLessonButton(Engine& engine);
// Taps through the lessons until the card has gone and the start panel takes presses again;
// adds the game time it took to `seconds`. Nothing to do (true) in a scene without lessons.
// False with `error` when a tap has nothing to land on or the card stays up.
bool PageThroughLessons(Engine& engine, float& seconds, std::string& error);

enum class TutorialEntry {
  MainPanel,    // the main panel's TUTORIAL button
  EventOverlay, // EVENTS, then the tutorial overlay's pages and its PLAY TUTORIAL
};

struct TutorialRunResult {
  bool ok = false;
  std::string error;  // why not, when !ok
  std::string scene;  // the tutorial's scene, as it was loaded
  int lessons = 0;    // pages the lessons had
  EventRunResult run; // the lap and its results
};

// From the menu's main panel (the menu loaded and settled, a first car bought): into the
// tutorial by `entry`, through its lessons, one lap by the bot, MENU on the results, until
// the menu is back.
TutorialRunResult RunTutorialFromMenu(Engine& engine, TutorialEntry entry);

} // namespace cs
