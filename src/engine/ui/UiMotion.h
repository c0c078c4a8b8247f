#pragma once
// The open/close motion of one UI element (a panel, an overlay, a button): a tween between
// the element's closed pose and its open pose (slide, scale, fade), with its own curve and
// duration each way, authored per element in the screen files. It runs in scaled game time,
// so a stopped clock holds it where it is.
//
// The state the callers read and the tween on screen are kept apart on purpose: callers mark
// an element open or closed at once (SetStateOpen / SetStateClosed) while its animation
// goes on playing. A closing tween that plays to its end hides the element (when
// hideWhenClosed); an opening one shows it first.
#include "engine/ui/UI.h"
#include "platform/IUiMotion.h"

namespace cs {

enum class MotionCurve { Linear, EaseIn, EaseOut, EaseInOut, BackOut };

// Where an element stands, relative to its authored placement.
struct UiPose {
  Vec2 offset{0, 0}; // canvas units added to the anchored position
  float scale = 1;   // times the authored scale
  float alpha = 1;   // the element's canvas-group alpha
};

class UiMotion : public Component, public IUiMotion {
public:
  UiPose closedPose{{0, 0}, 1, 0}; // authored per element; the default fades
  UiPose openPose{};               // the authored placement itself
  float openDuration = 0.3f;       // seconds of game time
  float closeDuration = 0.25f;     // seconds of game time
  MotionCurve openCurve = MotionCurve::EaseOut;
  MotionCurve closeCurve = MotionCurve::EaseIn;
  bool hideWhenClosed = true; // a finished closing deactivates the element
  UiMotionState state = UiMotionState::Closed;

  UiMotionState State() const override { return state; }
  void Open() override;
  void Close() override;
  void SetStateOpen() override { state = UiMotionState::Open; }
  void SetStateClosed() override { state = UiMotionState::Closed; }
  // The share of the way from the closed pose to the open one (0..1), as on screen.
  float Progress() const { return progress_; }
  bool Playing() const { return tween_ != Tween::None; }

  void Update() override;

  static float Ease(MotionCurve curve, float t); // t in 0..1

private:
  enum class Tween { None, Opening, Closing };
  void Capture();
  void Apply();

  Tween tween_ = Tween::None;
  float progress_ = 0;
  bool captured_ = false;
  Vec2 basePosition_{0, 0};
  Vec3 baseScale_{1, 1, 1};
  CanvasGroup* group_ = nullptr;
};

} // namespace cs
