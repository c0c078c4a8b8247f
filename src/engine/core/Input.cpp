/*
 * Turns key reports into held state and one-frame edges, and hands over queued pointer events by
 * swapping in an empty queue.
 */
#include "engine/core/Input.h"

namespace cs {

void Input::SetKey(Key k, bool pressed) {
  size_t i = Index(k);
  // A repeated press of a held key makes no new edge.
  if (pressed && !held_[i]) down_[i] = true;
  if (!pressed && held_[i]) up_[i] = true;
  held_[i] = pressed;
}

void Input::EndFrame() {
  down_.fill(false);
  up_.fill(false);
}

std::vector<PointerEvent> Input::TakePointerEvents() {
  std::vector<PointerEvent> out;
  out.swap(pointerEvents_);
  return out;
}

} // namespace cs
