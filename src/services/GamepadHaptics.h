#pragma once
// Haptic pulses as gamepad rumble. The motors are reached through a function that the
// desktop runtime supplies (only engine/render talks to SDL); it reports false when no pad
// is there, and then a pulse simply does nothing.
#include <functional>

#include "platform/IHaptics.h"

namespace cs {

struct RumblePattern {
  float low = 0;       // 0..1, the heavy low-frequency motor
  float high = 0;      // 0..1, the light high-frequency motor
  int durationMs = 0;  // milliseconds
};

class GamepadHaptics : public IHaptics {
public:
  using RumbleFn = std::function<bool(float low, float high, int durationMs)>;

  explicit GamepadHaptics(RumbleFn rumble = {}) : rumble_(std::move(rumble)) {}

  int pulsesFelt = 0; // pulses a pad took (diagnostics)

  void Pulse(HapticPulse kind) override;
  void InitialiseIOS() override {} // nothing to prepare on a gamepad
  // Each kind's strengths and length: a tick, a firm confirmation, a knock, a hard knock.
  static RumblePattern PatternOf(HapticPulse kind);

private:
  RumbleFn rumble_;
};

} // namespace cs
