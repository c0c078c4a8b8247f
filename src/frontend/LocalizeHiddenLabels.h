#pragma once
// Keeps the menu's hidden panels in the chosen language. A label hears a language change
// only while it is shown (LocalizeText), so without this a panel hidden behind the options
// screen (the main panel, the garage) came back in the old language until the menu was
// loaded again. While enabled it hears every language change and localises each label of the
// scene that did not hear it itself.
#include "engine/core/Engine.h"

namespace cs {

class LocalizeHiddenLabels : public Component {
public:
  void LocalizeHidden();

  void OnEnable() override;
  void OnDisable() override;
};

} // namespace cs
