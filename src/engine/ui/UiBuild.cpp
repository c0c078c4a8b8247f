/*
 * Assembles labels and buttons in code: make a child object, place its rectangle, then add and
 * fill its components. AddButton calls AddLabel with its own new object as the parent, so the
 * layer copied in Child passes from parent to button to caption.
 */
#include "engine/ui/UiBuild.h"

namespace cs {

RectTransform& PlaceRect(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size) {
  auto* rt = o.GetComponent<RectTransform>();
  if (!rt) rt = &o.AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  // Reset even on a rect that already existed, so `position` is where the centre goes.
  rt->pivot = {0.5f, 0.5f};
  rt->anchoredPosition = position;
  rt->sizeDelta = size;
  return *rt;
}

RectTransform& PlaceRect(GameObject& o, Vec2 anchor, Vec2 position, Vec2 size) {
  return PlaceRect(o, anchor, anchor, position, size);
}

// sizeDelta is added to the anchors' span, so corner-to-corner anchors with zero size match the
// parent exactly.
RectTransform& StretchRect(GameObject& o) { return PlaceRect(o, {0, 0}, {1, 1}, {0, 0}, {0, 0}); }

namespace {

GameObject& Child(Engine& e, Transform& parent, const std::string& name) {
  GameObject& o = e.CreateObject(name, &parent);
  o.layer = parent.gameObject().layer;
  return o;
}

} // namespace

Text& AddLabel(Engine& e, Transform& parent, const std::string& name, const std::string& text, Vec2 position,
               Vec2 size, float fontSize, const LabelStyle& style) {
  GameObject& o = Child(e, parent, name);
  PlaceRect(o, style.anchor, position, size);
  Text& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = fontSize;
  t.color = style.color;
  t.bold = style.bold;
  t.alignment = style.alignment;
  return t;
}

Button& AddButton(Engine& e, Transform& parent, const std::string& name, const std::string& caption, Vec2 position,
                  Vec2 size, const ButtonStyle& style) {
  GameObject& o = Child(e, parent, name);
  PlaceRect(o, style.anchor, position, size);
  Image& img = o.AddComponent<Image>();
  img.sprite = style.sprite;
  img.color = style.color;
  Button& b = o.AddComponent<Button>();
  b.targetGraphic = &img;
  // Only boldness comes from the button's style; style.anchor has already placed the button, and
  // the caption stays centred on it. Text turns raycastTarget off, so the caption leaves presses
  // to the image.
  LabelStyle text;
  text.bold = style.bold;
  AddLabel(e, o.transform(), style.captionName.empty() ? name + "_Text" : style.captionName, caption, {0, 0}, size,
           style.fontSize, text);
  return b;
}

} // namespace cs
