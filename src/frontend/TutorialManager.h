#pragma once
// Pages through a tutorial overlay outside the main menu: each press of its next button
// hides the page on screen and shows the next; past the last page the overlay closes.
// It stores nothing and gives no pulse (the menu's own overlays belong to MenuManager).
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace cs {

class IUiMotion;

class TutorialManager : public Component {
public:
  std::vector<GameObject*> tutorialMenus; // the pages, in reading order
  int32_t tutorialIndex = 0;              // the page on screen
  IUiMotion* tutorialMotion = nullptr;    // the overlay's open/close motion

  void NextTutorialMenu();
};

// Hides pages[index] and steps index on; shows the next page and returns true while one is
// left, otherwise hides the last page and returns false. An index already past the end
// (a press after the overlay closed) only returns false.
bool StepPages(const std::vector<GameObject*>& pages, int32_t& index);

} // namespace cs
