// Buttons (interactable, tints, clicks), canvas group alpha and the UI selection.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"
#include "pointer_helper.h"
#include "ui_fixture.h"

using namespace cs;
using namespace cs::uitest;

namespace {

// The canvas is made in the constructor, once the UiFixture base is ready, so each test body can
// hang its rects on it straight away.
struct Buttons : UiFixture {
  GameObject* canvas = nullptr;
  Buttons() { canvas = &MakeCanvas("Canvas"); }
};

} // namespace

// One row of the truth table. A click counts only when the button's own flag is on and no enabled
// group above it is switched off, so want is true with both groups off as long as their components
// are disabled.
struct InteractableCase {
  const char* name;
  bool own;
  bool parentGroup, grandparentGroup; // interactable flags of the groups above
  bool groupEnabled;                  // the groups' components enabled
  bool want;
};

class ButtonInteractable : public Buttons, public ::testing::WithParamInterface<InteractableCase> {};

// Puts the button under two nested groups and checks one rule at each stage: the query, the press,
// the tint while held, the release, a click made from code and the selection.
TEST_P(ButtonInteractable, NonInteractableButtonIgnoresClicks) {
  const InteractableCase& c = GetParam();
  GameObject& outer = MakeRect("Outer", *canvas, {0, 0}, {600, 600}, false);
  CanvasGroup& g1 = outer.AddComponent<CanvasGroup>();
  g1.interactable = c.grandparentGroup;
  GameObject& panel = MakeRect("Panel", outer, {0, 0}, {400, 400}, false);
  CanvasGroup& g2 = panel.AddComponent<CanvasGroup>();
  g2.interactable = c.parentGroup;
  // Disabling the components leaves their interactable flags as set, which lets the last case show
  // that a disabled group's flag is ignored.
  g1.SetEnabled(c.groupEnabled);
  g2.SetEnabled(c.groupEnabled);
  int clicks = 0;
  Button& b = MakeButton("B", panel, {0, 0}, {100, 100}, &clicks);
  b.interactable = c.own;

  EXPECT_EQ(b.IsInteractable(), c.want);
  Press(e, At(0, 0));
  EXPECT_EQ(b.pressed(), c.want);
  // Read between press and release, because the pressed colour shows only while the button is
  // held. A blocked button keeps its disabled colour under the finger.
  EXPECT_EQ(b.CurrentTint(), c.want ? b.pressedColor : b.disabledColor);
  Release(e, At(0, 0));
  EXPECT_EQ(clicks, c.want ? 1 : 0);
  b.Click(); // keyboard and pad navigation obey the same rule
  // The pointer tap gave 1 and Click() adds one more, making 2. A blocked button stays at 0 both
  // ways.
  EXPECT_EQ(clicks, c.want ? 2 : 0);
  EXPECT_EQ(e.ui().selected(), c.want ? &b.gameObject() : nullptr);
}

