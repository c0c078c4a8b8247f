// The content as the game meets it: every file under data/ reads with its loader, every
// registered scene builds headless and runs a frame with everything its components look up;
// and the check behind --check-content finds what a damaged file or scene lacks.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "content/ContentCheck.h"
#include "content/ContentLibrary.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "engine/core/DataReader.h"
#include "engine/physics/Physics.h"
#include "events/EventManager.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"
#include "platform/GameServiceIds.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// Runs the content checks twice over: on the game's own data, where they must find nothing, and on
// damaged copies or scenes, where they must name the damage. The checks return lists of problem
// lines; Mentions searches such a list for a part of a line, and Lines prints it when an
// expectation fails. File damage is done in a temporary folder that an engine or a check is then
// pointed at, so the real data stays untouched. Scene damage is done inside the scene's builder,
// before the check looks at the result.
std::string Lines(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += "\n  " + p;
  return s;
}

// Looks for the part anywhere inside a single line, so a test can pin the telling words and leave
// the rest of the message free. An empty list never matches.
bool Mentions(const std::vector<std::string>& problems, const std::string& part) {
  for (const std::string& p : problems)
    if (p.find(part) != std::string::npos) return true;
  return false;
}

TEST(Content, EveryFileUnderDataLoads) {
  // The folder is globbed, so a file added later is covered without touching this test.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CS_DATA_DIR)) {
    // Folders and files of other types are passed over before the count, so the total below speaks
    // of JSON files alone.
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++files;
    std::vector<std::string> problems = CheckDataFile(CS_DATA_DIR, entry.path().string());
    EXPECT_TRUE(problems.empty()) << Lines(problems);
  }
  // The lower bound guards the loop itself: a folder with no JSON in it would run no check and
  // pass.
  EXPECT_GE(files, 20) << "cars, tracks, events, texts, sounds and service identifiers";
}

TEST(Content, EveryRegisteredSceneBuildsAndRunsAFrame) {
  Engine e(3);
  // The folder is set before the registration, which reads the track and event files from it.
  e.dataDir = CS_DATA_DIR;
  ASSERT_TRUE(RegisterScenes(e));
  ASSERT_GE(e.scenes().size(), 7u) << "the menu, the test ground and the events";
  for (const SceneInfo& s : e.scenes()) {
    std::vector<std::string> problems = CheckScene(e, s.name);
    EXPECT_TRUE(problems.empty()) << s.name << Lines(problems);
    // The check leaves the scene it examined loaded, which shows that it went through a real load
    // and did not stop early.
    EXPECT_EQ(e.activeScene().name, s.name);
  }
}

TEST(ContentCheck, FindsTheFaultsOfDataFiles) {
  TempDir dir;
  const fs::path data = dir.path();
  for (const char* sub : {"cars", "sounds", "services", "misc"}) fs::create_directories(data / sub);
  std::string car;
  ASSERT_TRUE(ReadTextFile(std::string(CS_DATA_DIR) + "/cars/car_0.json", car));
  // The 11 characters replaced are the nine letters of turnSpeed and its two quotes, so the file
  // stays valid JSON and only the field's name is wrong. The replace edits car in place; a key
  // that is not found would make it throw.
  const std::string misspelt = car.replace(car.find("\"turnSpeed\""), 11, "\"turnSped\"");
  std::ofstream(data / "cars/car_0.json") << misspelt;
  // 1e39 is a valid JSON number but lies beyond the largest float, about 3.4e38. The range must be
  // tested while the value is still a double.
  std::ofstream(data / "sounds/beep.json") << R"({"duration": 1e39, "layers": [{"wave": "noise", "duration": 1}]})";
  std::ofstream(data / "services/game_services.json") << "{}";
  std::ofstream(data / "misc/notes.json") << "{}";

  int files = 0;
  std::vector<std::string> problems = CheckDataFiles(data.string(), &files);
  // The count takes in refused files and the one no loader reads, so it is four here although none
  // of the four passes.
  EXPECT_EQ(files, 4);
  const std::string d = data.string();
  EXPECT_TRUE(Mentions(problems, d + "/cars/car_0.json: field \"tuning.turnSped\" is unknown")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/sounds/beep.json: field \"duration\" must be from 0.01 to 30")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/services/game_services.json: field \"achievements\" is missing")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/misc/notes.json: no loader reads this file")) << Lines(problems);
}

