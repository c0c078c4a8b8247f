/*
 * Turns a pointer's screen position into a share of the bar's width and seeks the attached player
 * there.
 */
#include "services/ReplayScrubBar.h"

#include <algorithm>

#include "services/ReplayPlayer.h"

namespace cs {

float ReplayScrubBar::ShareAt(Vec2 screen) const {
  const RectTransform* rt = GetComponent<RectTransform>();
  Vec2 local{0, 0};
  if (!rt || !rt->ScreenPointToLocalPoint(screen, local)) return 0;
  const Rect r = rt->rect();
  if (!(r.width > 0)) return 0;
  // r.x is the left edge in local space: with x -200 and width 400, local 100 gives 0.75.
  return std::clamp((local.x - r.x) / r.width, 0.0f, 1.0f);
}

void ReplayScrubBar::OnPointerDown(PointerEventData& e) {
  if (player) player->SeekFraction(ShareAt(e.position));
}

void ReplayScrubBar::OnDrag(PointerEventData& e) {
  if (player) player->SeekFraction(ShareAt(e.position));
}

} // namespace cs