// The lambda turns each case's name into the test's suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonInteractable,
                         ::testing::Values(InteractableCase{"all_on", true, true, true, true, true},
                                           InteractableCase{"own_flag_off", false, true, true, true, false},
                                           InteractableCase{"parent_group_off", true, false, true, true, false},
                                           InteractableCase{"grandparent_group_off", true, true, false, true, false},
                                           InteractableCase{"groups_off_but_disabled", true, false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Buttons, TintFollowsState) {
  Button& b = MakeButton("B", *canvas, {0, 0}, {100, 100}, nullptr);
  EXPECT_EQ(b.targetGraphic, b.GetComponent<Image>());
  EXPECT_EQ(b.CurrentTint(), b.normalColor);
  Press(e, At(0, 0));
  EXPECT_EQ(b.CurrentTint(), b.pressedColor);
  MoveTo(e, At(500, 0));
  EXPECT_EQ(b.CurrentTint(), b.pressedColor) << "still held, even off the button";
  Release(e, At(500, 0));
  EXPECT_EQ(b.CurrentTint(), b.normalColor);
  // No frame runs between this change and the check, so the tint has to follow the flag at once.
  b.interactable = false;
  EXPECT_EQ(b.CurrentTint(), b.disabledColor);
}

// The last argument tells the pointers apart. Each finger presses and lifts on the button, so each
// gives its own click, 2 in all, while pressed() stays true until the second one lifts.
TEST_F(Buttons, TwoFingersOnOneButtonHoldItUntilBothLift) {
  int clicks = 0;
  Button& b = MakeButton("B", *canvas, {0, 0}, {200, 200}, &clicks);
  Press(e, At(-20, 0), 1);
  Press(e, At(20, 0), 2);
  Release(e, At(-20, 0), 1);
  EXPECT_TRUE(b.pressed());
  Release(e, At(20, 0), 2);
  EXPECT_FALSE(b.pressed());
  EXPECT_EQ(clicks, 2);
}

// The list grows while it is being run. The first tap gives "ab" and adds one "c" listener; the
// second appends "abc", making "ababc". That second tap adds another "c" listener, so a third
// would append two.
TEST_F(Buttons, ListenersRunInOrderAndMayAddListeners) {
  Button& b = MakeButton("B", *canvas, {0, 0}, {100, 100}, nullptr);
  std::string order;
  b.AddListener([&] {
    order += "a";
    b.AddListener([&] { order += "c"; }); // runs from the next click on
  });
  b.AddListener([&] { order += "b"; });
  ASSERT_TRUE(Tap(e, "B"));
  EXPECT_EQ(order, "ab");
  ASSERT_TRUE(Tap(e, "B"));
  EXPECT_EQ(order, "ababc");
}

TEST_F(Buttons, ListenerThatDisablesTheGroupStopsLaterClicks) {
  GameObject& panel = MakeRect("Panel", *canvas, {0, 0}, {400, 400}, false);
  CanvasGroup& g = panel.AddComponent<CanvasGroup>();
  int clicks = 0;
  Button& b = MakeButton("Begin", panel, {0, 0}, {100, 100}, &clicks);
  b.AddListener([&] { g.interactable = false; });
  ASSERT_TRUE(Tap(e, "Begin"));
  // Tap must still return true here although the group now blocks the button, so its result does
  // not say that a click was delivered. Only the count shows that, staying at 1.
  ASSERT_TRUE(Tap(e, "Begin"));
  EXPECT_EQ(clicks, 1);
}

// --- alpha -------------------------------------------------------------------------------

struct AlphaCase {
  const char* name;
  // The expected alpha is the product of the image's own alpha and those of the enabled groups:
  // 0.5 * 0.5 * 0.8 = 0.2, or 0.5 * 0.8 = 0.4 with the parent group disabled. The out-of-range row
  // would multiply to -3 unclamped, but must give 0.
  float own, parent, grandparent;
  bool parentGroupEnabled;
  float want;
};

class EffectiveAlpha : public Buttons, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(EffectiveAlpha, MultipliesParentGroups) {
  const AlphaCase& c = GetParam();
  GameObject& outer = MakeRect("Outer", *canvas, {0, 0}, {600, 600}, false);
  outer.AddComponent<CanvasGroup>().alpha = c.grandparent;
  GameObject& panel = MakeRect("Panel", outer, {0, 0}, {400, 400}, false);
  CanvasGroup& g = panel.AddComponent<CanvasGroup>();
  g.alpha = c.parent;
  g.SetEnabled(c.parentGroupEnabled);
  Image& img = MakeRect("Img", panel, {0, 0}, {100, 100}).AddComponent<Image>();
  img.color.a = c.own;
  // A tolerance is needed because products such as 0.5 * 0.5 * 0.8 need not be exact in float.
  EXPECT_NEAR(img.EffectiveAlpha(), c.want, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectiveAlpha,
                         ::testing::Values(AlphaCase{"opaque", 1, 1, 1, true, 1},
                                           AlphaCase{"product", 0.5f, 0.5f, 0.8f, true, 0.2f},
                                           AlphaCase{"disabled_group_ignored", 0.5f, 0.1f, 0.8f, false, 0.4f},
                                           AlphaCase{"faded_out", 1, 0, 1, true, 0},
                                           AlphaCase{"out_of_range_clamped", 2, 1.5f, -1, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- selection ---------------------------------------------------------------------------

TEST_F(Buttons, PressSelectsAButtonAndClearSelectionForgetsIt) {
  // The three rects lie 300 units or more apart and are 100 wide, so each tap can land on only one
  // of them.
  Button& a = MakeButton("A", *canvas, {-300, 0}, {100, 100}, nullptr);
  Button& b = MakeButton("B", *canvas, {300, 0}, {100, 100}, nullptr);
  GameObject& plain = MakeRect("Plain", *canvas, {0, 300}, {100, 100});
  EXPECT_EQ(e.ui().selected(), nullptr);
  ASSERT_TRUE(Tap(e, "A"));
  EXPECT_EQ(e.ui().selected(), &a.gameObject());
  e.ui().ClearSelection();
  EXPECT_EQ(e.ui().selected(), nullptr);

  Press(e, At(300, 0));
  EXPECT_EQ(e.ui().selected(), &b.gameObject()) << "selected on the press, before the release";
  Release(e, At(300, 0));
  e.ui().SetSelectedGameObject(&a.gameObject());
  EXPECT_EQ(e.ui().selected(), &a.gameObject());
  ASSERT_TRUE(Tap(e, "Plain"));
  EXPECT_EQ(e.ui().selected(), nullptr) << "a press on something else drops the selection";

  e.ui().SetSelectedGameObject(&plain);
  e.Destroy(plain);
  // The selection is checked after a frame has run, so the test does not require it to clear
  // within Destroy itself. The plain reference must not be used from here on.
  e.Frame(1 / 60.f);
  EXPECT_EQ(e.ui().selected(), nullptr) << "a destroyed selection reads as none";
}

// The icon covers the button's centre, so the press lands on the child and has to be passed up to
// the button for both the click and the selection. Tapping by position keeps the icon in the way.
TEST_F(Buttons, PressOnAChildOfAButtonSelectsTheButton) {
  int clicks = 0;
  Button& b = MakeButton("B", *canvas, {0, 0}, {300, 100}, &clicks);
  MakeRect("Icon", b.gameObject(), {0, 0}, {50, 50});
  TapAt(e, At(0, 0));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(e.ui().selected(), &b.gameObject());
}
