#include "frontend/LocalizeHiddenLabels.h"

#include "frontend/LocalizeText.h"
#include "frontend/OptionsManager.h"

namespace cs {

void LocalizeHiddenLabels::OnEnable() {
  OptionsManager::OnLanguageChanged.Subscribe(this, &LocalizeHiddenLabels::LocalizeHidden);
}
void LocalizeHiddenLabels::OnDisable() {
  OptionsManager::OnLanguageChanged.Unsubscribe(this, &LocalizeHiddenLabels::LocalizeHidden);
}

void LocalizeHiddenLabels::LocalizeHidden() {
  for (GameObject* o : engine().objects())
    for (LocalizeText* label : o->GetComponents<LocalizeText>()) {
      // Shown labels heard the change themselves; one not started yet localises when it is
      // first shown.
      if (label->isActiveAndEnabled() || !label->myText) continue;
      label->Localize();
    }
}

} // namespace cs
