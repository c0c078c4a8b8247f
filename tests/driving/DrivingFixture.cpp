/*
 * Builds the driving test scene in code and keeps raw pointers to its parts for tests to read and
 * steer. The constructor puts the fake services in place, registers a callback that makes the
 * ground, line, controls, car and camera, then loads that scene at once. The pointers stay null
 * until the callback runs, and those for parts switched off in the options stay null afterwards.
 * Pending starts run last, so the car sets itself up from fields the callback has already filled.
 * The small helpers supply placeholder meshes, sounds and pictures, so no asset files are read
 * here.
 */
#include "DrivingFixture.h"

#include <cmath>

#include "engine/core/Effects.h"
#include "engine/core/Render.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/UI.h"
#include "platform/Services.h"

namespace cs::test {

// The three low bits of the corner index pick the sign of x, y and z: corner 5 (binary 101) is at
// +x, -y, +z. Corners are shared between sides, so there are 8 vertices rather than 24.
std::shared_ptr<const Mesh> BoxMesh(Vec3 size) {
  auto m = std::make_shared<Mesh>();
  m->name = "box";
  Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) {
    Vertex v;
    v.position = Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    m->vertices.push_back(v);
  }
  // Two triangles a side, in the order -z, +z, -y, +y, -x, +x. The winding is consistent: the
  // cross product of a triangle's first two edges, taken from its first corner, points out of the
  // box. Keep that when editing the indices.
  const uint32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                            2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  m->indices.assign(std::begin(faces), std::end(faces));
  m->RecalculateBounds();
  return m;
}

namespace {

std::shared_ptr<const AudioClip> Clip(const char* name) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->samples.assign(4410, 0.1f);
  return c;
}

// Four pixels of four bytes make the 16 bytes, all opaque white. Pictures differ only by name and
// by object, so tell two apart by pointer or name, not by pixels.
std::shared_ptr<const Sprite> Picture(const char* name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  s->width = s->height = 2;
  s->rgba.assign(16, 255);
  return s;
}

GameObject& Slab(Engine& e, const char* name, int layer, Vec3 center, Vec3 size) {
  GameObject& o = e.CreateObject(name);
  o.layer = layer;
  o.transform().localPosition = center;
  o.AddComponent<BoxCollider>().size = size;
  return o;
}

ParticleEmitter* Emitter(Engine& e, Transform& parent, const char* name, ParticleLook look) {
  GameObject& o = e.CreateObject(name, &parent);
  auto& p = o.AddComponent<ParticleEmitter>();
  p.look = look;
  return &p;
}

AudioSource* Source(Engine& e, Transform& parent, const char* name) {
  GameObject& o = e.CreateObject(name, &parent);
  return &o.AddComponent<AudioSource>();
}

} // namespace

