/*
 * Maps profile names to enum values and back, and plays a profile by retuning a BotDriver or, for
 * Still, disabling it and adding a BrakeHolder.
 */
#include "content/bots/BotProfiles.h"

#include "content/bots/BotDriver.h"
#include "content/bots/BotPilot.h"
#include "engine/core/Engine.h"

namespace cs {

std::optional<BotProfile> ParseBotProfile(std::string_view name) {
  // The index is cast to the enum, so names and enumerators must keep the same order: "cutter" at
  // 3 gives Cutter.
  for (size_t i = 0; i < std::size(kBotProfileNames); ++i)
    if (name == kBotProfileNames[i]) return BotProfile(i);
  return std::nullopt;
}

std::string_view BotProfileName(BotProfile p) { return kBotProfileNames[size_t(p)]; }

// Fields a case leaves out keep their current values; nothing is reset from an earlier profile.
void ApplyBotProfile(BotDriver& bot, BotProfile p) {
  switch (p) {
  case BotProfile::Sharp:
    bot.maxSlip = 80;
    bot.turnGain = 2.2f;
    bot.tapAngle = 30;
    bot.cornerSlip = 48;
    bot.holdMargin = 6;
    break;
  case BotProfile::Still:
    // The driver's hands stay off the wheel; one finger holds the brake down.
    bot.SetEnabled(false);
    bot.gameObject().AddComponent<BrakeHolder>().pointer = bot.brakePointer;
    break;
  case BotProfile::Cutter:
    bot.lookAhead = 45;
    bot.lookAheadTime = 1.2f;
    bot.tapAngle = 1000; // no bend is ever worth a tap
    bot.holdMargin = 1000;
    break;
  case BotProfile::Default:
  default:
    break;
  }
}

void BrakeHolder::Update() {
  if (down_) return;
  GameObject* brake = engine().Find("BrakeBTN");
  Vec2 at;
  // Without a button or a finite centre, down_ stays false and the next update tries again.
  if (!brake || !ScreenCentreOf(*brake, at)) return;
  engine().input.PushPointer({pointer, PointerPhase::Down, at});
  down_ = true;
}

} // namespace cs
