// The content as the game meets it: every file under data/ reads with its loader, every
// registered scene builds headless and runs a frame with everything its components look up;
// and the check behind --check-content finds what a damaged file or scene lacks.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "content/ContentCheck.h"
#include "content/ContentLibrary.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "engine/core/DataReader.h"
#include "engine/physics/Physics.h"
#include "events/EventManager.h"
#include "support/TempDir.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

std::string Lines(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += "\n  " + p;
  return s;
}

bool Mentions(const std::vector<std::string>& problems, const std::string& part) {
  for (const std::string& p : problems)
    if (p.find(part) != std::string::npos) return true;
  return false;
}

TEST(Content, EveryFileUnderDataLoads) {
  // The folder is globbed, so a file added later is covered without touching this test.
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(CS_DATA_DIR)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    ++files;
    std::vector<std::string> problems = CheckDataFile(CS_DATA_DIR, entry.path().string());
    EXPECT_TRUE(problems.empty()) << Lines(problems);
  }
  EXPECT_GE(files, 20) << "cars, tracks, events, texts, sounds and service identifiers";
}

TEST(Content, EveryRegisteredSceneBuildsAndRunsAFrame) {
  Engine e(3);
  e.dataDir = CS_DATA_DIR;
  ASSERT_TRUE(RegisterScenes(e));
  ASSERT_GE(e.scenes().size(), 7u) << "the menu, the test ground and the events";
  for (const SceneInfo& s : e.scenes()) {
    std::vector<std::string> problems = CheckScene(e, s.name);
    EXPECT_TRUE(problems.empty()) << s.name << Lines(problems);
    EXPECT_EQ(e.activeScene().name, s.name);
  }
}

TEST(ContentCheck, FindsTheFaultsOfDataFiles) {
  TempDir dir;
  const fs::path data = dir.path();
  for (const char* sub : {"cars", "sounds", "services", "misc"}) fs::create_directories(data / sub);
  std::string car;
  ASSERT_TRUE(ReadTextFile(std::string(CS_DATA_DIR) + "/cars/car_0.json", car));
  const std::string misspelt = car.replace(car.find("\"turnSpeed\""), 11, "\"turnSped\"");
  std::ofstream(data / "cars/car_0.json") << misspelt;
  std::ofstream(data / "sounds/beep.json") << R"({"duration": 1e39, "layers": [{"wave": "noise", "duration": 1}]})";
  std::ofstream(data / "services/game_services.json") << "{}";
  std::ofstream(data / "misc/notes.json") << "{}";

  int files = 0;
  std::vector<std::string> problems = CheckDataFiles(data.string(), &files);
  EXPECT_EQ(files, 4);
  const std::string d = data.string();
  EXPECT_TRUE(Mentions(problems, d + "/cars/car_0.json: field \"tuning.turnSped\" is unknown")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/sounds/beep.json: field \"duration\" must be from 0.01 to 30")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/services/game_services.json: field \"achievements\" is missing")) << Lines(problems);
  EXPECT_TRUE(Mentions(problems, d + "/misc/notes.json: no loader reads this file")) << Lines(problems);
}

// The test ground, damaged after it is built the way a mistaken builder or data file would.
class DamagedScene : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

void Damage(Engine& e, const std::string& what) {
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
      if (!c.isTrigger && o.layer == 14) o.layer = 0;
    });
  if (what == "no ground")
    each([](GameObject& o, Collider&) {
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
  e.RegisterScene("Damaged", 50, [content, damage](Engine& en) {
    BuildTestGround(en, *content);
    Damage(en, damage);
  });
  e.RegisterScene("Sound", 51, [content](Engine& en) { BuildTestGround(en, *content); });
  EXPECT_TRUE(CheckScene(e, "Sound").empty()) << Lines(CheckScene(e, "Sound"));
  std::vector<std::string> problems = CheckScene(e, "Damaged");
  EXPECT_TRUE(Mentions(problems, problem)) << what << Lines(problems);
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
      std::string n = info.param.first;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

} // namespace
} // namespace cs
