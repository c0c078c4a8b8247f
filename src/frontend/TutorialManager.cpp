/*
 * Steps through a list of pages, one shown at a time, and closes the overlay on the step past the
 * last page.
 */
#include "frontend/TutorialManager.h"

#include "platform/IUiMotion.h"

namespace cs {

namespace {
void SetShown(GameObject* page, bool shown) {
  if (page) page->SetActive(shown);
}
} // namespace

bool StepPages(const std::vector<GameObject*>& pages, int32_t& index) {
  const int32_t count = int32_t(pages.size());
  // Also rejects an empty list, so pages.back() below has an element.
  if (index < 0 || index >= count) return false;
  SetShown(pages[size_t(index)], false);
  ++index;
  if (index < count) {
    SetShown(pages[size_t(index)], true);
    return true;
  }
  SetShown(pages.back(), false);
  return false;
}

void TutorialManager::NextTutorialMenu() {
  int32_t before = tutorialIndex;
  // With 3 pages, the press at index 2 closes; at 3 nothing happens.
  if (!StepPages(tutorialMenus, tutorialIndex) && before < int32_t(tutorialMenus.size()) && tutorialMotion)
    tutorialMotion->Close();
}

} // namespace cs
