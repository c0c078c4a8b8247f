#include "services/UiMotionPackage.h"

#include "engine/ui/UiMotion.h"

namespace cs {

IUiMotion& UiMotionPackage::MotionOf(GameObject& element) {
  if (auto* own = element.GetComponent<IUiMotion>()) return *own;
  UiMotion& fade = element.AddComponent<UiMotion>();
  // An element found showing counts as open, so its first close plays.
  if (element.activeSelf()) fade.state = UiMotionState::Open;
  return fade;
}

} // namespace cs
