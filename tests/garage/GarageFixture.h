#pragma once
// A headless engine with the menu's services as doubles, and a small hand-built car: a body
// renderer, four wheel mounts, a hood and a spoiler mount (all empty), and part models that
// name themselves by kind and style ("Wheel3", "Hood1", ...).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "frontend/OptionsManager.h"
#include "garage/Customize.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "support/Fakes.h"

namespace cs::gtest {

inline constexpr float kFrame = 1.0f / 60.0f;

inline Template PartModel(const std::string& name) {
  return [name](Engine& e) -> GameObject& {
    GameObject& o = e.CreateObject(name);
    o.transform().localPosition = {0, 0.1f, 0};
    o.AddComponent<MeshRenderer>();
    return o;
  };
}

struct GarageFixture : ::testing::Test {
  Engine e;
  MemoryStore store{&e.log};
  FakeHaptics haptics;
  FakeAds ads;
  FakeGameServices gameServices;

  GarageFixture() {
    OptionsManager::OnFeedbackChanged.Clear();
    Services& s = ServicesOf(e);
    s.SetStore(store);
    s.SetHaptics(haptics);
    s.SetAdverts(ads);
    s.SetGameServices(gameServices);
    ads.ready = false;
  }
  ~GarageFixture() override { OptionsManager::OnFeedbackChanged.Clear(); }

  // A car `index` with `wheels`, `hoods` and `spoilers` styles; its Customize wakes when the
  // batch ends, as a car template's does.
  Customize& MakeCar(int index, int wheels = 5, int hoods = 4, int spoilers = 5, Color paint = {0.9f, 0.2f, 0.1f, 1},
                     int wheelDef = 1, int hoodDef = 2, int spoilerDef = 3) {
    e.BeginBatch();
    GameObject& root = e.CreateObject("Car_" + std::to_string(index));
    GameObject& body = e.CreateObject("Body", &root.transform());
    MeshRenderer& bodyRenderer = body.AddComponent<MeshRenderer>();
    Customize& c = root.AddComponent<Customize>();
    c.carIndex = index;
    c.bodyRenderer = &bodyRenderer;
    for (const char* n : {"WheelBase_FL", "WheelBase_FR", "WheelBase_RL", "WheelBase_RR"}) {
      GameObject& base = e.CreateObject(n, &root.transform());
      c.wheelVisuals.push_back(&e.CreateObject("WheelMount", &base.transform()).transform());
    }
    c.hoodVisual = &e.CreateObject("HoodMount", &body.transform()).transform();
    c.spoilerVisual = &e.CreateObject("SpoilerMount", &body.transform()).transform();
    for (int i = 0; i < wheels; ++i) c.wheelModels.push_back(PartModel("Wheel" + std::to_string(i)));
    for (int i = 0; i < hoods; ++i) c.hoodModels.push_back(PartModel("Hood" + std::to_string(i)));
    for (int i = 0; i < spoilers; ++i) c.spoilerModels.push_back(PartModel("Spoiler" + std::to_string(i)));
    c.wheelStyleDef = wheelDef;
    c.hoodStyleDef = hoodDef;
    c.spoilerStyleDef = spoilerDef;
    c.defaultColor = paint;
    e.EndBatch();
    return c;
  }
  void Frame() { e.Frame(kFrame); }
  // Every object goes, as when a scene unloads (the store stays).
  void ClearScene() {
    Frame(); // parts taken off a car leave at the end of a frame
    std::vector<GameObject*> roots;
    for (GameObject* o : e.objects())
      if (!o->transform().parent()) roots.push_back(o);
    for (GameObject* o : roots) e.DestroyImmediate(*o);
  }
  int Selections() const { return haptics.Count(HapticPulse::Selection); }
};

// The names of the mount's children, in order.
inline std::string Children(const Transform* mount) {
  std::string s;
  for (Transform* c : mount->children()) s += (s.empty() ? "" : ",") + c->gameObject().name;
  return s;
}

inline Color PaintOf(const MeshRenderer* r) { return r->material.GetColor(Customize::kPaintParam); }

} // namespace cs::gtest
