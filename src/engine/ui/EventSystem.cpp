// Sections: raycast (canvas order, tree walk, canvas groups) · handler lookup · pointer
// phases (down, move, up) · selection · keys (focused, default and cancel buttons).
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <typeinfo>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Layout.h"

namespace cs {

namespace {

constexpr int kMousePointer = 0;
// Below half an 8-bit step a group draws nothing at all.
constexpr float kTransparentAlpha = 0.5f / 255.0f;

float SafeAlpha(float a) { return std::isfinite(a) ? Clamp01(a) : 0.0f; }

bool Live(const GameObject& o) { return !o.IsDestroyed() && o.activeInHierarchy(); }

// --- raycast -----------------------------------------------------------------------------

// Root canvases in hierarchy order (depth first from the roots, in creation order). A canvas
// inside another belongs to that one's tree.
void CollectCanvases(GameObject& o, std::vector<Canvas*>& out) {
  if (!Live(o)) return;
  if (Canvas* c = o.GetComponent<Canvas>()) {
    if (c->enabled()) out.push_back(c);
    return;
  }
  for (Transform* k : o.transform().children()) CollectCanvases(k->gameObject(), out);
}

bool HitsGraphic(const GameObject& o, const UIFrame& f, Vec2 p) {
  for (const Graphic* g : o.GetComponents<Graphic>()) {
    if (!g->enabled() || !g->raycastTarget) continue;
    Vec2 local;
    if (ScreenToRect(f.toScreen, p, local) && f.rect.Contains(local)) return true;
  }
  return false;
}

// Later siblings draw over earlier ones and a parent draws under its children, so the walk
// tries the children last to first before the object itself.
EventSystem::RaycastHit HitTree(GameObject& o, const UIFrame& f, Vec2 p, float groupAlpha) {
  if (!Live(o)) return {};
  bool swallowing = false;
  for (const CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    if (!g->blocksRaycasts) return {};
    groupAlpha *= SafeAlpha(g->alpha);
    if (groupAlpha < kTransparentAlpha) {
      if (!g->blocksWhenTransparent) return {};
      swallowing = true;
    }
  }
  const auto& kids = o.transform().children();
  for (size_t i = kids.size(); i-- > 0;) {
    GameObject& child = kids[i]->gameObject();
    EventSystem::RaycastHit h = HitTree(child, ChildFrame(f, child), p, groupAlpha);
    if (h.target) {
      if (swallowing) h.swallowedBy = &o; // the outermost swallowing group wins on the way up
      return h;
    }
  }
  if (HitsGraphic(o, f, p)) return {&o, swallowing ? &o : nullptr};
  return {};
}

// --- handler lookup ----------------------------------------------------------------------

// A component as an H, or null. Whether a class is an H, and where its H part sits from its
// Component part, belong to the class alone, so the answer is kept per class: the wheel's
// drag cross-cast every component of its object every frame, and a cross-cast through
// several bases is dear. Kept by the component's own class (typeid), never by object, so
// nothing it keeps can go stale; a class not seen yet is cast as before.
template <class H> H* AsHandler(Component* c) {
  struct Known {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool is = false;
  };
  static thread_local std::array<Known, 8> known{};
  static thread_local unsigned next = 0;
  const std::type_info* type = &typeid(*c);
  for (const Known& k : known)
    if (k.type == type)
      return k.is ? reinterpret_cast<H*>(reinterpret_cast<char*>(c) + k.offset) : nullptr;
  H* h = dynamic_cast<H*>(c);
  Known& slot = known[next++ % known.size()];
  slot.type = type;
  slot.is = h != nullptr;
  slot.offset = h ? reinterpret_cast<char*>(h) - reinterpret_cast<char*>(c) : 0;
  return h;
}

template <class H> GameObject* FindHandler(GameObject* from) {
  for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent())
    for (Component* c : t->gameObject().GetComponents<Component>())
      if (c->isActiveAndEnabled() && AsHandler<H>(c)) return &t->gameObject();
  return nullptr;
}

// Every live handler on the object gets the event, in component order.
template <class H, class F> void Deliver(GameObject* o, F&& call) {
  if (!o || !Live(*o)) return;
  // Nearly always one handler (a drag reaches the wheel every frame): it is called straight
  // away. With more, each is held by a handle, since one may destroy its neighbours on the
  // spot.
  Component* first = nullptr;
  H* firstHandler = nullptr;
  std::vector<Ref<Component>> receivers;
  for (const auto& owned : o->components()) {
    Component* c = owned.get();
    if (!c->Life()) continue; // destroyed, waiting to be dropped
    H* h = AsHandler<H>(c);
    if (!h) continue;
    if (!first) {
      first = c;
      firstHandler = h;
      continue;
    }
    if (receivers.empty()) receivers.emplace_back(first);
    receivers.emplace_back(c);
  }
  if (!first) return;
  if (receivers.empty()) {
    if (first->isActiveAndEnabled()) call(*firstHandler);
    return;
  }
  for (const Ref<Component>& r : receivers)
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) call(*AsHandler<H>(c));
}

} // namespace

