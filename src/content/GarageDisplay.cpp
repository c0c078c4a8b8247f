#include "content/GarageDisplay.h"

#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/GaragePalette.h"
#include "content/SceneParts.h"
#include "engine/audio/Audio.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "garage/CarSelector.h"
#include "garage/CustomizeSelector.h"
#include "garage/PurchaseManager.h"
#include "garage/RotateCar.h"
#include "services/ClipSynth.h"

namespace cs {

namespace {

constexpr Color kTableBaseColor{0.12f, 0.13f, 0.16f, 1};
constexpr Color kTableTopColor{0.32f, 0.34f, 0.4f, 1};
constexpr float kTableRadius = 2.6f;
constexpr float kSpinSpeed = 24; // degrees per second, the paint mode's slow turn

} // namespace

GarageParts BuildGarage(Engine& e, ContentLibrary& content, Vec3 standAt) {
  auto clips = content.Clips(e.log);

  GameObject& walletObj = e.CreateObject("PurchaseManager");
  PurchaseManager& wallet = walletObj.AddComponent<PurchaseManager>();

  // The display: a fixed base and a turning top that carries the car. The camera looks along
  // +z, so the stand's 0 degrees shows the car's rear.
  auto baseMesh = std::make_shared<Mesh>(MakeCylinder(kTableRadius + 0.15f, 0.18f, 48, kTableBaseColor));
  GameObject& base = MeshObject(e, "TableBase", nullptr, baseMesh, 0);
  base.transform().localPosition = standAt + Vec3(0, -0.16f, 0);
  base.transform().localRotation = Euler(0, 0, 90);
  GameObject& display = e.CreateObject("CarDisplay");
  display.transform().localPosition = standAt;
  RotateCar& rotator = display.AddComponent<RotateCar>();
  rotator.rotateSpeed = kSpinSpeed;
  auto topMesh = std::make_shared<Mesh>(MakeCylinder(kTableRadius, 0.06f, 48, kTableTopColor));
  GameObject& top = MeshObject(e, "TableTop", &display.transform(), topMesh, 0);
  top.transform().localPosition = {0, -0.04f, 0};
  top.transform().localRotation = Euler(0, 0, 90);

  GameObject& pickerObj = e.CreateObject("CarSelector");
  AudioSource& pickerAudio = pickerObj.AddComponent<AudioSource>();
  (void)pickerAudio;
  CarSelector& picker = pickerObj.AddComponent<CarSelector>();
  picker.cycleBeep = FindClip(*clips, "ui_select", e.log);
  picker.confirm = FindClip(*clips, "ui_confirm", e.log);
  picker.tableBase = &base;
  picker.tableTop = &top;
  // Each car is built on the stand when the garage first shows it, in its saved look then.
  std::vector<Template> models = content.CarTemplates(e.log);
  std::vector<float> rest;
  for (const CarData& c : content.cars()) rest.push_back(RestHeight(c));
  picker.carModels.assign(models.size(), nullptr);
  picker.buildModel = [&e, models, rest, stand = &display.transform()](int32_t i) -> GameObject& {
    // Built as the menu scene builds: in one batch and hidden, so it wakes when it is shown.
    e.BeginBatch();
    GameObject& car = e.Instantiate(models[size_t(i)], stand);
    car.transform().localPosition = {0, rest[size_t(i)], 0};
    car.transform().localRotation = Identity();
    // On the stand a car is a model: it holds still instead of falling or driving.
    for (Rigidbody* rb : car.GetComponentsInChildren<Rigidbody>(true)) rb->SetKinematic(true);
    car.SetActive(false);
    e.EndBatch();
    return car;
  };
  base.SetActive(false);
  top.SetActive(false);

  GameObject& screenObj = e.CreateObject("CustomizeSelector");
  screenObj.AddComponent<AudioSource>();
  CustomizeSelector& customize = screenObj.AddComponent<CustomizeSelector>();
  customize.cycleBeep = picker.cycleBeep;
  customize.modeBeep = FindClip(*clips, "ui_forward", e.log);
  customize.availableColors = GaragePaletteOrFallback(GaragePalettePath(content.dataDir()), content.cars(), e.log);

  std::vector<std::string> names;
  for (const CarData& car : content.cars()) names.push_back(car.name);
  return {wallet, picker, customize, rotator, std::move(names)};
}

} // namespace cs
