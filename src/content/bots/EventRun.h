#pragma once
// Whole events without a window: load an event's track scene, tap the start panel's BEGIN
// with a pointer through the UI, put the bot at the controls, run fixed 1/60 s frames until
// the results are complete (the replay button shows, or the end panel has been up 1.5 s),
// read the result, then tap RESTART on the end panel for the next run, as a player would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "events/MedalTier.h"

namespace cs {

class BotDriver;

struct EventRunResult {
  std::string event;        // the event's scene name
  bool ok = false;          // the run reached its results
  std::string error;        // why not, when !ok
  MedalTier tier = MedalTier::Incomplete;
  int32_t stars = 0;        // star total
  int angle = 0, line = 0, speed = 0, style = 0; // stars of each category, as the end panel shows them
  int32_t coins = 0;        // coins paid for the run
  float time = 0;           // the run's timer, seconds (rounded when the run was scored)
  float drift = 0;          // drift percentage
  // What the categories judged, before their targets: the balance script derives the
  // targets from these.
  float avgAngle = 0;       // mean sideways speed, units/s (NaN with no samples)
  float avgLine = 0;        // mean distance from the driving line, units (NaN with no samples)
  int32_t initiations = 0;  // drifts begun
  float gameSeconds = 0;    // game time from the scene load to the complete results
};

// No run takes longer than this much game time (ten minutes; a slow lap takes two): past
// it the run fails with an error naming the event, whatever the data made of the finish.
inline constexpr float kMaxRunGameSeconds = 600;

// Seeds engine.random with `seed` once, registers the scenes when the event is unknown and
// plays `runs` runs one after the other (a failed run ends the series; it is the last result).
std::vector<EventRunResult> RunBotEvent(Engine& engine, const std::string& eventName, int runs, uint64_t seed);
// The same with the bot's settings changed by `setUp` before each run (a sharper driver).
// `maxGameSeconds` caps each run (tests pass a shorter limit).
std::vector<EventRunResult> RunBotEvent(Engine& engine, const std::string& eventName, int runs, uint64_t seed,
                                        const std::function<void(BotDriver&)>& setUp,
                                        float maxGameSeconds = kMaxRunGameSeconds);

// One run in the event scene that is loaded: BEGIN tapped, the bot at the controls, frames
// until the results are complete. The scene stays as the results leave it.
EventRunResult PlayLoadedEvent(Engine& engine, const std::string& eventName,
                               const std::function<void(BotDriver&)>& setUp = {});

// event=NAME medal=<tier> stars=<total> angle=<n> line=<n> speed=<n> style=<n> coins=<n>
// time=<s> drift=<percent> avgAngle=<units/s> avgLine=<units> initiations=<n>; a failed run
// prints event=NAME error=<why>.
std::string FormatEventLine(const EventRunResult& result);

} // namespace cs
