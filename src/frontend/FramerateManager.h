#pragma once
// Fixes the engine's target frame rate at 60 on its first frame.
#include "engine/core/Object.h"

namespace cs {

class FramerateManager : public Component {
public:
  static constexpr int kTargetFrameRate = 60;
  void Start() override;
};

} // namespace cs