// The test ground, damaged after it is built the way a mistaken builder or data file would.
class DamagedScene : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// Applies the one kind of damage whose name equals the text; a name that matches nothing leaves
// the scene as built. It runs at the end of the scene's builder, so the objects it searches for
// already exist.
void Damage(Engine& e, const std::string& what) {
  // Passes over a collider only when it belongs to a rigid body and its object is tagged Player,
  // so the damage to walls and ground leaves such car parts alone.
  auto each = [&](const std::function<void(GameObject&, Collider&)>& f) {
    for (GameObject* o : e.objects())
      for (Collider* c : o->GetComponents<Collider>())
        if (!c->attachedRigidbody() || o->tag != "Player") f(*o, *c);
  };
  auto rename = [&](const char* from, const char* to) {
    for (GameObject* o : e.objects())
      if (o->name == from) o->name = to;
  };
  if (what == "brake renamed") rename("BrakeBTN", "BrakeButton");
  if (what == "no driving line") rename("DrivingLine", "Line");
  // The car is made from its template when the run starts.
  auto car = [&](std::function<void(GameObject&)> change) {
    // Wraps the car templates of each run: the new template calls a copy of the old one and then
    // changes the car it returns. The copy is captured by value because t itself is overwritten; a
    // reference to it would make the template call itself.
    for (GameObject* o : e.objects())
      if (auto* run = o->GetComponent<EventManager>())
        for (Template& t : run->carModels)
          t = [made = t, change](Engine& en) -> GameObject& {
            GameObject& root = made(en);
            change(root);
            return root;
          };
  };
  if (what == "car untagged") car([](GameObject& root) { root.tag = "Untagged"; });
  if (what == "car on layer 0") car([](GameObject& root) { root.layer = 0; });
  if (what == "wall on layer 0")
    each([](GameObject& o, Collider& c) {
      // Triggers keep their layer. Only solid colliders move from 14 to 0, which is neither a
      // ground layer nor an obstacle layer.
      if (!c.isTrigger && o.layer == 14) o.layer = 0;
    });
  if (what == "no ground")
    each([](GameObject& o, Collider&) {
      // The ground beside the track becomes an obstacle instead of vanishing, so its colliders
      // still sit on a known layer and the missing ground is what remains to report.
      if (o.layer == 13) o.layer = 14;
    });
  if (what == "trigger under the rays") {
    GameObject& t = e.CreateObject("Puddle");
    t.layer = 12;
    t.AddComponent<BoxCollider>().isTrigger = true;
  }
}

TEST_P(DamagedScene, IsReported) {
  const auto [what, problem] = GetParam();
  Engine e(3);
  e.dataDir = CS_DATA_DIR;
  auto content = std::make_shared<ContentLibrary>(e.dataDir);
  ASSERT_TRUE(content->LoadCars(e.log));
  const std::string damage = what;
  // The builder runs later, during the check, so it captures the shared library and its own copy
  // of the damage name by value.
  e.RegisterScene("Damaged", 50, [content, damage](Engine& en) {
    BuildTestGround(en, *content);
    Damage(en, damage);
  });
  // The same ground without damage is the control: it must give no problems, so what the damaged
  // scene reports comes from the damage.
  e.RegisterScene("Sound", 51, [content](Engine& en) { BuildTestGround(en, *content); });
  EXPECT_TRUE(CheckScene(e, "Sound").empty()) << Lines(CheckScene(e, "Sound"));
  std::vector<std::string> problems = CheckScene(e, "Damaged");
  EXPECT_TRUE(Mentions(problems, problem)) << what << Lines(problems);
  // Searching backwards from position 0 can match only at the start, so this asks for the scene's
  // name as a prefix on each line.
  for (const std::string& p : problems) EXPECT_EQ(p.rfind("Damaged: ", 0), 0u) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedScene,
    ::testing::Values(std::pair{"brake renamed", "no object named \"BrakeBTN\""},
                      std::pair{"car untagged", "is not tagged \"Player\""},
                      std::pair{"car on layer 0", "is on layer 0, not 8"},
                      std::pair{"wall on layer 0", "on layer 0 is neither ground (12, 13) nor an obstacle (14, 15)"},
                      std::pair{"no ground", "no ground beside the track on layer 13"},
                      std::pair{"trigger under the rays", "trigger collider \"Puddle\" on layer 12 is in the suspension rays' mask"},
                      std::pair{"no driving line", "no object named \"DrivingLine\""}),
    [](const auto& info) {
      // Test names in GoogleTest may not hold spaces, so "no ground" becomes "no_ground".
      std::string n = info.param.first;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });


