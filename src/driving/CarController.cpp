// The car: set-up, per-frame brake and wheel visuals, the physics step with its drivetrain
// and effects, impacts, and the drift statistics.
//
//   set-up ............ Start
//   per frame ......... Update (WheelVisuals, BrakeHandling)
//   physics step ...... FixedUpdate, Gearbox, ShiftBy
//   drift effects ..... BeginDrift, EndDrift, DoFadeOn, DoFadeOff
//   impacts ........... OnCollisionEnter
//   statistics ........ RecordAngle, GetAverageAngle, GetSignedAngle
#include "driving/CarController.h"

#include <cmath>
#include <cstring>
#include <string>

#include "driving/CameraShake.h"
#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/audio/EngineSound.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineProjector.h"
#include "events/EventManager.h"
#include "platform/IHaptics.h"
#include "platform/IStore.h"
#include "platform/Layers.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {


constexpr float kHandbrakeSeconds = 2;
constexpr float kHandbrakeThresholdDivisor = 1.65f;
constexpr float kFootBrakeAfter = 0.6f; // seconds held; from here on it is the foot brake
constexpr float kHandbrakeDrag = 0.25f;
constexpr float kFootBrakeDrag = 3;
constexpr float kShiftLockout = 1.5f;
constexpr float kShiftRpmDivisor = 1.5f;
constexpr float kCollisionCooldown = 1;

void PlayPair(const std::vector<ParticleEmitter*>& emitters) {
  for (size_t i = 0; i < 2 && i < emitters.size(); ++i)
    if (emitters[i]) emitters[i]->Play();
}
void StopPair(const std::vector<ParticleEmitter*>& emitters) {
  for (size_t i = 0; i < 2 && i < emitters.size(); ++i)
    if (emitters[i]) emitters[i]->Stop();
}

} // namespace

// --- set-up --------------------------------------------------------------------------------

void CarController::Start() {
  Engine& e = engine();
  std::string missing; // named once in a single log line, then we carry on without them
  auto note = [&missing](const char* what) {
    if (!missing.empty()) missing += ", ";
    missing += what;
  };

  // 1. partners on the car and the wheel in the scene
  rb = GetComponent<Rigidbody>();
  engineSound = GetComponent<EngineSound>();
  virtualWheel = e.FindObjectOfType<VirtualWheel>();
  if (!rb) note("Rigidbody on the car");
  if (!engineSound) note("EngineSound on the car");
  else engineSound->SetRange(minRPM, maxRPM); // the voice sounds the car's own rpm range
  if (!virtualWheel) note("VirtualWheel");

  // 2. fixed ray origins: the containers themselves move with the suspension
  bool wheelsComplete = true;
  for (size_t i = 0; i < 4; ++i) {
    Transform* c = wheelContainers[i];
    if (!c) {
      wheelsComplete = false;
      continue;
    }
    GameObject& origin = e.CreateObject("FR", &transform());
    origin.transform().localPosition = c->localPosition;
    origin.transform().Touch();
    wheelPositions[i] = &origin.transform();
    Transform* holder = c->GetChild(0);
    wheelVisuals[i] = holder ? holder->GetChild(0) : nullptr;
    if (!wheelVisuals[i]) wheelsComplete = false;
  }
  if (!wheelsComplete) note("wheel containers or wheel meshes");

  // 3. wheel radius from the first wheel mesh
  const MeshRenderer* wheelMesh = wheelVisuals[0] ? wheelVisuals[0]->gameObject().GetComponent<MeshRenderer>() : nullptr;
  if (wheelMesh && wheelMesh->mesh)
    offset = wheelMesh->worldBounds().size().y * 0.5f;
  else
    note("wheel 0 mesh renderer");

  // 4. brake button
  if (GameObject* b = e.Find("BrakeBTN")) brakeBtn = b->GetComponent<VirtualButton>();
  if (!brakeBtn) note("BrakeBTN with a VirtualButton (brake from key Z only)");

  // 5. authored drag
  startDrag = rb ? rb->drag : 0;

  // 6. driving line and the sideways-speed samples, outside the tutorial
  if (scenes::IsTutorial(e.activeScene().name)) {
    tutorial = true;
  } else if (!tutorial) {
    if (GameObject* line = e.Find("DrivingLine")) drivingLine = line->GetComponent<Spline>();
    splineProjector = GetComponent<SplineProjector>();
    lineNode = e.Find("LineNode");
    if (!drivingLine) note("DrivingLine with a Spline");
    if (!splineProjector) note("SplineProjector on the car");
    if (!lineNode) note("LineNode");
    if (splineProjector) {
      splineProjector->SetSpline(drivingLine.get());
      splineProjector->SetTarget(lineNode.get());
    }
    InvokeRepeating([this] { RecordAngle(); }, 1, 1);
  }

  // 7. the run and the camera shake
  eventManager = e.FindObjectOfType<EventManager>();
  cameraShake = e.FindObjectOfType<CameraShake>();
  if (!eventManager) note("EventManager (the run never starts)");
  if (!cameraShake) note("CameraShake");
  if (!bodyAnchor) note("bodyAnchor");

  // 8. the drift threshold in force
  threshold = driftThreshold;

  // 9. the saved haptics setting, read only here
  IStore& store = ServicesOf(e).store();
  if (store.HasKey(keys::kFeedback) && store.GetInt(keys::kFeedback) == 0) feedback = false;

  if (!missing.empty()) e.log.Error("CarController on '" + gameObject().name + "': missing " + missing);
}

