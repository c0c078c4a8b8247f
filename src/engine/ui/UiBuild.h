#pragma once
// Plain builders over the UI widgets, for screens made in code: a rectangle placed on its
// anchors, a text label, a button with a caption, and the persistent host object a service
// hangs its overlays on. Labels and buttons are made on their parent's layer.
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

namespace cs {

// Gives `o` a RectTransform (its own, when it has one already) between the two anchors,
// centred on its pivot, `position` from the anchors and `size` wide and high (canvas units).
RectTransform& PlaceRect(GameObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size);
// The same at one anchor point.
RectTransform& PlaceRect(GameObject& o, Vec2 anchor, Vec2 position, Vec2 size);
// Fills the parent's rectangle.
RectTransform& StretchRect(GameObject& o);

struct LabelStyle {
  Color color{1, 1, 1, 1};
  bool bold = false;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  Vec2 anchor{0.5f, 0.5f}; // where on the parent `position` is taken from
};

// A child "name" of `parent` showing `text` in a box of `size` at `position` (canvas units).
Text& AddLabel(Engine& engine, Transform& parent, const std::string& name, const std::string& text, Vec2 position,
               Vec2 size, float fontSize, const LabelStyle& style = {});

struct ButtonStyle {
  Color color{0.25f, 0.27f, 0.32f, 1};    // the backing image's
  std::shared_ptr<const Sprite> sprite{}; // the backing image's; none: a plain rectangle
  float fontSize = 44;                    // canvas units, the caption's
  bool bold = true;                       // the caption's
  Vec2 anchor{0.5f, 0.5f};                // where on the parent `position` is taken from
  std::string captionName{};              // the caption's object; empty: "<name>_Text"
};

// A button "name" under `parent`: its image takes the presses, and a white caption covers it.
Button& AddButton(Engine& engine, Transform& parent, const std::string& name, const std::string& caption,
                  Vec2 position, Vec2 size, const ButtonStyle& style = {});

// Gives a service its frames: calls owner->Tick() every Update while the owner is set.
template <class Owner>
class TickPump : public Component {
public:
  Owner* owner = nullptr; // cleared by the owner when it goes first

  void Update() override {
    if (owner) owner->Tick();
  }
};

// The service's persistent host: `host` while it stands, otherwise a new object `name`, kept
// across scene loads, that carries a TickPump for `owner`.
template <class Owner>
GameObject& EnsureServiceHost(Engine& engine, Ref<GameObject>& host, const std::string& name, Owner* owner) {
  if (GameObject* h = host.get(); h && !h->IsDestroyed()) return *h;
  GameObject& h = engine.CreateObject(name);
  h.DontDestroyOnLoad();
  h.AddComponent<TickPump<Owner>>().owner = owner;
  host = &h;
  return h;
}

// For the owner's destructor: the pump stops calling it and the host goes at once. The
// engine may already be gone at shutdown; the handle then reads null.
template <class Owner>
void ReleaseServiceHost(Engine& engine, Ref<GameObject>& host) {
  if (GameObject* h = host.get()) {
    if (auto* pump = h->GetComponent<TickPump<Owner>>()) pump->owner = nullptr;
    engine.DestroyImmediate(*h);
  }
}

} // namespace cs
