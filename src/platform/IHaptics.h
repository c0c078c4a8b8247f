#pragma once
// Haptic pulses. Fire-and-forget: nothing is returned and callers never wait. The callers
// decide whether to pulse (their own `feedback` copy); the service knows nothing of it.
namespace cs {

enum class HapticPulse {
  Selection,    // a short, light tick: a button press, a step through a list, a brake press
  Success,      // a confirmation pattern: a rewarded advert watched to the end
  MediumImpact, // a medium knock
  HeavyImpact,  // a strong knock
};

class IHaptics {
public:
  virtual ~IHaptics() = default;

  virtual void Pulse(HapticPulse kind) = 0;
  // Prepares the iOS haptic generators; does nothing on other platforms.
  virtual void InitialiseIOS() = 0;

  void Selection() { Pulse(HapticPulse::Selection); }
  void Success() { Pulse(HapticPulse::Success); }
  void MediumImpact() { Pulse(HapticPulse::MediumImpact); }
  void HeavyImpact() { Pulse(HapticPulse::HeavyImpact); }
};

} // namespace cs
