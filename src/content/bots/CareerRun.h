#pragma once
// A first-time player's career without a window, through the UI only: pointer taps on the
// menu's named buttons, the bot driving. From the menu it pages through the welcome overlay,
// leaves the garage for the main panel (the garage's first purchase joins here once the
// garage exists), opens the event panel, pages through the tutorial, steps to the first open
// event without a medal (or, once every open event has one, the next open event), begins
// it, plays it to its results and goes back to the menu; again for each event.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "events/MedalTier.h"

namespace cs {

struct CareerEvent {
  std::string event;
  MedalTier tier = MedalTier::Incomplete;
  int32_t coins = 0;   // paid for the run
  int32_t balance = 0; // the stored balance after it
};

struct CareerResult {
  bool ok = false;
  std::string error; // why the career stopped early, when !ok
  std::vector<CareerEvent> events;
  int medals = 0;       // events whose stored best is a medal
  int32_t balance = 0;  // the stored balance at the end
  int unlocked = 0;     // tracks open in the picker
  int achievements = 0; // distinct achievement ids the game reported
};

struct CareerOptions {
  int events = 0;    // 0: until every open event has a medal, at most 30 events
  uint64_t seed = 1; // seeds the engine's random generator once
};

// Registers the scenes when "MainMenu" is unknown. The store is the engine's.
CareerResult RunCareer(Engine& engine, const CareerOptions& options);

// event=NAME medal=<tier> coins=<n> balance=<n>
std::string FormatCareerEventLine(const CareerEvent& event);
// career events=<n> medals=<n> balance=<n> unlocked=<tracks open> achievements=<ids reported>
std::string FormatCareerLine(const CareerResult& result);

} // namespace cs
