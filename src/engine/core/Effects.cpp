// Particle emitters and trails, simulated in LateUpdate with the frame's scaled time, so a
// paused game (time scale 0) freezes smoke in the air and skid marks keep their countdown.
#include "engine/core/Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace cs {

// --- ParticleEmitter ---------------------------------------------------------------------

namespace {

void Spawn(ParticleEmitter& e, std::vector<ParticleEmitter::Particle>& out, int count) {
  const Vec3 origin = e.transform().position();
  const Vec3 forward = e.transform().forward();
  const int room = std::max(0, e.maxParticles - int(out.size()));
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) {
    Vec3 v = forward * e.startSpeed + e.engine().random.InsideUnitSphere() * e.spread;
    out.push_back({origin, v, 0.0f, std::max(0.0f, e.lifetime)});
  }
}

} // namespace

void ParticleEmitter::Awake() {
  if (playOnAwake) Play();
}

void ParticleEmitter::Play() {
  if (emitting_) return;
  emitting_ = true;
  carry_ = 0;
  ++playCount;
  if (burst > 0) Spawn(*this, particles_, burst);
  // A burst-only emitter (rate 0) has nothing more to emit, so it is done at once and the
  // next Play fires another burst; otherwise a second backfire would show no flame.
  if (rate <= 0) emitting_ = false;
}

void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::LateUpdate() {
  const float dt = engine().time.deltaTime();
  if (!(dt > 0)) return;

  // Age and move what is out; drag as velocity *= 1 / (1 + drag * dt), like the bodies.
  const float damp = 1.0f / (1.0f + std::max(0.0f, drag) * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.velocity *= damp;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });

  if (emitting_ && rate > 0) {
    carry_ += rate * dt;
    int n = int(std::floor(carry_));
    carry_ -= float(n);
    Spawn(*this, particles_, n);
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
