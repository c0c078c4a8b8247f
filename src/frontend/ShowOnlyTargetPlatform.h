#pragma once
// Keeps its object visible only on the platforms chosen for it: on its first frame it hides
// the object, then shows it again when the running platform's flag is set (Android:
// showAndroid, iOS: showIOS, the desktop build: showStandalone; there is no web build).
#include "engine/core/Object.h"
#include "platform/IPlatformQuery.h"

namespace cs {

class ShowOnlyTargetPlatform : public Component {
public:
  bool showIOS = true;
  bool showAndroid = true;
  bool showStandalone = true;
  bool showWebGL = true;

  // Whether an object with these flags stays visible on `platform`.
  bool ShownOn(RuntimePlatform platform) const;

  void Start() override;
};

} // namespace cs