// --- per frame -----------------------------------------------------------------------------

void CarController::Update() {
  WheelVisuals();
  BrakeHandling();
}

void CarController::WheelVisuals() {
  if (engine().time.timeScale != 1.0f) return; // paused: the wheels neither spin nor steer
  if (!rb) return;

  // Spin by the forward speed in degrees per frame: a look, not a rolling model.
  float f = (glm::inverse(rb->rotation()) * rb->velocity()).z;
  for (size_t i = 0; i < 4; ++i) {
    if (!wheelVisuals[i]) continue;
    if (i >= 2 && handbrakeTimer > 1) continue; // rear wheels lock for the first second of a press
    wheelVisuals[i]->Rotate(vec3::right, f, true);
  }

  float a = GetSignedAngle(transform().rotation(), CommandedHeading(), vec3::up);
  float steer = 4 * a;
  if (drift) steer = -steer; // counter-steer look
  steer = Clamp(steer, -70, 70);
  const Quat toward = Euler(0, steer, 0);
  // The two front wheels usually hold the same rotation: turn it once then.
  Quat from(1, 0, 0, 0), turned(1, 0, 0, 0);
  bool have = false;
  for (size_t i = 0; i < 2; ++i)
    if (Transform* c = wheelContainers[i]) {
      const Quat q = c->localRotation;
      if (!have || std::memcmp(&q, &from, sizeof q) != 0) {
        from = q;
        turned = RotateTowards(q, toward, 5);
        have = true;
      }
      c->localRotation = turned;
    }
}

bool CarController::BrakeHeld() const {
  const Input& in = engine().input;
  return (brakeBtn && brakeBtn->isPressed) || in.GetKey(Key::Z) || in.gamepadBrake;
}