EventSystem::EventSystem(Engine& e) : engine_(e) {}

void EventSystem::Reset() {
  pointers_.clear();
  positions_.clear();
  selected_ = nullptr;
}

namespace {

// The live root canvases, bottom first: sorting order, then hierarchy order.
std::vector<Canvas*> SortedCanvases(const Engine& engine) {
  std::vector<Canvas*> canvases;
  for (GameObject* o : engine.objects())
    if (!o->transform().parent()) CollectCanvases(*o, canvases);
  // Stable: equal sorting orders keep hierarchy order, the later one on top.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return canvases;
}

} // namespace

EventSystem::RaycastHit EventSystem::RaycastDetailed(Vec2 screen) const {
  std::vector<Canvas*> canvases = SortedCanvases(engine_);
  const Screen& s = engine_.screen;
  for (size_t i = canvases.size(); i-- > 0;) {
    GameObject& root = canvases[i]->gameObject();
    RaycastHit h = HitTree(root, CanvasFrame(root, canvases[i]->scaleFactor(), s.width, s.height), screen, 1.0f);
    if (h.target) return h;
  }
  return {};
}

GameObject* EventSystem::Raycast(Vec2 screen) const {
  RaycastHit h = RaycastDetailed(screen);
  return h.swallowedBy ? h.swallowedBy : h.target;
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
  auto it = positions_.find(pointerId);
  return it != positions_.end() && Raycast(it->second) != nullptr;
}

// --- pointer phases ----------------------------------------------------------------------

void EventSystem::Process(std::vector<PointerEvent> events) {
  for (const PointerEvent& e : events) {
    if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
      engine_.log.Warning("UI: pointer " + std::to_string(e.pointerId) + " has a non-finite position; event dropped");
      continue;
    }
    switch (e.phase) {
    case PointerPhase::Down: Down(e.pointerId, e.position); break;
    case PointerPhase::Move: Move(e.pointerId, e.position); break;
    case PointerPhase::Up: Up(e.pointerId, e.position, true); break;
    }
  }
}

PointerEventData EventSystem::MakeData(int id, Vec2 position, Vec2 delta, const PointerState& s) const {
  PointerEventData d;
  d.pointerId = id;
  d.position = position;
  d.pressPosition = s.pressPosition;
  d.delta = delta;
  d.pressEventCamera = nullptr; // every canvas is a screen-space overlay
  d.pointerPress = s.press.get();
  return d;
}

