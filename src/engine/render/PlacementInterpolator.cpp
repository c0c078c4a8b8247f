#include "engine/render/PlacementInterpolator.h"

#include <cmath>

namespace cs {

void PlacementInterpolator::BeginFrame(const Time& time) {
  fixedDt_ = time.fixedDeltaTime > 0 ? time.fixedDeltaTime : 0.02f;
  step_ = std::llround(time.fixedTime / double(fixedDt_));
  alpha_ = Clamp01(float(time.accumulator / double(fixedDt_)));
  ++frame_;
}

Placement PlacementInterpolator::Sample(const void* key, const LifeToken& life, const Placement& now, Vec3 velocity,
                                        Vec3 angularVelocity) {
  auto [it, fresh] = entries_.try_emplace(key);
  Entry& e = it->second;
  // A new key, or an old address reused by a new object, starts at rest.
  if (fresh || e.life.expired() || e.life.lock() != life) {
    e.life = life;
    e.prev = e.cur = now;
    e.step = step_;
  } else if (e.step != step_) {
    if (step_ - e.step == 1) {
      e.prev = e.cur; // what we drew from last frame is exactly the state one step back
    } else {
      // Several steps in one frame (a slow frame): estimate the state one step back.
      e.prev.position = now.position - velocity * fixedDt_;
      float w = glm::length(angularVelocity);
      e.prev.rotation = w > 1e-6f ? glm::normalize(glm::angleAxis(-w * fixedDt_, angularVelocity / w) * now.rotation)
                                  : now.rotation;
    }
    e.cur = now;
    e.step = step_;
  } else {
    // Moved outside a step (in Update, a camera shake): carry the whole blend along, so
    // the move shows at once instead of being eased in.
    e.prev.position += now.position - e.cur.position;
    e.prev.rotation = glm::normalize(now.rotation * glm::inverse(e.cur.rotation) * e.prev.rotation);
    e.cur = now;
  }
  e.frame = frame_;
  if (glm::length(e.cur.position - e.prev.position) > teleportDistance) e.prev = e.cur;

  Placement out;
  out.position = glm::mix(e.prev.position, e.cur.position, alpha_);
  out.rotation = glm::normalize(glm::slerp(e.prev.rotation, e.cur.rotation, alpha_));
  return out;
}

void PlacementInterpolator::EndFrame() {
  std::erase_if(entries_, [this](const auto& kv) { return kv.second.frame != frame_ || kv.second.life.expired(); });
}

} // namespace cs