void CarController::BrakeHandling() {
  Engine& e = engine();
  float dt = e.time.deltaTime();
  bool started = EventStarted();

  // The rpm steps below are per frame, deliberately not scaled by the frame time.
  if (BrakeHeld()) {
    if (!handbrakeOn) {
      // Every press starts as a handbrake, even one that becomes a long hold.
      Pulse(HapticPulse::Selection);
      handbrakeOn = true;
      handbrakeTimer = kHandbrakeSeconds;
      threshold = driftThreshold / kHandbrakeThresholdDivisor;
    }
    downTime += dt;
    if (downTime < kFootBrakeAfter) {
      if (started && onTrack) rpm = MoveTowards(rpm, maxRPM / 3, rpmRate * 2.5f);
      currAcceleration = acceleration / 2.5f;
      if (rb) rb->drag = kHandbrakeDrag;
    } else {
      if (rb) rb->drag = kFootBrakeDrag;
      currAcceleration = 0;
      threshold = driftThreshold;
      footBrakeOn = true;
      if (onTrack) rpm = MoveTowards(rpm, minRPM, rpmRate * 2);
    }
  } else {
    // The lowered threshold of a tap stays until the drift ends or a long hold.
    footBrakeOn = false;
    handbrakeOn = false;
    downTime = 0;
    currAcceleration = acceleration;
    if (rb) rb->drag = startDrag;
    if (started) {
      float target = drift ? float(e.random.Range(4500, 7500)) : maxRPM; // a wavering note while sliding
      rpm = MoveTowards(rpm, target, rpmRate);
    }
  }

  if (handbrakeTimer > 0) handbrakeTimer -= dt;
  if (shiftTimer > 0) shiftTimer -= dt;
  if (collisionTimer > 0) collisionTimer -= dt;
}

// --- physics step --------------------------------------------------------------------------

void CarController::FixedUpdate() {
  if (!rb) return; // nothing to drive; named at set-up
  Engine& e = engine();
  const float dt = e.time.deltaTime();
  const bool started = EventStarted();

  // 1. suspension: four vertical rays, the last wheel over track or off-track decides onTrack.
  // The origins hang from the car, which the loop does not move: its placement is worked out
  // once for the four (the same product position() forms for each).
  const Transform& body = transform();
  const Mat4 bodyToWorld = body.localToWorld();
  for (size_t i = 0; i < 4; ++i) {
    if (!wheelPositions[i]) continue;
    const Transform& at = *wheelPositions[i];
    const Vec3 origin = at.parent() == &body ? Vec3(bodyToWorld * Vec4(at.localPosition.value(), 1.0f)) : at.position();
    RaycastHit hit;
    if (!e.physics().Raycast(origin, -vec3::up, rideHeight, myLayerMask, hit)) continue;
    if (hit.layer == layers::kOffTrack)
      onTrack = false;
    else if (hit.layer == layers::kTrackSurface)
      onTrack = true;
    float compression = (rideHeight - hit.distance) / rideHeight;
    // The damper uses the whole body's vertical speed, scaled by compression like the spring.
    Vec3 force = vec3::up * (springForce - damping * rb->velocity().y) * compression;
    rb->AddForceAtPosition(force, origin, ForceMode::Acceleration);
    if (wheelContainers[i]) wheelContainers[i]->SetPosition(Vec3(hit.point.x, hit.point.y + offset, hit.point.z));
  }

  // 2. sideways speed, positive to the car's right
  const Vec3 localV = glm::inverse(rb->rotation()) * rb->velocity();
  const float s = localV.x;

  // 3. drift test and its effects
  const bool condition = std::fabs(s) > threshold && onTrack && collisionTimer <= 0 && !footBrakeOn;
  float rollTarget = 0;
  if (condition) {
    if (!drift) BeginDrift();
    if (s > threshold) {
      if (handbrakeTimer > 0) assisted = true;
      if (assisted) rb->AddRelativeForce(Vec3(driftAssist, 0, 0), ForceMode::Force);
      rollTarget = -bodyRoll;
    } else {
      if (handbrakeTimer > 0) assisted = true;
      if (assisted) rb->AddRelativeForce(Vec3(-driftAssist, 0, 0), ForceMode::Force);
      rollTarget = bodyRoll;
    }
    driftTime += dt;
    PlayPair(smokeParticles);
    PlayPair(tireParticles);
    StopPair(dirtParticles);
  } else {
    // A slide kept alive by a running handbrake timer stays flagged but earns no time.
    if (drift && (handbrakeTimer <= 0 || !onTrack || collisionTimer > 0)) EndDrift();
    if (!onTrack && glm::length(rb->velocity()) > 0)
      PlayPair(dirtParticles);
    else
      StopPair(dirtParticles);
  }
  if (bodyAnchor) {
    // The roll target is one of three values, held for many steps.
    if (!rollKnown_ || std::memcmp(&rollTarget, &rollOf_, sizeof rollTarget) != 0) {
      roll_ = Euler(0, 0, rollTarget);
      rollOf_ = rollTarget;
      rollKnown_ = true;
    }
    bodyAnchor->localRotation = Slerp(bodyAnchor->localRotation, roll_, 5 * dt);
  }

  // 4. drive and steering: the body turns, its velocity does not
  if (started) {
    rb->AddRelativeForce(Vec3(0, 0, currAcceleration), ForceMode::Acceleration);
    rb->SetRotation(Slerp(rb->rotation(), CommandedHeading(), turnSpeed * dt));
  } else {
    rb->SetVelocity(vec3::zero); // waiting at the start line
  }

  // 5. extra gravity
  rb->AddRelativeForce(Vec3(0, -gravity, 0), ForceMode::Force);

  // 6. speed cap, vertical part included
  Vec3 v = rb->velocity();
  if (glm::length(v) > maxSpeed) rb->SetVelocity(ClampMagnitude(v, maxSpeed));

  // 7. engine-sound feed, then the gearbox
  if (engineSound) engineSound->currentRPM = rpm;
  if (!started)
    rpm = MoveTowards(rpm, minRPM, rpmRate);
  else
    Gearbox();
}

