#pragma once
// What a car object offers its appearance: the renderers that take the paint, the empty
// mount points parts are fitted on, and the part models of every style, each a template
// (a factory) that builds one fresh part. The car template fills it; the appearance
// component reads it to paint the car and fit the chosen styles.
//
//   bodyRenderer                    the body's own material instance carries "_PriColor"
//   wheelVisuals                    WheelMount under each WheelBase_*: the fitted wheel is child 0
//   hoodVisual, spoilerVisual       HoodMount, SpoilerMount under the body: the part is child 0
//   wheelModels/hoodModels/...      one template per style, in style-index order
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {

class CarParts : public Component {
public:
  int carIndex = 0;                          // the car's position in the car list
  MeshRenderer* bodyRenderer = nullptr;      // paint: "_PriColor"
  std::vector<Transform*> wheelVisuals;      // four mounts: FL, FR, RL, RR
  Transform* hoodVisual = nullptr;           // mount on the bonnet
  Transform* spoilerVisual = nullptr;        // mount on the deck or the roof's rear edge
  std::vector<Template> wheelModels;         // a part's renderer is on its root
  std::vector<Template> hoodModels;
  std::vector<Template> spoilerModels;
  std::vector<std::string> wheelNames;       // style names, in the same order as the models
  std::vector<std::string> hoodNames;
  std::vector<std::string> spoilerNames;
  int wheelStyleDef = 0;                     // built-in styles: indexes into the model lists
  int hoodStyleDef = 0;
  int spoilerStyleDef = 0;
  Color defaultColor{1, 1, 1, 1};            // built-in paint
};

// Fits a copy of `model` as the last child of `mount`, keeping the model's own local
// placement relative to the mount. Returns the part's root (its renderer is there).
GameObject& FitPart(Engine& engine, Transform& mount, const Template& model);

// Paints the body with `defaultColor` and fits the built-in wheel, hood and spoiler styles
// (hood and spoiler painted alike) on the empty mounts: the look of a car no saved look
// has changed. A style index outside its list is logged and style 0 is fitted instead.
void FitBuiltInLook(Engine& engine, CarParts& parts);

} // namespace cs
