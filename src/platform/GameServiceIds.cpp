#include "platform/GameServiceIds.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace cs {

namespace {

using Json = nlohmann::json;

// Sections of the file and the identifiers each one holds.
template <class Id>
struct SectionOf {
  const char* field;
  std::vector<Id*> ids;
};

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
  return SectionsOf<const GameServiceIds, const ServiceId>(*this).front().ids;
}

std::vector<const ServiceId*> GameServiceIds::All() const {
  std::vector<const ServiceId*> out;
  for (const auto& s : SectionsOf<const GameServiceIds, const ServiceId>(*this))
    for (const ServiceId* id : s.ids) out.push_back(id);
  return out;
}

std::string GameServiceIds::DefaultPath(const std::string& dataDir) { return dataDir + "/services/game_services.json"; }

bool GameServiceIds::Load(const std::string& path, Log& log) {
  const auto sections = SectionsOf<GameServiceIds, ServiceId>(*this);
  for (const auto& s : sections)
    for (ServiceId* id : s.ids) id->value_ = id->name_;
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
  for (const auto& s : sections) {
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
