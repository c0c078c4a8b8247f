/*
 * Captions and buttons are created with empty text, then Localize hangs a LocalizeText on the
 * label, fills in one string per language and shows the one for the kit's own language. Arrow
 * buttons skip that step, their signs being the same everywhere. The motion helpers differ only in
 * closed pose and curves, and return the UiMotion so that a panel builder can hand it to its menu.
 */
#include "content/screens/MenuKit.h"

#include "frontend/LocalizeText.h"

namespace cs {

LocalizeText& MenuKit::Localize(Text& label, std::string_view id) const { return Localize(label, id, {}); }

LocalizeText& MenuKit::Localize(Text& label, std::string_view id,
                                std::initializer_list<std::pair<std::string_view, std::string_view>> values) const {
  LocalizeText& l = label.gameObject().AddComponent<LocalizeText>();
  l.textId = std::string(id);
  // Paired with kLanguages by index, so both must keep the same order. A language added there
  // without a field here would leave a null pointer at the end, which the loop below writes
  // through.
  std::string* fields[kLanguageCount] = {&l.english, &l.chinese, &l.japanese, &l.german,
                                         &l.korean,  &l.french,  &l.spanish};
  for (size_t i = 0; i < kLanguageCount; ++i) *fields[i] = FillText(texts.Get(id, kLanguages[i], &e.log), values);
  // Without this the label would still hold the empty text that Caption and AddButton create it
  // with.
  label.text = FillText(T(id), values);
  return l;
}

Text& MenuKit::Caption(Transform& parent, const std::string& name, std::string_view id, Vec2 position, Vec2 size,
                       const theme::CaptionStyle& style) const {
  Text& t = theme::AddCaption(e, parent, name, "", position, size, style);
  Localize(t, id);
  return t;
}

Button& MenuKit::AddButton(Transform& parent, const std::string& name, std::string_view id, Vec2 position, Vec2 size,
                           theme::ButtonRole role, float fontSize) const {
  Button& b = theme::AddButton(e, parent, name, "", position, size, role, fontSize);
  if (Text* caption = CaptionOf(b)) Localize(*caption, id);
  return b;
}

// Searches by the button's present name, so call it before any renaming. Null when there is no
// such child or it has no Text; AddButton then leaves the button unlocalised.
Text* CaptionOf(Button& button) {
  Transform* t = button.transform().Find(button.gameObject().name + "_Text");
  return t ? t->gameObject().GetComponent<Text>() : nullptr;
}

UiMotion& AddSlideMotion(GameObject& element, Vec2 offset, float openSeconds, float closeSeconds) {
  UiMotion& m = element.AddComponent<UiMotion>();
  // Offset, scale, opacity: {-600, 0} starts 600 units to the left, at full size and invisible.
  m.closedPose = {offset, 1, 0};
  m.openDuration = openSeconds;
  m.closeDuration = closeSeconds;
  m.openCurve = MotionCurve::EaseOut;
  m.closeCurve = MotionCurve::EaseIn;
  return m;
}

UiMotion& AddPopMotion(GameObject& element, float openSeconds, float closeSeconds) {
  UiMotion& m = element.AddComponent<UiMotion>();
  m.closedPose = {{0, 0}, 0.9f, 0};
  m.openDuration = openSeconds;
  m.closeDuration = closeSeconds;
  m.openCurve = MotionCurve::BackOut;
  m.closeCurve = MotionCurve::EaseIn;
  return m;
}

StandArrows AddStandArrows(Engine& e, Transform& parent, const std::string& prefix) {
  using theme::ButtonRole;
  Button& left = theme::AddButton(e, parent, prefix + "LeftBTN", "<", {0, 0}, {110, 180}, ButtonRole::Secondary, 80);
  // Either side of the stand, which stands right of the middle (the showcase's place): the
  // left arrow clear of the car's nose or tail when it shows its side.
  PlaceRect(left.gameObject(), {0.5f, 0.5f}, {-260, -60}, {110, 180});
  Button& right = theme::AddButton(e, parent, prefix + "RightBTN", ">", {0, 0}, {110, 180}, ButtonRole::Secondary, 80);
  // Anchored to the right edge, while the left arrow hangs from the middle: in a parent 1920 wide
  // they sit at x 1810 and 700, and a wider one moves them apart.
  PlaceRect(right.gameObject(), {1, 0.5f}, {-110, -60}, {110, 180});
  return {left, right};
}

UiMotion& AddFadeMotion(GameObject& element, float openSeconds, float closeSeconds) {
  UiMotion& m = element.AddComponent<UiMotion>();
  m.closedPose = {{0, 0}, 1, 0};
  m.openDuration = openSeconds;
  m.closeDuration = closeSeconds;
  m.openCurve = MotionCurve::Linear;
  m.closeCurve = MotionCurve::Linear;
  return m;
}

} // namespace cs
