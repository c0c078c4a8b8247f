// Pointer routing: who gets down, drag, up and click, with several pointers at once, canvas
// order, canvas groups and objects that go away mid-press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"
#include "pointer_helper.h"
#include "ui_fixture.h"

using namespace cs;
using namespace cs::uitest;
using Strings = std::vector<std::string>;

namespace {

// The constructor runs before each test body, so canvas is already set when a test starts. The
// fixture only points at the canvas and does not own it.
struct Events : UiFixture {
  GameObject* canvas = nullptr;
  Events() { canvas = &MakeCanvas("Canvas"); }
};

} // namespace

// The steering dial and the brake are held by two fingers at once: each finger's drags and
// release reach its own control only.
TEST_F(Events, TwoPointersEachReachTheirOwnTarget) {
  // The wheel covers x -750 to -450 and the brake x 500 to 700, so no point used below lies on
  // both. A wrong event in either list can then only come from mixing up the pointer ids.
  GameObject& wheel = MakeRect("Wheel", *canvas, {-600, 0}, {300, 300});
  Probe& dial = wheel.AddComponent<Probe>();
  int brakes = 0;
  Button& brake = MakeButton("BrakeBTN", *canvas, {600, 0}, {200, 200}, &brakes);

  Press(e, At(-600, 0), 1);
  Press(e, At(600, 0), 2);
  EXPECT_TRUE(brake.pressed());
  MoveTo(e, At(-550, 40), 1);
  MoveTo(e, At(610, 10), 2); // the button has no drag handler; the dial must not see it
  // (610, 10) is still on the 200 wide brake, so the press holds and the tint stays.
  EXPECT_EQ(brake.CurrentTint(), brake.pressedColor);
  Release(e, At(610, 10), 2);
  EXPECT_EQ(brakes, 1);
  EXPECT_FALSE(brake.pressed());
  MoveTo(e, At(-500, 80), 1);
  Release(e, At(-500, 80), 1);

  // Each entry is the event kind and the pointer id, so an event of pointer 2 reaching the dial
  // would show here as an extra entry. The click at the end comes because (-500, 80) is still on
  // the wheel.
  EXPECT_EQ(dial.events, (Strings{"down 1", "drag 1", "drag 1", "up 1", "click 1"}));
  ASSERT_EQ(dial.data.size(), 5u);
  // A delta is the step since the pointer's previous event, not since the press: (-600, 0) to
  // (-550, 40) and then to (-500, 80) are both (50, 40). Measured from the press, the second would
  // be (100, 80). The dial adds up steps, while pressPosition stays at the first point.
  EXPECT_EQ(dial.data[1].delta, Vec2(50, 40));
  EXPECT_EQ(dial.data[2].delta, Vec2(50, 40));
  EXPECT_EQ(dial.data[2].pressPosition, At(-600, 0));
  EXPECT_EQ(dial.data[2].pointerPress, &wheel);
  EXPECT_EQ(dial.data[2].pressEventCamera, nullptr);
  EXPECT_EQ(brakes, 1);
}

// Both events are queued before a single frame, so the frame has to work through the queue in
// order. Looking only at where the pointer stands at the end of the frame would find it up and
// lose the tap.
TEST_F(Events, PressAndReleaseInOneFrameStillClick) {
  int clicks = 0;
  MakeButton("B", *canvas, {0, 0}, {100, 100}, &clicks);
  e.input.PushPointer({7, PointerPhase::Down, At(0, 0)});
  e.input.PushPointer({7, PointerPhase::Up, At(0, 0)});
  e.Frame(1 / 60.f);
  EXPECT_EQ(clicks, 1);
}

