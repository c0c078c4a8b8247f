// The chase camera, the camera shake and the spinning decorations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driving/CameraShake.h"
#include "driving/FollowCam.h"
#include "driving/RotateTrack.h"
#include "driving/RotateWheel.h"
#include "engine/core/Engine.h"
#include "platform/Services.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

// The component is added inside a batch so that height and offset hold the authored values by the
// time EndBatch lets it wake. The screen test reads the adjusted height straight after this
// returns, so e.screen and the platform service must be set before the call. The reference points
// at a component created through e and must not outlive it.
FollowCam& MakeRig(Engine& e, float height, float offset = 8) {
  e.BeginBatch();
  GameObject& rig = e.CreateObject("CameraRig");
  FollowCam& f = rig.AddComponent<FollowCam>();
  f.height = height;
  f.offset = offset;
  e.EndBatch();
  return f;
}

// A quaternion and its negation are the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so this limit accepts
// a difference of about 0.16 degrees.
bool SameRotation(Quat a, Quat b) { return std::fabs(glm::dot(a, b)) > 1 - 1e-6f; }

} // namespace

TEST(FollowCam, ScreenDiagonalAndLargeScreenRaise) {
  struct Case {
    const char* name;
    int width, height;
    float dpi;
    bool editor;
    float diagonal;
    float cameraHeight; // authored 10
    float cameraOffset; // authored 8: never changed, only the altitude rises
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The first row sits on the limit: 160 by 384 pixels has a diagonal of 416, and 416 / 64 is
  // exactly 6.5 inches, which does not count as large. The 10 inch rows differ only in the editor
  // flag, so that flag alone must suppress the raise.
  const Case cases[] = {
      {"exactly 6.5 inches keeps the height", 160, 384, 64, false, 6.5f, 10, 8},
      {"0 pixels per inch is infinite, raised", 1080, 1920, 0, false, inf, 12.5f, 8},
      {"a phone of 5 inches", 768, 1024, 256, false, 5.0f, 10, 8},
      {"a tablet of 10 inches", 1536, 2048, 256, false, 10.0f, 12.5f, 8},
      {"the editor keeps the authored framing", 1536, 2048, 256, true, 10.0f, 10, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    // Screen and platform go in before the rig exists, because the height is already settled when
    // MakeRig returns.
    e.screen = {c.width, c.height, c.dpi};
    FakePlatformQuery platform;
    platform.editor = c.editor;
    ServicesOf(e).SetPlatform(platform);
    FollowCam& f = MakeRig(e, 10);
    // EXPECT_NEAR cannot compare two infinities, since their difference is NaN, so that case has
    // its own branch.
    if (std::isinf(c.diagonal))
      EXPECT_TRUE(std::isinf(f.DeviceDiagonalSizeInInches()));
    else
      EXPECT_NEAR(f.DeviceDiagonalSizeInInches(), c.diagonal, 1e-3f);
    EXPECT_FLOAT_EQ(f.height, c.cameraHeight);
    EXPECT_FLOAT_EQ(f.offset, c.cameraOffset);
  }
}

// The goal is the target's x, the camera's own height as y, and the target's z less the offset: a
// target at (6, 3, 40) with height 8 and offset 12 gives (6, 8, 28).
TEST(FollowCam, EachStepSlerpsTowardsAFixedAltitudeBehindTheTarget) {
  Engine e;
  // The diagonal is about 2203 pixels, or 5 inches at 440 per inch, below the 6.5 inch limit.
  e.screen = {1080, 1920, 440}; // small screen: authored height
  FollowCam& f = MakeRig(e, 8);
  f.speed = 5;
  f.offset = 12;
  Quat look = Euler(25, 0, 0);
  f.transform().SetPositionAndRotation({0, 8, -12}, look);
  GameObject& target = e.CreateObject("Target");
  target.transform().SetPosition({6, 3, 40});
  f.target = &target.transform();
  e.RunPendingStarts();

  // Taken before the frame, because the expected point is a slerp from the old position by speed
  // times step, here 5 * 0.02 = 0.1.
  Vec3 before = f.transform().position();
  e.Frame(0.02f); // one physics step
  Vec3 expected = Slerp(before, Vec3(6, 8, 28), 5 * 0.02f);
  EXPECT_NEAR(glm::distance(f.transform().position(), expected), 0, 1e-4f);

  // A target that climbs does not move the camera up: the altitude is fixed.
  target.transform().SetPosition({6, 30, 40});
  // 200 steps that each close a tenth of the gap leave about 0.9^200 of it, far below the
  // tolerance.
  e.RunSeconds(4, 0.02f);
  Vec3 p = f.transform().position();
  EXPECT_NEAR(p.x, 6, 1e-2f);
  EXPECT_NEAR(p.y, 8, 1e-2f);
  EXPECT_NEAR(p.z, 28, 1e-2f);
  EXPECT_TRUE(SameRotation(f.transform().rotation(), look)) << "the camera never turns";
}

// MakeRig sets no target. The start y of 2 differs from the height of 8, so the exact comparison
// also shows that the altitude is not applied without one.
TEST(FollowCam, WithoutTargetStaysPut) {
  Engine e;
  FollowCam& f = MakeRig(e, 8);
  f.transform().SetPosition({1, 2, 3});
  e.RunSeconds(0.5f);
  EXPECT_EQ(f.transform().position(), Vec3(1, 2, 3));
}

namespace {

// The camera hangs under a rig away from the origin, so its local and world positions differ and a
// mix-up of the two would show. No frame runs here: the shake has taken its rest place but still
// holds its default amount of 0.7.
struct ShakeScene {
  Engine e;
  CameraShake* shake = nullptr;
  Transform* rig = nullptr;
  ShakeScene() {
    e.BeginBatch();
    GameObject& r = e.CreateObject("Rig");
    r.transform().localPosition = {5, 5, 5};
    rig = &r.transform();
    GameObject& cam = e.CreateObject("Camera", rig);
    cam.transform().localPosition = {0, 1, -2};
    shake = &cam.AddComponent<CameraShake>();
    e.EndBatch();
    e.RunPendingStarts();
  }
};

} // namespace

TEST(CameraShake, TakesItsRestPlaceWhenEnabled) {
  ShakeScene s;
  EXPECT_EQ(s.shake->camTransform, &s.shake->transform());
  EXPECT_EQ(s.shake->originalPos, Vec3(0, 1, -2));
  EXPECT_FLOAT_EQ(s.shake->shakeAmount, 0.7f);
  // The camera is moved while the component is off, so only a fresh reading on enabling can yield
  // the new rest place.
  s.shake->SetEnabled(false);
  s.shake->transform().localPosition = {0, 2, -3};
  s.shake->SetEnabled(true);
  EXPECT_EQ(s.shake->originalPos, Vec3(0, 2, -3));
}

// In these cases the amounts alone decide: a request at least as strong as the current amount
// replaces both values, a weaker one changes neither. The last row shows that a timer of 0 does
// not help, as 0.4 is still weaker than the default 0.7. No frame runs, so the timers are compared
// before any countdown.
TEST(CameraShake, AcceptanceOfRequests) {
  struct Case {
    const char* name;
    float timer, amount;       // state before the request
    float reqTime, reqAmount;  // the request
    float wantTimer, wantAmount;
  };
  const Case cases[] = {
      {"equal amount restarts the timer", 0.1f, 0.4f, 0.2f, 0.4f, 0.2f, 0.4f},
      {"a stronger shake is not cut short", 0.3f, 0.6f, 0.2f, 0.4f, 0.3f, 0.6f},
      {"a stronger request takes over", 0.1f, 0.2f, 0.4f, 0.4f, 0.4f, 0.4f},
      {"idle accepts", 0, 0, 0.2f, 0.4f, 0.2f, 0.4f},
      {"the default amount before any idle frame refuses", 0, 0.7f, 0.2f, 0.4f, 0, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShakeScene s;
    s.shake->shakeTimer = c.timer;
    s.shake->shakeAmount = c.amount;
    s.shake->ShakeCamera(c.reqTime, c.reqAmount);
    EXPECT_FLOAT_EQ(s.shake->shakeTimer, c.wantTimer);
    EXPECT_FLOAT_EQ(s.shake->shakeAmount, c.wantAmount);
  }
}

TEST(CameraShake, FirstIdleFrameClearsTheDefaultAmount) {
  ShakeScene s;
  s.e.Frame(1.0f / 60);
  EXPECT_EQ(s.shake->shakeAmount, 0);
  EXPECT_EQ(s.shake->shakeTimer, 0);
  EXPECT_EQ(s.shake->transform().localPosition, Vec3(0, 1, -2));
  s.shake->ShakeCamera(0.2f, 0.4f);
  EXPECT_FLOAT_EQ(s.shake->shakeAmount, 0.4f);
}

TEST(CameraShake, ShakesInsideTheRadiusThenComesToRest) {
  ShakeScene s;
  // Without this idle frame the default amount of 0.7 would refuse the 0.4 request below.
  s.e.Frame(1.0f / 60);
  s.shake->ShakeCamera(0.24f, 0.4f);
  const Vec3 rest{0, 1, -2};
  bool moved = false;
  int frames = 0;
  // Four frames leave 0.04 s and the fifth uses it up. The bound of 100 keeps a timer that never
  // falls from hanging the test.
  while (s.shake->shakeTimer > 0 && frames < 100) {
    s.e.Frame(0.05f);
    ++frames;
    float d = glm::distance(s.shake->transform().localPosition, rest);
    EXPECT_LE(d, 0.4f + 1e-5f);
    // Gathered over all frames, since a single offset may happen to land close to the rest place.
    moved = moved || d > 1e-4f;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(frames, 5) << "0.24 s at 0.05 s a frame";
  EXPECT_EQ(s.shake->shakeAmount, 0.4f) << "the amount stays until the next idle frame";
  s.e.Frame(0.05f);
  EXPECT_EQ(s.shake->transform().localPosition, rest);
  EXPECT_EQ(s.shake->shakeAmount, 0);
  EXPECT_EQ(s.shake->shakeTimer, 0);
  // The rig itself is never written.
  EXPECT_EQ(s.rig->localPosition, Vec3(5, 5, 5));
}

TEST(CameraShake, DecreaseFactorSpeedsTheCountdown) {
  ShakeScene s;
  s.e.Frame(1.0f / 60);
  s.shake->decreaseFactor = 2;
  s.shake->ShakeCamera(0.4f, 0.3f);
  // One frame takes 0.1 * 2 from the timer: 0.4 becomes 0.2.
  s.e.Frame(0.1f);
  EXPECT_NEAR(s.shake->shakeTimer, 0.2f, 1e-5f);
}

TEST(CameraShake, FreezesUnlessTimeScaleIsExactlyOne) {
  // Scale 0.5 is the telling case: a countdown on scaled time would still lose 0.25 s over the ten
  // frames, whereas the timer must not change at all.
  for (float scale : {0.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    ShakeScene s;
    s.e.Frame(1.0f / 60);
    s.shake->ShakeCamera(1, 0.4f);
    s.e.Frame(0.05f);
    Vec3 frozenAt = s.shake->transform().localPosition;
    float timer = s.shake->shakeTimer;
    s.e.time.timeScale = scale;
    s.e.RunFrames(10, 0.05f);
    EXPECT_EQ(s.shake->transform().localPosition, frozenAt);
    EXPECT_EQ(s.shake->shakeTimer, timer);
    s.e.time.timeScale = 1;
    s.e.Frame(0.05f);
    EXPECT_NEAR(s.shake->shakeTimer, timer - 0.05f, 1e-5f) << "resumes with the game";
  }
}

TEST(SpinningDecorations, TurnAboutTheirOwnAxis) {
  struct Case {
    const char* name;
    bool wheel;
    Vec3 axis;
    float degreesPerSecond;
  };
  const Case cases[] = {{"track about own up", false, vec3::up, 5}, {"wheel about own right", true, vec3::right, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    GameObject& o = e.CreateObject("Spinner");
    Quat start = Euler(0, 30, 20); // tilted, so own and world axes differ
    o.transform().localRotation = start;
    if (c.wheel)
      o.AddComponent<RotateWheel>();
    else
      o.AddComponent<RotateTrack>();
    e.RunPendingStarts();
    e.Frame(0.1f);
    // Multiplying on the right turns about the object's own axis; on the left it would be the
    // parent's. In 0.1 s the track turns 0.5 degrees and the wheel 30, both above what
    // SameRotation tolerates.
    Quat want = start * AngleAxis(c.degreesPerSecond * 0.1f, c.axis);
    EXPECT_TRUE(SameRotation(o.transform().localRotation, want));
    e.time.timeScale = 0;
    e.RunFrames(5, 0.1f);
    EXPECT_TRUE(SameRotation(o.transform().localRotation, want)) << "paused";
  }
}
