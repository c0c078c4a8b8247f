// The on-screen wheel and brake button, driven by pointer events as the event system
// delivers them.
#include <gtest/gtest.h>

#include <cmath>

#include "driving/VirtualButton.h"
#include "driving/VirtualWheel.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

using namespace cs;

namespace {

// Puts a wheel and a brake button on one canvas inside a real engine, so tests can reach them in
// two ways. Some call the handlers directly with an event made by At(), which checks the component
// alone. Others go through Pointer(), which also covers hit testing and the routing of each
// finger. The raw pointers refer to objects living in the engine member, so they are valid only as
// long as the scene is.
struct ControlsScene {
  Engine engine;
  VirtualWheel* wheel = nullptr;
  RectTransform* wheelRect = nullptr;
  VirtualButton* button = nullptr;
  Image* buttonImage = nullptr;
  std::shared_ptr<const Sprite> normal = std::make_shared<Sprite>();
  std::shared_ptr<const Sprite> held = std::make_shared<Sprite>();

  // Objects and fields are set up between BeginBatch and EndBatch, so waking components meet a
  // finished scene; pending starts then run before a test sends its first event.
  explicit ControlsScene(bool withHeldSprite = true) {
    engine.BeginBatch();
    GameObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& w = engine.CreateObject("Wheel", &canvas.transform());
    wheelRect = &w.AddComponent<RectTransform>();
    wheelRect->anchorMin = wheelRect->anchorMax = {0.25f, 0.3f};
    wheelRect->sizeDelta = {300, 300};
    w.AddComponent<Image>();
    // The picture has to be the wheel's first child, because FindsItsImagesAtCreation compares
    // wheelImg with child 0.
    GameObject& pic = engine.CreateObject("WheelPicture", &w.transform());
    pic.AddComponent<RectTransform>().sizeDelta = {300, 300};
    // The picture covers the wheel's whole 300 by 300 area, so it is taken out of hit testing and
    // presses land on the wheel object itself.
    pic.AddComponent<Image>().raycastTarget = false;
    wheel = &w.AddComponent<VirtualWheel>();

    GameObject& b = engine.CreateObject("BrakeBTN", &canvas.transform());
    auto& r = b.AddComponent<RectTransform>();
    r.anchorMin = r.anchorMax = {0.8f, 0.3f};
    r.sizeDelta = {200, 200};
    buttonImage = &b.AddComponent<Image>();
    buttonImage->sprite = normal;
    button = &b.AddComponent<VirtualButton>();
    button->myImage = buttonImage;
    button->defaultSprite = normal;
    if (withHeldSprite) button->heldSprite = held;
    engine.EndBatch();
    engine.RunPendingStarts();
  }

  // The local origin is the pivot, and w = 1 lets the matrix's translation apply. Angles in these
  // tests are measured from this point.
  Vec2 WheelPivotOnScreen() const { return Vec2(wheelRect->LocalToScreen() * Vec4(0, 0, 0, 1)); }
  // Works from the rectangle, not the pivot, so it gives the middle wherever the pivot sits. With
  // a local x of -100 and a width of 200, the middle is at 0.
  Vec2 ButtonCentre() const {
    RectTransform* r = button->rt;
    Rect rc = r->rect();
    return Vec2(r->LocalToScreen() * Vec4(rc.x + rc.width / 2, rc.y + rc.height / 2, 0, 1));
  }
  // Pushing only queues the event; the frame that follows delivers it. The id tells fingers apart,
  // so a press, its moves and its release must share one.
  void Pointer(int id, PointerPhase phase, Vec2 at) {
    engine.input.PushPointer({id, phase, at});
    engine.Frame(1.0f / 60);
  }
};

PointerEventData At(Vec2 p) {
  PointerEventData e;
  e.position = p;
  e.pressPosition = p;
  return e;
}

} // namespace

TEST(VirtualWheel, FindsItsImagesAtCreation) {
  ControlsScene s;
  EXPECT_EQ(s.wheel->bgImg, s.wheel->gameObject().GetComponent<Image>());
  ASSERT_NE(s.wheel->wheelImg, nullptr);
  EXPECT_EQ(&s.wheel->wheelImg->gameObject(), &s.wheel->transform().GetChild(0)->gameObject());
  EXPECT_FLOAT_EQ(s.wheel->Rotation(), 0);
}

