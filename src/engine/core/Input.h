#pragma once
// Input state for one frame: keys (went down this frame, held, went up) and pointers. The
// window backend, a gamepad or the bot feed it; components only read it. Pointer events are
// queued in arrival order and handed to the UI event system once per frame.
#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace cs {

enum class Key { A, Z, Escape, F11, Space, Return, Left, Right, Up, Down, P, R, M, Count };

enum class PointerPhase { Down, Move, Up };

struct PointerEvent {
  int pointerId = 0;   // 0 the mouse, 1.. touch fingers, 100.. the bot, 200.. a gamepad
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0, 0}; // screen pixels, origin bottom-left, y up
};

class Input {
public:
  bool GetKeyDown(Key k) const { return down_[Index(k)]; }
  bool GetKey(Key k) const { return held_[Index(k)]; }
  bool GetKeyUp(Key k) const { return up_[Index(k)]; }

  // Fed by backends (window, gamepad, bot, tests) before the frame runs.
  void SetKey(Key k, bool pressed);
  void PushPointer(const PointerEvent& e) { pointerEvents_.push_back(e); }
  // Gamepad axes, -1..1 each (x right, y up); a pad that is not there reads (0, 0).
  Vec2 stick{0, 0};
  bool gamepadBrake = false;

  // The engine's frame loop: clears the per-frame edges, then hands the queued pointer
  // events to whoever consumes them (the UI event system).
  void EndFrame();
  std::vector<PointerEvent> TakePointerEvents();

private:
  static size_t Index(Key k) { return size_t(k); }
  std::array<bool, size_t(Key::Count)> held_{};
  std::array<bool, size_t(Key::Count)> down_{};
  std::array<bool, size_t(Key::Count)> up_{};
  std::vector<PointerEvent> pointerEvents_;
};

} // namespace cs
