// Cost of a physics step through our wrapper against Bullet used directly, in the same run.
//
// The world: a bumpy static triangle grid of 20,000 triangles and a car-sized box (mass 1200,
// 2 x 1.2 x 4.5 m) resting on it. Each step casts four 1 m rays down from the box's corners
// and pushes up at every hit, weakly enough that the box keeps touching the ground, so the
// step has contacts to solve and to collect.
//
//   BM_PhysicsStepVsBareBullet  (a) our step: 4 rays + forces + Step + write-back + contacts
//                               (b) a bare stepSimulation of the same world built on Bullet
//                               (c) the same rays, forces and step written on Bullet
//                               counters: microseconds of each and the ratios a/b, a/c;
//                               the argument adds that many static boxes (cones, walls) away
//                               from the car, which our step looks over for moves each step
//   BM_WrapperRays / BM_BareRays  the four ray casts alone
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "BenchCar.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Layers.h"

namespace {

using namespace cs;
using Clock = std::chrono::steady_clock;

constexpr int kCells = 100; // 100 x 100 quads, two triangles each
constexpr float kCell = 1.0f;
constexpr float kStep = 0.02f;
constexpr float kMass = 1200;
constexpr Vec3 kCarSize{2, 1.2f, 4.5f};
constexpr Vec3 kStart{0.3f, 0.8f, 0.2f};
constexpr float kRayLength = 1.0f;
constexpr float kLift = 1.5f; // m/s^2 per ray at full compression: less than gravity
// Ray origins in the car's axes: the four corners, 0.2 m above its underside.
const std::array<Vec3, 4> kCorners{Vec3(-0.9f, -0.4f, 2.0f), Vec3(0.9f, -0.4f, 2.0f), Vec3(-0.9f, -0.4f, -2.0f),
                                   Vec3(0.9f, -0.4f, -2.0f)};

float Height(float x, float z) { return 0.08f * std::sin(0.9f * x) * std::cos(0.7f * z); }

// Static boxes in rows along the grid's edge, well away from the car.
Vec3 PropPosition(int i) { return Vec3(-45.0f + float(i % 90), 0.4f, 40.0f + float(i / 90)); }

std::shared_ptr<Mesh> BumpyGrid() {
  auto m = bench::GridMesh(kCells, kCells * kCell, Height);
  m->name = "bumps";
  return m;
}

// --- the world through our engine ------------------------------------------------------------

struct WrapperWorld {
  Engine engine{7};
  Rigidbody* rb = nullptr;

  WrapperWorld(const std::shared_ptr<const Mesh>& mesh, int props) {
    engine.BeginBatch();
    for (int i = 0; i < props; ++i) {
      GameObject& prop = engine.CreateObject("prop");
      prop.layer = layers::kLooseObstacle;
      prop.transform().localPosition = PropPosition(i);
      prop.AddComponent<BoxCollider>().size = {0.5f, 0.8f, 0.5f};
    }
    GameObject& ground = engine.CreateObject("ground");
    ground.layer = layers::kTrackSurface;
    ground.AddComponent<MeshCollider>().mesh = mesh;
    GameObject& car = engine.CreateObject("car");
    car.layer = layers::kPlayerCar;
    car.transform().localPosition = kStart;
    car.AddComponent<BoxCollider>().size = kCarSize;
    rb = &car.AddComponent<Rigidbody>();
    rb->mass = kMass;
    engine.EndBatch();
    for (int i = 0; i < 100; ++i) Step(); // settle on the bumps
  }

  int Rays(std::array<RaycastHit, 4>& hits, std::array<bool, 4>& got) {
    const Transform& t = rb->transform();
    int n = 0;
    for (size_t i = 0; i < 4; ++i) {
      got[i] = engine.physics().Raycast(t.TransformPoint(kCorners[i]), {0, -1, 0}, kRayLength, LayerBit(layers::kTrackSurface), hits[i]);
      n += got[i];
    }
    return n;
  }

  void Step() {
    std::array<RaycastHit, 4> hits;
    std::array<bool, 4> got;
    Rays(hits, got);
    const Transform& t = rb->transform();
    for (size_t i = 0; i < 4; ++i)
      if (got[i])
        rb->AddForceAtPosition(Vec3(0, kLift * (kRayLength - hits[i].distance) / kRayLength, 0), t.TransformPoint(kCorners[i]),
                               ForceMode::Acceleration);
    engine.physics().Step(kStep);
    engine.physics().DispatchContacts();
  }
};

// --- the same world on Bullet alone ----------------------------------------------------------

// Bullet's usual split: static objects never pair with each other.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;

struct BareWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  btCollisionObject ground;
  btBoxShape boxShape{btVector3(kCarSize.x / 2, kCarSize.y / 2, kCarSize.z / 2)};
  btBoxShape propShape{btVector3(0.25f, 0.4f, 0.25f)};
  std::vector<std::unique_ptr<btCollisionObject>> props;
  std::unique_ptr<btRigidBody> car;

