#pragma once
// Every key the game keeps between launches. The saved layout is stated here once; the
// components that own a key create its default lazily when they start.
#include <array>
#include <string>
#include <string_view>

namespace cs::keys {

// --- single keys (type in brackets) -----------------------------------------------------
inline constexpr std::string_view kCoinBalance = "coinBalance";                 // int, coins
inline constexpr std::string_view kSelectedCar = "selectedCar";                 // int, car index
inline constexpr std::string_view kFirstCar = "firstCar";                       // flag
inline constexpr std::string_view kFirstMedal = "firstmedal";                   // flag
inline constexpr std::string_view kCompletedTutorial = "completedTutorial";     // flag
inline constexpr std::string_view kLanguage = "language";                       // string
inline constexpr std::string_view kMusicVolume = "music_volume";                // int, 0..2
inline constexpr std::string_view kSfxVolume = "sfx_volume";                    // int, 0..2
inline constexpr std::string_view kFeedback = "feedback";                       // int, 1 on / 0 off
inline constexpr std::string_view kCustomizationReminderCount = "customizationReminderCount"; // int
inline constexpr std::string_view kCustomizationReminderTarget = "customizationReminderTarget"; // int
inline constexpr std::string_view kVehicleReminderCount = "vehicleReminderCount";   // int
inline constexpr std::string_view kVehicleReminderTarget = "vehicleReminderTarget"; // int
inline constexpr std::string_view kHasPlayed = "HasPlayed";                     // flag
inline constexpr std::string_view kAlreadyAuthenticated = "AlreadyAuthenticated"; // flag
inline constexpr std::string_view kRecord = "Record";                           // int
inline constexpr std::string_view kPrevEvent = "prevEvent";                     // int, picker position
inline constexpr std::string_view kBoughtPaint = "boughtPaint";                 // flag
inline constexpr std::string_view kBoughtWheels = "boughtWheels";               // flag
inline constexpr std::string_view kBoughtHood = "boughtHood";                   // flag
inline constexpr std::string_view kBoughtSpoiler = "boughtSpoiler";             // flag
inline constexpr std::string_view kGhosts = "ghosts";                           // int, 1 on / 0 off;
                                                                                // absent reads on
inline constexpr std::string_view kRenderScale = "renderScale";                 // int, percent 50..100 of the
                                                                                // window the 3-D scene is drawn at

// --- per-car keys: "car_" + index + suffix ------------------------------------------------
inline constexpr std::string_view kPurchasedSuffix = "_purchased";        // flag, owned when 1
inline constexpr std::string_view kPrimarySuffix = "_primary";            // string, RRGGBB
inline constexpr std::string_view kWheelStyleSuffix = "_wheel_style";     // int, style index
inline constexpr std::string_view kHoodStyleSuffix = "_hood_style";       // int, style index
inline constexpr std::string_view kSpoilerStyleSuffix = "_spoiler_style"; // int, style index

// "car_" + the index in decimal without leading zeros + suffix: CarKey(12, "_primary") is
// "car_12_primary".
std::string CarKey(int index, std::string_view suffix);

// --- per-event keys: the event's scene name, holding its best medal (string) -------------
inline constexpr std::string_view kTheOvalPrefix = "TheOval_Event_";
inline constexpr std::string_view kMonumentPrefix = "Monument_Event_";
inline constexpr std::string_view kTheKeyPrefix = "TheKey_Event_";
inline constexpr std::string_view kCreaturePrefix = "Creature_Event_";
inline constexpr std::string_view kSerpentPrefix = "Serpent_Event_";
inline constexpr std::string_view kCapitalPrefix = "Capital_Event_";

inline constexpr int kTrackCount = 6;
inline constexpr int kEventsPerTrack = 5;
inline constexpr int kEventCount = kTrackCount * kEventsPerTrack;

// In the order the tracks open.
inline constexpr std::array<std::string_view, kTrackCount> kTrackPrefixes = {
    kTheOvalPrefix, kMonumentPrefix, kTheKeyPrefix, kCreaturePrefix, kSerpentPrefix, kCapitalPrefix};

// trackPrefix + the event number (1 to 5): EventKey(kTheOvalPrefix, 1) is "TheOval_Event_1".
std::string EventKey(std::string_view trackPrefix, int number);

// All thirty event keys, track by track, events 1 to 5 within a track.
inline constexpr std::array<std::string_view, kEventCount> kEventKeys = {
    "TheOval_Event_1",  "TheOval_Event_2",  "TheOval_Event_3",  "TheOval_Event_4",  "TheOval_Event_5",
    "Monument_Event_1", "Monument_Event_2", "Monument_Event_3", "Monument_Event_4", "Monument_Event_5",
    "TheKey_Event_1",   "TheKey_Event_2",   "TheKey_Event_3",   "TheKey_Event_4",   "TheKey_Event_5",
    "Creature_Event_1", "Creature_Event_2", "Creature_Event_3", "Creature_Event_4", "Creature_Event_5",
    "Serpent_Event_1",  "Serpent_Event_2",  "Serpent_Event_3",  "Serpent_Event_4",  "Serpent_Event_5",
    "Capital_Event_1",  "Capital_Event_2",  "Capital_Event_3",  "Capital_Event_4",  "Capital_Event_5",
};

} // namespace cs::keys
