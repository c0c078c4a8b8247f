// Space / Enter and Escape through the frame loop: the focused button, else the screen's
// default; Escape the cancel button; a marked button only while a pointer could press it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ui_fixture.h"

namespace cs::uitest {
namespace {

struct KeyScreen : UiScene {
  // Each button gets a pointer to its counter in this map. A std::map does not move its elements
  // on insertion, so those pointers stay valid as more buttons are added. Its sorted keys also
  // give Clicked a fixed order.
  std::map<std::string, int> clicks;
  std::map<std::string, Button*> buttons;
  GameObject* canvas = nullptr;

  // The three buttons do not overlap, so none hides another. The starts are run here so that a
  // test can send a key or a tap straight away.
  KeyScreen() {
    canvas = &MakeCanvas("Canvas");
    Add("Begin", *canvas, {0, -200}).isDefault = true;
    Add("Other", *canvas, {400, -200});
    Add("Pause", *canvas, {800, 400}).isCancel = true;
    e.RunPendingStarts();
  }
  Button& Add(const std::string& name, GameObject& parent, Vec2 at) {
    Button& b = MakeButton(name, parent, at, {200, 100}, &clicks[name]);
    buttons[name] = &b;
    return b;
  }
  // An overlay that covers the whole screen, with a button of its own (a pause panel).
  GameObject& Overlay(bool withResume) {
    // The cover is added after the buttons on the same canvas and has a picture, so it lies over
    // all of them and takes their points. Resume is its child and therefore lies on top of it.
    GameObject& cover = MakeRect("Cover", *canvas, {0, 0}, {1920, 1080});
    if (withResume) {
      Button& r = Add("Resume", cover, {0, 0});
      r.isDefault = true;
      r.isCancel = true;
    }
    e.RunPendingStarts();
    return cover;
  }
  // One frame with the key down and one with it up, so that each call is a complete press and the
  // next call starts from a released key.
  void Press(Key k) {
    e.input.SetKey(k, true);
    e.Frame(1.0f / 60);
    e.input.SetKey(k, false);
    e.Frame(1.0f / 60);
  }
  void Tap(Vec2 p) {
    e.input.PushPointer({0, PointerPhase::Down, p});
    e.input.PushPointer({0, PointerPhase::Up, p});
    e.Frame(1.0f / 60);
  }
  // Buttons with no clicks are left out, and a count above one is appended: Begin twice and Pause
  // once give "Beginx2,Pause".
  std::string Clicked() const {
    std::string out;
    for (const auto& [name, n] : clicks)
      if (n) out += (out.empty() ? "" : ",") + name + (n > 1 ? "x" + std::to_string(n) : "");
    return out.empty() ? "none" : out;
  }
};

TEST(UiKeys, EnterSpaceAndEscapePressTheMarkedButtonThatAPointerCouldPress) {
  struct Case {
    const char* what;
    std::function<void(KeyScreen&)> setup;
    Key key;
    const char* clicked; // every button clicked, in name order
  };
  // A key first looks for the focused button (Enter and Space) or goes straight to the cancel
  // button (Escape). In each row a button counts only if a pointer could press it where it stands,
  // and otherwise the next candidate or nothing is taken.
  const Case cases[] = {
      {"Enter presses the default", [](KeyScreen&) {}, Key::Return, "Begin"},
      {"Space presses the default", [](KeyScreen&) {}, Key::Space, "Begin"},
      {"Escape presses the cancel button", [](KeyScreen&) {}, Key::Escape, "Pause"},
      {"a key nobody marked does nothing", [](KeyScreen&) {}, Key::Up, "none"},
      {"the focused button goes first",
       [](KeyScreen& s) {
         s.Tap(KeyScreen::At(400, -200));
         s.clicks["Other"] = 0; // the tap's own click
       },
       Key::Return, "Other"},
      {"a tap elsewhere leaves no focus",
       [](KeyScreen& s) {
         s.Tap(KeyScreen::At(400, -200));
         // This point is on no button, so the tap clears the focus that the first one set.
         s.Tap(KeyScreen::At(-700, 300));
         s.clicks["Other"] = 0;
       },
       Key::Space, "Begin"},
      {"a focused button since hidden gives way to the default",
       [](KeyScreen& s) {
         s.Tap(KeyScreen::At(400, -200));
         s.clicks["Other"] = 0;
         s.buttons["Other"]->gameObject().SetActive(false);
       },
       Key::Return, "Begin"},
      {"a hidden default is not pressed",
       [](KeyScreen& s) { s.buttons["Begin"]->gameObject().SetActive(false); }, Key::Return, "none"},
      {"a default that cannot be pressed is not pressed",
       [](KeyScreen& s) { s.buttons["Begin"]->interactable = false; }, Key::Space, "none"},
      {"a cancel button whose picture is off (a hidden control) is not pressed",
       [](KeyScreen& s) { s.buttons["Pause"]->GetComponent<Image>()->SetEnabled(false); }, Key::Escape, "none"},
      {"a default in a group that takes no pointers is not pressed",
       [](KeyScreen& s) { s.buttons["Begin"]->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false; },
       Key::Return, "none"},
      {"a default under a fully transparent group is not pressed",
       [](KeyScreen& s) { s.buttons["Begin"]->gameObject().AddComponent<CanvasGroup>().alpha = 0; }, Key::Return,
       "none"},
      {"an overlay covers the screen's buttons", [](KeyScreen& s) { s.Overlay(false); }, Key::Return, "none"},
      {"an overlay's own default is pressed instead", [](KeyScreen& s) { s.Overlay(true); }, Key::Return, "Resume"},
      {"an overlay's own cancel button takes Escape", [](KeyScreen& s) { s.Overlay(true); }, Key::Escape, "Resume"},
      {"a focused button under an overlay gives way to the overlay's default",
       [](KeyScreen& s) {
         s.Tap(KeyScreen::At(400, -200));
         s.clicks["Other"] = 0;
         // The overlay comes after the tap, so Other still has been focused but is now covered.
         // Focus alone is not enough to be pressed.
         s.Overlay(true);
       },
       Key::Space, "Resume"},
      {"of two defaults on show, the one on the higher canvas",
       [](KeyScreen& s) {
         GameObject& top = s.MakeCanvas("Top", 5);
         // Placed away from Begin, so both defaults could be pressed by a pointer and only the
         // canvas order decides between them.
         s.Add("TopBegin", top, {-600, 300}).isDefault = true;
         s.e.RunPendingStarts();
       },
       Key::Return, "TopBegin"},
      {"of two defaults on one canvas, the one drawn later",
       [](KeyScreen& s) {
         s.Add("LaterBegin", *s.canvas, {-600, 300}).isDefault = true;
         s.e.RunPendingStarts();
       },
       Key::Return, "LaterBegin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new screen for each case, so no clicks, focus or hidden buttons carry over.
    KeyScreen s;
    c.setup(s);
    s.Press(c.key);
    EXPECT_EQ(s.Clicked(), c.clicked);
  }
}

TEST(UiKeys, OnePressIsOneClickAndAHeldKeyDoesNotRepeat) {
  KeyScreen s;
  s.e.input.SetKey(Key::Return, true);
  // Half a second of frames with the key held. Only the first one, where the key goes down, may
  // click.
  for (int i = 0; i < 30; ++i) s.e.Frame(1.0f / 60);
  s.e.input.SetKey(Key::Return, false);
  s.e.Frame(1.0f / 60);
  EXPECT_EQ(s.Clicked(), "Begin");
  // Enter and Space together are one press of the default.
  s.e.input.SetKey(Key::Return, true);
  s.e.input.SetKey(Key::Space, true);
  s.e.Frame(1.0f / 60);
  // One click from the held key before and one from this frame. Counting the two keys separately
  // would give "Beginx3".
  EXPECT_EQ(s.Clicked(), "Beginx2");
}

// Escape that hides the screen it pressed on does not also press what the hiding revealed
// in the same frame, and the next Escape does.
TEST(UiKeys, TheScreenThatAClickLeavesDecidesTheNextPress) {
  KeyScreen s;
  GameObject& cover = s.Overlay(true);
  // Hiding the cover uncovers Pause, which is also a cancel button, while the Escape that caused
  // it is still being handled. Pause may be pressed only by the second Escape. The last string is
  // in name order, not in the order of the clicks.
  s.buttons["Resume"]->AddListener([&cover] { cover.SetActive(false); });
  s.Press(Key::Escape);
  EXPECT_EQ(s.Clicked(), "Resume");
  s.Press(Key::Escape);
  EXPECT_EQ(s.Clicked(), "Pause,Resume");
}

} // namespace
} // namespace cs::uitest