  BareWorld(const Mesh& mesh, int propCount) {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (int i = 0; i < propCount; ++i) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&propShape);
      Vec3 p = PropPosition(i);
      o->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
      world.addCollisionObject(o.get(), kStaticGroup, kStaticMask);
      props.push_back(std::move(o));
    }
    for (const Vertex& v : mesh.vertices) vertices.insert(vertices.end(), {v.position.x, v.position.y, v.position.z});
    for (uint32_t i : mesh.indices) indices.push_back(int(i));
    array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), int(3 * sizeof(int)),
                                                         int(mesh.vertices.size()), vertices.data(), int(3 * sizeof(btScalar)));
    groundShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true, true);
    ground.setCollisionShape(groundShape.get());
    ground.setFriction(0.6f);
    world.addCollisionObject(&ground, kStaticGroup, kStaticMask);
    btVector3 inertia;
    boxShape.calculateLocalInertia(kMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &boxShape, inertia);
    info.m_friction = 0.6f;
    info.m_startWorldTransform.setOrigin(btVector3(kStart.x, kStart.y, kStart.z));
    car = std::make_unique<btRigidBody>(info);
    car->forceActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(car.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    for (int i = 0; i < 100; ++i) StepWithRays();
  }

  ~BareWorld() {
    world.removeRigidBody(car.get());
    world.removeCollisionObject(&ground);
    for (auto& o : props) world.removeCollisionObject(o.get());
  }

  int Rays(std::array<btVector3, 4>& from, std::array<float, 4>& fraction) {
    const btTransform& t = car->getWorldTransform();
    int n = 0;
    for (size_t i = 0; i < 4; ++i) {
      from[i] = t * btVector3(kCorners[i].x, kCorners[i].y, kCorners[i].z);
      btVector3 to = from[i] - btVector3(0, kRayLength, 0);
      btCollisionWorld::ClosestRayResultCallback cb(from[i], to);
      cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
      cb.m_collisionFilterMask = kStaticGroup;
      world.rayTest(from[i], to, cb);
      fraction[i] = cb.hasHit() ? cb.m_closestHitFraction : -1;
      n += cb.hasHit();
    }
    return n;
  }

  void StepWithRays() {
    std::array<btVector3, 4> from;
    std::array<float, 4> fraction;
    Rays(from, fraction);
    for (size_t i = 0; i < 4; ++i)
      if (fraction[i] >= 0)
        car->applyForce(btVector3(0, kLift * (1 - fraction[i]) * kMass, 0), from[i] - car->getWorldTransform().getOrigin());
    world.stepSimulation(kStep, 0);
  }

  void BareStep() { world.stepSimulation(kStep, 0); }
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void BM_PhysicsStepVsBareBullet(benchmark::State& state) {
  auto mesh = BumpyGrid();
  const int props = int(state.range(0));
  WrapperWorld ours(mesh, props);
  BareWorld bare(*mesh, props);     // resting box only: the bare step
  BareWorld bareFull(*mesh, props); // the same rays and forces, written on Bullet
  Clock::duration tOurs{}, tBare{}, tFull{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours.Step();
    auto t1 = Clock::now();
    bare.BareStep();
    auto t2 = Clock::now();
    bareFull.StepWithRays();
    auto t3 = Clock::now();
    tOurs += t1 - t0;
    tBare += t2 - t1;
    tFull += t3 - t2;
  }
  const double n = double(state.iterations());
  const double us = Micros(tOurs) / n, bareUs = Micros(tBare) / n, fullUs = Micros(tFull) / n;
  state.counters["ours_us"] = us;
  state.counters["bare_step_us"] = bareUs;
  state.counters["bare_rays_step_us"] = fullUs;
  state.counters["ratio_vs_bare_step"] = us / bareUs;
  state.counters["ratio_vs_bare_rays_step"] = us / fullUs;
  btDispatcher* d = static_cast<btDiscreteDynamicsWorld*>(ours.engine.physics().nativeWorld())->getDispatcher();
  int points = 0;
  for (int i = 0; i < d->getNumManifolds(); ++i) points += d->getManifoldByIndexInternal(i)->getNumContacts();
  state.counters["contact_points"] = points;
  if (std::fabs(ours.rb->position().y - kStart.y) > 1) state.SkipWithError("the box left the ground");
}
BENCHMARK(BM_PhysicsStepVsBareBullet)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WrapperRays(benchmark::State& state) {
  auto mesh = BumpyGrid();
  WrapperWorld ours(mesh, 0);
  std::array<RaycastHit, 4> hits;
  std::array<bool, 4> got;
  int total = 0;
  for (auto _ : state) benchmark::DoNotOptimize(total += ours.Rays(hits, got));
  if (total != int(4 * state.iterations())) state.SkipWithError("a ray missed the ground");
}
BENCHMARK(BM_WrapperRays)->Unit(benchmark::kNanosecond);

void BM_BareRays(benchmark::State& state) {
  auto mesh = BumpyGrid();
  BareWorld bare(*mesh, 0);
  std::array<btVector3, 4> from;
  std::array<float, 4> fraction;
  int total = 0;
  for (auto _ : state) benchmark::DoNotOptimize(total += bare.Rays(from, fraction));
  if (total != int(4 * state.iterations())) state.SkipWithError("a ray missed the ground");
}
BENCHMARK(BM_BareRays)->Unit(benchmark::kNanosecond);

} // namespace
