#pragma once
// Spins a decoration about its own up axis.
#include "engine/core/Object.h"

namespace cs {

class RotateTrack : public Component {
public:
  float speed = 5; // degrees per second

  void Update() override;
};

} // namespace cs
