#pragma once
// Keeps the wallet's two reminder cards readable: both can come due in the same frame, and
// one card drawn over the other would mix their words. One card stands in the middle of the
// screen; two stand one above the other under a single shade.
#include "engine/core/Object.h"

namespace cs {

class ReminderStack : public Component {
public:
  static constexpr float kSpread = 250; // canvas units each card moves off the middle when both show

  GameObject* upperPanel = nullptr; // the customization reminder (the panel the wallet shows)
  GameObject* lowerPanel = nullptr; // the vehicle reminder
  GameObject* upperCard = nullptr;
  GameObject* lowerCard = nullptr;
  GameObject* lowerShade = nullptr; // hidden while both show, so the screen dims once

  void LateUpdate() override;
};

} // namespace cs
