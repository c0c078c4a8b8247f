#include "frontend/LocalizeText.h"

#include "engine/core/Engine.h"
#include "frontend/OptionsManager.h"
#include "platform/IStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"

namespace cs {

const std::string* LocalizeText::TextFor(const std::string& language) const {
  if (language == "english") return &english;
  if (language == "chinese") return &chinese;
  if (language == "japanese") return &japanese;
  if (language == "german") return &german;
  if (language == "korean") return &korean;
  if (language == "french") return &french;
  if (language == "spanish") return &spanish;
  return nullptr;
}

void LocalizeText::Localize() {
  std::string language = ServicesOf(engine()).store().GetString(keys::kLanguage);
  if (const std::string* t = TextFor(language); t && myText) myText->text = *t;
}

// Subscribing does not localise: a label shown again keeps what it showed until the next
// notification (or the next load of its scene).
void LocalizeText::OnEnable() { OptionsManager::OnLanguageChanged.Subscribe(this, &LocalizeText::Localize); }
void LocalizeText::OnDisable() { OptionsManager::OnLanguageChanged.Unsubscribe(this, &LocalizeText::Localize); }

void LocalizeText::Start() {
  myText = GetComponent<Text>();
  Localize();
}

} // namespace cs
