// The chase camera as each track authors it: the car near the middle of a 16:9 screen, and
// road in view ahead whichever way the car drives, also while the camera trails a fast car
// (driving towards the bottom of the screen is the hard case: the view looks away from it).
// Checked at the authored height and at the large-screen height (only the altitude rises
// there, so the car sits a little below the middle and more road ahead shows).
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "content/SceneParts.h"
#include "content/TrackLayout.h"
#include "driving/FollowCam.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {
namespace {

constexpr float kAspect = 16.0f / 9.0f;
constexpr float kCarHeight = 0.7f; // the followed child of the car, above the road
constexpr float kFastCar = 30;     // world units a second, a car at full pace

// Where a world point lands on the screen, -1..1 across and up; false behind the camera.
bool ToScreen(const Camera& cam, Vec3 p, Vec2& out) {
  const Transform& t = cam.transform();
  Vec3 d = p - t.position();
  float z = glm::dot(d, t.forward());
  if (z < 0.1f) return false;
  float half = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
  out = {glm::dot(d, t.right()) / (z * half * kAspect), glm::dot(d, t.up()) / (z * half)};
  return true;
}

// World units of ground in view from `from` along `dir` before the edge of the screen.
float GroundInView(const Camera& cam, Vec3 from, Vec3 dir) {
  Vec2 s;
  float k = 0;
  while (k < 300 && ToScreen(cam, Vec3(from.x, 0, from.z) + dir * k, s) && std::abs(s.x) <= 1 && std::abs(s.y) <= 1) k += 0.25f;
  return k;
}

std::vector<std::filesystem::path> TrackFiles() {
  std::vector<std::filesystem::path> out;
  for (const auto& f : std::filesystem::directory_iterator(std::string(CS_DATA_DIR) + "/tracks")) out.push_back(f.path());
  return out;
}

TEST(ChaseFraming, TheCarStaysNearTheMiddleWithRoadAheadInEveryHeading) {
  const std::vector<std::filesystem::path> files = TrackFiles();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    TrackLayout layout;
    std::string error;
    ASSERT_TRUE(LoadTrackLayout(file.string(), layout, error)) << error;
    for (float dpi : {440.0f, 96.0f}) { // a phone keeps the authored height, a desktop raises it
      Engine e;
      e.screen = {1280, 720, dpi};
      ChaseCamera chase = BuildChaseCamera(e, layout.chaseCamera);
      GameObject& car = e.CreateObject("Car");
      chase.follow->target = &car.transform();
      struct Heading {
        const char* name;
        Vec3 dir;
      } headings[] = {{"up the screen", {0, 0, 1}}, {"down the screen", {0, 0, -1}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}}};
      for (const Heading& h : headings) {
        SCOPED_TRACE(file.filename().string() + (dpi > 200 ? " phone " : " desktop ") + h.name);
        // At rest behind the car, then three seconds at full pace.
        Vec3 at{0, kCarHeight, 0};
        car.transform().SetPosition(at);
        chase.follow->transform().SetPosition({0, chase.follow->height, -chase.follow->offset});
        Vec2 s;
        ASSERT_TRUE(ToScreen(*chase.camera, at, s));
        EXPECT_LT(std::abs(s.x), 0.05f);
        const bool raised = dpi < 200;
        EXPECT_LT(std::abs(s.y), raised ? 0.25f : 0.1f) << "at rest the car is in the middle";
        EXPECT_GE(GroundInView(*chase.camera, at, h.dir), 12.0f) << "road in view all round at rest";
        for (int step = 0; step < 150; ++step) {
          at += h.dir * (kFastCar * 0.02f);
          car.transform().SetPosition(at);
          e.Frame(0.02f);
        }
        ASSERT_TRUE(ToScreen(*chase.camera, at, s));
        EXPECT_LT(std::max(std::abs(s.x), std::abs(s.y)), 0.35f) << "a fast car stays near the middle";
        EXPECT_GE(GroundInView(*chase.camera, at, h.dir), 10.0f) << "road in view ahead of a fast car";
      }
    }
  }
}

} // namespace
} // namespace cs