void EventSystem::Down(int id, Vec2 position) {
  // A second down without an up (a lost release): end the first press without a click.
  if (pointers_.count(id)) Up(id, pointers_[id].last, false);
  positions_[id] = position;

  RaycastHit hit = RaycastDetailed(position);
  GameObject* target = hit.swallowedBy ? nullptr : hit.target;
  PointerState s;
  s.pressPosition = position;
  s.last = position;
  GameObject* press = FindHandler<IPointerDownHandler>(target);
  if (!press) press = FindHandler<IPointerClickHandler>(target);
  s.press = press;
  s.drag = FindHandler<IDragHandler>(target);
  pointers_[id] = s;

  UpdateSelection(target);
  PointerEventData d = MakeData(id, position, Vec2{0, 0}, s);
  Deliver<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void EventSystem::Move(int id, Vec2 position) {
  positions_[id] = position;
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return; // hovering: no press, nothing to drag
  Vec2 delta = position - it->second.last;
  it->second.last = position;
  // Read before any handler runs: one may reset the system.
  PointerEventData d = MakeData(id, position, delta, it->second);
  Deliver<IDragHandler>(it->second.drag.get(), [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::Up(int id, Vec2 position, bool allowClick) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerState s = it->second;
  pointers_.erase(it);
  if (id == kMousePointer)
    positions_[id] = position;
  else
    positions_.erase(id); // a lifted finger is nowhere

  // What lies under the release is judged before the up handlers change any look.
  Ref<GameObject> clickTarget;
  if (allowClick) {
    RaycastHit hit = RaycastDetailed(position);
    clickTarget = FindHandler<IPointerClickHandler>(hit.swallowedBy ? nullptr : hit.target);
  }
  PointerEventData d = MakeData(id, position, position - s.last, s);
  Deliver<IPointerUpHandler>(s.press.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  if (s.press && clickTarget.get() == s.press.get())
    Deliver<IPointerClickHandler>(s.press.get(), [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
}

// --- selection ---------------------------------------------------------------------------

void EventSystem::UpdateSelection(GameObject* hit) {
  Button* button = nullptr;
  for (Transform* t = hit ? &hit->transform() : nullptr; t && !button; t = t->parent())
    if (Button* b = t->gameObject().GetComponent<Button>(); b && b->isActiveAndEnabled()) button = b;
  selected_ = (button && button->IsInteractable()) ? &button->gameObject() : nullptr;
}

// --- keys --------------------------------------------------------------------------------

bool EventSystem::IsReachable(const Button& button) const {
  const GameObject& o = button.gameObject();
  if (o.IsDestroyed() || !button.isActiveAndEnabled() || !button.IsInteractable()) return false;
  // Where a finger would press it: the middle of its rectangle. An overlay over it, a hidden
  // picture or a panel scaled to nothing takes the press away, for the keys as for a finger.
  UIFrame f = FrameOf(o);
  Vec4 middle = f.toScreen * Vec4(f.rect.x + f.rect.width * 0.5f, f.rect.y + f.rect.height * 0.5f, 0, 1);
  if (!std::isfinite(middle.x) || !std::isfinite(middle.y)) return false;
  RaycastHit hit = RaycastDetailed({middle.x, middle.y});
  if (hit.swallowedBy || !hit.target) return false;
  return FindHandler<IPointerClickHandler>(hit.target) == &o;
}

namespace {

// Top-most first, as the raycast tries them: later siblings before earlier ones, children
// before their parent.
template <class F> Button* FindTopMost(GameObject& o, F&& accept) {
  if (!Live(o)) return nullptr;
  const auto& kids = o.transform().children();
  for (size_t i = kids.size(); i-- > 0;)
    if (Button* b = FindTopMost(kids[i]->gameObject(), accept)) return b;
  Button* b = o.GetComponent<Button>();
  return b && accept(*b) ? b : nullptr;
}

} // namespace

Button* EventSystem::FindKeyButton(bool cancel) const {
  std::vector<Canvas*> canvases = SortedCanvases(engine_);
  auto accept = [&](const Button& b) { return (cancel ? b.isCancel : b.isDefault) && IsReachable(b); };
  for (size_t i = canvases.size(); i-- > 0;)
    if (Button* b = FindTopMost(canvases[i]->gameObject(), accept)) return b;
  return nullptr;
}

void EventSystem::ProcessKeys(const Input& input) {
  if (input.GetKeyDown(Key::Space) || input.GetKeyDown(Key::Return)) {
    Button* focused = nullptr;
    if (GameObject* s = selected_.get())
      if (Button* b = s->GetComponent<Button>(); b && IsReachable(*b)) focused = b;
    if (Button* b = focused ? focused : FindKeyButton(false)) b->Click();
  }
  // A cancel press after Enter's click sees the screen as that click left it (a panel it
  // hid no longer offers its buttons).
  if (input.GetKeyDown(Key::Escape))
    if (Button* b = FindKeyButton(true)) b->Click();
}

} // namespace cs
