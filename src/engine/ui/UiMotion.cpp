#include "engine/ui/UiMotion.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace cs {

float UiMotion::Ease(MotionCurve curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (curve) {
  case MotionCurve::Linear: return t;
  case MotionCurve::EaseIn: return t * t * t;
  case MotionCurve::EaseOut: {
    float u = 1 - t;
    return 1 - u * u * u;
  }
  case MotionCurve::EaseInOut: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
  case MotionCurve::BackOut: {
    // Overshoots by about a tenth and settles: a panel that lands with a little spring.
    const float c1 = 1.70158f, c3 = c1 + 1;
    float u = t - 1;
    return 1 + c3 * u * u * u + c1 * u * u;
  }
  }
  return t;
}

// The authored placement is read the first time the motion acts, not in Awake: an element
// built hidden gets its Awake only when it is first shown, which is during Open.
void UiMotion::Capture() {
  if (captured_) return;
  captured_ = true;
  if (auto* rt = GetComponent<RectTransform>()) basePosition_ = rt->anchoredPosition;
  baseScale_ = transform().localScale;
  group_ = GetComponent<CanvasGroup>();
  if (!group_ && (closedPose.alpha != 1 || openPose.alpha != 1)) group_ = &gameObject().AddComponent<CanvasGroup>();
}

void UiMotion::Apply() {
  float eased = tween_ == Tween::Closing ? 1 - Ease(closeCurve, 1 - progress_) : Ease(openCurve, progress_);
  if (tween_ == Tween::None) eased = progress_;
  UiPose p;
  p.offset = closedPose.offset + (openPose.offset - closedPose.offset) * eased;
  p.scale = closedPose.scale + (openPose.scale - closedPose.scale) * eased;
  p.alpha = closedPose.alpha + (openPose.alpha - closedPose.alpha) * eased;
  if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = basePosition_ + p.offset;
  transform().localScale = baseScale_ * p.scale;
  if (group_) group_->alpha = std::clamp(p.alpha, 0.0f, 1.0f);
}

void UiMotion::Open() {
  if (state != UiMotionState::Closed) return;
  Capture();
  state = UiMotionState::Opening;
  tween_ = Tween::Opening;
  progress_ = 0;
  Apply();
  gameObject().SetActive(true);
  if (openDuration <= 0) {
    progress_ = 1;
    Apply();
    tween_ = Tween::None;
    if (state == UiMotionState::Opening) state = UiMotionState::Open;
  }
}

void UiMotion::Close() {
  if (state != UiMotionState::Open && state != UiMotionState::Opening) return;
  Capture();
  // From wherever the element stands now: an opening cut short closes from its midway pose.
  state = UiMotionState::Closing;
  tween_ = Tween::Closing;
  if (closeDuration <= 0) {
    progress_ = 0;
    Apply();
    tween_ = Tween::None;
    if (state == UiMotionState::Closing) state = UiMotionState::Closed;
    if (hideWhenClosed) gameObject().SetActive(false);
  }
}

void UiMotion::Update() {
  if (tween_ == Tween::None) return;
  float dt = engine().time.deltaTime();
  if (tween_ == Tween::Opening) {
    progress_ = std::min(1.0f, progress_ + dt / openDuration);
    Apply();
    if (progress_ >= 1) {
      tween_ = Tween::None;
      if (state == UiMotionState::Opening) state = UiMotionState::Open;
    }
    return;
  }
  progress_ = std::max(0.0f, progress_ - dt / closeDuration);
  Apply();
  if (progress_ <= 0) {
    tween_ = Tween::None;
    if (state == UiMotionState::Closing) state = UiMotionState::Closed;
    if (hideWhenClosed) gameObject().SetActive(false);
  }
}

} // namespace cs