// Rotation is counter-clockwise in degrees, 0 being straight up, and is kept within 0 to 360. It
// equals the usual angle from the right-hand axis minus 90: right is 0 - 90, wrapped to 270, and
// lower left is -135 - 90 = -225, wrapped to 135. On the pivot there is no direction, and the
// expected result is the same as for right.
TEST(VirtualWheel, KnobPointsAtTheFinger) {
  struct Case {
    const char* name;
    Vec2 fromPivot;
    float rotation;
  };
  const Case cases[] = {
      {"above", {0, 100}, 0},      {"right", {100, 0}, 270},   {"left", {-100, 0}, 90},
      {"on the pivot", {0, 0}, 270}, {"below", {0, -80}, 180}, {"lower left", {-50, -50}, 135},
      {"far outside the rectangle, upper right", {900, 900}, 315},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControlsScene s;
    PointerEventData e = At(s.WheelPivotOnScreen() + c.fromPivot);
    s.wheel->OnPointerDown(e); // a tap already turns the wheel
    EXPECT_NEAR(s.wheel->Rotation(), c.rotation, 1e-3f);
    // The picture's world rotation is a pure turn about the screen axis.
    Vec3 eul = EulerAngles(s.wheel->wheelImg->transform().rotation());
    // Folds the angle into a range around zero, since a tiny negative turn may read as nearly 360.
    // For example 359.9999 becomes 179.9999 after the modulo and then -0.0001, which passes.
    EXPECT_NEAR(std::fmod(eul.x + 180.0f, 360.0f) - 180.0f, 0, 1e-3f);
    EXPECT_NEAR(std::fmod(eul.y + 180.0f, 360.0f) - 180.0f, 0, 1e-3f);
  }
}

// The three positions would give 270, 90 and 0, so a final 90 proves that the drag counted and the
// release point did not. The extra frames show that the wheel does not turn back by itself.
TEST(VirtualWheel, ReleaseKeepsTheLastAngle) {
  ControlsScene s;
  PointerEventData down = At(s.WheelPivotOnScreen() + Vec2(100, 0));
  s.wheel->OnPointerDown(down);
  PointerEventData drag = At(s.WheelPivotOnScreen() + Vec2(-100, 0));
  s.wheel->OnDrag(drag);
  EXPECT_NEAR(s.wheel->Rotation(), 90, 1e-3f);
  PointerEventData up = At(s.WheelPivotOnScreen() + Vec2(0, 100));
  s.wheel->OnPointerUp(up);
  s.engine.RunFrames(5);
  EXPECT_NEAR(s.wheel->Rotation(), 90, 1e-3f);
}

TEST(VirtualWheel, PointerEventsThroughTheEventSystem) {
  ControlsScene s;
  Vec2 pivot = s.WheelPivotOnScreen();
  s.Pointer(1, PointerPhase::Down, pivot + Vec2(100, 0));
  EXPECT_NEAR(s.wheel->Rotation(), 270, 1e-3f);
  // A drag that leaves the wheel's rectangle still turns it.
  s.Pointer(1, PointerPhase::Move, pivot + Vec2(-700, 0));
  EXPECT_NEAR(s.wheel->Rotation(), 90, 1e-3f);
  // Released where the last move ended, with the stick left at rest, so nothing gives the wheel a
  // new direction in the following frames.
  s.Pointer(1, PointerPhase::Up, pivot + Vec2(-700, 0));
  s.engine.RunFrames(3);
  EXPECT_NEAR(s.wheel->Rotation(), 90, 1e-3f);
}

TEST(VirtualWheel, GamepadStickPointsLikeAFinger) {
  struct Case {
    Vec2 stick;
    float rotation;
  };
  const Case cases[] = {{{1, 0}, 270}, {{-1, 0}, 90}, {{0, 1}, 0}, {{0, -0.9f}, 180}, {{0.6f, 0.6f}, 315}};
  for (const Case& c : cases) {
    ControlsScene s;
    // Up and to the left gives 45 degrees, which is none of the expected results, so a stick that
    // was ignored would fail every case.
    PointerEventData e = At(s.WheelPivotOnScreen() + Vec2(-50, 50)); // start somewhere else
    s.wheel->OnPointerDown(e);
    s.engine.input.stick = c.stick;
    // The stick is polled during a frame, so setting it has no effect until one runs.
    s.engine.Frame(1.0f / 60);
    EXPECT_NEAR(s.wheel->Rotation(), c.rotation, 1e-3f) << c.stick.x << "," << c.stick.y;
  }
}