// The engine is seeded from the member, not from the moved-out parameter; this works because
// options is declared before engine.
DrivingScene::DrivingScene(FixtureOptions o) : options(std::move(o)), engine(options.seed) {
  ServicesOf(engine).SetStore(store);
  ServicesOf(engine).SetHaptics(haptics);
  // A negative value leaves the key absent, which is a different case from storing 0.
  if (options.feedbackStored >= 0) store.SetInt(keys::kFeedback, options.feedbackStored);

  // The callback captures this and writes the members, so the fixture must stay at one address
  // while the engine can still load the scene.
  engine.RegisterScene(options.sceneName, 0, [this](Engine& e) {
    const FixtureTuning& t = options.tuning;

    // --- ground ---------------------------------------------------------------------------
    switch (options.ground) {
    case Ground::Track:
      // A centre at y -0.5 and a height of 1 put the top at y = 0. The track spans x -200 to 200
      // and the off-track slab 300 to 500, with empty space between them.
      Slab(e, "Track", 12, {0, -0.5f, 100}, {400, 1, 400});
      Slab(e, "OffTrack", 13, {400, -0.5f, 100}, {200, 1, 400});
      break;
    // The slabs meet at z = 0, so with the default position and wheel offset the front wheels (z
    // 1.3) and rear wheels (z -1.3) stand on different layers.
    case Ground::FrontTrackRearOff:
      Slab(e, "Track", 12, {0, -0.5f, 25}, {40, 1, 50});
      Slab(e, "OffTrack", 13, {0, -0.5f, -25}, {40, 1, 50});
      break;
    case Ground::FrontOffRearTrack:
      Slab(e, "OffTrack", 13, {0, -0.5f, 25}, {40, 1, 50});
      Slab(e, "Track", 12, {0, -0.5f, -25}, {40, 1, 50});
      break;
    case Ground::Obstacle:
      Slab(e, "Kerb", 14, {0, -0.5f, 0}, {40, 1, 100});
      break;
    case Ground::None:
      break;
    }
    // The wall is 1 thick, so its near face is half a unit before obstacleZ: 39.5 for the default
    // 40.
    if (options.withObstacle) Slab(e, "Wall", 14, {0, 2, options.obstacleZ}, {60, 4, 1});

    // --- event run, driving line ----------------------------------------------------------
    if (options.withEventManager) {
      eventManager = &e.CreateObject("EventManager").AddComponent<EventManager>();
      eventManager->eventStarted = options.eventStarted;
    }
    GameObject& line = e.CreateObject("DrivingLine");
    spline = &line.AddComponent<Spline>();
    spline->SetPoints({{0, 0, -100}, {0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}}, false);
    lineNode = &e.CreateObject("LineNode");

    // --- touch controls -------------------------------------------------------------------
    GameObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& wheelObj = e.CreateObject("Wheel", &canvas.transform());
    auto& wheelRect = wheelObj.AddComponent<RectTransform>();
    wheelRect.anchorMin = wheelRect.anchorMax = {0.15f, 0.25f};
    wheelRect.sizeDelta = {360, 360};
    wheelObj.AddComponent<Image>();
    GameObject& wheelPic = e.CreateObject("WheelPicture", &wheelObj.transform());
    wheelPic.AddComponent<RectTransform>().sizeDelta = {360, 360};
    // The picture covers the same square as its parent, so it is kept out of raycasts to leave
    // presses to the wheel object.
    wheelPic.AddComponent<Image>().raycastTarget = false;
    wheel = &wheelObj.AddComponent<VirtualWheel>();
    // Without the button brake stays null, and HoldBrake must not be called.
    if (options.withBrakeButton) {
      GameObject& b = e.CreateObject("BrakeBTN", &canvas.transform());
      auto& r = b.AddComponent<RectTransform>();
      r.anchorMin = r.anchorMax = {0.85f, 0.25f};
      r.sizeDelta = {240, 240};
      Image& img = b.AddComponent<Image>();
      brake = &b.AddComponent<VirtualButton>();
      brake->myImage = &img;
      brake->defaultSprite = Picture("brake");
      brake->heldSprite = Picture("brakeHeld");
      img.sprite = brake->defaultSprite;
    }

    // --- car ------------------------------------------------------------------------------
    car = &e.CreateObject("Car");
    car->layer = 8;
    car->tag = "Player";
    car->transform().localPosition = options.carPosition;
    Transform& root = car->transform();
    GameObject& anchor = e.CreateObject("BodyAnchor", &root); // first child: the camera follows it
    bodyAnchor = &anchor.transform();
    GameObject& bodyMesh = e.CreateObject("Body", bodyAnchor);
    bodyMesh.transform().localPosition = {0, 0.4f, 0};
    bodyMesh.AddComponent<MeshRenderer>().mesh = BoxMesh({1.6f, 0.5f, 3.6f});

    body = &car->AddComponent<Rigidbody>();
    body->mass = t.mass;
    body->drag = t.drag;
    body->angularDrag = t.angularDrag;
    body->useGravity = options.useGravity;
    auto& hull = car->AddComponent<BoxCollider>();
    hull.size = {1.6f, 0.4f, 3.6f};
    hull.center = {0, 0.35f, 0};

    controller = &car->AddComponent<CarController>();
    engineSound = &car->AddComponent<EngineSound>();
    car->AddComponent<SplineProjector>();

    CarController& c = *controller;
    const char* wheelNames[4] = {"WheelBase_FL", "WheelBase_FR", "WheelBase_RL", "WheelBase_RR"};
    const Vec3 w = t.wheelOffset;
    // Same order as the names: left is -x and front is +z. The default offset puts the front-left
    // at (-0.8, 0, 1.3) and the rear-right at (0.8, 0, -1.3).
    const Vec3 wheelAt[4] = {{-w.x, w.y, w.z}, {w.x, w.y, w.z}, {-w.x, w.y, -w.z}, {w.x, w.y, -w.z}};
    auto wheelMesh = BoxMesh({0.3f, t.wheelMeshHeight, t.wheelMeshHeight});
    for (int i = 0; i < 4; ++i) {
      GameObject& container = e.CreateObject(wheelNames[i], &root);
      container.transform().localPosition = wheelAt[i];
      GameObject& holder = e.CreateObject("Holder", &container.transform());
      GameObject& mesh = e.CreateObject("WheelMesh", &holder.transform());
      mesh.AddComponent<MeshRenderer>().mesh = wheelMesh;
      c.wheelContainers[size_t(i)] = &container.transform();
    }

    GameObject& fx = e.CreateObject("Effects", &root);
    for (int i = 0; i < 2; ++i) {
      c.smokeParticles.push_back(Emitter(e, fx.transform(), "Smoke", ParticleLook::Smoke));
      c.dirtParticles.push_back(Emitter(e, fx.transform(), "Dirt", ParticleLook::Dirt));
      c.tireParticles.push_back(Emitter(e, fx.transform(), "Tire", ParticleLook::Smoke));
      c.flameParticles.push_back(Emitter(e, fx.transform(), "Flame", ParticleLook::Flame));
    }
    // A factory rather than a finished object: each call creates a new trail in the engine it is
    // given.
    c.tireTrail = [](Engine& en) -> GameObject& {
      GameObject& trail = en.CreateObject("SkidTrail");
      trail.AddComponent<Trail>();
      return trail;
    };
    impactSource = Source(e, fx.transform(), "ImpactAudio");
    tireSource = Source(e, fx.transform(), "TireAudio");
    // Set to loop from the start at zero volume, so raising the volume is enough to make it heard.
    tireSource->clip = Clip("squeal");
    tireSource->loop = true;
    tireSource->playOnAwake = true;
    tireSource->SetVolume(0);
    backfireSource = Source(e, fx.transform(), "BackfireAudio");
    bovSource = Source(e, fx.transform(), "BlowOffAudio");
    bovSource->clip = Clip("bov");
    c.impactSource = impactSource;
    c.tireSource = tireSource;
    c.backfireSource = backfireSource;
    c.bovSource = bovSource;
    c.impacts = {Clip("impact0"), Clip("impact1")};
    c.backfires = {Clip("backfire0"), Clip("backfire1"), Clip("backfire2")};

    c.bodyAnchor = bodyAnchor;
    // Covers only the controller's values; mass and the drags were set on the body above.
    Apply(t, c);

    // --- chase camera ---------------------------------------------------------------------
    GameObject& rig = e.CreateObject("CameraRig");
    // Matches the follow height and offset below, for a car at the origin.
    rig.transform().localPosition = {0, 8, -12};
    followCam = &rig.AddComponent<FollowCam>();
    followCam->target = bodyAnchor;
    followCam->height = 8;
    followCam->speed = 5;
    followCam->offset = 12;
    GameObject& cam = e.CreateObject("MainCamera", &rig.transform());
    cam.transform().localRotation = Euler(25, 0, 0);
    cam.AddComponent<Camera>();
    shake = &cam.AddComponent<CameraShake>();
  });
  engine.LoadSceneNow(options.sceneName);
  // The body exists only once the scene is loaded, so this can't move above the load.
  if (options.kinematic) body->SetKinematic(true);
  engine.RunPendingStarts(); // the car's set-up, before the first frame as in a track scene
}

// Members go in reverse order, so the engine is destroyed before the store and haptics it was
// handed.
DrivingScene::~DrivingScene() = default;

// Sine goes to x and cosine to y, so heading 0 points the wheel at (0, 1) and 90 at (1, 0).
void DrivingScene::SteerTo(float h) { wheel->PointAt(Vec2(std::sin(h * kDeg2Rad), std::cos(h * kDeg2Rad))); }

// Passing x before z measures the angle from +z: a nose along +x gives atan2(1, 0), which is 90.
// Height is ignored, so pitch alone does not change the result until the nose passes vertical.
float DrivingScene::HeadingDegrees() const {
  Vec3 f = body->rotation() * vec3::forward;
  return std::atan2(f.x, f.z) * kRad2Deg;
}

} // namespace cs::test
