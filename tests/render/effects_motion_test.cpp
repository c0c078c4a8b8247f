// Effects and motion on screen: smoke, dirt and flame billboards, skid-mark ribbons, and a
// body moving at 50 Hz drawn smoothly at 60 frames a second.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Effects.h"
#include "engine/physics/Physics.h"
#include "render_fixture.h"

namespace cs {
namespace {

using namespace rendertest;

constexpr int kW = 640, kH = 360;
constexpr float kHeight = 20; // the camera looks straight down from here

struct TopDown : ::testing::Test {
  Engine engine;
  DesktopRuntime runtime{engine};
  void SetUp() override {
    ASSERT_TRUE(runtime.Open(OffscreenOptions(kW, kH))) << runtime.error();
    GameObject& cam = engine.CreateObject("Camera");
    cam.transform().localPosition = {0, kHeight, 0};
    cam.transform().localRotation = Euler(90, 0, 0); // +z is up on screen, +x right
    cam.AddComponent<Camera>().background = {0, 0, 0, 1};
    engine.renderSettings.fog = false;
  }
  // Screen point of a world point for this camera.
  static Vec2 Project(Vec3 p) {
    float focal = (kH * 0.5f) / std::tan(30 * kDeg2Rad);
    float d = kHeight - p.y;
    return {kW * 0.5f + p.x / d * focal, kH * 0.5f + p.z / d * focal};
  }
  ParticleEmitter& Emitter(ParticleLook look, Vec3 at) {
    GameObject& o = engine.CreateObject("fx");
    o.transform().localPosition = at;
    auto& e = o.AddComponent<ParticleEmitter>();
    e.look = look;
    e.rate = 200;
    e.startSpeed = 0.2f;
    e.spread = 0.3f;
    e.startSize = e.endSize = 0.8f;
    e.startColor = {1, 1, 1, 0.9f};
    e.endColor = {1, 1, 1, 0.9f};
    e.Play();
    return e;
  }
};

TEST_F(TopDown, ParticlesAndSkidMarksShowInTheirLooks) {
  // Dark asphalt under the effects, light concrete under the skid mark.
  AddBox(engine, "Asphalt", {0, -0.1f, 15}, {60, 0.2f, 30}, {0.2f, 0.2f, 0.2f, 1})
      .GetComponent<MeshRenderer>()
      ->material.unlit = true;
  AddBox(engine, "Concrete", {0, -0.1f, -15}, {60, 0.2f, 30}, {0.5f, 0.5f, 0.5f, 1})
      .GetComponent<MeshRenderer>()
      ->material.unlit = true;
  Emitter(ParticleLook::Smoke, {-6, 1, 3});
  Emitter(ParticleLook::Dirt, {0, 1, 3});
  ParticleEmitter& backfire = Emitter(ParticleLook::Flame, {6, 1, 3});
  backfire.Stop(); // a backfire: one burst of a few flames
  backfire.rate = 0;
  backfire.burst = 6;
  backfire.lifetime = 5;
  backfire.Play();
  GameObject& car = engine.CreateObject("Car");
  car.transform().localPosition = {-8, 0, -5};
  GameObject& wheel = engine.CreateObject("Skid", &car.transform());
  wheel.AddComponent<Trail>().width = 1.0f;
  for (int f = 0; f < 40; ++f) {
    car.transform().localPosition.x = -8 + 16 * float(f) / 39;
    engine.Frame(1.0f / 60);
  }
  Screenshot shot;
  ASSERT_TRUE(runtime.CaptureFrame(shot));
  std::string err;
  WritePng(TestOutputDir() + "/render_effects.png", shot, err);
  auto at = [&](Vec3 p) {
    Vec2 s = Project(p);
    return Patch(shot, int(s.x), int(s.y), 2);
  };
  Rgb ground = at({0, 0, 8}), concrete = at({0, 0, -9});
  EXPECT_NEAR(ground.luma(), 0.2f, 0.03f);
  EXPECT_NEAR(concrete.luma(), 0.5f, 0.03f);
  Rgb smoke = at({-6, 1, 3}), dirt = at({0, 1, 3}), flame = at({6, 1, 3}), skid = at({0, 0, -5});
  // Smoke: a light grey puff, no hue.
  EXPECT_GT(smoke.luma(), ground.luma() + 0.1f);
  EXPECT_NEAR(smoke.r, smoke.b, 0.05f);
  // Dirt: brown, red over green over blue.
  EXPECT_GT(dirt.r, dirt.g + 0.03f);
  EXPECT_GT(dirt.g, dirt.b + 0.03f);
  // Flame: added light, orange to yellow, brighter than the ground beneath.
  EXPECT_GT(flame.r, 0.9f);
  EXPECT_GT(flame.r, flame.b + 0.3f);
  EXPECT_GT(flame.luma(), ground.luma() + 0.15f);
  // The skid mark: a dark ribbon on the ground along the path.
  EXPECT_LT(skid.luma(), concrete.luma() - 0.25f);
  EXPECT_NEAR(at({0, 0, -7}).luma(), concrete.luma(), 0.03f) << "beside the mark";
  EXPECT_GT(runtime.renderer().stats().particles, 100);
  EXPECT_GT(runtime.renderer().stats().trailSegments, 10);
}

// Moves its object along x in every physics step, like a body driven by forces.
struct StepMover : Component {
  float speed = 12; // units per second
  int steps = 0;
  void FixedUpdate() override {
    ++steps;
    transform().localPosition.x += speed * engine().time.deltaTime();
  }
};

TEST_F(TopDown, ABodyStepppedAtFiftyHertzMovesEveryFrameAndKeepsItsPhysicsPlacement) {
  GameObject& box = AddBox(engine, "Body", {-4, 0, 0}, {1, 1, 1}, {1, 0, 0, 1});
  box.GetComponent<MeshRenderer>()->material.unlit = true;
  auto& rb = box.AddComponent<Rigidbody>();
  rb.useGravity = false;
  rb.SetKinematic(true);
  auto& mover = box.AddComponent<StepMover>();
  engine.RunPendingStarts();
  engine.Frame(1.0f / 60);

  std::vector<double> centre;
  for (int f = 0; f < 18; ++f) {
    Screenshot shot;
    ASSERT_TRUE(runtime.CaptureFrame(shot));
    // Components read the physics placement, never the drawn one.
    EXPECT_NEAR(box.transform().position().x, -4 + mover.speed * 0.02f * float(mover.steps), 1e-4f);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const unsigned char* p = shot.AtScreen(x, y);
        if (p[0] > 128 && p[1] < 50) {
          sum += x;
          ++n;
        }
      }
    ASSERT_GT(n, 50);
    centre.push_back(sum / n);
  }
  // 12 units a second at 60 frames: 0.2 units, about 3.2 pixels, every frame. Undrawn
  // interpolation would stand still on one frame in six and jump 3.8 pixels on the others.
  for (size_t i = 1; i < centre.size(); ++i) {
    EXPECT_GT(centre[i] - centre[i - 1], 2.0) << "frame " << i;
    EXPECT_LT(centre[i] - centre[i - 1], 4.5) << "frame " << i;
  }
}

} // namespace
} // namespace cs
