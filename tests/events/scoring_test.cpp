// The results rules, case by case.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "engine/core/Math.h"
#include "events/Scoring.h"

using namespace cs;

TEST(Scoring, CategoriesCompareInTheirOwnDirection) {
  // Angle: higher is better, "at least". Line and speed: lower is better, "at most".
  StarTargets angle{10, 15, 20};
  StarTargets line{21, 18, 12};
  struct Case {
    float v;
    int angleStars, lineStars;
  } cases[] = {
      {9, 0, 3}, {10, 1, 3}, {12, 1, 3}, {13, 1, 2}, {15, 2, 2},
      {18, 2, 2}, {20, 3, 1}, {21, 3, 1}, {22, 3, 0}, {NAN, 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(AngleStars(c.v, angle), c.angleStars) << c.v;
    EXPECT_EQ(LineStars(c.v, line), c.lineStars) << c.v;
    EXPECT_EQ(SpeedStars(c.v, line), c.lineStars) << c.v;
  }
}

TEST(Scoring, StyleRuleHasThreeLines) {
  StarTargets t{8, 5, 3}; // at least 8 for one star, at most 5 for two, at most 3 for three
  struct Case {
    int n;
    float pct;
    int want;
  } cases[] = {
      {4, 60, 2},  // at most 5 at 55 % or more
      {6, 99, 0},  // too many for two or three, too few for one
      {9, 45, 1},  // one star counts "at least"
      {9, 44.9f, 0},
      {3, 70, 3},
      {3, 69.9f, 2},
      {0, 100, 0}, // no initiation, no star, whatever the targets
      {1, 55, 2},
  };
  for (auto& c : cases) EXPECT_EQ(StyleStars(c.n, c.pct, t), c.want) << c.n << " at " << c.pct;
  EXPECT_EQ(StyleStars(0, 100, {0, 10, 10}), 0);
}

TEST(Scoring, TiersAreTestedFromTheTopSoOverlapsResolveHigh) {
  struct Case {
    int total, platinum, gold, silver, bronze;
    MedalTier want;
  } cases[] = {
      {12, 11, 9, 6, 3, MedalTier::Platinum}, {10, 11, 9, 6, 3, MedalTier::Gold},
      {6, 11, 9, 6, 3, MedalTier::Silver},    {3, 11, 9, 6, 3, MedalTier::Bronze},
      {2, 11, 9, 6, 3, MedalTier::Incomplete}, {5, 5, 5, 5, 5, MedalTier::Platinum},
      {0, 1, 0, 0, 0, MedalTier::Gold},        // a star total of 0 takes the highest zero count
      {0, 1, 1, 1, 1, MedalTier::Incomplete},
  };
  for (auto& c : cases)
    EXPECT_EQ(ChooseTier(c.total, c.platinum, c.gold, c.silver, c.bronze), c.want) << c.total;
}

TEST(Scoring, BestFinishOnlyGoesUp) {
  struct Case {
    const char* stored;
    MedalTier tier;
    bool upgrade;
  } cases[] = {
      {"incomplete", MedalTier::Bronze, true}, {"bronze", MedalTier::Bronze, false},
      {"gold", MedalTier::Bronze, false},      {"silver", MedalTier::Gold, true},
      {"gold", MedalTier::Platinum, true},     {"platinum", MedalTier::Platinum, false},
      {"", MedalTier::Platinum, false}, // no key: the event picker never listed the event
      {"Gold", MedalTier::Platinum, false},    // not a stored value
  };
  for (auto& c : cases) EXPECT_EQ(UpgradesBestFinish(c.stored, c.tier), c.upgrade) << c.stored;
}

TEST(Scoring, RoundingIsHalfToEven) {
  EXPECT_EQ(RoundHalfToEven(12.5f), 12);
  EXPECT_EQ(RoundHalfToEven(13.5f), 14);
  EXPECT_EQ(RoundHalfToEven(-2.5f), -2);
}

TEST(Scoring, CoinsSaturateInsteadOfWrapping) {
  EXPECT_EQ(AddCoins(10500, 300), 10800);
  EXPECT_EQ(AddCoins(INT32_MAX - 10, 300), INT32_MAX);
  EXPECT_EQ(AddCoins(INT32_MAX, INT32_MAX), INT32_MAX);
  EXPECT_EQ(AddCoins(-5, 3), -2);
}
