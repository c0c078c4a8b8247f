#include "frontend/ShowOnlyTargetPlatform.h"

namespace cs {

bool ShowOnlyTargetPlatform::ShownOn(RuntimePlatform platform) const {
  switch (platform) {
  case RuntimePlatform::Android: return showAndroid;
  case RuntimePlatform::IPhonePlayer: return showIOS;
  case RuntimePlatform::Other: return showStandalone;
  }
  return false;
}

void ShowOnlyTargetPlatform::Start() {
  gameObject().SetActive(false);
  if (ShownOn(engine().platform)) gameObject().SetActive(true);
}

} // namespace cs
