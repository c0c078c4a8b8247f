// Programs drawn ahead of the first frame by worker threads: the lending of a program to its
// worker (no GL needed), and a real offscreen window whose first frame, drawn with programs
// the workers built, is the same picture as one that built them itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/render/ShaderWarmup.h"
#include "engine/ui/UI.h"
#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;
using namespace std::chrono_literals;

WarmupContext FakeContext(bool works, std::atomic<int>* ended = nullptr) {
  return {[works] { return works; }, [ended] {
            if (ended) ++*ended;
          }};
}

TEST(ShaderWarmup, AProgramIsTheMainThreadsAgainOnlyOnceItsWorkerIsDone) {
  GlProgram program;
  std::atomic<bool> drawn{false};
  std::atomic<int> ended{0};
  ShaderWarmup warmup;
  std::vector<WarmupContext> contexts;
  contexts.push_back(FakeContext(true, &ended));
  warmup.Start(std::move(contexts), {{&program, [&] {
                                        std::this_thread::sleep_for(50ms);
                                        drawn = true;
                                      }}});
  EXPECT_EQ(warmup.workers(), 1);
  program.AwaitWorker(); // what Use and Unload do first
  EXPECT_TRUE(drawn);
  warmup.Wait();
  EXPECT_EQ(ended, 1);
  EXPECT_GE(warmup.readyMs(), 40.0);
}

TEST(ShaderWarmup, AContextThatCannotBeMadeCurrentDrawsNothingAndGivesItsProgramsBack) {
  GlProgram a, b;
  std::atomic<int> draws{0}, ended{0};
  ShaderWarmup warmup;
  std::vector<WarmupContext> contexts;
  contexts.push_back(FakeContext(false, &ended));
  warmup.Start(std::move(contexts), {{&a, [&] { ++draws; }}, {&b, [&] { ++draws; }}});
  a.AwaitWorker();
  b.AwaitWorker();
  warmup.Wait();
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(ended, 1); // its context is still given back
}

TEST(ShaderWarmup, WithoutContextsNothingStartsAndTheProgramsStayHere) {
  GlProgram program;
  bool drawn = false;
  ShaderWarmup warmup;
  warmup.Start({}, {{&program, [&] { drawn = true; }}});
  EXPECT_EQ(warmup.workers(), 0);
  program.AwaitWorker(); // returns at once: never lent
  EXPECT_FALSE(drawn);
}

TEST(ShaderWarmup, TheDearestJobGetsAWorkerToItselfAndEachProgramOneWorker) {
  GlProgram dear, middle, cheap;
  std::mutex m;
  std::map<const GlProgram*, std::thread::id> ranOn;
  auto job = [&](GlProgram& p, int cost) {
    return WarmupJob{&p, [&m, &ranOn, &p] {
                       std::lock_guard<std::mutex> lock(m);
                       ranOn[&p] = std::this_thread::get_id();
                     },
                     cost};
  };
  ShaderWarmup warmup;
  std::vector<WarmupContext> contexts;
  contexts.push_back(FakeContext(true));
  contexts.push_back(FakeContext(true));
  warmup.Start(std::move(contexts), {job(cheap, 1), job(dear, 6), job(middle, 3)});
  warmup.Wait();
  ASSERT_EQ(ranOn.size(), 3u);
  EXPECT_NE(ranOn[&dear], ranOn[&middle]);
  EXPECT_NE(ranOn[&dear], ranOn[&cheap]);
  EXPECT_EQ(ranOn[&middle], ranOn[&cheap]);
  EXPECT_EQ(warmup.workers(), 2);
}

