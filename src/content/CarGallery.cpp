#include "content/CarGallery.h"

#include <algorithm>

#include <cmath>

#include "content/CarTemplate.h"
#include "content/SceneParts.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "garage/CarParts.h"

namespace cs {

namespace {

// A rotation whose forward axis points from `from` to `to` (no roll).
Quat LookFrom(Vec3 from, Vec3 to) {
  Vec3 d = glm::normalize(to - from);
  float yaw = glm::degrees(std::atan2(d.x, d.z));
  float pitch = -glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f)));
  return Euler(pitch, yaw, 0);
}

void BuildStage(Engine& e, Vec3 eye, Vec3 target, float fov) {
  BuildSun(e);
  e.renderSettings.fog = false;
  GameObject& camObj = e.CreateObject("Studio Camera");
  camObj.transform().localPosition = eye;
  camObj.transform().localRotation = LookFrom(eye, target);
  auto& cam = camObj.AddComponent<Camera>();
  cam.fieldOfView = fov;
  cam.background = Color{0.62f, 0.68f, 0.74f, 1};
  MeshBuilder floor("studio_floor");
  floor.AddGrid({0, 0, 0}, {120, 120}, 1, 1, Color{0.46f, 0.47f, 0.45f, 1});
  MeshObject(e, "Floor", nullptr, floor.BuildShared(), 13);
}

// Car `index` standing on the floor at `at`, its wheels on the ground, held still.
GameObject* PlaceCar(Engine& e, ContentLibrary& content, int index, Vec3 at) {
  const CarData* data = content.Car(index);
  if (!data) {
    e.log.Error("[content] gallery: no car " + std::to_string(index));
    return nullptr;
  }
  float rest = RestHeight(*data);
  GameObject& car = e.Instantiate(content.CarTemplate(index, e.log), at + Vec3(0, rest, 0), Identity());
  if (auto* rb = car.GetComponent<Rigidbody>()) rb->SetKinematic(true);
  // The driving model would stand the wheels on the road; here they are put there.
  for (const char* name : kWheelBaseNames)
    if (Transform* w = car.transform().Find(name)) w->localPosition.y = data->wheels.radius - rest;
  return &car;
}

float CarLength(ContentLibrary& content, int index) {
  const CarData* d = content.Car(index);
  return d ? d->look.shape.length : 4.2f;
}

} // namespace

void BuildCarStudio(Engine& e, ContentLibrary& content, int index, StudioView view) {
  float L = CarLength(content, index);
  float k = std::max(L, 3.2f) / 4.2f; // bigger cars stand further off
  Vec3 eye;
  switch (view) {
  case StudioView::RearQuarter: eye = Vec3(4.6f, 2.6f, -5.4f) * k; break;
  case StudioView::Side: eye = Vec3(-7.5f, 1.6f, 0.0f) * k; break;
  case StudioView::FrontQuarter:
  default: eye = Vec3(-4.6f, 2.4f, 5.6f) * k; break;
  }
  BuildStage(e, eye, {0, 0.55f, 0}, 40);
  PlaceCar(e, content, index, {0, 0, 0});
}

void BuildPartSheet(Engine& e, ContentLibrary& content, int index, PartKind kind) {
  const CarData* data = content.Car(index);
  if (!data) {
    e.log.Error("[content] gallery: no car " + std::to_string(index));
    return;
  }
  if (kind == PartKind::Wheel) {
    // The wheels on their own, faces to the camera, in style order from left to right.
    CarMeshes meshes = MakeCarMeshes(*data);
    float r = data->wheels.radius, step = r * 2.6f;
    float span = step * float(meshes.wheels.size() - 1);
    BuildStage(e, {-span * 1.0f - 0.8f, r * 1.6f, 0}, {0, r, 0}, 36);
    for (size_t i = 0; i < meshes.wheels.size(); ++i) {
      GameObject& w = MeshObject(e, std::string("Wheel_") + kWheelStyleNames[i], nullptr, meshes.wheels[i], 8);
      w.transform().localPosition = {0, r, span * 0.5f - step * float(i)};
    }
    return;
  }
  size_t n = kind == PartKind::Hood ? std::size(kHoodStyleNames) : std::size(kSpoilerStyleNames);
  float step = data->look.shape.width + 0.9f;
  float span = step * float(n - 1);
  // Hoods seen from above the noses, spoilers from above the tails, cars side by side in
  // style order from left to right.
  bool hood = kind == PartKind::Hood;
  Vec3 eye = hood ? Vec3(0, span * 0.3f + 2.5f, span * 0.72f + 3.5f) : Vec3(0, span * 0.25f + 2.0f, -(span * 0.72f + 4.0f));
  BuildStage(e, eye, {0, 0.5f, 0}, 38);
  for (size_t i = 0; i < n; ++i) {
    float x = (hood ? 1.0f : -1.0f) * (span * 0.5f - step * float(i));
    GameObject* car = PlaceCar(e, content, index, {x, 0, 0});
    if (!car) return;
    if (auto* parts = car->GetComponent<CarParts>()) RefitStyle(e, *parts, kind, int(i));
  }
}

bool RefitStyle(Engine& e, CarParts& p, PartKind kind, int style) {
  const std::vector<Template>& models =
      kind == PartKind::Wheel ? p.wheelModels : kind == PartKind::Hood ? p.hoodModels : p.spoilerModels;
  if (style < 0 || size_t(style) >= models.size()) return false;
  std::vector<Transform*> mounts = kind == PartKind::Wheel ? p.wheelVisuals
                                   : kind == PartKind::Hood ? std::vector<Transform*>{p.hoodVisual}
                                                            : std::vector<Transform*>{p.spoilerVisual};
  for (Transform* m : mounts) {
    if (!m) continue;
    // Taken off the mount at once and destroyed at the end of the frame: the part may have
    // been built in the same batch, whose components still wait for their Awake.
    while (m->childCount() > 0) {
      GameObject& old = m->GetChild(0)->gameObject();
      old.transform().SetParent(nullptr);
      old.SetActive(false);
      e.Destroy(old);
    }
    GameObject& part = FitPart(e, *m, models[size_t(style)]);
    if (kind != PartKind::Wheel)
      if (auto* r = part.GetComponent<MeshRenderer>()) r->material.SetColor("_PriColor", p.defaultColor);
  }
  return true;
}

std::vector<std::string> TrackStartScenes(const Engine& e) {
  // In build order, so the tracks come in the order they open whatever order the scenes
  // were registered or are listed in.
  std::vector<const SceneInfo*> found;
  for (const SceneInfo& s : e.scenes()) {
    const std::string suffix = "_Event_1";
    if (s.name.size() > suffix.size() && s.name.compare(s.name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(&s);
  }
  std::stable_sort(found.begin(), found.end(), [](const SceneInfo* a, const SceneInfo* b) { return a->buildIndex < b->buildIndex; });
  std::vector<std::string> out;
  for (const SceneInfo* s : found) out.push_back(s->name);
  return out;
}

} // namespace cs
