#pragma once
// Turns pointers (mouse, each touch finger, the bot) into pointer down, drag and up on the
// top-most target. Several pointers act at once; each keeps the object its press went to,
// so a drag that leaves that object's rectangle still goes to it.
//
// Per pointer: a down raycasts; the press goes to the first object from the hit up through
// its parents with an IPointerDownHandler (else one with an IPointerClickHandler), drags to
// the first with an IDragHandler, both chosen at the press and kept until the up. The up
// goes to the press receiver, and a click follows when a raycast at the up position leads
// to that same receiver. A press on an interactable Button selects it (the focus of the
// Space and Enter keys); a press elsewhere clears the selection.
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
  // Space / Enter and Escape went down this frame: press the focused, default or cancel
  // button (see Button in UI.h).
  void ProcessKeys(const Input& input);
  // Whether a pointer at the middle of the button would press it now: shown, interactable,
  // and not under anything else that takes pointers.
  bool IsReachable(const Button& button) const;
  // The top-most reachable button marked default (cancel: marked cancel), or null.
  Button* FindKeyButton(bool cancel) const;
  void Reset(); // scene loads: drop pointer state and selection

  // Top-most raycast target under a screen point (canvas sorting order, then hierarchy
  // order: later siblings draw and hit on top), or null. Blocking canvas groups count.
  // A transparent blocking canvas group that swallows the point is returned itself.
  GameObject* Raycast(Vec2 screen) const;
  bool IsPointerOverUI(int pointerId) const; // at the pointer's last position; lifted fingers are not

  struct RaycastHit {
    GameObject* target = nullptr;      // top-most raycast graphic's object
    GameObject* swallowedBy = nullptr; // set: a transparent group took the point, no one gets it
  };
  RaycastHit RaycastDetailed(Vec2 screen) const;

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
  void Down(int id, Vec2 position);
  void Move(int id, Vec2 position);
  void Up(int id, Vec2 position, bool allowClick);
  void UpdateSelection(GameObject* hit);
  PointerEventData MakeData(int id, Vec2 position, Vec2 delta, const PointerState& s) const;

  Engine& engine_;
  std::map<int, PointerState> pointers_; // pointers held down
  std::map<int, Vec2> positions_;        // last position of every pointer still on screen
  Ref<GameObject> selected_;
};

} // namespace cs
