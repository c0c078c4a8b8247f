#pragma once
// The UI open/close motion package: an element's own motion component (UiMotion, authored in
// its screen file) when it has one; otherwise the element gets a plain fade of its own, so a
// caller never meets a missing motion.
#include "platform/IUiMotion.h"

namespace cs {

class UiMotionPackage final : public IUiMotionPackage {
public:
  IUiMotion& MotionOf(GameObject& element) override;
};

} // namespace cs