// The receiver of the drags is fixed by the press. Three steps from A to B give three drags on A
// even though the last ones lie outside its rectangle, and the up follows them there. Pointer 100
// is the id that the helpers use when none is given.
TEST_F(Events, DragThatLeavesTheRectangleStillReachesTheDraggedObject) {
  GameObject& a = MakeRect("A", *canvas, {-300, 0}, {100, 100});
  Probe& pa = a.AddComponent<Probe>();
  GameObject& b = MakeRect("B", *canvas, {300, 0}, {100, 100});
  Probe& pb = b.AddComponent<Probe>();

  ASSERT_TRUE(Drag(e, "A", At(300, 0), 3));
  EXPECT_EQ(pa.events, (Strings{"down 100", "drag 100", "drag 100", "drag 100", "up 100"}))
      << "released over B: no click on A";
  EXPECT_TRUE(pb.events.empty()) << "B was only passed over";
  // Entries 1 to 3 are the drags, so entry 3 is the last step and has to land exactly on the
  // target. Entry 4 is the up, which still names A as the pressed object although it happens over
  // B.
  EXPECT_EQ(pa.data[3].position, At(300, 0));
  EXPECT_EQ(pa.data[4].pointerPress, &a);
}

// These are raw screen points, left of the screen and far above its 1080 pixels, where no
// rectangle can be hit. The drag arrives only because the handler was remembered from the press.
// The release adds no drag of its own, hence the single position.
TEST_F(Events, DragOffTheScreenStillReachesTheDragHandler) {
  GameObject& w = MakeRect("Wheel", *canvas, {0, 0}, {100, 100});
  DragOnly& d = w.AddComponent<DragOnly>();
  Press(e, At(0, 0));
  MoveTo(e, {-50, 2000});
  Release(e, {-50, 2000});
  EXPECT_EQ(d.positions, (std::vector<Vec2>{{-50, 2000}}));
}

// The receivers are looked up from the hit object through its parents, each kind on its own.
TEST_F(Events, HandlersAreFoundUpThroughTheParents) {
  // Three nested layers: Outer takes presses, Mid takes only drags, and Icon is the picture that
  // is hit. Mid is made without a picture, so it can be reached only by the search upwards from
  // Icon and not by the raycast itself.
  GameObject& outer = MakeRect("Outer", *canvas, {0, 0}, {400, 400});
  Probe& press = outer.AddComponent<Probe>();
  GameObject& mid = MakeRect("Mid", outer, {0, 0}, {300, 300}, false);
  DragOnly& drag = mid.AddComponent<DragOnly>();
  GameObject& icon = MakeRect("Icon", mid, {0, 0}, {50, 50}); // hit, but handles nothing

  Press(e, At(0, 0));
  MoveTo(e, At(5, 5));
  Release(e, At(5, 5));
  EXPECT_EQ(press.events, (Strings{"down 100", "up 100", "click 100"})) << "the drag went to Mid, nearer";
  // pointerPress is the object whose handler took the press, not the object that was hit. Raycast
  // below gives the other one, the Icon.
  EXPECT_EQ(press.data[0].pointerPress, &outer);
  EXPECT_EQ(drag.positions, (std::vector<Vec2>{At(5, 5)}));
  EXPECT_EQ(e.ui().Raycast(At(0, 0)), &icon);

  // Disabled handlers are passed over as if absent.
  press.SetEnabled(false);
  // Top is now the uppermost hit at the centre, and its own Probe is disabled. The search passes
  // it, Mid with no press handler, and Outer with its disabled Probe, and ends at the canvas.
  MakeRect("Top", mid, {0, 0}, {10, 10}).AddComponent<Probe>().SetEnabled(false);
  Probe& fallback = canvas->AddComponent<Probe>();
  Press(e, At(0, 0));
  MoveTo(e, At(6, 6));
  Release(e, At(0, 0));
  // Still the three events of the first gesture. The drags are looked up separately, so Mid gets
  // its second position while the presses go to the canvas.
  EXPECT_EQ(press.events.size(), 3u);
  EXPECT_EQ(fallback.events, (Strings{"down 100", "up 100", "click 100"}));
  EXPECT_EQ(drag.positions.size(), 2u);
}

// The click handler has no down handler beside it, so the press has to fall back to the object
// that would take the click. Without that fallback pointerPress would be null at the release and
// nothing would match for a click. Cover lies on top and is what the ray hits, so the handler is
// also found through a parent.
TEST_F(Events, ClickHandlerWithoutDownHandlerTakesThePress) {
  struct ClickOnly : Component, IPointerClickHandler {
    int clicks = 0;
    void OnPointerClick(PointerEventData& d) override {
      ++clicks;
      EXPECT_EQ(d.pointerPress, &gameObject());
    }
  };
  GameObject& o = MakeRect("O", *canvas, {0, 0}, {100, 100});
  ClickOnly& c = o.AddComponent<ClickOnly>();
  MakeRect("Cover", o, {0, 0}, {100, 100});
  TapAt(e, At(0, 0));
  EXPECT_EQ(c.clicks, 1);
}