void CarController::Gearbox() {
  // Bands name a gear; at most one change a step. Speeds in 10..15, (20, 25] and exactly 1
  // lie in no band.
  const float s = glm::length(rb->velocity());
  const bool unlocked = shiftTimer <= 0;
  if (s > 1 && s < 10 && unlocked && gear != 1) {
    if (gear < 1) ShiftUp(); else ShiftDown();
  } else if (s > 15 && s <= 20 && unlocked && gear != 2) {
    if (gear < 2) ShiftUp(); else ShiftDown();
    if (bovSource) bovSource->Play();
  } else if (s > 25 && unlocked && gear != 3) {
    ShiftUp();
    if (bovSource) bovSource->Play();
  } else if (s < 1 && gear != 0) {
    ShiftDown(); // no lock-out: a stopping car falls one gear per step
  }
}

void CarController::ShiftUp() { ShiftBy(+1); }
void CarController::ShiftDown() { ShiftBy(-1); }

void CarController::ShiftBy(int step) {
  if (gear + step < 0 || gear + step > 3) return; // four gears, no more
  Engine& e = engine();
  shiftTimer = kShiftLockout;
  gear += step;
  // The same pitch kick both ways; a positive force pitches the nose down.
  if (rb) rb->AddRelativeTorque(Vec3(shiftForce, 0, 0), ForceMode::Force);
  rpm /= kShiftRpmDivisor;
  if (e.random.Range(0, 4) == 0) {
    if (backfireSource && !backfires.empty()) {
      if (auto clip = backfires[size_t(e.random.Range(0, int(backfires.size())))]) {
        backfireSource->clip = clip;
        backfireSource->Play();
      }
    }
    for (ParticleEmitter* f : flameParticles)
      if (f) f->Play();
  }
}

// --- drift effects -------------------------------------------------------------------------

void CarController::BeginDrift() {
  drift = true;
  ++initiations;
  FadeTiresOn();
  if (!tireTrail) return;
  auto makeTrail = [this](Transform* under) -> GameObject* {
    if (!under) return nullptr;
    GameObject& t = engine().Instantiate(tireTrail, under);
    t.transform().localPosition = Vec3(0, -offset, 0); // the bottom of the tyre
    t.transform().localRotation = Identity();
    t.transform().Touch();
    return &t;
  };
  leftTrail = makeTrail(wheelPositions[2]);
  rightTrail = makeTrail(wheelPositions[3]);
}

