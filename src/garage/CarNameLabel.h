#pragma once
// The garage's caption for the car on the stand: its name (as its data file gives it; a
// model's name is the same in every language, like the game's) and where it stands in the
// list ("3 / 16"), kept in step with the car picker whichever way it steps.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace cs {

class CarSelector;

class CarNameLabel : public Component {
public:
  CarSelector* carSelector = nullptr;
  std::vector<std::string> carNames; // in car-index order
  Text* nameText = nullptr;
  Text* countText = nullptr;

  void LateUpdate() override;

private:
  int32_t shown_ = -1; // the index the texts show
};

} // namespace cs
