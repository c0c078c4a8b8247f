#pragma once
// The game-service identifiers: the sixteen achievements (class-level constants of this
// class), and the configuration of the two leaderboards and the three record achievements
// (class-level texts of LeaderboardView). The values are issued by the game-services
// account, so they are read from data/services/game_services.json when the game starts;
// until then, and for any field the file gets wrong, an identifier reads as its own name.
//
//   ServiceId        one identifier: read-only for the game, written only by the loader
//   GameServiceIds   the sixteen achievement constants, Load, ResetToNames
#include <string>
#include <string_view>
#include <vector>

namespace cs {

class Log;

class ServiceId {
public:
  explicit ServiceId(std::string_view name) : name_(name), value_(name) {}
  ServiceId(const ServiceId&) = delete;
  ServiceId& operator=(const ServiceId&) = delete;

  const std::string& value() const { return value_; } // the configured identifier
  std::string_view name() const { return name_; }      // the constant's name (the fallback value)
  operator std::string_view() const { return value_; }
  bool operator==(std::string_view other) const { return value_ == other; }

private:
  friend class GameServiceIds;
  std::string name_;
  std::string value_;
};

class GameServiceIds {
public:
  static inline ServiceId achievement_warming_the_tires{"achievement_warming_the_tires"};
  static inline ServiceId achievement_the_oval__completionist{"achievement_the_oval__completionist"};
  static inline ServiceId achievement_the_oval__mastery{"achievement_the_oval__mastery"};
  static inline ServiceId achievement_monument__completionist{"achievement_monument__completionist"};
  static inline ServiceId achievement_monument__mastery{"achievement_monument__mastery"};
  static inline ServiceId achievement_the_key__completionist{"achievement_the_key__completionist"};
  static inline ServiceId achievement_the_key__mastery{"achievement_the_key__mastery"};
  static inline ServiceId achievement_creature__completionist{"achievement_creature__completionist"};
  static inline ServiceId achievement_creature__mastery{"achievement_creature__mastery"};
  static inline ServiceId achievement_serpent__completionist{"achievement_serpent__completionist"};
  static inline ServiceId achievement_serpent__mastery{"achievement_serpent__mastery"};
  static inline ServiceId achievement_capital__completionist{"achievement_capital__completionist"};
  static inline ServiceId achievement_capital__mastery{"achievement_capital__mastery"};
  static inline ServiceId achievement_tire_slayer{"achievement_tire_slayer"};
  static inline ServiceId achievement_the_collector{"achievement_the_collector"};
  static inline ServiceId achievement_hot_boy{"achievement_hot_boy"};

  // The sixteen achievement constants, in table order.
  static std::vector<const ServiceId*> Achievements();
  // Every configured identifier: the sixteen above, then the leaderboards and the record
  // achievements of LeaderboardView.
  static std::vector<const ServiceId*> All();

  // Reads the identifiers from a configuration file through the data reader. A missing or
  // unreadable file, or a field that is absent, not a text, empty, repeated or unknown, is
  // reported with the file and the field (one error line each), and every identifier the
  // file does not give well falls back to its own name. Returns true when the file was clean.
  static bool Load(const std::string& path, Log& log);
  // Every identifier back to its own name (the state before Load).
  static void ResetToNames();
  // data/services/game_services.json under the authored data folder.
  static std::string DefaultPath(const std::string& dataDir);
};

} // namespace cs
