// Particle emitters and trails (the car's smoke, dirt, flames and skid marks), headless.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Effects.h"
#include "engine/core/Engine.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

ParticleEmitter& MakeEmitter(Engine& e, float rate, float lifetime) {
  GameObject& o = e.CreateObject("smoke");
  ParticleEmitter& p = o.AddComponent<ParticleEmitter>();
  p.rate = rate;
  p.lifetime = lifetime;
  return p;
}

} // namespace

TEST(ParticleEmitter, StoppedEmitterKeepsParticlesUntilTheyAgeOut) {
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 60, 1.0f);
  e.Frame(kFrame);
  EXPECT_TRUE(p.particles().empty()); // not playing yet
  p.Play();
  EXPECT_TRUE(p.isEmitting());
  e.RunSeconds(0.5f);
  const size_t out = p.particles().size();
  EXPECT_NEAR(double(out), 30.0, 2.0);
  p.Stop();
  EXPECT_FALSE(p.isEmitting());
  EXPECT_TRUE(p.isAlive());
  e.RunSeconds(0.3f);
  EXPECT_GT(p.particles().size(), 0u);
  EXPECT_LE(p.particles().size(), out); // no new ones
  e.RunSeconds(0.8f);                   // the last ones were born 1.1 s ago
  EXPECT_TRUE(p.particles().empty());
  EXPECT_FALSE(p.isAlive());
}

TEST(ParticleEmitter, PlayingAPlayingEmitterChangesNothing) {
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 60, 2.0f);
  p.burst = 5;
  p.Play();
  EXPECT_EQ(p.playCount, 1);
  EXPECT_EQ(p.particles().size(), 5u);
  e.RunSeconds(0.25f);
  const size_t before = p.particles().size();
  for (int i = 0; i < 10; ++i) p.Play(); // the car does this every physics step of a drift
  EXPECT_EQ(p.playCount, 1);
  EXPECT_EQ(p.particles().size(), before); // no extra burst
  p.Stop();
  p.Play();
  EXPECT_EQ(p.playCount, 2);
  EXPECT_EQ(p.particles().size(), before + 5);
}

TEST(ParticleEmitter, BurstOnlyEmitterFiresOnEveryPlay) {
  // Exhaust flames: rate 0 and a burst; each backfire must show its own flame.
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 0, 0.2f);
  p.burst = 8;
  p.Play();
  EXPECT_EQ(p.particles().size(), 8u);
  EXPECT_FALSE(p.isEmitting());
  p.Play();
  EXPECT_EQ(p.particles().size(), 16u);
  e.RunSeconds(0.3f);
  EXPECT_TRUE(p.particles().empty());
}

TEST(ParticleEmitter, ParticlesStartAtTheEmitterAndMoveAlongItsForward) {
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 0, 5.0f);
  p.transform().SetPositionAndRotation({3, 1, -2}, Euler(0, 90, 0)); // forward is +x
  p.startSpeed = 4;
  p.spread = 0;
  p.drag = 0;
  p.gravity = 0;
  p.burst = 3;
  p.Play();
  for (auto& q : p.particles()) {
    EXPECT_NEAR(glm::length(q.position - Vec3(3, 1, -2)), 0.0f, 1e-4f);
    EXPECT_NEAR(q.velocity.x, 4.0f, 1e-4f);
  }
  e.RunSeconds(0.5f);
  for (auto& q : p.particles()) EXPECT_NEAR(q.position.x, 5.0f, 0.05f);
}

TEST(ParticleEmitter, GravityDragAndCap) {
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 1000, 10.0f);
  p.startSpeed = 0;
  p.spread = 0;
  p.gravity = 10;
  p.drag = 0;
  p.maxParticles = 50;
  p.Play();
  e.RunSeconds(1.0f);
  EXPECT_EQ(p.particles().size(), 50u);
  const auto& first = p.particles().front();
  EXPECT_NEAR(first.velocity.y, -10.0f, 0.5f); // about a second of free fall
  EXPECT_LT(first.position.y, -4.0f);

  ParticleEmitter& d = MakeEmitter(e, 0, 10.0f);
  d.startSpeed = 10;
  d.spread = 0;
  d.drag = 2;
  d.burst = 1;
  d.Play();
  e.RunSeconds(1.0f);
  // v *= 1 / (1 + 2 dt) per frame: about e^-2 of the start after one second.
  EXPECT_NEAR(d.particles().front().velocity.z, 10.0f * std::exp(-2.0f), 0.2f);
}

TEST(ParticleEmitter, FreezesWhileTheGameIsPaused) {
  Engine e;
  ParticleEmitter& p = MakeEmitter(e, 60, 1.0f);
  p.startSpeed = 2;
  p.Play();
  e.RunSeconds(0.5f);
  const auto before = p.particles();
  e.time.timeScale = 0;
  e.RunSeconds(2.0f);
  ASSERT_EQ(p.particles().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(p.particles()[i].age, before[i].age);
    EXPECT_EQ(p.particles()[i].position, before[i].position);
  }
}

