/*
 * Fits a car's default look onto its mounts. Each style index is resolved to a template by
 * StyleOf, which FitPart instantiates under the mount. Hood and spoiler then go through Paint,
 * while wheels keep the colours of their template.
 */
#include "garage/CarParts.h"

namespace cs {

GameObject& FitPart(Engine& engine, Transform& mount, const Template& model) {
  GameObject& part = engine.Instantiate(model, &mount);
  // The part takes the mount's layer, whatever the template set.
  part.layer = mount.gameObject().layer;
  return part;
}

namespace {

const Template* StyleOf(Engine& e, const std::vector<Template>& models, int index, const char* kind, int carIndex) {
  // No models of this kind means nothing is fitted and nothing is logged.
  if (models.empty()) return nullptr;
  if (index < 0 || size_t(index) >= models.size()) {
    e.log.Warning("CarParts: car " + std::to_string(carIndex) + " has no " + kind + " style " + std::to_string(index) +
                  "; fitting style 0");
    index = 0;
  }
  return &models[size_t(index)];
}

// A part without a renderer on its root stays unpainted.
void Paint(GameObject& part, Color c) {
  if (auto* r = part.GetComponent<MeshRenderer>()) r->material.SetColor("_PriColor", c);
}

} // namespace

void FitBuiltInLook(Engine& e, CarParts& p) {
  if (p.bodyRenderer) p.bodyRenderer->material.SetColor("_PriColor", p.defaultColor);
  if (const Template* hood = StyleOf(e, p.hoodModels, p.hoodStyleDef, "hood", p.carIndex); hood && p.hoodVisual)
    Paint(FitPart(e, *p.hoodVisual, *hood), p.defaultColor);
  if (const Template* sp = StyleOf(e, p.spoilerModels, p.spoilerStyleDef, "spoiler", p.carIndex); sp && p.spoilerVisual)
    Paint(FitPart(e, *p.spoilerVisual, *sp), p.defaultColor);
  // One wheel style serves every mount.
  if (const Template* wheel = StyleOf(e, p.wheelModels, p.wheelStyleDef, "wheel", p.carIndex))
    for (Transform* mount : p.wheelVisuals)
      if (mount) FitPart(e, *mount, *wheel);
}

} // namespace cs
