/*
 * Multiplies a graphic's alpha by each enabled canvas group's, from its own object up to the root.
 */
#include <cmath>

#include "engine/ui/UI.h"

namespace cs {

namespace {
// NaN or infinity becomes 0, so the product stays finite.
float SafeAlpha(float a) { return std::isfinite(a) ? Clamp01(a) : 0.0f; }
} // namespace

float Graphic::EffectiveAlpha() const {
  float a = SafeAlpha(color.a);
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
      if (g->enabled()) a *= SafeAlpha(g->alpha);
  return a;
}

} // namespace cs
