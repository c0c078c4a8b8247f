#pragma once
// The seeded random source. Integer ranges exclude their upper end: a draw "from 2 to 3"
// is Range(2, 4).
#include <cstdint>
#include <random>

#include "engine/core/Math.h"

namespace cs {

class Random {
public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void Seed(uint64_t seed) { gen_.seed(seed); }
  int Range(int minInclusive, int maxExclusive);     // maxExclusive <= min gives min
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.0f, 1.0f); }
  Vec3 InsideUnitSphere();

private:
  std::mt19937_64 gen_;
};

} // namespace cs
