#include "events/GameServiceIds.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "events/LeaderboardView.h"

namespace cs {

namespace {

using Json = nlohmann::json;

// Sections of the file and the identifiers each one holds.
struct Section {
  const char* field;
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
  ResetToNames();
  const std::string where = "[game services] " + path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log.Error(where + ": cannot be read; every identifier falls back to its own name");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Json root = Json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    log.Error(where + ": not a JSON object; every identifier falls back to its own name");
    return false;
  }

  bool clean = true;
  std::map<std::string, std::string> owner; // configured value -> the field that took it first
  for (const Section& s : Sections()) {
    const std::string section = s.field;
    auto it = root.find(section);
    if (it == root.end() || !it->is_object()) {
      log.Error(where + ": field \"" + section + "\" is missing or not an object; its identifiers fall back to their names");
      clean = false;
      continue;
    }
    for (ServiceId* id : s.ids) {
      const std::string field = section + "." + id->name_;
      auto v = it->find(id->name_);
      if (v == it->end() || !v->is_string() || v->get_ref<const std::string&>().empty()) {
        log.Error(where + ": field \"" + field + "\" is missing, not a text or empty; using \"" + id->name_ + "\"");
        clean = false;
        continue;
      }
      id->value_ = v->get<std::string>();
      // Two fields with one identifier would report one achievement for the other.
      auto [prior, fresh] = owner.emplace(id->value_, field);
      if (!fresh) {
        log.Error(where + ": field \"" + field + "\" repeats the identifier of \"" + prior->second + "\"");
        clean = false;
      }
    }
    // A misspelt name would otherwise leave its constant at the fallback without a word.
    for (auto f = it->begin(); f != it->end(); ++f) {
      bool known = false;
      for (ServiceId* id : s.ids) known = known || f.key() == id->name_;
      if (!known) {
        log.Warning(where + ": field \"" + section + "." + f.key() + "\" is not a known identifier; ignored");
        clean = false;
      }
    }
  }
  return clean;
}

} // namespace cs
