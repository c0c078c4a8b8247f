#pragma once
// UI widgets: canvases scaled from a reference resolution, rect transforms, images, texts,
// buttons, canvas groups, and the pointer handler interfaces the event system calls.
// Screen coordinates are pixels with the origin at the bottom left and y up; a rect
// transform's rotation and scale are its object's Transform rotation (about the screen's
// z axis, positive counter-clockwise) and scale, applied about its pivot; its Transform's
// localPosition is not used (anchoredPosition places it). Every canvas is a screen-space
// overlay: the canvas object's own placement is ignored and its rectangle is the screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace cs {

class Camera;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0; // x, y: bottom-left corner
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A picture, as RGBA pixels made by content code (no image files needed).
struct Sprite {
  std::string name;
  int width = 0, height = 0;
  // Filled at once, or left to `owed` for a picture drawn in code: it is drawn the first time
  // Pixels() is asked (a renderer uploading it), so a run that shows nothing never draws it.
  mutable std::vector<unsigned char> rgba;
  unsigned version = 0; // bump after changing pixels
  mutable std::function<void(std::vector<unsigned char>&)> owed; // on the main thread only

  const std::vector<unsigned char>& Pixels() const {
    if (owed && rgba.empty()) owed(rgba);
    return rgba;
  }
  // Once a renderer holds the picture as a texture, a picture drawn in code gives its pixels
  // back (the next Pixels() draws them again); a filled one keeps them, having no recipe.
  void ReleasePixels() const {
    if (owed) std::vector<unsigned char>().swap(rgba);
  }
};

class RectTransform : public Component {
public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0}; // pivot offset from the anchor reference point, canvas units
  Vec2 sizeDelta{100, 100};    // size beyond the anchors' span, canvas units

  // The rectangle in the element's own space, relative to its pivot (canvas units).
  Rect rect() const;
  // Screen-space placement: maps a point of rect() space to screen pixels and back.
  Mat4 LocalToScreen() const;
  bool ScreenPointToLocalPoint(Vec2 screen, Vec2& local) const; // false when degenerate
  bool ContainsScreenPoint(Vec2 screen) const;
  // The four screen corners: bottom-left, top-left, top-right, bottom-right.
  void GetScreenCorners(Vec2 out[4]) const;
};

class Canvas : public Component {
public:
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f; // 0 width, 1 height, logarithmic blend between
  int sortingOrder = 0;            // higher draws on top and is hit first; root canvases only
  // Screen pixels per canvas unit: 2^lerp(log2(screen.w / ref.w), log2(screen.h / ref.h), match).
  // A nested canvas reports its root canvas's factor; a bad reference resolution (logged
  // once) or an empty screen gives 1.
  float scaleFactor() const;

private:
  mutable bool warned_ = false;
  struct KeptFactor {
    bool valid = false;
    int width = 0, height = 0;
    Vec2 ref{0, 0};
    float match = 0;
    float factor = 1;
  };
  mutable KeptFactor kept_;
};

class CanvasGroup : public Component {
public:
  float alpha = 1;            // 0..1, multiplies every graphic below it
  bool interactable = true;   // false: buttons below it ignore presses and clicks
  bool blocksRaycasts = true;  // false: pointers pass through its subtree
  // Fully transparent (alpha rounds to 0 on screen): when set, a pointer that hits the
  // group's subtree is swallowed (nothing in or below it receives the event); when clear,
  // pointers pass through the invisible subtree.
  bool blocksWhenTransparent = true;
};

class Graphic : public Component {
public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  float EffectiveAlpha() const; // own alpha times every parent canvas group's
};

class Image : public Graphic {
public:
  std::shared_ptr<const Sprite> sprite; // none: a plain rectangle in color
  bool preserveAspect = false;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
  std::string text;   // UTF-8
  float fontSize = 36; // canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  // Drawn around the glyphs when its alpha is above zero, so the caption reads on any
  // background (white type over a white gantry). Its alpha follows the caption's.
  Color outline{0, 0, 0, 0};
  Text() { raycastTarget = false; }
};

struct PointerEventData {
  int pointerId = 0;
  Vec2 position{0, 0};
  Vec2 pressPosition{0, 0};
  Vec2 delta{0, 0};
  Camera* pressEventCamera = nullptr; // null: screen-space overlay canvas
  GameObject* pointerPress = nullptr; // the object that took the press
};

class IPointerDownHandler {
public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IDragHandler {
public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};

// A button: normal / pressed / disabled looks (tints of its target graphic), and a click
// on release over the same button while interactable.
//
// Keys (the event system's ProcessKeys): Space or Enter presses the focused button (the one a
// pointer last pressed), else the screen's default button; Escape presses its cancel button.
// A screen marks them; a marked button counts only while a pointer could press it now (shown,
// interactable, not covered by an overlay), and of several the top-most is pressed.
class Button : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
  bool interactable = true;
  bool isDefault = false; // Space / Enter press it when no other button has the focus
  bool isCancel = false;  // Escape presses it
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Graphic* targetGraphic = nullptr; // defaults to the Graphic on the same object
  std::vector<std::function<void()>> onClick;
  void AddListener(std::function<void()> fn) { onClick.push_back(std::move(fn)); }
  void Click(); // what a pointer click does; also used by keyboard / pad navigation
  bool IsInteractable() const; // own flag and every parent canvas group's
  bool pressed() const { return !pressingPointers_.empty(); }
  Color CurrentTint() const; // disabled, else pressed, else normal

  void Awake() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerClick(PointerEventData& e) override;

private:
  std::vector<int> pressingPointers_; // ids of the pointers held down on it
};

} // namespace cs
