#pragma once
// What the main menu's screen files share: captions and buttons whose texts come from the
// text table by id and follow the language while the menu runs (each carries a LocalizeText
// filled with the id's seven texts), and the open/close motions the panels are authored with.
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/UiMotion.h"
#include "engine/ui/UiTheme.h"
#include "platform/TextTable.h"

namespace cs {

class LocalizeText;

struct MenuKit {
  Engine& e;
  const TextTable& texts;
  std::string language; // the stored language as the scene is built

  // The id's text in the stored language.
  const std::string& T(std::string_view id) const { return texts.Get(id, language, &e.log); }
  // Gives `label` a LocalizeText with the id's seven texts and shows it in the stored language.
  LocalizeText& Localize(Text& label, std::string_view id) const;
  // The same with "{name}" slots filled in every language.
  LocalizeText& Localize(Text& label, std::string_view id,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> values) const;
  Text& Caption(Transform& parent, const std::string& name, std::string_view id, Vec2 position, Vec2 size,
                const theme::CaptionStyle& style) const;
  Button& AddButton(Transform& parent, const std::string& name, std::string_view id, Vec2 position, Vec2 size,
                    theme::ButtonRole role, float fontSize = 44) const;
};

// A button's caption (the theme names it "<button>_Text").
Text* CaptionOf(Button& button);

// The "<" and ">" buttons either side of the display stand (garage and customization
// screens), named <prefix>LeftBTN and <prefix>RightBTN.
struct StandArrows {
  Button& left;
  Button& right;
};
StandArrows AddStandArrows(Engine& e, Transform& parent, const std::string& prefix);

// The authored motions of the menu: a panel slides in from `offset` and fades, a card pops
// (grows from 90 % and fades), an overlay fades.
UiMotion& AddSlideMotion(GameObject& element, Vec2 offset, float openSeconds = 0.3f, float closeSeconds = 0.25f);
UiMotion& AddPopMotion(GameObject& element, float openSeconds = 0.3f, float closeSeconds = 0.2f);
UiMotion& AddFadeMotion(GameObject& element, float openSeconds = 0.25f, float closeSeconds = 0.2f);

} // namespace cs
