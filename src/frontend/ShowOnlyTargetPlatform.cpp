/*
 * Settles once, in Start, whether an object stays active by matching the running platform to
 * per-platform flags.
 */
#include "frontend/ShowOnlyTargetPlatform.h"

#include "platform/Services.h"

namespace cs {

bool ShowOnlyTargetPlatform::ShownOn(RuntimePlatform platform) const {
  switch (platform) {
  case RuntimePlatform::Android: return showAndroid;
  case RuntimePlatform::IPhonePlayer: return showIOS;
  case RuntimePlatform::Other: return showStandalone;
  }
  // A platform value outside the three cases hides the object.
  return false;
}

void ShowOnlyTargetPlatform::Start() {
  gameObject().SetActive(false);
  if (ShownOn(ServicesOf(engine()).platform().Platform())) gameObject().SetActive(true);
}

} // namespace cs
