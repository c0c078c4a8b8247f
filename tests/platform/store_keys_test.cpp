// The saved-key table: builders and the fixed key texts the saved layout depends on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/StoreKeys.h"

using namespace cs;

namespace {

// Pins the texts under which progress is saved, by comparing the key builders and constants with
// literals written out here. Car keys are built from an index and a suffix, event keys from a
// track prefix and a number. The precomputed event list is checked against the builder, and the
// builder against literals, so a mistake made in both still shows. A last pass collects the fixed
// texts and event keys in one set to prove that they are all different.
struct CarKeyCase {
  int index;
  std::string_view suffix;
  const char* expected;
};

class CarKeys : public ::testing::TestWithParam<CarKeyCase> {};

TEST_P(CarKeys, JoinDecimalIndexWithoutPaddingOrSeparator) {
  const CarKeyCase& c = GetParam();
  // The suffix brings its own leading underscore: "car_", 12 and "_primary" give "car_12_primary".
  EXPECT_EQ(keys::CarKey(c.index, c.suffix), c.expected);
}

// The indices cover zero and one, two and three digits, so padding to a fixed width would fail at
// least one row.
INSTANTIATE_TEST_SUITE_P(
    Table, CarKeys,
    ::testing::Values(CarKeyCase{12, keys::kPrimarySuffix, "car_12_primary"},
                      CarKeyCase{0, keys::kPurchasedSuffix, "car_0_purchased"},
                      CarKeyCase{7, keys::kWheelStyleSuffix, "car_7_wheel_style"},
                      CarKeyCase{10, keys::kHoodStyleSuffix, "car_10_hood_style"},
                      CarKeyCase{15, keys::kSpoilerStyleSuffix, "car_15_spoiler_style"},
                      CarKeyCase{105, keys::kPurchasedSuffix, "car_105_purchased"}));

struct EventKeyCase {
  std::string_view prefix;
  int number;
  const char* expected;
};

class EventKeys : public ::testing::TestWithParam<EventKeyCase> {};

// The prefix already ends in "_Event_", so only the number is added: "TheOval_Event_" and 1 give
// "TheOval_Event_1".
TEST_P(EventKeys, AreTheSceneNames) {
  const EventKeyCase& c = GetParam();
  EXPECT_EQ(keys::EventKey(c.prefix, c.number), c.expected);
}

// One row for each track prefix used here, with event numbers between 1 and 5; numbering starts at
// 1, not 0.
INSTANTIATE_TEST_SUITE_P(Table, EventKeys,
                         ::testing::Values(EventKeyCase{keys::kTheOvalPrefix, 1, "TheOval_Event_1"},
                                           EventKeyCase{keys::kMonumentPrefix, 5, "Monument_Event_5"},
                                           EventKeyCase{keys::kTheKeyPrefix, 3, "TheKey_Event_3"},
                                           EventKeyCase{keys::kCreaturePrefix, 2, "Creature_Event_2"},
                                           EventKeyCase{keys::kSerpentPrefix, 4, "Serpent_Event_4"},
                                           EventKeyCase{keys::kCapitalPrefix, 5, "Capital_Event_5"}));

TEST(EventKeyList, HoldsEveryTrackAndEventInOpeningOrder) {
  // Runs on across tracks and is not reset per track, so it is the position in the flat list: all
  // events of the first track, then those of the second.
  size_t i = 0;
  for (std::string_view prefix : keys::kTrackPrefixes)
    for (int n = 1; n <= keys::kEventsPerTrack; ++n, ++i)
      EXPECT_EQ(keys::kEventKeys[i], keys::EventKey(prefix, n)) << "position " << i;
  // The loop only proves that the expected keys are present; equal counts prove that the list has
  // no extra entries at its end.
  EXPECT_EQ(i, keys::kEventKeys.size());
  // The first and last prefixes are checked as literals, because the loop compares the list with
  // the same prefix table and would accept a reordered one.
  EXPECT_EQ(keys::kTrackPrefixes.front(), "TheOval_Event_");
  EXPECT_EQ(keys::kTrackPrefixes.back(), "Capital_Event_");
}

// The texts are the saved layout: a changed letter would orphan every player's progress.
TEST(KeyTexts, MatchTheSavedLayout) {
  // The spelling styles differ on purpose of the check: "firstmedal", "HasPlayed" and
  // "music_volume" are compared exactly, so tidying up a constant's case or underscores fails
  // here.
  const std::pair<std::string_view, const char*> table[] = {
      {keys::kCoinBalance, "coinBalance"},
      {keys::kSelectedCar, "selectedCar"},
      {keys::kFirstCar, "firstCar"},
      {keys::kFirstMedal, "firstmedal"},
      {keys::kCompletedTutorial, "completedTutorial"},
      {keys::kLanguage, "language"},
      {keys::kMusicVolume, "music_volume"},
      {keys::kSfxVolume, "sfx_volume"},
      {keys::kFeedback, "feedback"},
      {keys::kCustomizationReminderCount, "customizationReminderCount"},
      {keys::kCustomizationReminderTarget, "customizationReminderTarget"},
      {keys::kVehicleReminderCount, "vehicleReminderCount"},
      {keys::kVehicleReminderTarget, "vehicleReminderTarget"},
      {keys::kHasPlayed, "HasPlayed"},
      {keys::kAlreadyAuthenticated, "AlreadyAuthenticated"},
      {keys::kRecord, "Record"},
      {keys::kPrevEvent, "prevEvent"},
      {keys::kBoughtPaint, "boughtPaint"},
      {keys::kBoughtWheels, "boughtWheels"},
      {keys::kBoughtHood, "boughtHood"},
      {keys::kBoughtSpoiler, "boughtSpoiler"},
      {keys::kPurchasedSuffix, "_purchased"},
      {keys::kPrimarySuffix, "_primary"},
      {keys::kWheelStyleSuffix, "_wheel_style"},
      {keys::kHoodStyleSuffix, "_hood_style"},
      {keys::kSpoilerStyleSuffix, "_spoiler_style"},
  };
  // Holds views and not copies, which works because the key texts outlive the test.
  std::set<std::string_view> seen;
  for (const auto& [constant, text] : table) {
    EXPECT_EQ(constant, text);
    // insert reports false in its second member when the text is already there, so two constants
    // with one text are caught even if both match their rows.
    EXPECT_TRUE(seen.insert(constant).second) << "duplicate key " << text;
  }
  // Goes into the same set, so an event key may clash neither with another event nor with a fixed
  // key.
  for (std::string_view event : keys::kEventKeys) EXPECT_TRUE(seen.insert(event).second) << event;
}

} // namespace