namespace {

// Reads every particle's state bit for bit.
std::vector<ParticleEmitter::Particle> Snapshot(const ParticleEmitter& p) { return p.particles(); }

void ExpectSameParticles(const std::vector<ParticleEmitter::Particle>& a, const std::vector<ParticleEmitter::Particle>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position) << "particle " << i;
    EXPECT_EQ(a[i].velocity, b[i].velocity) << "particle " << i;
    EXPECT_EQ(a[i].age, b[i].age) << "particle " << i;
    EXPECT_EQ(a[i].life, b[i].life) << "particle " << i;
  }
}

} // namespace

TEST(ParticleEmitter, MotionIsTheSameWhetherReadEveryFrameOrSeldom) {
  // Motion is applied when the particles are read: an emitter read every frame (as a window
  // draws it) and one read now and then (headless) must hold the same bits at every read,
  // through bursts, changing frame times, gravity, drag, lifetimes and a moving emitter.
  struct Rig {
    Engine e{7};
    ParticleEmitter& p = MakeEmitter(e, 45, 0.7f);
  } often, seldom;
  for (Rig* r : {&often, &seldom}) {
    r->p.gravity = 3;
    r->p.drag = 0.8f;
    r->p.spread = 1.5f;
    r->p.startSpeed = 2;
    r->p.burst = 6;
    r->p.Play();
  }
  for (int f = 0; f < 400; ++f) {
    const float dt = f % 7 == 3 ? 0.0f : kFrame * (1.0f + 0.37f * float(f % 5)); // a paused frame now and then
    for (Rig* r : {&often, &seldom}) {
      r->p.transform().SetPositionAndRotation({0.1f * float(f), 0, 0.05f * float(f)}, Euler(0, float(f), 0));
      if (f == 90) r->p.gravity = -1;
      if (f == 150) r->p.drag = 0;
      if (f == 200) r->p.lifetime = 1.6f;
      if (f == 330) r->p.lifetime = 0.2f; // the newest die first
      if (f == 120 || f == 260) r->p.Stop();
      if (f == 180 || f == 300) r->p.Play(); // a burst between two frames, as the car does
      r->e.Frame(dt);
    }
    const auto everyFrame = Snapshot(often.p);
    if (f % 53 == 52 || f == 399) ExpectSameParticles(everyFrame, Snapshot(seldom.p));
  }
  // Once all are gone and the emitter starts again, the two still agree.
  for (Rig* r : {&often, &seldom}) {
    r->p.Stop();
    r->e.RunSeconds(2);
    EXPECT_TRUE(r->p.particles().empty());
    r->p.Play();
    r->e.RunSeconds(0.5f);
  }
  ExpectSameParticles(Snapshot(often.p), Snapshot(seldom.p));
}

TEST(ParticleEmitter, LongLivedParticlesReadSeldomStillMatch) {
  // Particles that outlive many frames unread are caught up now and then; the bits still match
  // an emitter read every frame.
  struct Rig {
    Engine e{3};
    ParticleEmitter& p = MakeEmitter(e, 20, 1000.0f);
  } often, seldom;
  for (Rig* r : {&often, &seldom}) {
    r->p.gravity = 0.5f;
    r->p.drag = 0.3f;
    r->p.maxParticles = 60;
    r->p.Play();
  }
  for (int f = 0; f < 2600; ++f)
    for (Rig* r : {&often, &seldom}) {
      r->e.Frame(kFrame);
      if (r == &often) (void)r->p.particles();
    }
  ExpectSameParticles(Snapshot(often.p), Snapshot(seldom.p));
  EXPECT_EQ(seldom.p.particles().size(), 60u);
}

TEST(ParticleEmitter, ABurstMovesFromItsFrameAndARateParticleFromTheNext) {
  // A burst fired between frames (from the physics step) moves in that frame; a particle the
  // rate emits at the end of a frame first moves in the next. Exact floats, as the steps run.
  Engine e;
  ParticleEmitter& burst = MakeEmitter(e, 0, 10.0f);
  ParticleEmitter& flow = MakeEmitter(e, 60, 10.0f); // one particle a frame
  for (ParticleEmitter* p : {&burst, &flow}) {
    p->startSpeed = 3;
    p->spread = 0;
    p->drag = 0;
    p->gravity = 0;
  }
  burst.burst = 1;
  burst.Play();
  flow.Play();
  const int frames = 25;
  for (int i = 0; i < frames; ++i) e.Frame(kFrame);
  float z = 0;
  for (int i = 0; i < frames; ++i) z += 3.0f * kFrame;
  ASSERT_EQ(burst.particles().size(), 1u);
  EXPECT_EQ(burst.particles()[0].position.z, z);
  ASSERT_FALSE(flow.particles().empty());
  float zFlow = 0;
  for (int i = 0; i < frames - 1; ++i) zFlow += 3.0f * kFrame;
  EXPECT_EQ(flow.particles()[0].position.z, zFlow);
  EXPECT_EQ(flow.particles().back().position.z, 0.0f); // born in the last frame
}

