#include <algorithm>

#include "engine/ui/UI.h"

namespace cs {

void Button::Awake() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

// A button hidden while held must not come back looking pressed.
void Button::OnDisable() { pressingPointers_.clear(); }

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (const Transform* t = &transform(); t; t = t->parent())
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

Color Button::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return pressed() ? pressedColor : normalColor;
}

void Button::OnPointerDown(PointerEventData& e) {
  if (!IsInteractable()) return;
  if (std::find(pressingPointers_.begin(), pressingPointers_.end(), e.pointerId) == pressingPointers_.end())
    pressingPointers_.push_back(e.pointerId);
}

void Button::OnPointerUp(PointerEventData& e) { std::erase(pressingPointers_, e.pointerId); }

void Button::OnPointerClick(PointerEventData&) { Click(); }

void Button::Click() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  // A listener may add listeners or destroy this button (destruction is deferred), so
  // run over a copy.
  auto listeners = onClick;
  for (auto& fn : listeners)
    if (fn) fn();
}

} // namespace cs
