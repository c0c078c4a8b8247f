#pragma once
// A car's saved look, on every car object: one paint for body, hood and spoiler, and one
// style each for wheels, hood and spoiler. On creation it loads the look from the store
// (writing the car's built-in look the first time) and builds it on the car's empty mounts;
// the customization screen previews on it and asks it to put the fitted look back.
//
//   Awake            load the four keys "car_<index>_..." and build the look
//   RestoreVehicle   the fitted look again, any preview gone
//   ColorToHex       colour -> "RRGGBB" (channels clamped, times 255, truncated)
//   HexToColor       "RRGGBB" (either case, extra characters ignored) -> colour, alpha 1;
//                    nothing for text that is too short or not hexadecimal
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {

class CarParts;

class Customize : public Component {
public:
  int32_t carIndex = 0;
  MeshRenderer* bodyRenderer = nullptr;
  MeshRenderer* hoodRenderer = nullptr;    // the fitted (or previewed) hood's
  MeshRenderer* spoilerRenderer = nullptr; // the fitted (or previewed) spoiler's
  std::vector<Transform*> wheelVisuals;    // the fitted wheel is each mount's first child
  Transform* hoodVisual = nullptr;
  Transform* spoilerVisual = nullptr;
  std::vector<Template> wheelModels, hoodModels, spoilerModels;
  int32_t wheelStyleDef = 0, hoodStyleDef = 0, spoilerStyleDef = 0;
  Color defaultColor{1, 1, 1, 1};
  Color primaryDef{1, 1, 1, 1};

  static constexpr const char* kPaintParam = "_PriColor";

  // Takes the renderers, mounts, part models, built-in styles and paint the car offers.
  void TakeParts(const CarParts& parts);

  void Awake() override;
  void RestoreVehicle();

  static std::string ColorToHex(Color c);
  static std::optional<Color> HexToColor(std::string_view hex);

  // Used by the customization screen while previewing: swaps the mount's first child for a
  // fresh copy of `model` and returns its renderer (null when the model has none).
  MeshRenderer* Refit(Transform& mount, const Template& model);
  static void Paint(MeshRenderer* r, Color c);

private:
  int32_t LoadStyle(std::string_view suffix, int32_t builtIn, size_t count, const char* kind);
};

} // namespace cs
