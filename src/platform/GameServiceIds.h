#pragma once
// The game-service identifiers: the sixteen achievements, and LeaderboardView's configuration
// (the two leaderboards and the three record achievements). The values are issued by the
// game-services account, so they are read from data/services/game_services.json when the game
// starts; until then, and for any field the file gets wrong, an identifier reads as its own
// name. The app loads one set and hands it to the service bundle (Services), which gives the
// game read-only access: no identifier changes while the game runs.
//
//   ServiceId        one identifier: its name and its configured value
//   GameServiceIds   the twenty-one identifiers, Load
#include <string>
#include <string_view>
#include <vector>

namespace cs {

class Log;

class ServiceId {
public:
  explicit ServiceId(std::string_view name) : name_(name), value_(name) {}

  const std::string& value() const { return value_; } // the configured identifier
  std::string_view name() const { return name_; }      // the constant's name (the fallback value)
  bool configured() const { return configured_; }      // the value came from the file
  operator std::string_view() const { return value_; }
  bool operator==(std::string_view other) const { return value_ == other; }

private:
  friend class GameServiceIds;
  std::string name_;
  std::string value_;
  bool configured_ = false;
};

class GameServiceIds {
public:
  ServiceId achievement_warming_the_tires{"achievement_warming_the_tires"};
  ServiceId achievement_the_oval__completionist{"achievement_the_oval__completionist"};
  ServiceId achievement_the_oval__mastery{"achievement_the_oval__mastery"};
  ServiceId achievement_monument__completionist{"achievement_monument__completionist"};
  ServiceId achievement_monument__mastery{"achievement_monument__mastery"};
  ServiceId achievement_the_key__completionist{"achievement_the_key__completionist"};
  ServiceId achievement_the_key__mastery{"achievement_the_key__mastery"};
  ServiceId achievement_creature__completionist{"achievement_creature__completionist"};
  ServiceId achievement_creature__mastery{"achievement_creature__mastery"};
  ServiceId achievement_serpent__completionist{"achievement_serpent__completionist"};
  ServiceId achievement_serpent__mastery{"achievement_serpent__mastery"};
  ServiceId achievement_capital__completionist{"achievement_capital__completionist"};
  ServiceId achievement_capital__mastery{"achievement_capital__mastery"};
  ServiceId achievement_tire_slayer{"achievement_tire_slayer"};
  ServiceId achievement_the_collector{"achievement_the_collector"};
  ServiceId achievement_hot_boy{"achievement_hot_boy"};

  // LeaderboardView's own configuration, not among the sixteen achievements.
  ServiceId leaderBoardID{"leaderBoardID"};                       // the score leaderboard
  ServiceId leaderBoardLevelID{"leaderBoardLevelID"};             // the level leaderboard
  ServiceId achievement_record_100{"achievement_record_100"};     // "Record" reached 100
  ServiceId achievement_record_500{"achievement_record_500"};     // "Record" reached 500
  ServiceId achievement_record_10000{"achievement_record_10000"}; // "Record" reached 10000

  // The sixteen achievement constants, in table order.
  std::vector<const ServiceId*> Achievements() const;
  // Every identifier: the sixteen above, then the leaderboards and the record achievements.
  std::vector<const ServiceId*> All() const;

  // Reads the identifiers from a configuration file through the data reader. A missing or
  // unreadable file, or a field that is absent, not a text, empty, repeated or unknown, is
  // reported with the file and the field (one error line each), and every identifier the
  // file does not give well falls back to its own name. Returns true when the file was clean.
  bool Load(const std::string& path, Log& log);
  // The text id of the title the game-services screens show for the identifier named
  // `name`: "achievement_the_oval__mastery" -> "achievement.the_oval_mastery",
  // "leaderBoardID" -> "leaderboard.score", "leaderBoardLevelID" -> "leaderboard.level".
  static std::string TitleTextId(std::string_view name);
  // data/services/game_services.json under the authored data folder.
  static std::string DefaultPath(const std::string& dataDir);
};

} // namespace cs
