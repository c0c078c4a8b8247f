/*
 * Fills an engine with a steady rendering load: a ground, a ring of blocks, two cars circling
 * inside it and a small HUD. Wheels, skid trail and emitters are children of their car, so
 * BenchOrbit moves them all by setting one transform. Pending starts run before the optional
 * warm-up frames, in which the cars drive and their effects build up.
 */
#include "engine/render/RenderBenchScene.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/Effects.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "engine/ui/UI.h"

namespace cs {

namespace {

std::shared_ptr<const Mesh> Box(Vec3 size, Color c) {
  auto m = std::make_shared<Mesh>();
  m->name = "bench box";
  Vec3 h = size * 0.5f;
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    // u must not be parallel to n, or the cross product is zero and the face collapses. Since v =
    // n x u, u x v gives n back, so both triangles of each face wind outward.
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    Vec3 v = glm::cross(n, u);
    uint32_t b = uint32_t(m->vertices.size());
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (auto& k : corner) m->vertices.push_back({(n + u * k[0] + v * k[1]) * h, n, c, {0, 0}});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m->indices.push_back(b + i);
  }
  m->RecalculateBounds();
  return m;
}

// A car driving round a circle, sliding a little: it leaves skid marks and smoke.
class BenchOrbit : public Component {
public:
  float radius = 20;
  float speed = 30;   // world units per second
  float phase = 0;    // radians
  void Update() override {
    // Arc length over radius gives the angle: at speed 30 a radius of 18 turns 1.67 radians a
    // second, a lap in about 3.8 seconds.
    phase += speed / radius * engine().time.deltaTime();
    Vec3 p(std::cos(phase) * radius, 0.5f, std::sin(phase) * radius);
    transform().localPosition = p;
    // Heading along the circle, turned in by a drift angle.
    float heading = -phase * kRad2Deg + 180 - 25;
    transform().localRotation = Euler(0, heading, 0);
  }
};

GameObject& MeshObject(Engine& e, const std::string& name, Transform* parent, Vec3 pos,
                       std::shared_ptr<const Mesh> mesh) {
  GameObject& o = e.CreateObject(name, parent);
  o.transform().localPosition = pos;
  o.AddComponent<MeshRenderer>().mesh = std::move(mesh);
  return o;
}

ParticleEmitter& Emitter(Engine& e, Transform* parent, Vec3 pos, ParticleLook look) {
  GameObject& o = e.CreateObject("fx", parent);
  o.transform().localPosition = pos;
  o.transform().localRotation = Euler(0, 180, 0);
  auto& em = o.AddComponent<ParticleEmitter>();
  em.look = look;
  em.rate = 400; // well past the cap: every emitter runs full
  em.lifetime = 1.5f;
  // 400 a second living 1.5 seconds would come to 600, so the cap is what limits the count, from
  // about one second on.
  em.maxParticles = 400;
  em.startSize = 0.5f;
  em.endSize = 2.0f;
  em.startColor = {1, 1, 1, 0.6f};
  em.endColor = {1, 1, 1, 0};
  em.Play();
  return em;
}

} // namespace

void BuildRenderBenchScene(Engine& e, float warmUpSeconds) {
  GameObject& cam = e.CreateObject("Bench Camera");
  cam.transform().localPosition = {0, 38, -42};
  cam.transform().localRotation = Euler(40, 0, 0);
  cam.AddComponent<Camera>();
  GameObject& sun = e.CreateObject("Sun");
  sun.transform().localRotation = Euler(50, 30, 0);
  sun.AddComponent<Light>();

  // The top face lies at y = 0, and the other heights rely on it: a wheel's centre is at 0.5 -
  // 0.15 = 0.35, half its 0.7 height, and the skid object sits at 0.5 - 0.5 = 0.
  MeshObject(e, "Ground", nullptr, {0, -0.1f, 0}, Box({300, 0.2f, 300}, {0.4f, 0.55f, 0.35f, 1}));
  // One mesh serves all nine blocks, as body and wheel serve both cars; the renderer caches GPU
  // meshes by Mesh pointer, so sharing keeps uploads few.
  auto scenery = Box({3, 4, 3}, {0.7f, 0.68f, 0.6f, 1});
  for (int i = 0; i < 9; ++i) {
    float a = float(i) / 9 * 6.2831853f;
    MeshObject(e, "Scenery", nullptr, {std::cos(a) * 32, 2, std::sin(a) * 32}, scenery);
  }
  auto body = Box({1.8f, 1.0f, 4.2f}, {1, 1, 1, 1});
  auto wheel = Box({0.3f, 0.7f, 0.7f}, {0.07f, 0.07f, 0.07f, 1});
  const Color paints[2] = {{0.85f, 0.1f, 0.1f, 1}, {0.1f, 0.35f, 0.9f, 1}};
  for (int c = 0; c < 2; ++c) {
    GameObject& car = e.CreateObject("Car " + std::to_string(c));
    auto& orbit = car.AddComponent<BenchOrbit>();
    orbit.radius = c == 0 ? 18.0f : 24.0f;
    // Half a turn apart, so the cars start on opposite sides of the centre.
    orbit.phase = c * 3.14159f;
    GameObject& b = MeshObject(e, "Body", &car.transform(), {0, 0.3f, 0}, body);
    b.GetComponent<MeshRenderer>()->material.SetColor("_PriColor", paints[c]);
    // Bit 0 of w picks the side and w < 2 the +z pair, so 0 to 3 cover the four corners.
    for (int w = 0; w < 4; ++w)
      MeshObject(e, "Wheel", &car.transform(), {w % 2 ? 0.95f : -0.95f, -0.15f, w < 2 ? 1.4f : -1.4f}, wheel);
    GameObject& skid = e.CreateObject("Skid", &car.transform());
    skid.transform().localPosition = {0, -0.5f, -1.4f};
    auto& trail = skid.AddComponent<Trail>();
    trail.width = 0.5f;
    trail.minVertexDistance = 0.25f;
    trail.maxPoints = 2000;
    Emitter(e, &car.transform(), {0.8f, -0.3f, -2.0f}, ParticleLook::Smoke);
    Emitter(e, &car.transform(), {-0.8f, -0.3f, -2.0f}, c == 0 ? ParticleLook::Dirt : ParticleLook::Flame);
  }

  GameObject& canvasObj = e.CreateObject("HUD");
  canvasObj.AddComponent<Canvas>().referenceResolution = {1280, 720};
  const char* labels[] = {"SPEED 123 KM/H", "TIME 01:23.45", "DRIFT 12345", "中文 日本語 한국어"};
  for (int i = 0; i < 4; ++i) {
    GameObject& o = e.CreateObject("Label", &canvasObj.transform());
    auto& rt = o.AddComponent<RectTransform>();
    // Anchors and pivot share the top-left corner, so offsets go down as negative y: -20, -70,
    // -120, -170, with a gap of 4 between labels 46 high.
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
    rt.anchoredPosition = {20, -20 - 50.0f * float(i)};
    rt.sizeDelta = {500, 46};
    auto& t = o.AddComponent<Text>();
    t.text = labels[i];
    t.fontSize = 36;
    t.alignment = TextAnchor::MiddleLeft;
  }
  e.RunPendingStarts();
  // The default 20 seconds take each car 600 units, about 5.3 laps of the inner circle and 4 of
  // the outer; 0 runs no frames.
  if (warmUpSeconds > 0) e.RunSeconds(warmUpSeconds);
}

} // namespace cs
