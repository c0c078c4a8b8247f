#pragma once
// Spins a wheel about its own right axis (the showcase car's wheels).
#include "engine/core/Object.h"

namespace cs {

class RotateWheel : public Component {
public:
  float speed = 300; // degrees per second

  void Update() override;
};

} // namespace cs
