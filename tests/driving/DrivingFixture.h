#pragma once
// A small test ground for the car, built the way a track scene holds it: a flat track slab
// (layer 12), an off-track slab beside it (layer 13), an obstacle (layer 14), the touch
// controls, a chase camera rig with its shake, an event run reported as started, a driving
// line with its marker, and a car with the full object structure.
#include <memory>
#include <string>

#include "driving/CameraShake.h"
#include "driving/CarController.h"
#include "driving/CarTuning.h"
#include "driving/FollowCam.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/audio/EngineSound.h"
#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineProjector.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"

namespace cs::test {

// Tuning of the fixture car: the controller's values (written by the same Apply as the car
// template's) and the body's. Mass 1, so impulses read in the same units as the impact
// thresholds and force-mode pushes read as accelerations.
struct FixtureTuning : cs::CarTuning {
  float mass = 1;
  float drag = 0.3f;
  float angularDrag = 2;
  Vec3 wheelOffset{0.8f, 0, 1.3f}; // x and z of the front-right container; the others mirror it
  float wheelMeshHeight = 0.6f;    // so the wheel radius (offset) is 0.3

  FixtureTuning() {
    gravity = 10;        // extra, on top of the world's 9.81
    rideHeight = 1.0f;
    springForce = 10;    // per wheel; four carry 19.81 at about half compression
    damping = 5;
    shiftForce = 0.5f;
    bodyRoll = 8;
    acceleration = 15;
    maxSpeed = 20;
    driftThreshold = 4;
    driftAssist = 1;     // small enough that an assisted slide still dies out at top speed
    turnSpeed = 5;
    layers = {12, 13};
  }
};

// Which slabs the ground is made of; the car stands at the origin facing +z.
enum class Ground {
  Track,            // one large track slab (layer 12) with an off-track slab far to the side
  FrontTrackRearOff,// z > 0 on layer 12, z < 0 on layer 13
  FrontOffRearTrack,// z > 0 on layer 13, z < 0 on layer 12
  Obstacle,         // every slab on layer 14
  None,             // nothing under the car
};

struct FixtureOptions {
  FixtureTuning tuning;
  Ground ground = Ground::Track;
  bool eventStarted = true;
  bool kinematic = false;      // hold the car in place (rule tests that must not move it)
  bool useGravity = true;
  Vec3 carPosition{0, 0.55f, 0}; // near its rest height over the slab top at y = 0
  std::string sceneName = "DrivingTest";
  bool withBrakeButton = true;
  bool withEventManager = true;
  bool withObstacle = false;   // a wall on layer 14 across the track at z = obstacleZ
  float obstacleZ = 40;
  int feedbackStored = -1;     // -1: key absent, else the stored "feedback" value
  uint64_t seed = 7;
};

class DrivingScene {
public:
  explicit DrivingScene(FixtureOptions options = {});
  ~DrivingScene();

  // Runs one frame of the given length (one fixed step by default).
  void Step(float seconds = 0.02f) { engine.Frame(seconds); }
  void Run(float seconds, float frame = 0.02f) { engine.RunSeconds(seconds, frame); }
  void RunFrames(int count, float frame = 0.02f) { engine.RunFrames(count, frame); }

  // Points the on-screen wheel at a heading: 0 is +z, 90 is +x (to the right).
  void SteerTo(float headingDegrees);
  void HoldBrake(bool held) { brake->isPressed = held; }

  float Speed() const { return glm::length(body->velocity()); }
  Vec3 LocalVelocity() const { return glm::inverse(body->rotation()) * body->velocity(); }
  float HeadingDegrees() const; // yaw of the car's nose, -180..180, 0 at +z

  FixtureOptions options;
  MemoryStore store;
  FakeHaptics haptics;
  Engine engine;

  GameObject* car = nullptr;
  CarController* controller = nullptr;
  Rigidbody* body = nullptr;
  EngineSound* engineSound = nullptr;
  Transform* bodyAnchor = nullptr;
  AudioSource* tireSource = nullptr;
  AudioSource* impactSource = nullptr;
  AudioSource* bovSource = nullptr;
  AudioSource* backfireSource = nullptr;
  VirtualWheel* wheel = nullptr;
  VirtualButton* brake = nullptr;
  EventManager* eventManager = nullptr;
  FollowCam* followCam = nullptr;
  CameraShake* shake = nullptr;
  GameObject* lineNode = nullptr;
  Spline* spline = nullptr;
};

// A small box mesh centred on its origin.
std::shared_ptr<const Mesh> BoxMesh(Vec3 size);

} // namespace cs::test