// A scene drawing every program the way a first frame does: lit boxes casting shadows, a
// panel, text, and sprites both a power of two in size and not.
void BuildScene(Engine& e) {
  GameObject& cam = e.CreateObject("Main Camera");
  cam.transform().localPosition = {0, 4, -10};
  cam.transform().localRotation = Euler(15, 0, 0);
  cam.AddComponent<Camera>();
  GameObject& sun = e.CreateObject("Sun");
  sun.transform().localRotation = Euler(45, 90, 0);
  sun.AddComponent<Light>();
  AddBox(e, "Ground", {0, -0.1f, 50}, {200, 0.2f, 400}, {0.42f, 0.6f, 0.36f, 1});
  AddBox(e, "Car", {0, 0.6f, 0}, {1.8f, 1.2f, 4}, {0.9f, 0.1f, 0.1f, 1});

  GameObject& canvasObj = e.CreateObject("Canvas");
  canvasObj.AddComponent<Canvas>().referenceResolution = {640, 360};
  auto add = [&](Vec2 pos, Vec2 size) -> GameObject& {
    GameObject& o = e.CreateObject("ui", &canvasObj.transform());
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return o;
  };
  add({-200, 120}, {200, 60}).AddComponent<Image>().color = {0.1f, 0.1f, 0.2f, 0.8f};
  Text& t = add({-200, 120}, {200, 60}).AddComponent<Text>();
  t.text = "WARM UP";
  t.fontSize = 30;
  int x = 0;
  for (Vec2 size : {Vec2(2, 2), Vec2(3, 2), Vec2(2, 3), Vec2(3, 3)}) {
    auto s = std::make_shared<Sprite>();
    s->name = "checks";
    s->width = int(size.x);
    s->height = int(size.y);
    for (int i = 0; i < s->width * s->height; ++i)
      for (unsigned char c : {(unsigned char)(i * 70), (unsigned char)(255 - i * 40), (unsigned char)(i * 20), (unsigned char)255})
        s->rgba.push_back(c);
    add({float(100 + 50 * x++), -100}, {40, 40}).AddComponent<Image>().sprite = s;
  }
  e.RunPendingStarts();
}

// A cache home of its own, so the driver's shader cache and the game's stamp start empty.
std::string FreshCacheHome(const std::string& name) {
  std::string dir = TestOutputDir() + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("XDG_CACHE_HOME", dir.c_str(), 1);
  unsetenv("MESA_SHADER_CACHE_DIR");
  return dir;
}

Screenshot FirstFrame(bool warm, float scale, int& workers, std::string& why) {
  Engine e;
  e.screen.renderScale = scale;
  DesktopRuntime rt(e);
  RuntimeOptions o = OffscreenOptions(640, 360);
  o.warmShaders = warm;
  Screenshot shot;
  if (!rt.Open(o)) {
    why = rt.error();
    return shot;
  }
  workers = rt.shaderWorkers();
  BuildScene(e);
  if (!rt.CaptureFrame(shot)) why = rt.error();
  return shot;
}

TEST(ShaderWarmup, TheFirstFrameDrawnWithTheWorkersProgramsIsTheSamePicture) {
  for (float scale : {1.0f, 0.7f}) {
    int workers = -1, none = -1;
    std::string why;
    FreshCacheHome("warmup_built");
    Screenshot built = FirstFrame(false, scale, none, why);
    ASSERT_FALSE(built.empty()) << why;
    FreshCacheHome("warmup_ahead");
    Screenshot ahead = FirstFrame(true, scale, workers, why);
    ASSERT_FALSE(ahead.empty()) << why;
    EXPECT_EQ(none, 0);
    EXPECT_GT(workers, 0) << "no worker context could be made here";
    ASSERT_EQ(built.width, ahead.width);
    ASSERT_EQ(built.height, ahead.height);
    EXPECT_TRUE(built.rgba == ahead.rgba) << "at scale " << scale;
    // Not an empty picture: the lit ground, the red box and the panel are there.
    std::set<unsigned> colours;
    for (size_t i = 0; i < ahead.rgba.size(); i += 4 * 97)
      colours.insert(unsigned(ahead.rgba[i]) << 16 | unsigned(ahead.rgba[i + 1]) << 8 | ahead.rgba[i + 2]);
    EXPECT_GT(colours.size(), 20u);
  }
}

TEST(ShaderWarmup, OnceBuiltLaterLaunchesSkipTheWorkersUntilTheDriversCacheIsCleared) {
  const std::string home = FreshCacheHome("warmup_stamp");
  int workers = -1;
  std::string why;
  Screenshot first = FirstFrame(true, 1.0f, workers, why);
  ASSERT_FALSE(first.empty()) << why;
  ASSERT_GT(workers, 0);
  if (!std::filesystem::is_directory(home + "/mesa_shader_cache")) GTEST_SKIP() << "the driver keeps no shader cache here";
  EXPECT_TRUE(std::filesystem::exists(home + "/countersteer/shaders-built"));
  Screenshot second = FirstFrame(true, 1.0f, workers, why);
  EXPECT_EQ(workers, 0) << "the driver's cache holds the programs";
  EXPECT_TRUE(first.rgba == second.rgba);
  // A cleared driver cache, or a stamp of other programs or another driver: built again.
  std::filesystem::remove_all(home + "/mesa_shader_cache");
  FirstFrame(true, 1.0f, workers, why);
  EXPECT_GT(workers, 0);
  {
    std::ofstream(home + "/countersteer/shaders-built", std::ios::trunc) << "another driver\n";
  }
  FirstFrame(true, 1.0f, workers, why);
  EXPECT_GT(workers, 0);
}

} // namespace
} // namespace cs
