/*
 * Draws integers, floats and points in the unit ball from one seeded generator, so the order of
 * calls affects every result.
 */
#include "engine/core/Random.h"

namespace cs {

int Random::Range(int lo, int hiExclusive) {
  // A single possible value, as in Range(2, 3), returns without advancing the generator.
  if (hiExclusive <= lo + 1) return lo;
  std::uniform_int_distribution<int> d(lo, hiExclusive - 1);
  return d(gen_);
}

float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  std::uniform_real_distribution<float> d(lo, hi);
  return d(gen_);
}

Vec3 Random::InsideUnitSphere() {
  // Rejection sampling keeps the points uniform in volume.
  for (;;) {
    Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

} // namespace cs
