// The game-service identifiers read from their configuration file, with a clear message and
// the constant's own name as the fallback for anything the file gets wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Log.h"
#include "platform/GameServiceIds.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

// Writes small configuration files into a temporary folder, loads them into a fresh set of
// identifiers and compares each value with the identifier's name. The scheme rests on the "cfg."
// prefix: a value that carries it came from the file, a bare name is the fallback. Faulty files
// are made by editing one clean document, so each table row differs from a good file in a single
// place. Messages are checked through the log that the load writes to.
struct IdsFixture : ::testing::Test {
  Log log;
  TempDir dir;
  GameServiceIds ids;
  std::string Write(const std::string& text) {
    std::string path = dir.File("game_services.json");
    std::ofstream(path) << text;
    return path;
  }
  // A clean file whose every value is "cfg." + the constant's name.
  static nlohmann::json Clean() {
    nlohmann::json j;
    // A set that has loaded nothing serves as the list of names, so achievements need not be
    // spelled out here.
    const GameServiceIds names;
    for (const ServiceId* id : names.Achievements())
      j["achievements"][std::string(id->name())] = "cfg." + std::string(id->name());
    // Leaderboard and record names are written by hand; an identifier added to either section must
    // be added here too, or the clean file stops being clean.
    j["leaderboards"]["leaderBoardID"] = "cfg.leaderBoardID";
    j["leaderboards"]["leaderBoardLevelID"] = "cfg.leaderBoardLevelID";
    for (const char* n : {"achievement_record_100", "achievement_record_500", "achievement_record_10000"})
      j["recordAchievements"][n] = std::string("cfg.") + n;
    return j;
  }
  // Matches warnings as well as errors, since any line above Info level counts.
  bool HasError(const std::string& part) const {
    for (const LogLine& l : log.Lines())
      if (l.level != LogLevel::Info && l.text.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(IdsFixture, BeforeLoadingEveryIdentifierIsItsOwnName) {
  EXPECT_EQ(ids.Achievements().size(), 16u);
  // The 16 achievements, 2 leaderboards and 3 record achievements that Clean() writes add up to
  // 21.
  EXPECT_EQ(ids.All().size(), 21u);
  for (const ServiceId* id : ids.All()) EXPECT_EQ(id->value(), id->name());
  EXPECT_EQ(ids.achievement_hot_boy.value(), "achievement_hot_boy");
}

TEST_F(IdsFixture, ShippedConfigurationLoadsCleanWithDistinctValues) {
  EXPECT_TRUE(ids.Load(GameServiceIds::DefaultPath(CS_DATA_DIR), log));
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty log.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  std::set<std::string> values;
  for (const ServiceId* id : ids.All()) {
    EXPECT_FALSE(id->value().empty());
    values.insert(id->value());
  }
  // A set drops duplicates, so equal sizes mean that no two identifiers share a value.
  EXPECT_EQ(values.size(), ids.All().size());
}

TEST_F(IdsFixture, CleanFileSetsEveryIdentifier) {
  EXPECT_TRUE(ids.Load(Write(Clean().dump()), log));
  for (const ServiceId* id : ids.All()) EXPECT_EQ(id->value(), "cfg." + std::string(id->name()));
  EXPECT_EQ(ids.leaderBoardLevelID.value(), "cfg.leaderBoardLevelID");
}

// One way of spoiling the file and what the load must then report and keep. The content is a
// function, so it is built when the test runs and not while the table is being set up.
struct Malformed {
  const char* name;
  std::function<std::string()> text; // the file's content
  const char* message;               // part of the message naming the field
  std::vector<const char*> fallback; // identifiers left at their names
  bool othersConfigured;             // every other identifier took its value
};

class MalformedFile : public IdsFixture, public ::testing::WithParamInterface<Malformed> {};

// Expects the load to return false and to log both the path and the row's message. Then it walks
// all identifiers: those listed as fallback must read as their names, the others must carry "cfg."
// values if the row says so.
TEST_P(MalformedFile, IsReportedWithFileAndFieldAndFallsBackToNames) {
  const Malformed& c = GetParam();
  const std::string path = Write(c.text());
  EXPECT_FALSE(ids.Load(path, log));
  EXPECT_TRUE(HasError(path)) << "the message names the file";
  EXPECT_TRUE(HasError(c.message)) << c.message;
  std::set<std::string> fallen(c.fallback.begin(), c.fallback.end());
  for (const ServiceId* id : ids.All()) {
    const std::string name(id->name());
    // A row with an empty fallback list and othersConfigured false, such as NotJson, checks the
    // messages only and claims nothing about values.
    if (fallen.count(name)) {
      EXPECT_EQ(id->value(), name);
    } else if (c.othersConfigured) {
      EXPECT_EQ(id->value(), "cfg." + name);
    }
  }
}

// Applies one edit to a newly built clean document, so no row sees another row's change.
nlohmann::json With(const std::function<void(nlohmann::json&)>& edit) {
  nlohmann::json j = IdsFixture::Clean();
  edit(j);
  return j;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MalformedFile,
    ::testing::Values(
        Malformed{"NotJson", [] { return std::string("{\"achievements\": {"); }, "is not valid JSON", {}, false},
        Malformed{"RootIsAList", [] { return std::string("[1, 2]"); }, "must hold one JSON object", {}, false},
        Malformed{"SectionMissing",
                  [] { return With([](auto& j) { j.erase("leaderboards"); }).dump(); },
                  "\"leaderboards\"", {"leaderBoardID", "leaderBoardLevelID"}, true},
        Malformed{"ValueNotText",
                  [] { return With([](auto& j) { j["achievements"]["achievement_hot_boy"] = 42; }).dump(); },
                  "achievements.achievement_hot_boy", {"achievement_hot_boy"}, true},
        Malformed{"ValueEmpty",
                  [] { return With([](auto& j) { j["recordAchievements"]["achievement_record_500"] = ""; }).dump(); },
                  "recordAchievements.achievement_record_500", {"achievement_record_500"}, true},
        Malformed{"FieldMissing",
                  [] { return With([](auto& j) { j["achievements"].erase("achievement_tire_slayer"); }).dump(); },
                  "achievements.achievement_tire_slayer", {"achievement_tire_slayer"}, true},
        Malformed{"MisspeltField",
                  [] {
                    // Leaves the file with one name too many and one missing: the message must
                    // name the misspelt field, while the correctly spelled identifier falls back.
                    return With([](auto& j) {
                             j["achievements"].erase("achievement_the_collector");
                             j["achievements"]["achievement_the_colector"] = "cfg.x";
                           })
                        .dump();
                  },
                  "achievements.achievement_the_colector", {"achievement_the_collector"}, true},
        Malformed{"RepeatedValue",
                  [] {
                    // The other achievement already holds "cfg.achievement_tire_slayer" in the
                    // clean file, so the two now share one value.
                    return With([](auto& j) {
                             j["achievements"]["achievement_hot_boy"] = "cfg.achievement_tire_slayer";
                           })
                        .dump();
                  },
                  "repeats", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdsFixture, MissingFileIsReportedAndEveryIdentifierFallsBack) {
  // A good load comes first so the identifiers hold "cfg." values; without it the last loop would
  // pass even if the failed load changed nothing.
  ASSERT_TRUE(ids.Load(Write(Clean().dump()), log));
  const std::string path = dir.File("absent.json");
  EXPECT_FALSE(ids.Load(path, log));
  EXPECT_TRUE(HasError(path));
  for (const ServiceId* id : ids.All()) EXPECT_EQ(id->value(), id->name());
}

} // namespace
