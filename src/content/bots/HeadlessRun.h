#pragma once
// A whole drive without a window: load a scene, put the bot at the controls, run fixed
// 1/60 s frames for a number of game seconds, and report what the car did.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace cs {

struct DriveStats {
  int initiations = 0;    // drifts begun
  float driftTime = 0;    // seconds in the drift condition
  float avgAngle = 0;     // mean sideways speed of the samples (NaN with none)
  int gearChanges = 0;    // gear steps, up and down
  float topSpeed = 0;     // units/s, the highest speed seen
  float seconds = 0;      // game seconds run
  bool ok = false;        // the scene loaded and held a car
  std::string error;      // why not, when !ok
};

// Seeds engine.random with `seed`, registers the scenes when `scene` is unknown, loads it,
// adds the bot and runs round(seconds * 60) frames of 1/60 s.
DriveStats RunBotDrive(Engine& engine, const std::string& scene, float seconds, uint64_t seed);

// initiations=<n> driftTime=<s> avgAngle=<x> gearChanges=<n> topSpeed=<x>
std::string FormatDriveLine(const DriveStats& stats);

} // namespace cs
