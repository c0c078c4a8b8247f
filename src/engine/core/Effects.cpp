// Particle emitters and trails, simulated in LateUpdate with the frame's scaled time, so a
// paused game (time scale 0) freezes smoke in the air and skid marks keep their countdown.
#include "engine/core/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace cs {

// --- ParticleEmitter ---------------------------------------------------------------------

namespace {
constexpr size_t kMaxPendingSteps = 1024;
} // namespace

void ParticleEmitter::Spawn(int count) {
  count = std::min(count, std::max(0, maxParticles - int(particles_.size())));
  if (count <= 0) return; // most frames of a slow emitter spawn nothing
  const Vec3 origin = transform().position();
  const Vec3 forward = transform().forward();
  const uint64_t now = stepBase_ + steps_.size(); // a newborn moves from the next step on
  Random& random = engine().random;
  for (int i = 0; i < count; ++i) {
    Vec3 v = forward * startSpeed + random.InsideUnitSphere() * spread;
    particles_.push_back({origin, v, 0.0f, std::max(0.0f, lifetime)});
    movedTo_.push_back(now);
  }
}

void ParticleEmitter::Awake() {
  if (playOnAwake) Play();
}

void ParticleEmitter::Play() {
  if (emitting_) return;
  emitting_ = true;
  carry_ = 0;
  ++playCount;
  if (burst > 0) Spawn(burst);
  // A burst-only emitter (rate 0) has nothing more to emit, so it is done at once and the
  // next Play fires another burst; otherwise a second backfire would show no flame.
  if (rate <= 0) emitting_ = false;
}

void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::CatchUp() const {
  if (steps_.empty()) return;
  const uint64_t end = stepBase_ + steps_.size();
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    for (uint64_t s = std::max(movedTo_[i], stepBase_); s < end; ++s) {
      const Step& st = steps_[size_t(s - stepBase_)];
      p.velocity.y -= st.fall;
      p.velocity *= st.damp;
      p.position += p.velocity * st.dt;
    }
    movedTo_[i] = end;
  }
  stepBase_ = end;
  steps_.clear();
}

void ParticleEmitter::LateUpdate() {
  const float dt = engine().time.deltaTime();
  if (!(dt > 0)) return;

  // Age what is out and drop the spent; the motion of this step is kept for CatchUp (drag as
  // velocity *= 1 / (1 + drag * dt), like the bodies). The spent ones are nearly always the
  // oldest, at the front: those are counted apart, so dropping them is one move of the rest.
  size_t spentFront = 0;
  bool spentElsewhere = false;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      if (spentFront == i)
        ++spentFront;
      else
        spentElsewhere = true;
    }
  }
  if (!spentElsewhere && spentFront > 0) {
    particles_.erase(particles_.begin(), particles_.begin() + std::ptrdiff_t(spentFront));
    movedTo_.erase(movedTo_.begin(), movedTo_.begin() + std::ptrdiff_t(spentFront));
  } else if (spentElsewhere) {
    size_t kept = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
      if (particles_[i].age >= particles_[i].life) continue;
      if (kept != i) {
        particles_[kept] = particles_[i];
        movedTo_[kept] = movedTo_[i];
      }
      ++kept;
    }
    particles_.resize(kept);
    movedTo_.resize(kept);
  }
  if (particles_.empty()) {
    stepBase_ += steps_.size();
    steps_.clear();
  } else if (const uint64_t oldest = movedTo_.front(); oldest > stepBase_ + 32) {
    // Steps before the oldest particle's are of no use to anyone left.
    const size_t unused = size_t(oldest - stepBase_);
    steps_.erase(steps_.begin(), steps_.begin() + std::ptrdiff_t(unused));
    stepBase_ = oldest;
  }
  if (!particles_.empty()) steps_.push_back({dt, gravity * dt, 1.0f / (1.0f + std::max(0.0f, drag) * dt)});
  // Long-lived particles nobody reads: catch up now and then, so the kept steps stay few.
  if (steps_.size() > kMaxPendingSteps) CatchUp();

  if (emitting_ && rate > 0) {
    carry_ += rate * dt;
    int n = int(std::floor(carry_));
    carry_ -= float(n);
    Spawn(n);
  }
}

// --- Trail -------------------------------------------------------------------------------

namespace {

// Across the ribbon: the horizontal perpendicular of the direction of motion.
bool SideOf(Vec3 motion, Vec3& side) {
  Vec3 flat(motion.x, 0, motion.z);
  float len = glm::length(flat);
  if (len < 1e-5f) return false;
  side = glm::cross(vec3::up, flat / len);
  return true;
}

} // namespace

void Trail::Start() {
  if (!attached()) return;
  Vec3 side;
  if (!SideOf(transform().forward(), side)) side = vec3::right;
  points_.push_back({transform().position(), side});
}

void Trail::LateUpdate() {
  if (!attached()) {
    // A skid mark: it stays put and removes itself after its life in game time.
    detachedFor_ += engine().time.deltaTime();
    if (detachedFor_ >= lifeAfterDetach && !gameObject().IsDestroyed()) engine().Destroy(gameObject());
    return;
  }
  const Vec3 here = transform().position();
  if (points_.empty()) {
    Vec3 side;
    if (!SideOf(transform().forward(), side)) side = vec3::right;
    points_.push_back({here, side});
    return;
  }
  Vec3 motion = here - points_.back().position;
  if (glm::length(motion) < std::max(1e-4f, minVertexDistance)) return;
  Vec3 side;
  if (!SideOf(motion, side)) side = points_.back().side;
  // The first point had no motion to go by; give it the same side as the second.
  if (points_.size() == 1) points_.front().side = side;
  points_.push_back({here, side});
  const size_t cap = size_t(std::max(2, maxPoints));
  if (points_.size() > cap) points_.erase(points_.begin(), points_.begin() + std::ptrdiff_t(points_.size() - cap));
}

} // namespace cs