void CarController::EndDrift() {
  drift = false;
  assisted = false;
  FadeTiresOff();
  // Detached trails stay on the road as skid marks.
  if (GameObject* t = leftTrail.get()) t->transform().SetParent(nullptr, true);
  if (GameObject* t = rightTrail.get()) t->transform().SetParent(nullptr, true);
  StopPair(smokeParticles);
  StopPair(tireParticles);
  threshold = driftThreshold;
}

void CarController::FadeTiresOn() { StartRoutine(DoFadeOn()); }
void CarController::FadeTiresOff() { StartRoutine(DoFadeOff()); }

Routine CarController::DoFadeOn() {
  if (!tireSource) co_return;
  tireSource->SetVolume(0);
  float t = 0;
  for (;;) {
    t += 5 * engine().time.deltaTime();
    tireSource->SetVolume(Clamp01(t));
    if (t >= 1) co_return;
    co_await NextFrame();
  }
}

Routine CarController::DoFadeOff() {
  if (!tireSource) co_return;
  float t = 1; // always from full, whatever the volume is now
  for (;;) {
    if (drift) co_return; // a new drift took over; its fade-in owns the volume
    t -= engine().time.deltaTime();
    tireSource->SetVolume(Clamp01(t));
    if (t <= 0) co_return;
    co_await NextFrame();
  }
}

// --- impacts -------------------------------------------------------------------------------

void CarController::OnCollisionEnter(const Collision& c) {
  if (collisionTimer > 0) return;
  if (!layers::IsObstacle(c.layer)) return;
  const float m = glm::length(c.impulse);
  float time;
  HapticPulse pulse;
  if (m > 10 && m < 25) {
    time = 0.2f;
    pulse = HapticPulse::MediumImpact;
  } else if (m > 25) {
    time = 0.4f;
    pulse = HapticPulse::HeavyImpact;
  } else {
    return; // light knocks and exactly 25 do nothing
  }
  Engine& e = engine();
  if (impactSource && !impacts.empty())
    if (auto clip = impacts[size_t(e.random.Range(0, int(impacts.size())))]) impactSource->PlayOneShot(clip);
  if (cameraShake) cameraShake->ShakeCamera(time, 0.4f);
  collisionTimer = kCollisionCooldown;
  Pulse(pulse);
}

// --- statistics and helpers ----------------------------------------------------------------

void CarController::RecordAngle() {
  if (!EventStarted() || !rb) return;
  // Sideways speed, not an angle: the scoring compares its mean with its targets directly.
  records.push_back(std::fabs((glm::inverse(rb->rotation()) * rb->velocity()).x));
}

float CarController::GetAverageAngle() const {
  float sum = 0;
  for (float r : records) sum += r;
  return sum / float(records.size()); // no samples: 0 / 0, not a number
}

float CarController::GetSignedAngle(Quat a, Quat b, Vec3 axis) {
  Quat q = b * glm::inverse(a);
  float angle;
  Vec3 qAxis;
  ToAngleAxis(q, angle, qAxis);
  if (AngleBetween(qAxis, axis) > 90) angle = -angle;
  return WrapAngle(angle);
}

Quat CarController::CommandedHeading() const {
  if (virtualWheel) {
    // Asked every frame and every physics step; the wheel turns far less often.
    const float yaw = -virtualWheel->Rotation();
    if (!headingKnown_ || std::memcmp(&yaw, &headingYaw_, sizeof yaw) != 0) {
      heading_ = Euler(0, yaw, 0);
      headingYaw_ = yaw;
      headingKnown_ = true;
    }
    return heading_;
  }
  // Without a wheel keep the current heading, levelled.
  Vec3 f = transform().forward();
  return Euler(0, std::atan2(f.x, f.z) * kRad2Deg, 0);
}

bool CarController::EventStarted() const { return eventManager && eventManager->eventStarted; }

void CarController::Pulse(HapticPulse kind) {
  if (!feedback) return;
  ServicesOf(engine()).haptics().Pulse(kind);
}

} // namespace cs
