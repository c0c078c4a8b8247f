#include "driving/FollowCam.h"

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "platform/IPlatformQuery.h"
#include "platform/Services.h"

namespace cs {

namespace {
constexpr float kLargeScreenInches = 6.5f;
constexpr float kLargeScreenRaise = 1.25f;
} // namespace

float FollowCam::DeviceDiagonalSizeInInches() const {
  const Screen& s = engine().screen;
  // A platform that cannot tell its density reports 0: treat the screen as huge.
  if (!(s.dpi > 0)) return std::numeric_limits<float>::infinity();
  float w = float(s.width) / s.dpi;
  float h = float(s.height) / s.dpi;
  return std::sqrt(w * w + h * h);
}

void FollowCam::Awake() {
  // More of the track in view on large screens; the editor keeps the authored framing. The
  // offset grows with the height, so the camera backs up along its line of sight and the car
  // stays where the authored framing puts it on the screen (in the middle).
  if (DeviceDiagonalSizeInInches() > kLargeScreenInches && !ServicesOf(engine()).platform().IsEditor()) {
    height *= kLargeScreenRaise;
    offset *= kLargeScreenRaise;
  }
}

void FollowCam::FixedUpdate() {
  if (!target) return;
  Vec3 t = target->position();
  Vec3 desired{t.x, height, t.z - offset};
  transform().SetPosition(Slerp(transform().position(), desired, speed * engine().time.deltaTime()));
}

} // namespace cs
