#pragma once
// The driving model of a car, with its drivetrain, engine-speed feed, sounds, particles,
// impact handling and the drift statistics the scoring reads.
//
// Suspension is four vertical rays with a spring-damper each; there is no tyre friction, so
// nothing but the body's drag opposes sliding. The car drives forward by itself once the
// run is live. Steering is absolute: the wheel names a world heading and the body is turned
// towards it while the velocity keeps its direction, which is what makes the car slide.
//
//   Start         set-up: wheel ray origins, partners in the scene, saved haptics setting
//   Update        wheel visuals, then the brake (handbrake tap / foot brake hold)
//   FixedUpdate   suspension, drift test and effects, drive and steering, gravity, speed
//                 cap, then engine-speed feed and gear selection
//   OnCollisionEnter  impacts against obstacles (layers 14 and 15)
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Effects.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "platform/IHaptics.h"
#include "platform/Layers.h"

namespace cs {

class VirtualWheel;
class VirtualButton;
class EventManager;
class CameraShake;
class EngineSound;
class Spline;
class SplineProjector;

class CarController : public Component {
public:
  // --- partners, found at set-up ----------------------------------------------------------
  Rigidbody* rb = nullptr;                 // the car body's rigid body (same object)
  Ref<VirtualWheel> virtualWheel;          // the on-screen steering wheel
  Ref<VirtualButton> brakeBtn;             // the on-screen brake, object "BrakeBTN"
  Ref<EventManager> eventManager;          // only eventStarted is read
  Ref<CameraShake> cameraShake;            // shaken on impacts
  EngineSound* engineSound = nullptr;      // engine noise, fed rpm every physics step

  // --- state ------------------------------------------------------------------------------
  float offset = 0;            // world units: wheel radius, half the first wheel mesh's height
  float startDrag = 0;         // the body's authored linear drag, restored on brake release
  float handbrakeTimer = 0;    // seconds; 2 on each brake press, counts down every frame
  float shiftTimer = 0;        // seconds; gear-change lock-out, counts down every frame
  float collisionTimer = 0;    // seconds; impact cool-down, counts down every frame
  float driftTime = 0;         // seconds of physics time spent in the drift condition
  bool onTrack = false;        // last surface verdict of the suspension rays
  bool drift = false;          // a drift is in progress
  bool handbrakeOn = false;    // the brake has been held since the previous release
  bool footBrakeOn = false;    // the brake has been held 0.6 s or more
  bool assisted = false;       // the current drift gets the assist push
  int32_t gear = 0;            // 0..3

  // --- wheels -----------------------------------------------------------------------------
  // Authored: index 0 and 1 front, 2 rear left, 3 rear right; child 0 of each holds the
  // wheel mesh as its child 0.
  std::array<Transform*, 4> wheelContainers{};
  std::array<Transform*, 4> wheelVisuals{};   // the wheel meshes, filled at set-up
  std::array<Transform*, 4> wheelPositions{}; // fixed ray origins, created at set-up

  // --- authored tuning --------------------------------------------------------------------
  LayerMask myLayerMask = LayerBit(layers::kTrackSurface) | LayerBit(layers::kOffTrack); // layers the suspension rays hit
  float gravity = 0;           // extra downward force every physics step
  float rideHeight = 0.5f;     // world units: ray length and spring rest length
  float springForce = 0;       // spring strength (acceleration at full compression)
  float damping = 0;           // damper strength
  float shiftForce = 0;        // pitch kick on gear changes
  Transform* bodyAnchor = nullptr; // pivot of the visible body, rolled in drifts
  float bodyRoll = 0;          // degrees of body roll in a drift
  float acceleration = 0;      // units/s², forward drive with the brake released
  float maxSpeed = 0;          // units/s, speed cap
  float turnSpeed = 5;         // per second, rate of the heading interpolation
  float currAcceleration = 0;  // units/s², drive in force now (set every frame)
  float driftThreshold = 0;    // units/s of sideways speed above which the car drifts
  float driftAssist = 0;       // sideways push while assisted (force)
  float threshold = 0;         // units/s, the drift threshold in force now

  // --- effects ----------------------------------------------------------------------------
  std::vector<ParticleEmitter*> smokeParticles; // elements 0 and 1 used
  std::vector<ParticleEmitter*> dirtParticles;  // elements 0 and 1 used
  std::vector<ParticleEmitter*> tireParticles;  // elements 0 and 1 used
  std::vector<ParticleEmitter*> flameParticles; // exhaust flames, all started on a backfire
  Template tireTrail;                           // skid-mark trail factory
  Ref<GameObject> leftTrail;                    // trails of the current drift
  Ref<GameObject> rightTrail;

  // --- driving line, found at set-up outside the tutorial ----------------------------------
  Ref<Spline> drivingLine;                      // spline on "DrivingLine"
  SplineProjector* splineProjector = nullptr;   // on the car; keeps lineNode at the nearest point
  Ref<GameObject> lineNode;                     // "LineNode"

  // --- statistics and engine speed ---------------------------------------------------------
  int32_t initiations = 0;     // drifts begun
  std::vector<float> records;  // sideways-speed samples, one a second of running
  float minRPM = 1200;
  float maxRPM = 7000;
  float rpmRate = 50;          // rpm per step of the engine-speed moves

  // --- sounds -----------------------------------------------------------------------------
  std::vector<std::shared_ptr<const AudioClip>> impacts;
  std::vector<std::shared_ptr<const AudioClip>> backfires;
  AudioSource* impactSource = nullptr;   // one-shot
  AudioSource* tireSource = nullptr;     // loops the squeal from creation; only its volume changes
  AudioSource* backfireSource = nullptr; // one-shot
  AudioSource* bovSource = nullptr;      // one-shot blow-off

  float rpm = 1200;            // engine speed
  float downTime = 0;          // seconds the brake has been held
  bool tutorial = false;       // the car is in the tutorial scene
  bool feedback = true;        // haptic feedback on

  // --- operations -------------------------------------------------------------------------
  // Signed angle in degrees (-180..180) of the rotation taking a to b, positive about axis.
  static float GetSignedAngle(Quat a, Quat b, Vec3 axis);
  void RecordAngle();
  float GetAverageAngle() const; // NaN with no samples
  void FadeTiresOn();
  void FadeTiresOff();
  void ShiftUp();
  void ShiftDown();

  // The heading the wheel commands: a pure yaw of -Rotation().
  Quat CommandedHeading() const;
  bool EventStarted() const;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;

private:
  Routine DoFadeOn();
  Routine DoFadeOff();
  void WheelVisuals();
  void BrakeHandling();
  void Gearbox();
  void ShiftBy(int step);
  void BeginDrift();
  void EndDrift();
  void Pulse(HapticPulse kind); // only when feedback is on and a haptics service exists
  bool BrakeHeld() const;

  // CommandedHeading's last answer and the wheel yaw it came from.
  mutable Quat heading_{1, 0, 0, 0};
  mutable float headingYaw_ = 0;
  mutable bool headingKnown_ = false;
  // The body roll's target rotation and the angle it came from.
  Quat roll_{1, 0, 0, 0};
  float rollOf_ = 0;
  bool rollKnown_ = false;
};

} // namespace cs
