/*
 * Turns roles and style constants into finished UI objects. AddScreenCanvas makes a root, and the
 * other builders hang objects below a given parent. Panels, covers and pictures get kUiLayer from
 * AddUiObject, but captions and buttons go through UiBuild and copy their parent's layer, so that
 * parent must already be on the UI layer.
 */
#include "engine/ui/UiTheme.h"

#include <vector>

#include "engine/ui/SpriteCanvas.h"

namespace cs::theme {

namespace {

inline constexpr Color kPrimaryButton{0.2f, 0.68f, 0.32f, 1};
inline constexpr Color kSecondaryButton{0.26f, 0.3f, 0.38f, 1};
inline constexpr Color kChoiceButton{0.2f, 0.45f, 0.3f, 1};
inline constexpr Color kPlainButton{0.25f, 0.27f, 0.32f, 1};

} // namespace

std::shared_ptr<const Sprite> ButtonSprite() {
  // Shared by every scene load (the picture never changes) and drawn when a renderer first
  // asks for its pixels: a headless run shows no button and draws none (4 M instructions).
  static const auto sprite = [] {
    constexpr int kWidth = 192, kHeight = 64;
    Sprite s;
    s.name = "button";
    s.width = kWidth;
    s.height = kHeight;
    s.version = 1;
    // Runs whenever Pixels() finds rgba empty, so again after ReleasePixels(). It captures
    // nothing, since it may be called long after this function has returned.
    s.owed = [](std::vector<unsigned char>& rgba) {
      SpriteCanvas cv(kWidth, kHeight);
      float a = cv.aspect();
      // The aspect is 192 / 64 = 3, so the half size is 2.98 by 0.98. The 0.02 margin is 0.64
      // pixels at 32 pixels per unit, enough for the half-pixel soft edge outside the outline.
      cv.Fill([a](Vec2 p) { return sdf::RoundRect(p, Vec2(0), Vec2(a - 0.02f, 0.98f), 0.45f); }, Color{1, 1, 1, 1});
      rgba = cv.ToSprite("button").rgba;
    };
    return std::make_shared<const Sprite>(std::move(s));
  }();
  return sprite;
}

ButtonStyle ButtonLook(ButtonRole role, float fontSize, Vec2 anchor, std::string captionName) {
  ButtonStyle style;
  style.fontSize = fontSize;
  style.anchor = anchor;
  style.captionName = std::move(captionName);
  style.sprite = ButtonSprite();
  switch (role) {
  case ButtonRole::Primary: style.color = kPrimaryButton; break;
  case ButtonRole::Secondary: style.color = kSecondaryButton; break;
  case ButtonRole::Reward: style.color = kCoins; break;
  case ButtonRole::Choice: style.color = kChoiceButton; break;
  // Undoes what the other roles share: a null sprite gives the flat rectangle, and bold, on by
  // default in ButtonStyle, is cleared.
  case ButtonRole::Plain:
    style.color = kPlainButton;
    style.sprite = nullptr;
    style.bold = false;
    break;
  }
  return style;
}

Canvas& AddScreenCanvas(Engine& e, const std::string& name) {
  GameObject& o = e.CreateObject(name);
  o.layer = kUiLayer;
  StretchRect(o);
  auto& canvas = o.AddComponent<Canvas>();
  // With no parent the canvas is a root, so this sets the scale of everything under it: a 1280 by
  // 720 screen gives about 0.667 pixels per unit.
  canvas.referenceResolution = kReferenceResolution;
  return canvas;
}

GameObject& AddUiObject(Engine& e, Transform& parent, const std::string& name) {
  GameObject& o = e.CreateObject(name, &parent);
  o.layer = kUiLayer;
  return o;
}

GameObject& AddPanel(Engine& e, Transform& parent, const std::string& name, Vec2 position, Vec2 size, Color color) {
  GameObject& o = AddUiObject(e, parent, name);
  PlaceRect(o, {0.5f, 0.5f}, position, size);
  o.AddComponent<Image>().color = color;
  return o;
}

GameObject& AddCover(Engine& e, Transform& parent, const std::string& name, Color color) {
  GameObject& o = AddUiObject(e, parent, name);
  StretchRect(o);
  // raycastTarget keeps its default of true, which is what makes the cover take pointers.
  o.AddComponent<Image>().color = color;
  return o;
}

Text& AddCaption(Engine& e, Transform& parent, const std::string& name, const std::string& text, Vec2 position,
                 Vec2 size, const CaptionStyle& style) {
  // The braces fill LabelStyle by position, so their order must follow its fields: color, bold,
  // alignment, anchor. LabelStyle has no outline, hence the separate assignment afterwards.
  Text& t = AddLabel(e, parent, name, text, position, size, style.fontSize,
                     {style.color, style.bold, style.alignment, style.anchor});
  t.outline = style.outline;
  return t;
}

Image& AddPicture(Engine& e, Transform& parent, const std::string& name, std::shared_ptr<const Sprite> sprite,
                  Vec2 position, Vec2 size, Color color) {
  GameObject& o = AddUiObject(e, parent, name);
  PlaceRect(o, {0.5f, 0.5f}, position, size);
  Image& img = o.AddComponent<Image>();
  img.sprite = std::move(sprite);
  img.color = color;
  // Graphics catch pointers by default; cleared here so a picture laid over a button does not
  // block it.
  img.raycastTarget = false;
  return img;
}

Button& AddButton(Engine& e, Transform& parent, const std::string& name, const std::string& caption,
                      Vec2 position, Vec2 size, ButtonRole role, float fontSize) {
  // ButtonLook's remaining defaults place the button from the parent's middle; for another anchor
  // or caption name, pass a ButtonLook to cs::AddButton directly.
  return cs::AddButton(e, parent, name, caption, position, size, ButtonLook(role, fontSize));
}

} // namespace cs::theme
