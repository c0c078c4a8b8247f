#pragma once
// A label in the stored language: the text widget on the same object shows the field named
// after the value of "language". It localises on its first frame and on every language
// notification heard while enabled; an unknown or absent language leaves the text as it is.
// The screens fill the seven fields from the text table by id (textId).
#include <string>

#include "engine/ui/UI.h"

namespace cs {

class LocalizeText : public Component {
public:
  Text* myText = nullptr; // the widget on this object, found on the first frame
  std::string english;
  std::string chinese;
  std::string japanese;
  std::string german;
  std::string korean;
  std::string french;
  std::string spanish;
  std::string textId; // the text table's id the fields came from (for diagnostics)

  void Localize();
  // The field for a stored language value, or null when the value is none of the seven.
  const std::string* TextFor(const std::string& language) const;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
};

} // namespace cs
