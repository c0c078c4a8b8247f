/*
 * Turns a time into a placement: LocateSample picks a sample and a fraction, and At blends from
 * there to the next.
 */
#include "platform/RecordedRun.h"

namespace cs {

SamplePoint LocateSample(size_t count, float rate, float seconds) {
  // The negated comparisons also catch NaN.
  if (count == 0 || !(seconds > 0) || !(rate > 0)) return {};
  const float at = seconds * rate;
  if (!(at < float(count - 1))) return {count - 1, 0}; // also catches infinity
  // At 20 samples a second, 0.125 seconds gives 2.5: index 2, fraction 0.5.
  const size_t i = size_t(at);
  return {i, at - float(i)};
}

float RecordedRun::Duration() const {
  return placements.size() < 2 || !(sampleRate > 0) ? 0.0f : float(placements.size() - 1) / sampleRate;
}

Placement RecordedRun::At(float seconds) const {
  if (placements.empty()) return {};
  const SamplePoint p = LocateSample(placements.size(), sampleRate, seconds);
  const Placement& a = placements[p.index];
  if (p.fraction <= 0) return a;
  // A fraction above 0 comes only with an index before the last, so index + 1 exists.
  const Placement& b = placements[p.index + 1];
  return {a.position + (b.position - a.position) * p.fraction, Slerp(a.rotation, b.rotation, p.fraction)};
}

} // namespace cs