// --- what the menu names and counts: the picker's scenes, the car indexes, the achievements ---

// A copy of the data folder to damage.
struct DataCopy {
  // Declared before data, whose initializer uses it: members are initialized in the order of their
  // declaration.
  TempDir dir;
  fs::path data = dir.path() / "data";
  DataCopy() { fs::copy(CS_DATA_DIR, data, fs::copy_options::recursive); }
  std::string File(const std::string& rel) const { return (data / rel).string(); }
};

// The picker lists the thirty events whatever is built: one whose scene is missing is
// named, and so is a tutorial button that leads nowhere. A small menu of its own shows both.
TEST(ContentCheck, NamesPickerEventsAndTheTutorialThatAreNoScenes) {
  Engine e(3);
  e.RegisterScene("Practice", 60, [](Engine&) {});
  e.RegisterScene("Picker", 61, [](Engine& en) {
    GameObject& root = en.CreateObject("Menu");
    EventSelector& picker = root.AddComponent<EventSelector>();
    // The picker's entries are objects whose names are scene names. Of these three, Picker and
    // Practice are registered above and only TheOval_Event_9 is not.
    for (const char* name : {"Picker", "TheOval_Event_9", "Practice"})
      picker.objects.push_back(&en.CreateObject(name, &root.transform()));
    root.AddComponent<MenuManager>().tutorialScene = "Tutorial_Gone";
  });
  // This button leads to a scene that exists, so only the rule about the name can complain.
  e.RegisterScene("Misnamed", 62, [](Engine& en) { en.CreateObject("Menu").AddComponent<MenuManager>().tutorialScene = "Practice"; });
  std::vector<std::string> problems = CheckScene(e, "Picker");
  EXPECT_TRUE(Mentions(problems, "Picker: the event picker lists \"TheOval_Event_9\", which is not a registered scene"))
      << Lines(problems);
  EXPECT_FALSE(Mentions(problems, "lists \"Practice\"")) << Lines(problems);
  EXPECT_FALSE(Mentions(problems, "lists \"Picker\"")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, "Picker: the tutorial buttons load \"Tutorial_Gone\", which is not a registered scene"))
      << Lines(problems);
  problems = CheckScene(e, "Misnamed");
  EXPECT_TRUE(Mentions(problems, "the tutorial buttons load \"Practice\", whose name does not hold \"Tutorial\""))
      << Lines(problems);

  // The game's own data: an event file gone leaves its five events listed and unplayable.
  DataCopy copy;
  fs::remove(copy.File("events/Serpent.json"));
  Engine game(3);
  game.dataDir = copy.data.string();
  ASSERT_TRUE(RegisterScenes(game));
  problems = CheckScene(game, "MainMenu");
  for (int n = 1; n <= 5; ++n)
    EXPECT_TRUE(Mentions(problems, "lists \"Serpent_Event_" + std::to_string(n) + "\", which is not a registered scene"))
        << Lines(problems);
  EXPECT_FALSE(Mentions(problems, "lists \"TheOval_Event_1\"")) << Lines(problems);
}

TEST(ContentCheck, EveryCarIndexTheGarageCountsExists) {
  EXPECT_TRUE(CheckCarIndexes(CS_DATA_DIR).empty()) << Lines(CheckCarIndexes(CS_DATA_DIR));
  struct Case {
    const char* damage;
    std::vector<std::string> expected; // parts of the lines
    // The exact number of lines matters: one damaged file must give one line, not a further line
    // for each car after it.
    size_t lines;
  } cases[] = {
      {"car_15 missing", {"car_15.json: no such file, so no car index 15 and no car after it", "indexes 0 to 15"}, 1},
      {"car_7 missing", {"car_7.json: no such file, so no car index 7 and no car after it"}, 1},
      {"car_3 refused", {"car_3.json: car index 3 is refused, so every later car moves down one place"}, 1},
  };
  for (const Case& c : cases) {
    DataCopy copy;
    // The first word of the case names the file: "car_7 missing" is cut at its space, position 5,
    // and gives car_7.
    const std::string which = std::string(c.damage).substr(0, std::string(c.damage).find(' '));
    if (std::string(c.damage).find("missing") != std::string::npos)
      fs::remove(copy.File("cars/" + which + ".json"));
    else
      std::ofstream(copy.File("cars/" + which + ".json")) << R"({"name": "Broken"})";
    std::vector<std::string> problems = CheckCarIndexes(copy.data.string());
    EXPECT_EQ(problems.size(), c.lines) << c.damage << Lines(problems);
    for (const std::string& part : c.expected) EXPECT_TRUE(Mentions(problems, part)) << c.damage << Lines(problems);
  }
}

