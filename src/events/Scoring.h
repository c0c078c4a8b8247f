#pragma once
// The rules that turn a finished run into stars, a medal and coins. The numbers that make
// an event easy or hard are the event's own settings; the rules are fixed and live here, so
// they can be checked case by case.
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "events/MedalTier.h"

namespace cs {

struct StarTargets {
  float one = 0, two = 0, three = 0; // the targets for one, two and three stars
};

inline constexpr float kScoringGate = 45; // drift percentage below which nothing is scored
inline constexpr float kStyleTwoStarShare = 55;   // drift percentage two style stars need
inline constexpr float kStyleThreeStarShare = 70; // ... and three

// The share of the run spent drifting, in percent, in 32-bit floats as the results take it:
// NaN when both are zero. The results and the live meter both read it from here.
inline float DriftPercentage(float driftTime, float runTime) { return driftTime / runTime * 100.0f; }
// Whether a run with this drift percentage is judged at all (NaN is not).
inline bool IsJudged(float driftPercentage) { return driftPercentage >= kScoringGate; }

// Each returns 0..3. Angle: higher is better; line and speed: lower is better. The values
// come in already rounded to whole numbers (halves to even). NaN earns nothing.
int AngleStars(float roundedAngle, const StarTargets& t);
int LineStars(float roundedDistance, const StarTargets& t);
int SpeedStars(float roundedSeconds, const StarTargets& t);
// Style: three and two stars need at most the target, one star at least the target; every
// star needs one initiation or more and a drift percentage of 70, 55 or 45.
int StyleStars(int32_t initiations, float driftPercentage, const StarTargets& t);

// The four categories, in the order the results list them.
enum class Category { Angle, Line, Speed, Style };
inline constexpr int kCategoryCount = 4;

// What a run has measured, as the results read it.
struct RunFigures {
  float runTime = 0;              // seconds as counted, not rounded
  float driftTime = 0;            // seconds spent drifting
  float averageAngle = NAN;       // mean of the sideways-speed samples
  float averageDistance = NAN;    // mean distance from the driving line; NaN with no sample
  int32_t initiations = 0;        // drifts started
};

// An event's targets for one, two and three stars, per category.
struct EventTargets {
  std::array<StarTargets, kCategoryCount> of{};
  const StarTargets& operator[](Category c) const { return of[size_t(c)]; }
};

// A run judged by the rules above. The results score it once the car is over the line; the
// live meters judge the run so far the same way, so what they show at the finish is what the
// results give.
struct RunJudgement {
  float runTime = 0;              // seconds as counted, not rounded
  float driftPercentage = NAN;
  bool judged = false;            // drifted enough to be scored at all
  // The measured values as the rules compare them (rounded, halves to even).
  float angle = NAN, line = NAN, time = NAN;
  int32_t initiations = 0;
  // Stars each category reaches by its own target, before the drift gate: a run that is not
  // judged earns none of them.
  std::array<int, kCategoryCount> reached{};

  int Earned(Category c) const { return judged ? reached[size_t(c)] : 0; }
  int32_t Total() const;
};

RunJudgement JudgeRun(const RunFigures& figures, const EventTargets& targets);

// The highest tier whose star count the total reaches, tested platinum first.
MedalTier ChooseTier(int32_t starTotal, int32_t platinum, int32_t gold, int32_t silver, int32_t bronze);

// Whether a finish of `tier` replaces the stored best finish: only a stored value of a lower
// tier is upgraded; an equal or higher value, or no value at all, stays.
bool UpgradesBestFinish(std::string_view storedBest, MedalTier tier);

// Coins are a 32-bit balance: adding saturates at the largest value instead of wrapping.
int32_t AddCoins(int32_t balance, int32_t coins);

} // namespace cs