// One press and release, each at its own point, with the clicks expected on buttons A and B.
struct ClickCase {
  const char* name;
  Vec2 down, up;
  int wantA, wantB;
};

class ClickRelease : public Events, public ::testing::WithParamInterface<ClickCase> {};

// A covers -50 to 50 on both axes and B covers x 250 to 350. A click needs the same button under
// the down and under the up. A release at (50, 50) is exactly A's corner and still counts as on
// it, while a press at (0, 200) hits nothing, so releasing on A afterwards gives no click.
TEST_P(ClickRelease, ClickOnlyWhenReleasedOverTheSameButton) {
  const ClickCase& c = GetParam();
  int a = 0, b = 0;
  Button& ba = MakeButton("A", *canvas, {0, 0}, {100, 100}, &a);
  MakeButton("B", *canvas, {300, 0}, {100, 100}, &b);
  Press(e, c.down);
  Release(e, c.up);
  EXPECT_EQ(a, c.wantA);
  EXPECT_EQ(b, c.wantB);
  EXPECT_FALSE(ba.pressed()) << "the up reaches the pressed button wherever it happens";
}

// The values are built outside any test object, which is why At is called as a static function.
// The case name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClickRelease,
                         ::testing::Values(ClickCase{"inside", UiFixture::At(0, 0), UiFixture::At(40, -40), 1, 0},
                                           ClickCase{"on_the_edge", UiFixture::At(0, 0), UiFixture::At(50, 50), 1, 0},
                                           ClickCase{"outside_on_nothing", UiFixture::At(0, 0), UiFixture::At(0, 200), 0, 0},
                                           ClickCase{"outside_on_another_button", UiFixture::At(0, 0), UiFixture::At(300, 0), 0, 0},
                                           ClickCase{"pressed_elsewhere_released_on_it", UiFixture::At(0, 200), UiFixture::At(0, 0), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- top-most target ---------------------------------------------------------------------

struct OrderCase {
  const char* name;
  int firstOrder, secondOrder; // sorting orders of the canvas made first and second
  const char* want;
};

// Built on UiFixture and not on Events, so that the canvas Events makes does not join the two
// whose orders are compared.
class CanvasOrder : public UiFixture, public ::testing::WithParamInterface<OrderCase> {};

// First covers x -100 to 100 and Second x -50 to 150. The tap at 25 is on both, and -90 is on
// First alone.
TEST_P(CanvasOrder, SortingOrderThenHierarchyDecidesTheTopMostTarget) {
  const OrderCase& c = GetParam();
  int first = 0, second = 0;
  MakeButton("First", MakeCanvas("C1", c.firstOrder), {0, 0}, {200, 200}, &first);
  MakeButton("Second", MakeCanvas("C2", c.secondOrder), {50, 0}, {200, 200}, &second);
  GameObject* hit = e.ui().Raycast(At(25, 0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, c.want);
  TapAt(e, At(25, 0));
  // A sum of one shows that exactly one button took the tap. The next line then shows that it is
  // the one the raycast named.
  EXPECT_EQ(first + second, 1);
  EXPECT_EQ(std::string(c.want) == "First" ? first : second, 1);
  // Outside the overlap the lower canvas is still reachable.
  EXPECT_EQ(e.ui().Raycast(At(-90, 0))->name, "First");
}

// The higher order wins whichever canvas was made first, and orders may be negative. Only at equal
// orders does the place in the hierarchy decide, and then the later canvas is on top.
INSTANTIATE_TEST_SUITE_P(Cases, CanvasOrder,
                         ::testing::Values(OrderCase{"higher_second", 0, 1, "Second"},
                                           OrderCase{"higher_first", 3, -2, "First"},
                                           OrderCase{"equal_later_wins", 4, 4, "Second"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The checks peel the stack from the top. Front is switched off, then Back's picture stops being a
// target, then the whole canvas goes, and each step shows what lies beneath. The order matters,
// since every expectation builds on the switches before it.
TEST_F(Events, LaterSiblingsAndChildrenAreOnTop) {
  GameObject& back = MakeRect("Back", *canvas, {0, 0}, {400, 400});
  GameObject& front = MakeRect("Front", *canvas, {0, 0}, {200, 200});
  // Child spans 125 to 175 on both axes, clear of Front, which ends at 100. It is therefore hit
  // because it is drawn over its parent Back, not because of its order against Front.
  GameObject& child = MakeRect("Child", back, {150, 150}, {50, 50});
  EXPECT_EQ(e.ui().Raycast(At(0, 0)), &front);
  EXPECT_EQ(e.ui().Raycast(At(150, 150)), &child) << "child of the back panel, outside Front";
  EXPECT_EQ(e.ui().Raycast(At(-150, 0)), &back);
  front.SetActive(false);
  EXPECT_EQ(e.ui().Raycast(At(0, 0)), &back) << "inactive objects are not hit";
  // Only Back itself stops taking hits. Its child has a picture of its own and is still found by
  // the next check.
  back.GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(e.ui().Raycast(At(0, 0)), nullptr);
  EXPECT_EQ(e.ui().Raycast(At(150, 150)), &child);
  canvas->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(e.ui().Raycast(At(150, 150)), nullptr) << "a disabled canvas takes nothing";
}

// The label is a later sibling of the same size, so it lies over the whole button. If text took
// hits, the search for a handler would climb from the label to the canvas and never meet the
// button, and the click would be lost.
TEST_F(Events, TextIsNotARaycastTargetByDefault) {
  int clicks = 0;
  MakeButton("B", *canvas, {0, 0}, {300, 100}, &clicks);
  GameObject& label = MakeRect("Label", *canvas, {0, 0}, {300, 100}, false);
  label.AddComponent<Text>().text = "Begin";
  TapAt(e, At(0, 0));
  EXPECT_EQ(clicks, 1);
}

// After the quarter turn the 400 by 20 bar covers x -10 to 10 and y -200 to 200. (150, 0) would be
// inside the unturned bar and (0, 150) outside it, so a hit test that ignored rotation would fail
// both taps.
TEST_F(Events, RotatedTargetIsHitByItsTurnedRectangle) {
  GameObject& bar = MakeRect("Bar", *canvas, {0, 0}, {400, 20});
  Probe& p = bar.AddComponent<Probe>();
  bar.transform().localRotation = AngleAxis(90, {0, 0, 1});
  TapAt(e, At(150, 0));
  EXPECT_TRUE(p.events.empty());
  TapAt(e, At(0, 150));
  EXPECT_EQ(p.events, (Strings{"down 100", "up 100", "click 100"}));
}

// --- canvas groups -----------------------------------------------------------------------

struct GroupCase {
  // A group on a full-screen panel over a button, with one button inside the panel. The flag
  // swallowed means that the group itself answers the raycast, so neither button is clicked.
  const char* name;
  float alpha;
  bool blocksRaycasts, blocksWhenTransparent;
  int wantUnder, wantInner; // clicks of the button below the overlay and inside it
  bool swallowed;
};

class GroupBlocking : public UiFixture, public ::testing::WithParamInterface<GroupCase> {};

// There are three outcomes. The group is visible and its inner button is clicked, or it is
// transparent and eats the tap, or it steps aside together with its children and the button on the
// lower canvas is clicked. In the first and third the raycast gives a button, and only in the
// second the panel.
TEST_P(GroupBlocking, OverlayGroupDecidesWhoGetsThePointer) {
  const GroupCase& c = GetParam();
  int under = 0, inner = 0;
  Button& below = MakeButton("Under", MakeCanvas("Game", 0), {0, 0}, {200, 200}, &under);
  GameObject& overlay = MakeCanvas("Overlay", 10);
  GameObject& panel = MakeRect("Panel", overlay, {0, 0}, {1920, 1080});
  CanvasGroup& g = panel.AddComponent<CanvasGroup>();
  g.alpha = c.alpha;
  g.blocksRaycasts = c.blocksRaycasts;
  g.blocksWhenTransparent = c.blocksWhenTransparent;
  MakeButton("Inner", panel, {0, 0}, {100, 100}, &inner);

  TapAt(e, At(0, 0));
  EXPECT_EQ(under, c.wantUnder);
  EXPECT_EQ(inner, c.wantInner);
  EXPECT_FALSE(below.pressed());
  GameObject* hit = e.ui().Raycast(At(0, 0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit == &panel, c.swallowed) << "a swallowing group is the raycast's answer";
  // Pointer over UI either way: something took the point.
  e.input.PushPointer({3, PointerPhase::Down, At(0, 0)});
  e.Frame(1 / 60.f);
  EXPECT_TRUE(e.ui().IsPointerOverUI(3));
}

// An alpha of 0.001 already counts as transparent while 0.05 counts as visible, so the limit lies
// between them and is not exactly zero. With blocksRaycasts off the inner button gets nothing
// either, whatever the alpha.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupBlocking,
    ::testing::Values(GroupCase{"visible_blocks", 1, true, true, 0, 1, false},
                      GroupCase{"transparent_swallows", 0, true, true, 0, 0, true},
                      GroupCase{"nearly_transparent_swallows", 0.001f, true, true, 0, 0, true},
                      GroupCase{"faint_but_visible", 0.05f, true, true, 0, 1, false},
                      GroupCase{"transparent_lets_through", 0, true, false, 1, 0, false},
                      GroupCase{"not_blocking", 1, false, true, 1, 0, false},
                      GroupCase{"not_blocking_transparent", 0, false, true, 1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The alphas along the parents combine: 0 on Outer and 1 on Inside leave nothing visible. The
// group that answers is Outer, not the nearest one. Outer and Inside have no picture, so the tap
// is swallowed only where the Inner button is, within 50 of the centre. (90, 90) is past that but
// still on Under, which reaches to 100.
TEST_F(UiFixture, TransparentParentGroupSwallowsForItsWholeSubtree) {
  int under = 0, inner = 0;
  MakeButton("Under", MakeCanvas("Game", 0), {0, 0}, {200, 200}, &under);
  GameObject& overlay = MakeCanvas("Fade", 1);
  GameObject& outer = MakeRect("Outer", overlay, {0, 0}, {600, 600}, false);
  outer.AddComponent<CanvasGroup>().alpha = 0;
  GameObject& inside = MakeRect("Inside", outer, {0, 0}, {300, 300}, false);
  inside.AddComponent<CanvasGroup>().alpha = 1; // fully opaque itself, invisible through its parent
  MakeButton("Inner", inside, {0, 0}, {100, 100}, &inner);
  TapAt(e, At(0, 0));
  EXPECT_EQ(under + inner, 0);
  EXPECT_EQ(e.ui().Raycast(At(0, 0)), &outer);
  // Where the overlay has no target the pointer reaches the game below.
  TapAt(e, At(90, 90));
  EXPECT_EQ(under, 1);
}

TEST_F(UiFixture, DisabledCanvasGroupHasNoEffect) {
  int under = 0;
  MakeButton("Under", MakeCanvas("Game", 0), {0, 0}, {200, 200}, &under);
  GameObject& panel = MakeRect("Panel", MakeCanvas("Overlay", 1), {0, 0}, {400, 400});
  CanvasGroup& g = panel.AddComponent<CanvasGroup>();
  // With the group enabled this setting would let the tap through to Under. Disabling the
  // component has to cancel it, which leaves the panel's picture as an ordinary blocker.
  g.blocksRaycasts = false;
  g.SetEnabled(false);
  TapAt(e, At(0, 0));
  EXPECT_EQ(under, 0) << "the panel's image blocks as if it had no group";
}

// --- pointer state -----------------------------------------------------------------------

TEST_F(Events, ReceiverDestroyedMidPressGetsNothingMore) {
  GameObject& a = MakeRect("A", *canvas, {0, 0}, {100, 100});
  // No reference to the Probe is kept, because it must not be read once its object is destroyed.
  // The test passes if the later move and release run without touching the old receiver.
  a.AddComponent<Probe>();
  Press(e, At(0, 0));
  e.Destroy(a);
  e.Frame(1 / 60.f);
  MoveTo(e, At(10, 10));
  Release(e, At(10, 10));
  EXPECT_EQ(e.Find("A"), nullptr);
  EXPECT_FALSE(e.ui().IsPointerOverUI(kBotPointer));
}

// The button is hidden between down and up, so the up that normally ends its pressed state is not
// delivered. The state has to end some other way, or the button would come back looking held. It
// is shown again before the check for that reason.
TEST_F(Events, DeactivatedReceiverGetsNoUpButItsButtonLetsGo) {
  int clicks = 0;
  Button& b = MakeButton("B", *canvas, {0, 0}, {100, 100}, &clicks);
  Press(e, At(0, 0));
  EXPECT_TRUE(b.pressed());
  b.gameObject().SetActive(false);
  Release(e, At(0, 0));
  b.gameObject().SetActive(true);
  EXPECT_FALSE(b.pressed());
  EXPECT_EQ(clicks, 0);
}

// Both downs use the same pointer id. The second one first closes the old press with an up on A,
// so that A is not left held, but gives no click there. B then starts a press of its own, and its
// drag, up and click follow as usual.
TEST_F(Events, SecondDownWithoutUpEndsTheFirstPress) {
  GameObject& a = MakeRect("A", *canvas, {-300, 0}, {100, 100});
  Probe& pa = a.AddComponent<Probe>();
  GameObject& b = MakeRect("B", *canvas, {300, 0}, {100, 100});
  Probe& pb = b.AddComponent<Probe>();
  Press(e, At(-300, 0));
  Press(e, At(300, 0)); // the release of the first press was lost
  MoveTo(e, At(310, 0));
  Release(e, At(310, 0));
  EXPECT_EQ(pa.events, (Strings{"down 100", "up 100"}));
  EXPECT_EQ(pb.events, (Strings{"down 100", "drag 100", "up 100", "click 100"}));
}

TEST_F(Events, StrayMovesAndUpsAreIgnored) {
  GameObject& a = MakeRect("A", *canvas, {0, 0}, {100, 100});
  Probe& p = a.AddComponent<Probe>();
  // Moving without a press tracks what lies under the pointer but sends no drag. The up of pointer
  // 5, which never went down, is on A as well and still must not produce an event or leave a state
  // behind for that id.
  MoveTo(e, At(0, 0), 0); // mouse hovering
  EXPECT_TRUE(e.ui().IsPointerOverUI(0));
  Release(e, At(0, 0), 5);
  EXPECT_TRUE(p.events.empty());
  EXPECT_FALSE(e.ui().IsPointerOverUI(5));
}

TEST_F(Events, NonFinitePositionIsLoggedAndDropped) {
  GameObject& a = MakeRect("A", *canvas, {0, 0}, {100, 100});
  Probe& p = a.AddComponent<Probe>();
  Press(e, At(0, 0));
  // The bad move is dropped by itself and does not end the press. There is no drag in the list,
  // and the release still gives a click because the press on A was kept.
  MoveTo(e, {std::nanf(""), 3});
  Release(e, At(0, 0));
  EXPECT_EQ(p.events, (Strings{"down 100", "up 100", "click 100"}));
  EXPECT_TRUE(e.log.ContainsSubstring("non-finite position"));
}

TEST_F(Events, SceneLoadDropsPointerState) {
  int clicks = 0;
  // The builder runs again at each load and makes a new button every time. The counter lives in
  // the test and is captured by reference, so it adds up the clicks of both copies.
  e.RegisterScene("Menu", 0, [&](Engine& eng) {
    GameObject& c = eng.CreateObject("Canvas");
    c.AddComponent<RectTransform>();
    c.AddComponent<Canvas>();
    GameObject& b = eng.CreateObject("Begin", &c.transform());
    b.AddComponent<RectTransform>().sizeDelta = {200, 200};
    b.AddComponent<Image>();
    b.AddComponent<Button>().AddListener([&] { ++clicks; });
  });
  e.LoadSceneNow("Menu");
  ASSERT_TRUE(Tap(e, "Begin"));
  EXPECT_EQ(clicks, 1);
  // The tap left the button selected, which makes the null check after the second load meaningful.
  // The press that follows is left open on purpose, so that the load happens while a pointer is
  // down.
  EXPECT_NE(e.ui().selected(), nullptr);
  Press(e, At(0, 0));
  e.LoadSceneNow("Menu");
  EXPECT_EQ(e.ui().selected(), nullptr);
  Release(e, At(0, 0)); // belongs to the old scene: no click on the new button
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(Tap(e, "Begin"));
  EXPECT_EQ(clicks, 2);
}

namespace {

// Drag handlers whose drag part sits at different places in their classes: each says who
// it is, so a delivery that reached the wrong part (or the wrong component) shows.
struct DragLog {
  // The log is not owned and must be set before the first drag. All handlers of the test write to
  // the same list, which also shows their order across objects.
  std::vector<std::string>* out = nullptr;
  std::string who;
};
struct PlainDrag : Component, IDragHandler, DragLog {
  void OnDrag(PointerEventData&) override { out->push_back(who); }
};
// A base with virtual functions and some data. Placed before a handler base, it moves that base to
// another offset inside the object.
struct Padding {
  virtual ~Padding() = default;
  double pad[5] = {};
};
// IDragHandler comes after the down handler and Padding here, but right after Component in
// PlainDrag. A pointer adjusted for one class and used on the other would reach the wrong part and
// not log the right name.
struct DeepDrag : Component, IPointerDownHandler, Padding, IDragHandler, DragLog {
  void OnPointerDown(PointerEventData&) override {}
  void OnDrag(PointerEventData&) override { out->push_back(who); }
};
// The plus sign shows that the override of the most derived class ran, and not the one it
// inherits.
struct DeeperDrag : DeepDrag {
  int more = 0;
  void OnDrag(PointerEventData&) override { out->push_back(who + "+"); }
};
// Looks much like the drag classes but has no drag part, so it has to be passed over when drags
// are delivered.
struct NoDrag : Component, Padding, IPointerDownHandler {
  void OnPointerDown(PointerEventData&) override {}
};

// T must derive from DragLog. The log has to outlive the last drag sent to the component.
template <class T> T& AddDrag(GameObject& o, std::vector<std::string>& log, std::string who) {
  T& c = o.AddComponent<T>();
  c.out = &log;
  c.who = std::move(who);
  return c;
}

} // namespace

// Drags go to each handler of the object, in component order, whatever class and however
// its handler part is laid out, also when the classes alternate from drag to drag.
TEST_F(Events, DragsReachEveryKindOfHandlerThroughItsOwnPart) {
  std::vector<std::string> log;
  GameObject& a = MakeRect("A", *canvas, {-400, 0}, {200, 200});
  a.AddComponent<NoDrag>();
  AddDrag<DeepDrag>(a, log, "a.deep");
  AddDrag<PlainDrag>(a, log, "a.plain");
  GameObject& b = MakeRect("B", *canvas, {0, 0}, {200, 200});
  AddDrag<DeeperDrag>(b, log, "b.deeper");
  GameObject& c = MakeRect("C", *canvas, {400, 0}, {200, 200});
  AddDrag<PlainDrag>(c, log, "c.plain");
  c.AddComponent<NoDrag>();

  Press(e, At(-400, 0), 1);
  Press(e, At(0, 0), 2);
  Press(e, At(400, 0), 3);
  // Each round moves all three pointers in turn, so the receiving class changes with every move. A
  // round logs four entries, since A has two handlers and B and C one each. The y value differs
  // between rounds, which makes each one a real move.
  for (int round = 0; round < 2; ++round) {
    MoveTo(e, At(-410, float(round)), 1);
    MoveTo(e, At(10, float(round)), 2);
    MoveTo(e, At(410, float(round)), 3);
  }
  // Added while pointer 3 is held down on C. The next move must reach both the old and the new
  // handler, so the list of handlers cannot be frozen at the press. In total the log holds 4 + 4 +
  // 2 entries.
  AddDrag<DeeperDrag>(c, log, "c.deeper"); // a class met before, on an object met before
  MoveTo(e, At(420, 5), 3);
  const Strings once{"a.deep", "a.plain", "b.deeper+", "c.plain"};
  Strings expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  expected.insert(expected.end(), {"c.plain", "c.deeper+"});
  EXPECT_EQ(log, expected);
}
