/*
 * Polls the picker's index in LateUpdate and rewrites the captions only when it differs from the
 * one last shown.
 */
#include "garage/CarNameLabel.h"

#include "garage/CarSelector.h"

namespace cs {

void CarNameLabel::LateUpdate() {
  if (!carSelector || carSelector->index == shown_) return;
  shown_ = carSelector->index;
  const size_t count = carSelector->carModels.size();
  // An index outside the models blanks both texts.
  const bool known = shown_ >= 0 && size_t(shown_) < count;
  if (nameText) nameText->text = known && size_t(shown_) < carNames.size() ? carNames[size_t(shown_)] : "";
  if (countText) countText->text = known ? std::to_string(shown_ + 1) + " / " + std::to_string(count) : "";
}

} // namespace cs