// If this deflection counted, the wheel would turn to 315 as in the diagonal case above; it must
// stay at the 90 set by touch. Together with that case, whose length is about 0.85, this places
// the threshold between the two.
TEST(VirtualWheel, SmallStickDeflectionIsIgnored) {
  ControlsScene s;
  PointerEventData e = At(s.WheelPivotOnScreen() + Vec2(-100, 0));
  s.wheel->OnPointerDown(e);
  s.engine.input.stick = {0.35f, 0.35f}; // length 0.49
  s.engine.RunFrames(3);
  EXPECT_NEAR(s.wheel->Rotation(), 90, 1e-3f);
}

TEST(VirtualButton, PressScalesAndReportsPressed) {
  ControlsScene s;
  // Checked with ASSERT because ButtonCentre() dereferences rt on the next line.
  ASSERT_EQ(s.button->rt, s.button->gameObject().GetComponent<RectTransform>());
  PointerEventData e = At(s.ButtonCentre());
  s.button->OnPointerDown(e);
  EXPECT_TRUE(s.button->isPressed);
  EXPECT_EQ(s.button->transform().localScale, Vec3(1.12f));
  s.button->OnPointerUp(e);
  EXPECT_FALSE(s.button->isPressed);
  EXPECT_EQ(s.button->transform().localScale, Vec3(1.0f));
}

TEST(VirtualButton, PointerEventsThroughTheEventSystem) {
  ControlsScene s;
  s.Pointer(2, PointerPhase::Down, s.ButtonCentre());
  EXPECT_TRUE(s.button->isPressed);
  // The wheel works at the same time with another finger.
  s.Pointer(3, PointerPhase::Down, s.WheelPivotOnScreen() + Vec2(100, 0));
  EXPECT_TRUE(s.button->isPressed);
  EXPECT_NEAR(s.wheel->Rotation(), 270, 1e-3f);
  // This release carries id 2, so it ends only the button's press, while finger 3 is still down on
  // the wheel.
  s.Pointer(2, PointerPhase::Up, s.ButtonCentre());
  EXPECT_FALSE(s.button->isPressed);
}

TEST(VirtualButton, HeldPictureOnlyAfterMoreThanSixTenths) {
  ControlsScene s;
  PointerEventData e = At(s.ButtonCentre());
  s.button->OnPointerDown(e);
  // Two equal steps add up to exactly 0.6f in floating point, so the limit itself is tested
  // without rounding noise. The next 0.01 s takes the time past it.
  s.engine.Frame(0.3f);
  s.engine.Frame(0.3f);
  EXPECT_FLOAT_EQ(s.button->downTime, 0.6f);
  EXPECT_EQ(s.buttonImage->sprite, s.normal) << "exactly 0.6 s is not yet a long press";
  s.engine.Frame(0.01f);
  EXPECT_EQ(s.buttonImage->sprite, s.held);
  s.button->OnPointerUp(e);
  // The picture is checked after one more frame, by which time the hold time must be back to zero
  // as well.
  s.engine.Frame(0.01f);
  EXPECT_EQ(s.buttonImage->sprite, s.normal);
  EXPECT_EQ(s.button->downTime, 0);
}

TEST(VirtualButton, WithoutHeldPictureNeverChangesPicture) {
  ControlsScene s(false);
  auto other = std::make_shared<Sprite>();
  s.buttonImage->sprite = other; // even an unexpected picture is left alone
  PointerEventData e = At(s.ButtonCentre());
  s.button->OnPointerDown(e);
  // Far longer than the 0.6 s limit, so only the missing held picture can explain why nothing is
  // swapped. Press state and scaling must still work without it.
  s.engine.RunSeconds(2);
  EXPECT_EQ(s.buttonImage->sprite, other);
  EXPECT_TRUE(s.button->isPressed);
  EXPECT_EQ(s.button->transform().localScale, Vec3(1.12f));
  s.button->OnPointerUp(e);
  s.engine.RunFrames(2);
  EXPECT_EQ(s.buttonImage->sprite, other);
}
