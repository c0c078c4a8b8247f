#pragma once
// The game's one UI look, shared by every screen file (content/screens) and by the service
// overlays: the palette, the caption styles, the UI layer and screen canvas, and builders
// for panels, captions, pictures and buttons on top of UiBuild; Bind ties a button to a
// component's method. A screen says where things go and what they say; how they look is
// decided here once.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"

namespace cs::theme {

inline constexpr int kUiLayer = 5;                      // every UI object's layer
inline constexpr Vec2 kReferenceResolution{1920, 1080}; // canvas units of a screen

// --- palette ---------------------------------------------------------------------------------
inline constexpr Color kPanel{0.06f, 0.07f, 0.09f, 0.88f};   // cards over the scene
inline constexpr Color kShade{0, 0, 0, 0.62f};              // a dimmed screen under an overlay
inline constexpr Color kBackdrop{0.06f, 0.07f, 0.1f, 1};     // a screen that hides the game
inline constexpr Color kDimBackdrop{0.04f, 0.05f, 0.08f, 0.92f};
inline constexpr Color kMenuBackground{0.08f, 0.1f, 0.15f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kMutedText{0.7f, 0.74f, 0.8f, 1};
inline constexpr Color kCoins{0.86f, 0.62f, 0.12f, 1};
inline constexpr Color kReady{1, 0.86f, 0.2f, 1};
inline constexpr Color kGo{0.35f, 0.95f, 0.45f, 1};
inline constexpr Color kUnearnedStar{0.3f, 0.31f, 0.34f, 1}; // a star's own colour; earned ones are tinted
inline constexpr Color kEarnedStar{1, 235.0f / 255.0f, 4.0f / 255.0f, 1}; // the results' tint of an earned star
// Tier captions, incomplete to platinum: each medal's own colour, light enough to read on a card.
inline constexpr Color kTierColors[5] = {{0.62f, 0.64f, 0.68f, 1}, {0.86f, 0.55f, 0.25f, 1}, {0.8f, 0.83f, 0.9f, 1},
                                         {1, 0.82f, 0.1f, 1}, {0.72f, 0.95f, 1, 1}};
inline constexpr Color kHeldStar{1, 235.0f / 255.0f, 4.0f / 255.0f, 0.3f}; // reached, but the run is not judged yet

// --- captions --------------------------------------------------------------------------------
struct CaptionStyle {
  float fontSize = 36; // canvas units
  Color color = kText;
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Vec2 anchor{0.5f, 0.5f}; // where on the parent the position is taken from
  Color outline{0, 0, 0, 0}; // none; see OverScene
};

inline constexpr Color kOutline{0, 0, 0, 0.85f}; // around captions drawn straight over the scene
// `style` for a caption drawn straight over the 3-D scene (no card behind it): outlined, so
// it reads over white gantries and dark tarmac alike. Every such caption takes its look here.
constexpr CaptionStyle OverScene(CaptionStyle style) {
  style.outline = kOutline;
  return style;
}

inline constexpr CaptionStyle kCountdown = OverScene({150, kText, true}); // "READY", "FINISH"
inline constexpr CaptionStyle kScreenTitle{110, kText, true}; // an overlay's one word
inline constexpr CaptionStyle kTitle{72, kText, true};
inline constexpr CaptionStyle kHeading{48, kMutedText, true};
inline constexpr CaptionStyle kBody{36, kMutedText};
inline constexpr CaptionStyle kSmall{30, kMutedText};

// --- buttons ---------------------------------------------------------------------------------
enum class ButtonRole {
  Primary,   // go on: begin, resume, restart
  Secondary, // step aside: menu, replay
  Reward,    // coins
  Choice,    // one entry of a list (an event)
  Plain,     // a service screen's own control: a flat rectangle, regular caption
};

// The look of a button of `role` with a caption of `fontSize`, placed from `anchor` of its
// parent, its caption object named `captionName` (empty: "<name>_Text").
ButtonStyle ButtonLook(ButtonRole role, float fontSize = 44, Vec2 anchor = {0.5f, 0.5f}, std::string captionName = {});
// The rounded picture behind the game's buttons (white; the role's colour tints it).
std::shared_ptr<const Sprite> ButtonSprite();

// --- builders --------------------------------------------------------------------------------
// A screen-filling canvas "name" on the UI layer, laid out for the reference resolution.
Canvas& AddScreenCanvas(Engine& engine, const std::string& name);
// An empty UI object "name" under `parent`, on the UI layer.
GameObject& AddUiObject(Engine& engine, Transform& parent, const std::string& name);
// A card of `size` at `position` from the parent's middle.
GameObject& AddPanel(Engine& engine, Transform& parent, const std::string& name, Vec2 position, Vec2 size,
                     Color color = kPanel);
// A picture that fills the parent (a shade or a backdrop); it takes the pointers, so
// nothing below it can be pressed.
GameObject& AddCover(Engine& engine, Transform& parent, const std::string& name, Color color);
Text& AddCaption(Engine& engine, Transform& parent, const std::string& name, const std::string& text,
                 Vec2 position, Vec2 size, const CaptionStyle& style);
// A picture that pointers pass through.
Image& AddPicture(Engine& engine, Transform& parent, const std::string& name, std::shared_ptr<const Sprite> sprite,
                  Vec2 position, Vec2 size, Color color = {1, 1, 1, 1});
// A button "name" of `role` with its caption "<name>_Text".
Button& AddButton(Engine& engine, Transform& parent, const std::string& name, const std::string& caption,
                 Vec2 position, Vec2 size, ButtonRole role, float fontSize = 44);

// A click on `button` calls `(component.*method)()`, while the component stands.
template <class T>
void Bind(Button& button, T& component, void (T::*method)()) {
  Ref<T> target(&component);
  button.AddListener([target, method] {
    if (T* c = target.get()) (c->*method)();
  });
}

} // namespace cs::theme
