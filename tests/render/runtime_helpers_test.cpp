// Pieces of the desktop runtime that need no window: the display check, gamepad mapping,
// bench statistics and gamepad haptics.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "engine/render/DesktopRuntime.h"
#include "services/GamepadHaptics.h"

namespace cs {
namespace {

// Fixed inputs go through ClassifyDisplay, MapGamepad, Summarize and GamepadHaptics, and the
// results are held against tables worked out by hand. Environment values, pad readings and the
// rumble call are all passed in as arguments, so a case can pose any situation without a real
// display or pad. Each test builds its own data, so they share no state and run in any order.
TEST(DisplayCheck, NeedsADisplayOrTheOffscreenDriver) {
  struct Case {
    const char *display, *wayland, *driver;
    bool offscreen;
    DisplayStatus expected;
  };
  // Null and empty count alike as unset, and a driver name such as "x11" does not make a display
  // by itself. Offscreen wins even when a display is there, and either the driver name or the flag
  // is enough to ask for it.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false, DisplayStatus::NoDisplay},
      {"", "", "", false, DisplayStatus::NoDisplay},
      {nullptr, nullptr, "x11", false, DisplayStatus::NoDisplay},
      {":0", nullptr, nullptr, false, DisplayStatus::Ready},
      {nullptr, "wayland-0", nullptr, false, DisplayStatus::Ready},
      {nullptr, nullptr, "offscreen", false, DisplayStatus::Offscreen},
      {":0", nullptr, "offscreen", false, DisplayStatus::Offscreen},
      {nullptr, nullptr, nullptr, true, DisplayStatus::Offscreen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyDisplay(c.display, c.wayland, c.driver, c.offscreen), c.expected)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " " << (c.driver ? c.driver : "-");
  EXPECT_NE(std::string(NoDisplayMessage()).find("SDL_VIDEODRIVER=offscreen"), std::string::npos);
}

TEST(Gamepad, StickHasADeadZoneAndYUpAndBrakeComesFromThreeControls) {
  struct Case {
    PadReading in;
    Vec2 stick;
    bool brake;
  };
  // The 0.575 row fixes the size of the dead zone: with a linear rescale, (0.575 - 0.15) / (1 -
  // 0.15) = 0.5. The first row has length 0.141, just inside 0.15. The trigger rows only say that
  // its threshold lies between 0.2 and 0.9.
  const Case cases[] = {
      {{0.1f, 0.1f, 0, false, false}, {0, 0}, false},         // inside the dead zone
      {{1, 0, 0, false, false}, {1, 0}, false},               // full right
      {{0, -1, 0, false, false}, {0, 1}, false},              // SDL's up is negative
      {{0, 0.575f, 0, false, false}, {0, -0.5f}, false},      // rescaled past the dead zone
      {{0, 0, 0.2f, false, false}, {0, 0}, false},            // a light touch of the trigger
      {{0, 0, 0.9f, false, false}, {0, 0}, true},
      {{0, 0, 0, true, false}, {0, 0}, true},                 // right shoulder
      {{0, 0, 0, false, true}, {0, 0}, true},                 // A
      {{NAN, INFINITY, NAN, false, false}, {0, 0}, false},    // a broken reading
  };
  for (const Case& c : cases) {
    PadInput out = MapGamepad(c.in);
    // EXPECT_NEAR fails on NaN, so the broken reading has to come out as a real zero.
    EXPECT_NEAR(out.stick.x, c.stick.x, 1e-3f) << c.in.leftX << "," << c.in.leftY;
    EXPECT_NEAR(out.stick.y, c.stick.y, 1e-3f) << c.in.leftX << "," << c.in.leftY;
    EXPECT_EQ(out.brake, c.brake) << c.in.rightTrigger;
  }
  // Diagonals reach length 1, not more.
  PadInput d = MapGamepad({1, 1, 0, false, false});
  // The raw reading (1, 1) has length 1.414, so the length has to be limited and not each axis.
  EXPECT_NEAR(glm::length(d.stick), 1.0f, 1e-4f);
}

TEST(BenchStats, NearestRankPercentiles) {
  struct Case {
    std::vector<double> ms;
    double p50, p99, mean, max;
  };
  std::vector<double> hundred;
  for (int i = 1; i <= 100; ++i) hundred.push_back(i);
  // 200 samples: the 99th percentile has rank 0.99 * 200 = 198, still a 10, and the mean is (1990
  // + 100) / 200 = 10.45.
  std::vector<double> spike(199, 10.0);
  spike.push_back(100.0);
  const Case cases[] = {
      {{}, 0, 0, 0, 0},
      {{5}, 5, 5, 5, 5},
      {{3, 1, 2}, 2, 3, 2, 3},
      {hundred, 50, 99, 50.5, 100},
      {spike, 10, 10, 10.45, 100}, // one slow frame in 200 stays out of the 99th percentile
  };
  for (const Case& c : cases) {
    TimingSummary s = Summarize(c.ms);
    EXPECT_DOUBLE_EQ(s.p50, c.p50);
    EXPECT_DOUBLE_EQ(s.p99, c.p99);
    EXPECT_NEAR(s.mean, c.mean, 1e-9);
    EXPECT_DOUBLE_EQ(s.max, c.max);
  }
}

TEST(GamepadHaptics, EachPulseKindRumblesItsOwnPattern) {
  std::vector<std::tuple<float, float, int>> calls;
  // Returning true stands for a pad that rumbled, which is what makes a pulse count in pulsesFelt.
  GamepadHaptics h([&](float lo, float hi, int ms) {
    calls.emplace_back(lo, hi, ms);
    return true;
  });
  const HapticPulse kinds[] = {HapticPulse::Selection, HapticPulse::Success, HapticPulse::MediumImpact,
                               HapticPulse::HeavyImpact};
  for (HapticPulse k : kinds) h.Pulse(k);
  // Called after the pulses so that the count of four below also shows that it rumbles nothing.
  h.InitialiseIOS();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(h.pulsesFelt, 4);
  std::set<std::tuple<float, float, int>> distinct(calls.begin(), calls.end());
  EXPECT_EQ(distinct.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // The expected values come from PatternOf itself, so this checks that patterns are passed on
    // unchanged and in order, not what their numbers are.
    RumblePattern p = GamepadHaptics::PatternOf(kinds[i]);
    EXPECT_EQ(calls[i], std::make_tuple(p.low, p.high, p.durationMs));
    EXPECT_GT(p.durationMs, 0);
    EXPECT_LE(std::max(p.low, p.high), 1.0f);
  }
  // A tick is the lightest and shortest, a heavy knock the strongest and longest.
  auto strength = [](HapticPulse k) { auto p = GamepadHaptics::PatternOf(k); return p.low + p.high; };
  EXPECT_LT(strength(HapticPulse::Selection), strength(HapticPulse::MediumImpact));
  EXPECT_LT(strength(HapticPulse::MediumImpact), strength(HapticPulse::HeavyImpact));
  EXPECT_LT(GamepadHaptics::PatternOf(HapticPulse::Selection).durationMs,
            GamepadHaptics::PatternOf(HapticPulse::HeavyImpact).durationMs);
}

TEST(GamepadHaptics, WithoutAPadNothingHappens) {
  // Built without a rumble function, so Pulse has nothing to call and must cope with that.
  GamepadHaptics none;
  none.Pulse(HapticPulse::HeavyImpact);
  EXPECT_EQ(none.pulsesFelt, 0);
  int asked = 0;
  GamepadHaptics unplugged([&](float, float, int) {
    ++asked;
    return false; // what the runtime answers with no pad open
  });
  unplugged.Selection();
  unplugged.HeavyImpact();
  // Both pulses reach the function, but its false answer keeps them out of pulsesFelt.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(unplugged.pulsesFelt, 0);
}

} // namespace
} // namespace cs
