#pragma once
// Named ways for the bot to play an event, for the balance figures and the command line
// (--bot-profile):
//   default   the bot driver as it is
//   sharp     bigger slides, quicker corrections, earlier taps, later braking: a driver
//             who drifts well; the targets leave platinum within its reach
//   still     holds the brake from the start and never steers: a run must not be won by
//             standing still
//   cutter    aims far down the line and never taps the brake, so it cuts across the
//             inside of every bend: a run must not be won by leaving the track
#include <optional>
#include <string_view>

#include "engine/core/Object.h"

namespace cs {

class BotDriver;

enum class BotProfile { Default, Sharp, Still, Cutter };

inline constexpr std::string_view kBotProfileNames[] = {"default", "sharp", "still", "cutter"};

std::optional<BotProfile> ParseBotProfile(std::string_view name);
std::string_view BotProfileName(BotProfile profile);

// Sets the bot up to play as `profile`: a set-up for RunBotEvent, run before each run.
void ApplyBotProfile(BotDriver& bot, BotProfile profile);

// Puts a finger on the brake button ("BrakeBTN") on its first frame and never lifts it.
class BrakeHolder : public Component {
public:
  int pointer = 101; // the bot's brake finger
  void Update() override;

private:
  bool down_ = false;
};

} // namespace cs
