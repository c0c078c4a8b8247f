#pragma once
// A recorded run as the game sees it: the car's placements at a fixed rate of game time from
// the moment the run was begun, and how the run was judged. The ghost of an event's best run
// drives one of these.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace cs {

// Where `seconds` falls among `count` samples taken `rate` times a second: the sample at or
// before it and the share of the way to the next. Held at the first and the last sample.
struct SamplePoint {
  size_t index = 0;
  float fraction = 0; // 0..1 towards index + 1
};
SamplePoint LocateSample(size_t count, float rate, float seconds);

struct RecordedRun {
  std::string event;     // the event's scene name
  int rank = 0;          // the medal tier, 0 incomplete .. 4 platinum
  int stars = 0;         // the star total the run was judged at
  float sampleRate = 20; // placements per second of game time
  std::vector<Placement> placements;
  // The recording's file and metadata: among them the car and look it was driven with
  // ("Car", "Paint", "Wheels", "Hood", "Spoiler"), which the ghost is built from.
  std::string file;
  std::vector<std::pair<std::string, std::string>> metadata;

  float Duration() const; // seconds from the first placement to the last
  // The placement at `seconds` from the begin, interpolated; held at the ends.
  Placement At(float seconds) const;
};

// Whether a run judged (rank, stars) beats the kept one: a higher tier, or the same tier and
// more stars. A tie keeps the kept run.
constexpr bool RunBeats(int rank, int stars, int keptRank, int keptStars) {
  return rank != keptRank ? rank > keptRank : stars > keptStars;
}

} // namespace cs
