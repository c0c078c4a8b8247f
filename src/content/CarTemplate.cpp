#include "content/CarTemplate.h"

#include <algorithm>

#include "driving/CarController.h"
#include "driving/CarTuning.h"
#include "engine/core/Effects.h"
#include "engine/physics/Physics.h"
#include "engine/audio/EngineSound.h"
#include "engine/spline/SplineProjector.h"
#include "platform/Layers.h"

namespace cs {

namespace {

ParticleEmitter& AddEmitter(Engine& e, Transform& parent, const std::string& name, Vec3 local, Quat rot,
                            ParticleLook look, const EmitterSettings& s) {
  GameObject& o = e.CreateObject(name, &parent);
  o.transform().localPosition = local;
  o.transform().localRotation = rot;
  auto& pe = o.AddComponent<ParticleEmitter>();
  pe.look = look;
  pe.rate = s.rate;
  pe.lifetime = s.lifetime;
  pe.startSpeed = s.startSpeed;
  pe.spread = s.spread;
  pe.startSize = s.startSize;
  pe.endSize = s.endSize;
  pe.startColor = s.startColor;
  pe.endColor = s.endColor;
  pe.gravity = s.gravity;
  pe.drag = s.drag;
  pe.maxParticles = s.maxParticles;
  pe.burst = s.burst;
  pe.playOnAwake = false;
  return pe;
}

AudioSource& AddSource(Engine& e, Transform& parent, const std::string& name) {
  GameObject& o = e.CreateObject(name, &parent);
  auto& src = o.AddComponent<AudioSource>();
  src.output = MixerGroup::SFX;
  return src;
}

GameObject& Build(Engine& e, const CarData& car, const ClipLibrary& clips, const std::shared_ptr<const Mesh>& bodyMesh,
                  const std::shared_ptr<const Mesh>& wheelMesh, const Template& trail, Transform* parent) {
  e.BeginBatch();
  GameObject& root = e.CreateObject("Car_" + std::to_string(car.index), parent);
  root.layer = layers::kPlayerCar;
  root.tag = "Player";
  Transform& rt = root.transform();

  // Body physics.
  auto& rb = root.AddComponent<Rigidbody>();
  rb.mass = car.body.mass;
  rb.drag = car.body.drag;
  rb.angularDrag = car.body.angularDrag;
  rb.useGravity = car.body.useGravity;
  rb.inertiaScale = car.body.inertiaScale;
  for (const BoxShape& b : car.body.colliders) {
    auto& bc = root.AddComponent<BoxCollider>();
    bc.size = b.size;
    bc.center = b.center;
  }

  // The first child is the camera's target.
  GameObject& cam = e.CreateObject("CamTarget", &rt);
  cam.layer = layers::kPlayerCar;
  cam.transform().localPosition = car.look.camTarget;

  GameObject& anchor = e.CreateObject("bodyAnchor", &rt);
  anchor.layer = layers::kPlayerCar;
  anchor.transform().localPosition = car.look.anchor;
  GameObject& body = e.CreateObject("Body", &anchor.transform());
  body.layer = layers::kPlayerCar;
  auto& bodyRenderer = body.AddComponent<MeshRenderer>();
  bodyRenderer.mesh = bodyMesh;
  bodyRenderer.material.SetColor("_PriColor", car.look.paint);

  std::array<Transform*, 4> containers{};
  for (size_t i = 0; i < 4; ++i) {
    GameObject& base = e.CreateObject(kWheelBaseNames[i], &rt);
    base.layer = layers::kPlayerCar;
    base.transform().localPosition = car.wheels.positions[i];
    GameObject& mount = e.CreateObject("WheelMount", &base.transform());
    mount.layer = layers::kPlayerCar;
    GameObject& wheel = e.CreateObject("Wheel", &mount.transform());
    wheel.layer = layers::kPlayerCar;
    auto& wr = wheel.AddComponent<MeshRenderer>();
    wr.mesh = wheelMesh;
    containers[i] = &base.transform();
  }

  // Sounds: each source on its own child, so the engine voice keeps the root's source.
  AudioSource& tire = AddSource(e, rt, "TireSound");
  tire.clip = FindClip(clips, car.sounds.tireSqueal, e.log);
  tire.loop = true;
  tire.playOnAwake = true;
  tire.SetVolume(0); // the squeal fades in with a drift; the loop runs from creation
  AudioSource& impact = AddSource(e, rt, "ImpactSound");
  AudioSource& backfire = AddSource(e, rt, "BackfireSound");
  AudioSource& bov = AddSource(e, rt, "BlowOffSound");
  bov.clip = FindClip(clips, car.sounds.blowOff, e.log);

  auto& voiceSource = root.AddComponent<AudioSource>();
  voiceSource.loop = true;
  voiceSource.output = MixerGroup::SFX;
  auto& engineSound = root.AddComponent<EngineSound>();
  engineSound.volume = car.sounds.engineVolume;
  engineSound.cylinders = car.sounds.cylinders;
  engineSound.source = &voiceSource;

  root.AddComponent<SplineProjector>();

  // Effects: smoke, tyre and dirt under the rear wheels, flames at the exhausts.
  const EmitterSettings& fxSmoke = car.effects.smoke;
  Vec3 rl = car.wheels.positions[2], rr = car.wheels.positions[3];
  // Emitters sit at the tyres' contact patch with the car standing at rest height.
  float groundY = rl.y - car.tuning.rideHeight * 0.8f;
  Quat backUp = Euler(-25, 180, 0);
  Quat back = Euler(0, 180, 0);
  std::vector<ParticleEmitter*> smoke, tireFx, dirt, flames;
  smoke.push_back(&AddEmitter(e, rt, "Smoke_L", {rl.x, groundY + 0.1f, rl.z}, backUp, ParticleLook::Smoke, fxSmoke));
  smoke.push_back(&AddEmitter(e, rt, "Smoke_R", {rr.x, groundY + 0.1f, rr.z}, backUp, ParticleLook::Smoke, fxSmoke));
  tireFx.push_back(&AddEmitter(e, rt, "TireFx_L", {rl.x, groundY + 0.05f, rl.z - 0.2f}, back, ParticleLook::Smoke, car.effects.tire));
  tireFx.push_back(&AddEmitter(e, rt, "TireFx_R", {rr.x, groundY + 0.05f, rr.z - 0.2f}, back, ParticleLook::Smoke, car.effects.tire));
  dirt.push_back(&AddEmitter(e, rt, "Dirt_L", {rl.x, groundY + 0.05f, rl.z - 0.3f}, backUp, ParticleLook::Dirt, car.effects.dirt));
  dirt.push_back(&AddEmitter(e, rt, "Dirt_R", {rr.x, groundY + 0.05f, rr.z - 0.3f}, backUp, ParticleLook::Dirt, car.effects.dirt));
  for (size_t i = 0; i < car.look.exhausts.size(); ++i)
    flames.push_back(&AddEmitter(e, rt, "Flame_" + std::to_string(i), car.look.exhausts[i], back, ParticleLook::Flame,
                                 car.effects.flame));

  // The driving model, with every authored value; switched on by the scene that drives it.
  auto& cc = root.AddComponent<CarController>();
  cc.wheelContainers = containers;
  cc.bodyAnchor = &anchor.transform();
  Apply(car.tuning, cc);
  cc.smokeParticles = smoke;
  cc.tireParticles = tireFx;
  cc.dirtParticles = dirt;
  cc.flameParticles = flames;
  cc.tireTrail = trail;
  for (const std::string& n : car.sounds.impacts) cc.impacts.push_back(FindClip(clips, n, e.log));
  for (const std::string& n : car.sounds.backfires) cc.backfires.push_back(FindClip(clips, n, e.log));
  cc.impactSource = &impact;
  cc.tireSource = &tire;
  cc.backfireSource = &backfire;
  cc.bovSource = &bov;
  cc.SetEnabled(false);

  e.EndBatch();
  return root;
}

} // namespace

float RestHeight(const CarData& car, float worldGravity) {
  const CarTuning& t = car.tuning;
  float g = (car.body.useGravity ? worldGravity : 0.0f) + t.gravity / std::max(car.body.mass, 1e-3f);
  // Four springs of springForce x compression hold g: compression = g / (4 springForce).
  float compression = std::clamp(g / std::max(4.0f * t.springForce, 1e-3f), 0.0f, 1.0f);
  float wheelY = 0;
  for (const Vec3& p : car.wheels.positions) wheelY += p.y * 0.25f;
  return t.rideHeight * (1.0f - compression) - wheelY;
}

std::shared_ptr<const Mesh> CarBodyMesh(const CarData& car) {
  auto m = std::make_shared<Mesh>(MakeCarBody(car.look.shape));
  m->name = "car_body_" + std::to_string(car.index);
  return m;
}

std::shared_ptr<const Mesh> CarWheelMesh(const CarData& car) {
  return std::make_shared<const Mesh>(MakeWheel(car.wheels.radius, car.wheels.width, car.wheels.spokes));
}

Template MakeTrailTemplate(const TrailSettings& s) {
  return [s](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject("SkidMark");
    auto& tr = o.AddComponent<Trail>();
    tr.width = s.width;
    tr.minVertexDistance = s.minVertexDistance;
    tr.color = s.color;
    tr.lifeAfterDetach = s.lifeAfterDetach;
    tr.maxPoints = s.maxPoints;
    return o;
  };
}

GameObject& BuildCar(Engine& engine, const CarData& car, const ClipLibrary& clips, Transform* parent) {
  return Build(engine, car, clips, CarBodyMesh(car), CarWheelMesh(car), MakeTrailTemplate(car.effects.trail), parent);
}

Template MakeCarTemplate(const CarData& car, std::shared_ptr<const ClipLibrary> clips) {
  auto data = std::make_shared<const CarData>(car);
  auto body = CarBodyMesh(car);
  auto wheel = CarWheelMesh(car);
  Template trail = MakeTrailTemplate(car.effects.trail);
  if (!clips) clips = std::make_shared<const ClipLibrary>();
  return [data, clips, body, wheel, trail](Engine& e) -> GameObject& {
    return Build(e, *data, *clips, body, wheel, trail, nullptr);
  };
}

} // namespace cs
