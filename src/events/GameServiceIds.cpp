/*
 * Fills the game-service identifiers from a JSON file. One table, Sections(), pairs each section
 * of the file with the identifiers it holds; resetting, loading and listing all walk it, so an
 * identifier missing from the table is neither loaded nor listed. Load first puts the identifiers
 * back to their own names, then overwrites those the file gives, and the faults gathered by the
 * reader are logged at the end. The identifiers are shared class-level objects, so a load changes
 * what holders of a pointer to one read.
 */
#include "events/GameServiceIds.h"

#include <map>

#include "engine/core/DataReader.h"
#include "engine/core/Log.h"
#include "events/LeaderboardView.h"

namespace cs {

namespace {

// Sections of the file and the identifiers each one holds.
struct Section {
  const char* field;
  // Points at class-level objects and owns nothing, so the pointers outlive the temporary table
  // they are copied from.
  std::vector<ServiceId*> ids;
};

std::vector<Section> Sections() {
  using G = GameServiceIds;
  using V = LeaderboardView;
  return {
      {"achievements",
       {&G::achievement_warming_the_tires, &G::achievement_the_oval__completionist, &G::achievement_the_oval__mastery,
        &G::achievement_monument__completionist, &G::achievement_monument__mastery,
        &G::achievement_the_key__completionist, &G::achievement_the_key__mastery,
        &G::achievement_creature__completionist, &G::achievement_creature__mastery,
        &G::achievement_serpent__completionist, &G::achievement_serpent__mastery,
        &G::achievement_capital__completionist, &G::achievement_capital__mastery, &G::achievement_tire_slayer,
        &G::achievement_the_collector, &G::achievement_hot_boy}},
      {"leaderboards", {&V::leaderBoardID, &V::leaderBoardLevelID}},
      {"recordAchievements", {&V::achievement_record_100, &V::achievement_record_500, &V::achievement_record_10000}},
  };
}

} // namespace

std::vector<const ServiceId*> GameServiceIds::Achievements() {
  // Takes the first section, so "achievements" has to stay at the front of the table.
  const std::vector<Section> sections = Sections();
  return {sections.front().ids.begin(), sections.front().ids.end()};
}

std::vector<const ServiceId*> GameServiceIds::All() {
  std::vector<const ServiceId*> out;
  for (const Section& s : Sections())
    for (ServiceId* id : s.ids) out.push_back(id);
  return out;
}

void GameServiceIds::ResetToNames() {
  for (const Section& s : Sections())
    for (ServiceId* id : s.ids) id->value_ = id->name_;
}

std::string GameServiceIds::DefaultPath(const std::string& dataDir) { return dataDir + "/services/game_services.json"; }

bool GameServiceIds::Load(const std::string& path, Log& log) {
  // Without this, a second load would keep values of the earlier file for fields the new one
  // leaves out.
  ResetToNames();
  DataReader r(path);
  if (r.Load()) {
    std::map<std::string, std::string> owner; // configured value -> the field that took it first
    DataObject root = r.Root();
    for (const Section& s : Sections()) {
      DataObject section = root.Object(s.field);
      for (ServiceId* id : s.ids) {
        std::string value;
        if (!section.String(id->name_, value, {.maxBytes = 256})) continue;
        id->value_ = value;
        // Two fields with one identifier would report one achievement for the other.
        auto [prior, fresh] = owner.emplace(value, section.PathOf(id->name_));
        // A failed emplace leaves the first entry in place, so a third field with the same value
        // is also reported against the first.
        if (!fresh) section.Fail(id->name_, "repeats the identifier of \"" + prior->second + "\"");
      }
    } // a misspelt name is refused here, so its constant does not stay at the fallback unsaid
  }
  for (const std::string& fault : r.faults()) log.Error("[game services] " + fault);
  if (r.ok()) return true;
  std::string fallen;
  for (const ServiceId* id : All())
    if (id->value_ == id->name_) fallen += (fallen.empty() ? "" : ", ") + id->name_;
  if (!fallen.empty()) log.Warning("[game services] " + path + ": these identifiers fall back to their own names: " + fallen);
  return false;
}

} // namespace cs
