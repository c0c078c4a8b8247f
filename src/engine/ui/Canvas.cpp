#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs {

float Canvas::scaleFactor() const {
  // A nested canvas lays out inside its root canvas and shares its scale.
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (const Canvas* root = t->gameObject().GetComponent<Canvas>()) return root->scaleFactor();

  const Screen& screen = engine().screen;
  Vec2 ref = referenceResolution;
  bool refOk = std::isfinite(ref.x) && std::isfinite(ref.y) && ref.x > 0 && ref.y > 0;
  if (!refOk || screen.width <= 0 || screen.height <= 0) {
    if (!warned_ && !refOk)
      engine().log.Warning("UI: canvas '" + name() + "' has reference resolution " + std::to_string(ref.x) + " x " +
                           std::to_string(ref.y) + "; using a scale factor of 1");
    warned_ = warned_ || !refOk;
    return 1.0f;
  }
  float match = std::isfinite(matchWidthOrHeight) ? Clamp01(matchWidthOrHeight) : 0.5f;
  // Every frame asks (the layout of each drag); the answer changes only with its inputs.
  if (kept_.valid && kept_.width == screen.width && kept_.height == screen.height && kept_.ref == ref &&
      kept_.match == match)
    return kept_.factor;
  // Blending in log space makes a screen twice as wide and half as tall as the reference
  // come out at a factor of 1 with match 0.5, as neither axis is favoured.
  float logW = std::log2(float(screen.width) / ref.x);
  float logH = std::log2(float(screen.height) / ref.y);
  kept_ = {true, screen.width, screen.height, ref, match, std::exp2(logW + (logH - logW) * match)};
  return kept_.factor;
}

} // namespace cs
