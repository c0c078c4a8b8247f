// Scenes, survivors of loads, input edges, random ranges, log.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Engine.h"

using namespace cs;

namespace {

// Drives whole engines frame by frame to check scene loading and key edges, and tests the random
// source and the log on their own. Two tiny scenes, each building one named object with a
// destruction counter, let the tests tell by name which scene is alive. Requests made with
// LoadScene take effect only once a frame has run, while LoadSceneNow builds at once and so gives
// each scene test its starting point.
struct Counter : Component {
  // Static, so the count outlives the component that raised it; it also carries over between tests
  // and must be zeroed before measuring.
  static inline int destroyed = 0;
  void OnDestroy() override { ++destroyed; }
};

void RegisterTwoScenes(Engine& e) {
  e.RegisterScene("First", 0, [](Engine& en) { en.CreateObject("FirstThing").AddComponent<Counter>(); });
  e.RegisterScene("Second", 1, [](Engine& en) { en.CreateObject("SecondThing").AddComponent<Counter>(); });
}

} // namespace

TEST(Scenes, LoadIsDeferredToTheEndOfTheFrameAndReplacesObjects) {
  Engine e;
  RegisterTwoScenes(e);
  e.LoadSceneNow("First");
  EXPECT_EQ(e.activeScene().name, "First");
  struct Loader : Component {
    bool asked = false;
    void Update() override {
      if (asked) return;
      asked = true;
      engine().LoadScene(1);
      // The old scene is still here for the rest of the frame.
      EXPECT_NE(engine().Find("FirstThing"), nullptr);
      EXPECT_EQ(engine().activeScene().name, "First");
    }
  };
  // Added after the load, so the loader belongs to the first scene and goes away with it.
  e.Find("FirstThing")->AddComponent<Loader>();
  Counter::destroyed = 0;
  e.Frame(0.016f);
  EXPECT_EQ(e.activeScene().name, "Second");
  EXPECT_EQ(e.activeScene().buildIndex, 1);
  EXPECT_EQ(e.Find("FirstThing"), nullptr);
  EXPECT_NE(e.Find("SecondThing"), nullptr);
  // Only the first scene's counter is gone; the one the second scene has just built is still
  // alive.
  EXPECT_EQ(Counter::destroyed, 1);
}

TEST(Scenes, SurvivorsStayAndTheChangeIsAnnounced) {
  Engine e;
  RegisterTwoScenes(e);
  e.LoadSceneNow("First");
  GameObject& music = e.CreateObject("Music");
  GameObject& child = e.CreateObject("MusicChild", &music.transform());
  // Only the root is marked; the child survives through its parent.
  music.DontDestroyOnLoad();
  std::vector<std::pair<std::string, std::string>> changes;
  int token = e.SubscribeActiveSceneChanged(
      [&](const SceneInfo& a, const SceneInfo& b) { changes.push_back({a.name, b.name}); });
  e.LoadScene("Second");
  e.Frame(0.016f);
  // Comparing addresses shows that the same object survived, not a new one of the same name.
  EXPECT_EQ(e.Find("Music"), &music);
  EXPECT_EQ(e.Find("MusicChild"), &child);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(std::string("First"), std::string("Second")));
  e.UnsubscribeActiveSceneChanged(token);
  e.LoadScene("First");
  // The scene does change here, but the token has been given back, so the list keeps its single
  // entry.
  e.Frame(0.016f);
  EXPECT_EQ(changes.size(), 1u);
  // The replaced scene stays known, so a builder can tell a reload of itself.
  EXPECT_EQ(e.previousScene().name, "Second");
  e.LoadScene("First");
  e.Frame(0.016f);
  // First was loaded over itself, so the previous and the active scene now carry the same name.
  EXPECT_EQ(e.previousScene().name, "First");
}

TEST(Scenes, UnknownSceneIsRefusedWithALogLine) {
  Engine e;
  RegisterTwoScenes(e);
  e.LoadSceneNow("First");
  e.LoadScene("Nowhere");
  e.LoadScene(7);
  e.Frame(0.016f);
  EXPECT_EQ(e.activeScene().name, "First");
  EXPECT_TRUE(e.log.ContainsSubstring("Nowhere"));
  EXPECT_TRUE(e.log.ContainsSubstring("build index 7"));
}

TEST(Input, KeyEdgesLastOneFrame) {
  Engine e;
  struct Reader : Component {
    std::vector<std::tuple<bool, bool, bool>> seen;
    void Update() override {
      auto& in = engine().input;
      seen.emplace_back(in.GetKeyDown(Key::A), in.GetKey(Key::A), in.GetKeyUp(Key::A));
    }
  };
  auto& r = e.CreateObject("r").AddComponent<Reader>();
  e.input.SetKey(Key::A, true);
  e.Frame(0.016f);
  e.Frame(0.016f);
  e.input.SetKey(Key::A, false);
  e.Frame(0.016f);
  e.Frame(0.016f);
  using T = std::tuple<bool, bool, bool>;
  // One entry per frame: pressed, held, released, idle. The down edge comes together with the held
  // state, while the up edge comes when the key no longer counts as held.
  std::vector<T> want = {T{true, true, false}, T{false, true, false}, T{false, false, true}, T{false, false, false}};
  EXPECT_EQ(r.seen, want);
}

TEST(RandomSource, IntegerRangesExcludeTheirUpperEndAndSeedsRepeat) {
  Random a(42), b(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = a.Range(2, 4);
    // Both sources must be drawn in lockstep, as one extra draw from either would shift its
    // sequence.
    EXPECT_EQ(v, b.Range(2, 4));
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{2, 3}));
  // An empty range yields its lower end.
  EXPECT_EQ(a.Range(5, 5), 5);
  for (int i = 0; i < 500; ++i) EXPECT_LE(glm::length(a.InsideUnitSphere()), 1.0f);
}

TEST(LogSink, KeepsLinesForTestsAndCounts) {
  Log log;
  log.Info("Drift Percentage: 50");
  log.Error("The ad failed to be shown.");
  log.Info("Drift Percentage: 50");
  EXPECT_EQ(log.Count("Drift Percentage: 50"), 2);
  EXPECT_TRUE(log.Contains("The ad failed to be shown."));
  EXPECT_EQ(log.Lines()[1].level, LogLevel::Error);
  // Contains compares whole lines, so a mere fragment is found by ContainsSubstring alone.
  EXPECT_FALSE(log.Contains("Drift"));
  EXPECT_TRUE(log.ContainsSubstring("Drift"));
}