// With every achievement earned and the player signed in, the menu reports each track's two,
// the thirty platinums, the collector, the customizer and the three records, every one under
// its configured identifier (the first medal is reported by a run's results).
TEST(ContentCheck, TheMenuReportsItsAchievementsUnderTheConfiguredIdentifiers) {
  GameServiceIds ids;
  Log log;
  ASSERT_TRUE(ids.Load(GameServiceIds::DefaultPath(CS_DATA_DIR), log));
  std::vector<std::string> reported = AchievementsReportedByTheMenu(CS_DATA_DIR, ids);
  // Sets compare the identifiers without regard to the order of the reports or to repeats.
  std::set<std::string> got(reported.begin(), reported.end()), wanted;
  // The two leaderboard identifiers are left out because they name no achievement, and the first
  // medal because the menu does not report it.
  for (const ServiceId* id : ids.All())
    if (id != &ids.achievement_warming_the_tires && id != &ids.leaderBoardID && id != &ids.leaderBoardLevelID)
      wanted.insert(id->value());
  EXPECT_EQ(got, wanted);

  Engine e(3);
  e.dataDir = CS_DATA_DIR;
  ASSERT_TRUE(RegisterScenes(e));
  EXPECT_TRUE(CheckAchievements(e).empty()) << Lines(CheckAchievements(e));
}

TEST(ContentCheck, AnAchievementTheGameReportsMustBeConfigured) {
  struct Case {
    const char* change; // in data/services/game_services.json
    const char* from;
    const char* to;
    const char* names;
  } cases[] = {
      {"hot boy left out", "\"achievement_hot_boy\": \"countersteer.achievement.hot_boy\"", "\"x\": \"y\"",
       "achievement_hot_boy"},
      {"a record given the first medal's id", "\"countersteer.achievement.record_500\"",
       "\"countersteer.achievement.warming_the_tires\"", "achievement_record_500"},
  };
  for (const Case& c : cases) {
    DataCopy copy;
    const std::string file = copy.File("services/game_services.json");
    std::string text;
    ASSERT_TRUE(ReadTextFile(file, text));
    size_t at = text.find(c.from);
    // The edit works on the file's raw text, so it depends on its exact spelling and spacing. This
    // stops a case whose text is no longer there before the replace is tried.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    std::ofstream(file) << text;
    Engine e(3);
    e.dataDir = copy.data.string();
    ASSERT_TRUE(RegisterScenes(e));
    std::vector<std::string> problems = CheckAchievements(e);
    EXPECT_TRUE(Mentions(problems, file + ": the achievement \"" + c.names + "\" that the game reports is not configured"))
        << c.change << Lines(problems);
    // One line alone: in the second case the record shares the first medal's identifier, and only
    // the record may be named for it.
    EXPECT_EQ(problems.size(), 1u) << c.change << Lines(problems);
  }

  // Its title, too: the screens name an achievement in the player's language.
  DataCopy copy;
  const std::string file = copy.File("texts/achievements.json");
  std::string text;
  ASSERT_TRUE(ReadTextFile(file, text));
  const std::string key = "\"achievement.hot_boy\"";
  size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  // The text moves to a key nobody asks for, so the file still loads and only the lookup of the
  // old key fails.
  text.replace(at, key.size(), "\"achievement.hot_girl\"");
  std::ofstream(file) << text;
  Engine e(3);
  e.dataDir = copy.data.string();
  ASSERT_TRUE(RegisterScenes(e));
  std::vector<std::string> problems = CheckAchievements(e);
  EXPECT_TRUE(Mentions(problems, "/texts: the achievement \"achievement_hot_boy\" has no title (text id " + key + ")"))
      << Lines(problems);
  EXPECT_EQ(problems.size(), 1u) << Lines(problems);
}

} // namespace
} // namespace cs
