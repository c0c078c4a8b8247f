/*
 * Turns a run's measurements into stars, a star total into a medal tier, and adds coins within
 * 32-bit limits. JudgeRun rounds the figures and fills the stars per category; Total then sums
 * them through Earned, which applies the drift gate. The functions keep no state between calls.
 */
#include "events/Scoring.h"

#include <limits>

#include "engine/core/Math.h"

namespace cs {

int AngleStars(float a, const StarTargets& t) {
  if (a >= t.three) return 3;
  if (a >= t.two) return 2;
  if (a >= t.one) return 1;
  return 0;
}

int LineStars(float d, const StarTargets& t) {
  // Comparisons with NaN are false, so a run without samples falls through to 0.
  if (d <= t.three) return 3;
  if (d <= t.two) return 2;
  if (d <= t.one) return 1;
  return 0;
}

int SpeedStars(float s, const StarTargets& t) { return LineStars(s, t); }

int StyleStars(int32_t n, float pct, const StarTargets& t) {
  if (n < 1) return 0;
  if (float(n) <= t.three && pct >= kStyleThreeStarShare) return 3;
  // With targets 1, 5 and 3, four initiations at 72 percent miss three stars (4 > 3) but earn two;
  // at 50 percent they earn one.
  if (float(n) <= t.two && pct >= kStyleTwoStarShare) return 2;
  if (float(n) >= t.one && pct >= kScoringGate) return 1;
  return 0;
}

int32_t RunJudgement::Total() const {
  int32_t sum = 0;
  for (int c = 0; c < kCategoryCount; ++c) sum += Earned(Category(c));
  return sum;
}

RunJudgement JudgeRun(const RunFigures& f, const EventTargets& t) {
  RunJudgement j;
  j.runTime = f.runTime;
  j.driftPercentage = DriftPercentage(f.driftTime, f.runTime);
  j.judged = IsJudged(j.driftPercentage);
  // Rounding precedes the comparison, so an average of 29.5 becomes 30 and meets a target of 30.
  j.angle = RoundHalfToEven(f.averageAngle);
  j.line = RoundHalfToEven(f.averageDistance);
  j.time = RoundHalfToEven(f.runTime);
  j.initiations = f.initiations;
  j.reached[size_t(Category::Angle)] = AngleStars(j.angle, t[Category::Angle]);
  j.reached[size_t(Category::Line)] = LineStars(j.line, t[Category::Line]);
  j.reached[size_t(Category::Speed)] = SpeedStars(j.time, t[Category::Speed]);
  j.reached[size_t(Category::Style)] = StyleStars(j.initiations, j.driftPercentage, t[Category::Style]);
  return j;
}

MedalTier ChooseTier(int32_t total, int32_t platinum, int32_t gold, int32_t silver, int32_t bronze) {
  if (total >= platinum) return MedalTier::Platinum;
  if (total >= gold) return MedalTier::Gold;
  if (total >= silver) return MedalTier::Silver;
  if (total >= bronze) return MedalTier::Bronze;
  return MedalTier::Incomplete;
}

bool UpgradesBestFinish(std::string_view storedBest, MedalTier tier) {
  auto stored = ParseStoredMedal(storedBest);
  return stored && *stored < tier;
}

int32_t AddCoins(int32_t balance, int32_t coins) {
  // The 64-bit sum cannot overflow, so the limits are tested before narrowing.
  int64_t sum = int64_t(balance) + int64_t(coins);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(sum);
}

} // namespace cs
