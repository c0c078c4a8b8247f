#pragma once
// Small builders for UI tests: a headless engine with a 1920x1080 screen, canvases and
// rectangles placed by anchors, and a probe that records every pointer event it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"
#include "pointer_helper.h"

namespace cs::uitest {

// Records pointer events as "down 100 @x,y" style lines plus the raw data.
struct Probe : Component, IPointerDownHandler, IPointerUpHandler, IDragHandler, IPointerClickHandler {
  std::vector<std::string> events;
  std::vector<PointerEventData> data;
  void Note(const char* what, PointerEventData& e) {
    events.push_back(std::string(what) + " " + std::to_string(e.pointerId));
    data.push_back(e);
  }
  void OnPointerDown(PointerEventData& e) override { Note("down", e); }
  void OnPointerUp(PointerEventData& e) override { Note("up", e); }
  void OnDrag(PointerEventData& e) override { Note("drag", e); }
  void OnPointerClick(PointerEventData& e) override { Note("click", e); }
};

// Only drags, like a steering dial that takes its angle from every move.
struct DragOnly : Component, IDragHandler {
  std::vector<Vec2> positions;
  void OnDrag(PointerEventData& e) override { positions.push_back(e.position); }
};

// The engine and the builders; UiFixture below makes it a test fixture, and a table of
// cases can make a fresh one per case.
struct UiScene {
  Engine e;
  UiScene() {
    e.screen.width = 1920;
    e.screen.height = 1080;
  }

  GameObject& MakeCanvas(const std::string& name, int sortingOrder = 0, Transform* parent = nullptr) {
    GameObject& o = e.CreateObject(name, parent);
    o.AddComponent<RectTransform>();
    Canvas& c = o.AddComponent<Canvas>();
    c.referenceResolution = {1920, 1080};
    c.sortingOrder = sortingOrder;
    return o;
  }

  // A rectangle with a point anchor at the parent's centre and a centred pivot.
  GameObject& MakeRect(const std::string& name, GameObject& parent, Vec2 position, Vec2 size, bool image = true) {
    GameObject& o = e.CreateObject(name, &parent.transform());
    RectTransform& rt = o.AddComponent<RectTransform>();
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    if (image) o.AddComponent<Image>();
    return o;
  }

  Button& MakeButton(const std::string& name, GameObject& parent, Vec2 position, Vec2 size, int* clicks) {
    GameObject& o = MakeRect(name, parent, position, size);
    Button& b = o.AddComponent<Button>();
    if (clicks) b.AddListener([clicks] { ++*clicks; });
    return b;
  }

  // Screen point of a canvas-unit offset from the centre, on a scale-1 canvas.
  static Vec2 At(float x, float y) { return {960 + x, 540 + y}; }
};

struct UiFixture : ::testing::Test, UiScene {};

} // namespace cs::uitest
