// Our car's fixed step against Bullet's own four-wheel btRaycastVehicle, each alone in a
// world with the same ground, stepped in the same loop so the ratio comes from one machine
// state. Two grounds: the 600 x 600 box the test ground uses, and a 20,000-triangle mesh of
// the same size. The goal is a car step at most the vehicle's ("car_over_vehicle" <= 1).
//
//   BM_CarOverBulletVehicle/<ground>/<analytic>
//     ground    0: box, 1: mesh
//     analytic  1: the game's rays (static boxes in the slab test, a mesh's nearby triangles
//               directly), 0: Bullet's own paths (the convex cast, the mesh's tree), for the
//               before/after figure in one run
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "BenchCar.h"

namespace {

using namespace cs;

constexpr float kGround = 600;
constexpr int kCells = 100; // 100 x 100 cells of two triangles: 20,000 triangles

std::shared_ptr<Mesh> GroundMesh() { return bench::GridMesh(kCells, kGround, [](float, float) { return 0.0f; }); }

// Our car on its own ground, steering round a circle (as bench_car's world).
struct OurCar {
  Engine engine{3};
  bench::BenchCar bench;

  OurCar(bool meshGround, bool analytic, const std::shared_ptr<Mesh>& mesh) {
    engine.log.maxKeptLines = 1000;
    engine.physics().analyticBoxRays = analytic;
    engine.RegisterScene("VehicleGround", 0, [&](Engine& e) {
      GameObject& ground = e.CreateObject("Track");
      ground.layer = layers::kTrackSurface;
      if (meshGround) {
        ground.AddComponent<MeshCollider>().mesh = mesh;
      } else {
        ground.transform().localPosition = {0, -0.5f, 0};
        ground.AddComponent<BoxCollider>().size = {kGround, 1, kGround};
      }
      bench.Build(e);
      bench.car->myLayerMask = LayerBit(layers::kTrackSurface) | LayerBit(layers::kOffTrack);
    });
    engine.LoadSceneNow("VehicleGround");
    engine.RunFrames(100, 0.02f);
  }

  void Step() { bench.Step(engine); }
};

// Bullet's own vehicle: a chassis body with four ray-cast wheels, driving round a circle.
struct BulletVehicle {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btCollisionShape> groundShape;
  std::unique_ptr<btTriangleIndexVertexArray> groundArray;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btRigidBody> ground; // the vehicle's ray caster sees rigid bodies only
  btBoxShape hullShape{btVector3(0.8f, 0.2f, 1.8f)};
  btCompoundShape chassisShape;
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> chassis;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btDefaultVehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  int steps = 0;

  BulletVehicle(bool meshGround, const Mesh& mesh) {
    world.setGravity(btVector3(0, -9.81f, 0));
    btTransform t;
    t.setIdentity();
    if (meshGround) {
      for (const Vertex& v : mesh.vertices) vertices.insert(vertices.end(), {v.position.x, v.position.y, v.position.z});
      for (uint32_t i : mesh.indices) indices.push_back(int(i));
      groundArray = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), 3 * int(sizeof(int)),
                                                                 int(mesh.vertices.size()), vertices.data(),
                                                                 3 * int(sizeof(btScalar)));
      groundShape = std::make_unique<btBvhTriangleMeshShape>(groundArray.get(), true);
    } else {
      groundShape = std::make_unique<btBoxShape>(btVector3(kGround / 2, 0.5f, kGround / 2));
      t.setOrigin(btVector3(0, -0.5f, 0));
    }
    ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, groundShape.get()));
    ground->setWorldTransform(t);
    world.addRigidBody(ground.get());

    btTransform local;
    local.setIdentity();
    local.setOrigin(btVector3(0, 0.35f, 0));
    chassisShape.addChildShape(local, &hullShape);
    btTransform start;
    start.setIdentity();
    start.setOrigin(btVector3(0, 0.55f, 0));
    motion = std::make_unique<btDefaultMotionState>(start);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(800, inertia);
    chassis = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(800, motion.get(), &chassisShape, inertia));
    chassis->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(chassis.get());
    raycaster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    world.addAction(vehicle.get());
    const btVector3 at[4] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
    for (int i = 0; i < 4; ++i)
      vehicle->addWheel(at[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.6f, 0.3f, tuning, i < 2);
    for (int i = 0; i < 100; ++i) Step();
  }

  // Round a circle of about 9 m at up to 15 m/s, so it stays on its ground however long
  // the benchmark runs.
  void Step() {
    ++steps;
    const float force = vehicle->getCurrentSpeedKmHour() < 54 ? 1500.0f : 0.0f;
    vehicle->setSteeringValue(0.3f, 0);
    vehicle->setSteeringValue(0.3f, 1);
    vehicle->applyEngineForce(force, 2);
    vehicle->applyEngineForce(force, 3);
    world.stepSimulation(0.02f, 0);
  }
};

void BM_CarOverBulletVehicle(benchmark::State& state) {
  const bool meshGround = state.range(0) == 1;
  const bool analytic = state.range(1) == 1;
  auto mesh = GroundMesh();
  OurCar car(meshGround, analytic, mesh);
  BulletVehicle bullet(meshGround, *mesh);
  using Clock = std::chrono::steady_clock;
  double carNs = 0, vehicleNs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    car.Step();
    auto t1 = Clock::now();
    bullet.Step();
    auto t2 = Clock::now();
    carNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    vehicleNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double n = double(state.iterations());
  state.counters["car_ns"] = carNs / n;
  state.counters["vehicle_ns"] = vehicleNs / n;
  state.counters["car_over_vehicle"] = vehicleNs > 0 ? carNs / vehicleNs : 0;
  state.counters["drifts"] = float(car.bench.car->initiations);
  state.counters["wheels_on_ground"] = [&] {
    int on = 0;
    for (int i = 0; i < bullet.vehicle->getNumWheels(); ++i) on += bullet.vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact;
    return double(on);
  }();
  state.SetLabel(std::string(meshGround ? "mesh" : "box") + (analytic ? "" : ", Bullet's own ray paths (before)"));
}
BENCHMARK(BM_CarOverBulletVehicle)->ArgsProduct({{0, 1}, {1, 0}});

} // namespace
