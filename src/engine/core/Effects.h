#pragma once
// Particle emitters and trails. They simulate in the frame loop, headless too, so tests can
// read their state; engine/render draws them (soft billboards, skid-mark ribbons).
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace cs {

enum class ParticleLook { Smoke, Dirt, Flame, Spark };

class ParticleEmitter : public Component {
public:
  ParticleLook look = ParticleLook::Smoke;
  float rate = 30;            // particles per second while emitting
  float lifetime = 1.5f;      // seconds
  float startSpeed = 1.0f;    // along the emitter's forward axis, plus spread
  float spread = 0.5f;        // random velocity added, world units per second
  float startSize = 0.4f;
  float endSize = 1.6f;
  Color startColor{1, 1, 1, 0.6f};
  Color endColor{1, 1, 1, 0};
  float gravity = 0;          // units per second squared, downwards (negative rises)
  float drag = 0.5f;
  int maxParticles = 400;
  bool playOnAwake = false;
  int burst = 0;              // particles emitted at once by Play (flames)

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float life;
  };

  void Play();               // playing an emitter that already plays changes nothing
  void Stop();               // stops emitting; particles already out live on
  bool isEmitting() const { return emitting_; }
  bool isAlive() const { return emitting_ || !particles_.empty(); }
  // Brings the particles' motion up to date first: ages are kept every frame, but positions
  // and velocities only when someone reads them (the renderer, tests), the same steps in the
  // same order, so a headless run moves no smoke that nobody sees.
  const std::vector<Particle>& particles() const {
    CatchUp();
    return particles_;
  }
  int playCount = 0;         // times Play started emission (tests)

  void Awake() override;
  void LateUpdate() override; // simulate with the frame's deltaTime

private:
  void Spawn(int count);
  void CatchUp() const;

  // One frame's motion not yet applied to every particle.
  struct Step {
    float dt;
    float fall; // gravity * dt
    float damp;
  };
  bool emitting_ = false;
  float carry_ = 0;
  mutable std::vector<Particle> particles_;
  // Per particle, the first step it has not yet moved by (absolute step numbers; birth order
  // keeps them non-decreasing).
  mutable std::vector<uint64_t> movedTo_;
  mutable std::vector<Step> steps_; // steps from stepBase_ on
  mutable uint64_t stepBase_ = 0;
};

// A ribbon that grows while it moves with its parent and stays where it is once detached.
class Trail : public Component {
public:
  float width = 0.3f;
  float minVertexDistance = 0.25f;
  Color color{0.08f, 0.08f, 0.08f, 0.8f};
  float lifeAfterDetach = 30;  // seconds a detached trail stays before it removes itself
  int maxPoints = 2000;

  struct Point {
    Vec3 position;
    Vec3 side; // unit vector across the ribbon
  };
  const std::vector<Point>& points() const { return points_; }
  bool attached() const { return transform().parent() != nullptr; }

  void Start() override;
  void LateUpdate() override;

private:
  std::vector<Point> points_;
  float detachedFor_ = 0;
};

} // namespace cs
