#pragma once
// Drives the UI the way a finger does: pushes pointer events into the engine's input and
// runs a frame after each, so handlers see them through the real frame loop. Header-only so
// any test binary can tap a named control.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs::uitest {

inline constexpr int kBotPointer = 100;

// Centre of a named active object's rectangle on screen.
inline std::optional<Vec2> CentreOf(Engine& e, const std::string& name) {
  GameObject* o = e.Find(name);
  if (!o) {
    ADD_FAILURE() << "no active object named '" << name << "'";
    return std::nullopt;
  }
  auto* rt = o->GetComponent<RectTransform>();
  if (!rt) {
    ADD_FAILURE() << "'" << name << "' has no RectTransform";
    return std::nullopt;
  }
  Vec2 c[4];
  rt->GetScreenCorners(c);
  return (c[0] + c[1] + c[2] + c[3]) * 0.25f;
}

inline void Send(Engine& e, PointerPhase phase, Vec2 at, int id = kBotPointer) {
  e.input.PushPointer({id, phase, at});
  e.Frame(1.0f / 60.0f);
}
inline void Press(Engine& e, Vec2 at, int id = kBotPointer) { Send(e, PointerPhase::Down, at, id); }
inline void MoveTo(Engine& e, Vec2 at, int id = kBotPointer) { Send(e, PointerPhase::Move, at, id); }
inline void Release(Engine& e, Vec2 at, int id = kBotPointer) { Send(e, PointerPhase::Up, at, id); }

inline void TapAt(Engine& e, Vec2 at, int id = kBotPointer) {
  Press(e, at, id);
  Release(e, at, id);
}

// Press and release at the named object's centre; false when it cannot be found.
inline bool Tap(Engine& e, const std::string& name, int id = kBotPointer) {
  auto c = CentreOf(e, name);
  if (!c) return false;
  TapAt(e, *c, id);
  return true;
}

// Press at the named object's centre, move to `to` in `steps` frames, release there.
inline bool Drag(Engine& e, const std::string& name, Vec2 to, int steps = 4, int id = kBotPointer) {
  auto c = CentreOf(e, name);
  if (!c) return false;
  Press(e, *c, id);
  for (int i = 1; i <= steps; ++i) MoveTo(e, *c + (to - *c) * (float(i) / float(steps)), id);
  Release(e, to, id);
  return true;
}

} // namespace cs::uitest
