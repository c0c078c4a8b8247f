/*
 * Moves the two reminder cards to 250 and -250 while both panels are active, and otherwise back to
 * 0.
 */
#include "garage/ReminderStack.h"

#include "engine/ui/UI.h"

namespace cs {

namespace {

void PlaceAt(GameObject* card, float y) {
  if (auto* rt = card ? card->GetComponent<RectTransform>() : nullptr) rt->anchoredPosition.y = y;
}

} // namespace

void ReminderStack::LateUpdate() {
  const bool upper = upperPanel && upperPanel->activeSelf();
  const bool lower = lowerPanel && lowerPanel->activeSelf();
  const bool both = upper && lower;
  PlaceAt(upperCard, both ? kSpread : 0);
  PlaceAt(lowerCard, both ? -kSpread : 0);
  // Equality means the shade is in the wrong state, so SetActive runs only on a change.
  if (lowerShade && lowerShade->activeSelf() == both) lowerShade->SetActive(!both);
}

} // namespace cs
