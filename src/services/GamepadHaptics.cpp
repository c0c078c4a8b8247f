/*
 * Turns each haptic kind into fixed motor strengths and a length, then passes them to the supplied
 * rumble function.
 */
#include "services/GamepadHaptics.h"

namespace cs {

RumblePattern GamepadHaptics::PatternOf(HapticPulse kind) {
  switch (kind) {
  case HapticPulse::Selection: return {0.0f, 0.25f, 35};
  case HapticPulse::Success: return {0.3f, 0.6f, 160};
  case HapticPulse::MediumImpact: return {0.55f, 0.35f, 110};
  case HapticPulse::HeavyImpact: return {1.0f, 0.7f, 220};
  }
  // A kind outside the switch gets zero duration, which Pulse drops.
  return {};
}

void GamepadHaptics::Pulse(HapticPulse kind) {
  if (!rumble_) return;
  RumblePattern p = PatternOf(kind);
  if (p.durationMs > 0 && rumble_(p.low, p.high, p.durationMs)) ++pulsesFelt;
}

} // namespace cs
