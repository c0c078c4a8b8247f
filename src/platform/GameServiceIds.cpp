/*
 * Fills the service identifiers from a configuration file, with each one's own name as the
 * fallback. SectionsOf is the one table that ties the file's sections to the member fields: Load
 * walks it to write, Achievements and All walk it to read, so they agree on membership and order.
 * Load first resets the identifiers, then overlays what the file gives, and last logs the faults
 * the reader gathered.
 */
#include "platform/GameServiceIds.h"

#include <map>

#include "engine/core/DataReader.h"
#include "engine/core/Log.h"

namespace cs {

namespace {

// Sections of the file and the identifiers each one holds.
template <class Id>
struct SectionOf {
  const char* field;
  std::vector<Id*> ids;
};

// Load instantiates this with mutable types to write through the pointers, the const getters with
// const types. The pointers lead into g itself, so they must not outlive it. A field left out of
// the table would be neither loaded nor listed.
template <class Ids, class Id>
std::vector<SectionOf<Id>> SectionsOf(Ids& g) {
  return {
      {"achievements",
       {&g.achievement_warming_the_tires, &g.achievement_the_oval__completionist, &g.achievement_the_oval__mastery,
        &g.achievement_monument__completionist, &g.achievement_monument__mastery,
        &g.achievement_the_key__completionist, &g.achievement_the_key__mastery,
        &g.achievement_creature__completionist, &g.achievement_creature__mastery,
        &g.achievement_serpent__completionist, &g.achievement_serpent__mastery,
        &g.achievement_capital__completionist, &g.achievement_capital__mastery, &g.achievement_tire_slayer,
        &g.achievement_the_collector, &g.achievement_hot_boy}},
      {"leaderboards", {&g.leaderBoardID, &g.leaderBoardLevelID}},
      {"recordAchievements", {&g.achievement_record_100, &g.achievement_record_500, &g.achievement_record_10000}},
  };
}

} // namespace

std::vector<const ServiceId*> GameServiceIds::Achievements() const {
  // The achievements must stay the first section, since front() picks them by position, not by
  // field name.
  return SectionsOf<const GameServiceIds, const ServiceId>(*this).front().ids;
}

std::vector<const ServiceId*> GameServiceIds::All() const {
  std::vector<const ServiceId*> out;
  for (const auto& s : SectionsOf<const GameServiceIds, const ServiceId>(*this))
    for (const ServiceId* id : s.ids) out.push_back(id);
  return out;
}

std::string GameServiceIds::TitleTextId(std::string_view name) {
  if (name == "leaderBoardID") return "leaderboard.score";
  if (name == "leaderBoardLevelID") return "leaderboard.level";
  constexpr std::string_view kPrefix = "achievement_";
  // A name without the prefix is kept whole, so "hot_boy" and "achievement_hot_boy" both give
  // "achievement.hot_boy".
  if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
  std::string id = "achievement.";
  for (size_t i = 0; i < name.size(); ++i)
    if (!(name[i] == '_' && i + 1 < name.size() && name[i + 1] == '_')) id += name[i]; // "__" reads "_"
  return id;
}

std::string GameServiceIds::DefaultPath(const std::string& dataDir) { return dataDir + "/services/game_services.json"; }

bool GameServiceIds::Load(const std::string& path, Log& log) {
  const auto sections = SectionsOf<GameServiceIds, ServiceId>(*this);
  for (const auto& s : sections)
    for (ServiceId* id : s.ids) {
      // Reset before reading, so a second Load keeps nothing from an earlier file and a failed
      // read leaves the names in place.
      id->value_ = id->name_;
      id->configured_ = false;
    }
  DataReader r(path);
  if (r.Load()) {
    std::map<std::string, std::string> owner; // configured value -> the field that took it first
    DataObject root = r.Root();
    for (const auto& s : sections) {
      DataObject section = root.Object(s.field);
      for (ServiceId* id : s.ids) {
        std::string value;
        // A field that yields no text is skipped and keeps the name set above, with configured_
        // still false.
        if (!section.String(id->name_, value, {.maxBytes = 256})) continue;
        id->value_ = value;
        // Two fields with one identifier would report one achievement for the other.
        auto [prior, fresh] = owner.emplace(value, section.PathOf(id->name_));
        if (!fresh) section.Fail(id->name_, "repeats the identifier of \"" + prior->second + "\"");
        id->configured_ = fresh;
      }
    } // a misspelt name is refused here, so its constant does not stay at the fallback unsaid
  }
  for (const std::string& fault : r.faults()) log.Error("[game services] " + fault);
  // The list of fallbacks is built only after a fault.
  if (r.ok()) return true;
  std::string fallen;
  for (const ServiceId* id : All())
    if (id->value_ == id->name_) fallen += (fallen.empty() ? "" : ", ") + id->name_;
  if (!fallen.empty()) log.Warning("[game services] " + path + ": these identifiers fall back to their own names: " + fallen);
  return false;
}

} // namespace cs
