#include "frontend/CanvasManager.h"

#include "engine/core/Engine.h"

namespace cs {

void CanvasManager::Start() {
  canvas = GetComponent<Canvas>();
  if (canvas) {
    canvas->SetEnabled(false);
    canvasGroup = canvas->GetComponent<CanvasGroup>();
  }
  if (!canvas) engine().log.Error("[fade] '" + gameObject().name + "' has no canvas to show");
  else if (!canvasGroup) engine().log.Error("[fade] canvas '" + gameObject().name + "' has no canvas group to fade");
}

void CanvasManager::fadeOutCanvas() {
  if (!canvas || !canvasGroup) {
    engine().log.Error("[fade] '" + gameObject().name + "' cannot fade: canvas or canvas group missing");
    return;
  }
  canvas->SetEnabled(true);
  canvasGroup->alpha = 1;
  StartRoutine(HoldAndFade());
}

Routine CanvasManager::HoldAndFade() {
  co_await Seconds(1);
  StartRoutine(FadeOutThreeD(0, true, fadeOutDuration));
}

Routine CanvasManager::FadeOutThreeD(float targetAlpha, bool isVanish, float duration) {
  CanvasGroup* group = canvas ? canvas->GetComponent<CanvasGroup>() : nullptr;
  if (!group) co_return;
  const float difference = targetAlpha - group->alpha;
  float counter = 0;
  // A duration of zero or less (bad scene data) lands on the target at once instead of
  // dividing by it.
  while (counter < duration) {
    // Opacity lives in 0..1: a second fade running over the first would otherwise push it
    // below 0 once the first has landed on its target.
    group->alpha = Clamp01(group->alpha + engine().time.deltaTime() * difference / duration);
    counter += engine().time.deltaTime();
    co_await NextFrame();
  }
  group->alpha = targetAlpha;
  if (isVanish) canvas->SetEnabled(false);
}

} // namespace cs