TEST(ParticleEmitter, PlayOnAwake) {
  Engine e;
  GameObject& o = e.CreateObject("dust");
  e.BeginBatch();
  ParticleEmitter& p = o.AddComponent<ParticleEmitter>();
  p.playOnAwake = true;
  e.EndBatch();
  EXPECT_TRUE(p.isEmitting());
  EXPECT_EQ(p.playCount, 1);
}

namespace {

struct TrailRig {
  Engine e;
  GameObject& car = e.CreateObject("car");
  GameObject& mark = e.CreateObject("trail", &car.transform());
  Trail& trail = mark.AddComponent<Trail>();

  // Drives the car along +z at speed for the given time.
  void Drive(float speed, float seconds) {
    int frames = int(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      car.transform().SetPosition(car.transform().position() + Vec3(0, 0, speed * kFrame));
      e.Frame(kFrame);
    }
  }
};

} // namespace

TEST(Trail, GrowsWhileMovingWithItsParent) {
  TrailRig r;
  r.trail.minVertexDistance = 0.5f;
  r.e.Frame(kFrame);
  ASSERT_EQ(r.trail.points().size(), 1u);
  r.e.RunSeconds(1.0f); // standing still adds nothing
  EXPECT_EQ(r.trail.points().size(), 1u);
  r.Drive(12, 1.0f); // 0.2 a frame: a point every third frame, 0.6 apart
  EXPECT_NEAR(double(r.trail.points().size()), 21.0, 1.0);
  for (size_t i = 1; i < r.trail.points().size(); ++i) {
    const auto& a = r.trail.points()[i - 1];
    const auto& b = r.trail.points()[i];
    EXPECT_GE(glm::length(b.position - a.position), 0.5f - 1e-4f);
    // Driving along +z: the ribbon spans x.
    EXPECT_NEAR(glm::length(b.side - Vec3(1, 0, 0)), 0.0f, 1e-4f);
  }
  EXPECT_NEAR(glm::length(r.trail.points().front().side - Vec3(1, 0, 0)), 0.0f, 1e-4f);
}

TEST(Trail, SideIsHorizontalPerpendicularOfMotion) {
  TrailRig r;
  r.trail.minVertexDistance = 0.1f;
  r.e.Frame(kFrame);
  for (int i = 0; i < 10; ++i) {
    r.car.transform().SetPosition(r.car.transform().position() + Vec3(1, 0.5f, 0)); // along +x, climbing
    r.e.Frame(kFrame);
  }
  const Vec3 side = r.trail.points().back().side;
  EXPECT_NEAR(side.y, 0.0f, 1e-5f);
  EXPECT_NEAR(glm::length(side - Vec3(0, 0, -1)), 0.0f, 1e-4f);
}

TEST(Trail, DetachedTrailStaysThenRemovesItself) {
  TrailRig r;
  r.trail.minVertexDistance = 0.25f;
  r.trail.lifeAfterDetach = 2.0f;
  r.Drive(10, 0.5f);
  const size_t n = r.trail.points().size();
  const Vec3 end = r.trail.points().back().position;
  r.mark.transform().SetParent(nullptr, true);
  EXPECT_FALSE(r.trail.attached());
  r.Drive(10, 1.0f); // the car drives on; the skid mark stays
  EXPECT_EQ(r.trail.points().size(), n);
  EXPECT_EQ(r.trail.points().back().position, end);
  Ref<GameObject> mark = &r.mark;
  r.e.RunSeconds(0.8f);
  EXPECT_TRUE(mark); // 1.8 s after detaching
  r.e.RunSeconds(0.4f);
  EXPECT_FALSE(mark);
}

TEST(Trail, CountdownRunsInGameTime) {
  TrailRig r;
  r.trail.lifeAfterDetach = 1.0f;
  r.e.Frame(kFrame);
  r.mark.transform().SetParent(nullptr, true);
  Ref<GameObject> mark = &r.mark;
  r.e.time.timeScale = 0;
  r.e.RunSeconds(3.0f);
  EXPECT_TRUE(mark);
  r.e.time.timeScale = 1;
  r.e.RunSeconds(1.1f);
  EXPECT_FALSE(mark);
}

TEST(Trail, MaxPointsKeepsTheNewest) {
  TrailRig r;
  r.trail.minVertexDistance = 0.1f;
  r.trail.maxPoints = 20;
  r.Drive(30, 2.0f);
  ASSERT_EQ(r.trail.points().size(), 20u);
  EXPECT_NEAR(r.trail.points().back().position.z, r.car.transform().position().z, 0.6f);
}
