#pragma once
// Turns pointers (mouse, each touch finger, the bot) into pointer down, drag and up on the
// top-most target. Several pointers act at once; each keeps the object its press went to,
// so a drag that leaves that object's rectangle still goes to it.
#include <map>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/UI.h"

namespace cs {

class Engine;

class EventSystem {
public:
  explicit EventSystem(Engine& engine);
  void Process(std::vector<PointerEvent> events);
  void Reset(); // scene loads: drop pointer state and selection

  // Top-most raycast target under a screen point (canvas sorting order, then hierarchy
  // order: later siblings draw and hit on top), or null. Blocking canvas groups count.
  GameObject* Raycast(Vec2 screen) const;
  bool IsPointerOverUI(int pointerId) const;

  GameObject* selected() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* o) { selected_ = o; }
  void ClearSelection() { selected_ = nullptr; }

private:
  struct PointerState {
    Ref<GameObject> press;  // receiver of down/up/click
    Ref<GameObject> drag;   // receiver of drags
    Vec2 pressPosition{0, 0};
    Vec2 last{0, 0};
  };
  Engine& engine_;
  std::map<int, PointerState> pointers_;
  Ref<GameObject> selected_;
};

} // namespace cs
