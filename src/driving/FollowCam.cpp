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
  // More of the track in view on large screens: only the altitude rises (the distance behind
  // the car and the authored orientation stay), so the car sits lower in the picture and more
  // of the road ahead shows. The editor keeps the authored framing.
  if (DeviceDiagonalSizeInInches() > kLargeScreenInches && !ServicesOf(engine()).platform().IsEditor())
    height *= kLargeScreenRaise;
}

void FollowCam::FixedUpdate() {
  if (!target) return;
  Vec3 t = target->position();
  Vec3 desired{t.x, height, t.z - offset};
  transform().SetPosition(Slerp(transform().position(), desired, speed * engine().time.deltaTime()));
}

} // namespace cs
