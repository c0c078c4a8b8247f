#pragma once
// The replay player's scrub bar: a press or a drag anywhere along it moves the replay to
// that share of its length (the left edge the beginning, the right edge the end).
#include "engine/ui/UI.h"

namespace cs {

class ReplayPlayer;

class ReplayScrubBar : public Component, public IPointerDownHandler, public IDragHandler {
public:
  ReplayPlayer* player = nullptr; // the player it moves

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

  // The share of the bar's width at a screen point (0..1, held at the ends); 0 when the bar
  // has no width.
  float ShareAt(Vec2 screen) const;
};

} // namespace cs
