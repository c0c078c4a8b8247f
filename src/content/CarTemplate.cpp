#include "content/CarTemplate.h"

#include <algorithm>
#include <optional>

#include "driving/CarController.h"
#include "driving/CarTuning.h"
#include "engine/audio/EngineSound.h"
#include "engine/core/Effects.h"
#include "engine/physics/Physics.h"
#include "engine/spline/SplineProjector.h"
#include "garage/CarParts.h"
#include "garage/Customize.h"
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

// A part model: one object whose renderer is on its root, so the fitted part is the mount's
// child and, for wheels, the driving model's wheel mesh.
Template PartTemplate(std::string name, std::shared_ptr<const Mesh> mesh) {
  return [name = std::move(name), mesh = std::move(mesh)](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject(name);
    o.AddComponent<MeshRenderer>().mesh = mesh;
    return o;
  };
}

template <size_t N>
void AddModels(std::vector<Template>& models, std::vector<std::string>& names, const char* kind,
               const std::vector<std::shared_ptr<const Mesh>>& meshes, const char* const (&styleNames)[N]) {
  for (size_t i = 0; i < meshes.size() && i < N; ++i) {
    models.push_back(PartTemplate(kind, meshes[i]));
    names.emplace_back(styleNames[i]);
  }
}

GameObject& Build(Engine& e, const CarData& car, const ClipLibrary& clips, const CarMeshes& meshes, const Template& trail,
                  Transform* parent, CarLookFitting fitting) {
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
  bodyRenderer.mesh = meshes.body;
  bodyRenderer.material.SetColor("_PriColor", car.look.paint);
  // Part mounts ride on the body, so fitted hoods and spoilers roll with it.
  CarBodyLayout layout = MeasureCarBody(car.look.shape);
  GameObject& hoodMount = e.CreateObject("HoodMount", &body.transform());
  hoodMount.layer = layers::kPlayerCar;
  hoodMount.transform().localPosition = layout.hoodCenter;
  GameObject& spoilerMount = e.CreateObject("SpoilerMount", &body.transform());
  spoilerMount.layer = layers::kPlayerCar;
  spoilerMount.transform().localPosition = layout.spoilerPoint;

  auto& parts = root.AddComponent<CarParts>();
  parts.carIndex = car.index;
  parts.bodyRenderer = &bodyRenderer;
  parts.hoodVisual = &hoodMount.transform();
  parts.spoilerVisual = &spoilerMount.transform();
  AddModels(parts.wheelModels, parts.wheelNames, "Wheel", meshes.wheels, kWheelStyleNames);
  AddModels(parts.hoodModels, parts.hoodNames, "Hood", meshes.hoods, kHoodStyleNames);
  AddModels(parts.spoilerModels, parts.spoilerNames, "Spoiler", meshes.spoilers, kSpoilerStyleNames);
  parts.wheelStyleDef = car.styles.wheel;
  parts.hoodStyleDef = car.styles.hood;
  parts.spoilerStyleDef = car.styles.spoiler;
  parts.defaultColor = car.look.paint;

  // The wheel containers hold an empty mount each (child 0); the fitted wheel becomes the
  // mount's child 0, which is the wheel mesh the driving model spins.
  std::array<Transform*, 4> containers{};
  for (size_t i = 0; i < 4; ++i) {
    GameObject& base = e.CreateObject(kWheelBaseNames[i], &rt);
    base.layer = layers::kPlayerCar;
    base.transform().localPosition = car.wheels.positions[i];
    GameObject& mount = e.CreateObject("WheelMount", &base.transform());
    mount.layer = layers::kPlayerCar;
    containers[i] = &base.transform();
    parts.wheelVisuals.push_back(&mount.transform());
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

  // The mounts are empty as authored. Where no appearance component fits the saved look on
  // creation, the built-in look is fitted here, so the driving model finds its wheels.
  if (fitting == CarLookFitting::BuiltIn) FitBuiltInLook(e, parts);
  // Its Awake (at the end of this batch, before the driving model looks for its wheels)
  // fits the saved look.
  if (fitting == CarLookFitting::Saved) root.AddComponent<Customize>().TakeParts(parts);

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

CarMeshes MakeCarMeshes(const CarData& car) {
  CarMeshes m;
  m.body = CarBodyMesh(car);
  CarBodyLayout layout = MeasureCarBody(car.look.shape);
  for (size_t i = 0; i < std::size(kWheelStyleNames); ++i)
    m.wheels.push_back(std::make_shared<const Mesh>(
        MakeWheelStyle(WheelStyle(i), car.wheels.radius, car.wheels.width, car.wheels.spokes)));
  for (size_t i = 0; i < std::size(kHoodStyleNames); ++i)
    m.hoods.push_back(std::make_shared<const Mesh>(MakeHood(HoodStyle(i), layout.hoodSize)));
  for (size_t i = 0; i < std::size(kSpoilerStyleNames); ++i)
    m.spoilers.push_back(std::make_shared<const Mesh>(MakeSpoiler(SpoilerStyle(i), layout.spoilerWidth)));
  return m;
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

GameObject& BuildCar(Engine& engine, const CarData& car, const ClipLibrary& clips, Transform* parent,
                     CarLookFitting fitting) {
  return Build(engine, car, clips, MakeCarMeshes(car), MakeTrailTemplate(car.effects.trail), parent, fitting);
}

Template MakeCarTemplate(const CarData& car, std::shared_ptr<const ClipLibrary> clips, CarLookFitting fitting) {
  auto data = std::make_shared<const CarData>(car);
  // Made when the car is first built and shared by every copy of the template after that: a
  // menu holds every car's template but builds one or two of them.
  auto meshes = std::make_shared<std::optional<CarMeshes>>();
  Template trail = MakeTrailTemplate(car.effects.trail);
  if (!clips) clips = std::make_shared<const ClipLibrary>();
  return [data, clips, meshes, trail, fitting](Engine& e) -> GameObject& {
    if (!*meshes) *meshes = MakeCarMeshes(*data);
    return Build(e, *data, *clips, **meshes, trail, nullptr, fitting);
  };
}

} // namespace cs
