// Canvas scaling and rect layout: anchors, pivot, rotation and scale, nesting, and the
// screen <-> rect mapping the steering dial measures its angle with.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "ui_fixture.h"

using namespace cs;
using namespace cs::uitest;

namespace {

// Compares each axis by itself to a thousandth, since the corners come out of float matrix work.
// The text tells which corner and axis failed.
void ExpectNear(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what << " x";
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what << " y";
}

} // namespace

// --- canvas scale ------------------------------------------------------------------------

struct ScaleCase {
  // A screen size, the canvas settings and the scale factor they should give.
  const char* name;
  int screenW, screenH;
  Vec2 reference;
  float match;
  float want;
};

class CanvasScale : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

// The factor is (width ratio)^(1 - match) times (height ratio)^match. For a 1080 by 1920 screen
// the ratios are 0.5625 and 1.7778, and at match 0.5 the square root of their product is 1. A
// plain average would give about 1.17.
TEST_P(CanvasScale, FactorBlendsWidthAndHeightInLogSpace) {
  const ScaleCase& c = GetParam();
  e.screen.width = c.screenW;
  e.screen.height = c.screenH;
  GameObject& o = MakeCanvas("Canvas");
  Canvas& canvas = *o.GetComponent<Canvas>();
  canvas.referenceResolution = c.reference;
  canvas.matchWidthOrHeight = c.match;
  EXPECT_NEAR(canvas.scaleFactor(), c.want, 1e-4f);
  // The canvas rectangle is the whole screen in canvas units.
  Rect r = o.GetComponent<RectTransform>()->rect();
  // In the portrait_width case the factor is 0.5625, so the canvas is 1080 / 0.5625 = 1920 units
  // wide and about 3413 high. Multiplied back, this has to give the screen in pixels.
  EXPECT_NEAR(r.width * canvas.scaleFactor(), float(c.screenW), 1e-2f);
  EXPECT_NEAR(r.height * canvas.scaleFactor(), float(c.screenH), 1e-2f);
  Vec2 corners[4];
  // The corners come in the order bottom-left, top-left, top-right, bottom-right, and the other
  // tests here rely on it too.
  o.GetComponent<RectTransform>()->GetScreenCorners(corners);
  ExpectNear(corners[0], {0, 0}, "bottom-left");
  ExpectNear(corners[2], {float(c.screenW), float(c.screenH)}, "top-right");
}

// In wide_quarter only the width differs from the reference, so the height ratio of 1 drops out
// and 1.3333^0.75 is left. A match of 3 is held to 1 and gives the plain height ratio.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScale,
    ::testing::Values(ScaleCase{"same_as_reference", 1920, 1080, {1920, 1080}, 0.5f, 1.0f},
                      ScaleCase{"double", 3840, 2160, {1920, 1080}, 0.5f, 2.0f},
                      ScaleCase{"smaller_by_width", 1280, 720, {1920, 1080}, 0.0f, 2.0f / 3.0f},
                      // Portrait phone against a landscape reference: the three match values
                      // give the width ratio, the height ratio and their geometric mean.
                      ScaleCase{"portrait_width", 1080, 1920, {1920, 1080}, 0.0f, 0.5625f},
                      ScaleCase{"portrait_height", 1080, 1920, {1920, 1080}, 1.0f, 1920.0f / 1080.0f},
                      ScaleCase{"portrait_mean", 1080, 1920, {1920, 1080}, 0.5f, 1.0f},
                      ScaleCase{"wide_quarter", 2560, 1080, {1920, 1080}, 0.25f, std::pow(2560.0f / 1920.0f, 0.75f)},
                      ScaleCase{"match_clamped", 1080, 1920, {1920, 1080}, 3.0f, 1920.0f / 1080.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, BadReferenceResolutionFallsBackToOneAndLogsOnce) {
  GameObject& o = MakeCanvas("Broken");
  Canvas& c = *o.GetComponent<Canvas>();
  // A zero width would be a division by zero in the width ratio. The factor is read twice on
  // purpose: both reads must give 1, but only the first may write a warning, as the factor may be
  // asked for many times.
  c.referenceResolution = {0, 1080};
  EXPECT_FLOAT_EQ(c.scaleFactor(), 1.0f);
  EXPECT_FLOAT_EQ(c.scaleFactor(), 1.0f);
  int warnings = 0;
  // Counts only the lines that name this canvas, so other log output does not disturb the result.
  for (auto& l : e.log.Lines())
    if (l.text.find("canvas 'Broken'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(UiFixture, NestedCanvasUsesItsRootCanvasScale) {
  e.screen = {3840, 2160, 96};
  GameObject& root = MakeCanvas("Root");
  GameObject& inner = MakeCanvas("Inner", 5, &root.transform());
  // On its own this reference would give ratios of 38.4 and 21.6 and a factor of 28.8. The nested
  // canvas has to ignore it and take the 2 of its root, or its content would be scaled differently
  // from what surrounds it.
  inner.GetComponent<Canvas>()->referenceResolution = {100, 100};
  EXPECT_FLOAT_EQ(inner.GetComponent<Canvas>()->scaleFactor(), 2.0f);
}

// --- rect layout -------------------------------------------------------------------------

struct LayoutCase {
  // The size is added to the span between the anchors, so it is the real size only when both
  // anchors are equal. The position is where the pivot goes, measured from the anchors.
  const char* name;
  int screenW, screenH; // canvas reference is 1920x1080, match 0.5
  Vec2 anchorMin, anchorMax, pivot, position, size;
  float rotation; // degrees about z
  Vec2 scale;
  Vec2 bl, tl, tr, br; // expected screen corners
};

class RectLayout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

// The anchors, pivot, rotation and scale are set after the rectangle was made. The corners must
// follow from the values at the time of the call.
TEST_P(RectLayout, CornersOnScreen) {
  const LayoutCase& c = GetParam();
  e.screen.width = c.screenW;
  e.screen.height = c.screenH;
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& o = MakeRect("R", canvas, c.position, c.size);
  RectTransform& rt = *o.GetComponent<RectTransform>();
  rt.anchorMin = c.anchorMin;
  rt.anchorMax = c.anchorMax;
  rt.pivot = c.pivot;
  o.transform().localRotation = AngleAxis(c.rotation, {0, 0, 1});
  o.transform().localScale = {c.scale.x, c.scale.y, 1};
  Vec2 got[4];
  rt.GetScreenCorners(got);
  ExpectNear(got[0], c.bl, "bottom-left");
  ExpectNear(got[1], c.tl, "top-left");
  ExpectNear(got[2], c.tr, "top-right");
  ExpectNear(got[3], c.br, "bottom-right");
}

// Margins: the anchors span 1920 by 1080, a size of (-20, -40) leaves 1900 by 1040, and centred
// that runs from (10, 20) to (1910, 1060). At scale two with half-width anchors: x runs from 5 to
// 965 units, so 10 to 1930 pixels, and the height is 1080 - 10 = 1070 units, so 2140 pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayout,
    ::testing::Values(
        LayoutCase{"centred", 1920, 1080, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, 0, {1, 1},
                   {910, 515}, {910, 565}, {1010, 565}, {1010, 515}},
        LayoutCase{"bottom_left_anchor", 1920, 1080, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 0, {1, 1},
                   {10, 20}, {10, 70}, {110, 70}, {110, 20}},
        LayoutCase{"top_right_anchor", 1920, 1080, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, 0, {1, 1},
                   {1810, 1020}, {1810, 1070}, {1910, 1070}, {1910, 1020}},
        LayoutCase{"stretched_with_margins", 1920, 1080, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, 0, {1, 1},
                   {10, 20}, {10, 1060}, {1910, 1060}, {1910, 20}},
        LayoutCase{"top_bar", 1920, 1080, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 100}, 0, {1, 1},
                   {0, 980}, {0, 1080}, {1920, 1080}, {1920, 980}},
        // Rotation and scale act about the pivot; positive angles turn counter-clockwise.
        LayoutCase{"rotated_about_centre", 1920, 1080, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, 90,
                   {1, 1}, {985, 490}, {935, 490}, {935, 590}, {985, 590}},
        LayoutCase{"rotated_about_corner", 1920, 1080, {.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50}, 90,
                   {1, 1}, {960, 540}, {910, 540}, {910, 640}, {960, 640}},
        LayoutCase{"scaled_about_corner", 1920, 1080, {.5f, .5f}, {.5f, .5f}, {0, 0}, {0, 0}, {100, 50}, 0,
                   {2, .5f}, {960, 540}, {960, 565}, {1160, 565}, {1160, 540}},
        // On a 4K screen every canvas unit is two pixels, offsets included.
        LayoutCase{"canvas_scale_two", 3840, 2160, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 0}, {100, 50}, 0,
                   {1, 1}, {2020, 1030}, {2020, 1130}, {2220, 1130}, {2220, 1030}},
        LayoutCase{"stretched_at_scale_two", 3840, 2160, {0, 0}, {.5f, 1}, {0, 0}, {5, 0}, {0, -10}, 0, {1, 1},
                   {10, 0}, {10, 2140}, {1930, 2140}, {1930, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, NestedRectsCompose) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& parent = MakeRect("Parent", canvas, {100, 100}, {400, 200});
  auto& prt = *parent.GetComponent<RectTransform>();
  // With anchors and pivot all at the bottom-left, the position (100, 100) is the parent's own
  // corner on screen, which is also the point it turns about.
  prt.anchorMin = prt.anchorMax = prt.pivot = {0, 0};
  parent.transform().localRotation = AngleAxis(90, {0, 0, 1});
  GameObject& child = MakeRect("Child", parent, {0, 0}, {40, 20});
  auto& crt = *child.GetComponent<RectTransform>();
  crt.anchorMin = crt.anchorMax = crt.pivot = {1, 1};
  // In the parent's space the child spans (360,180)-(400,200); the parent turns that a
  // quarter turn counter-clockwise about its own corner at (100,100).
  Vec2 got[4];
  crt.GetScreenCorners(got);
  // A quarter turn takes (x, y) to (-y, x). The child's bottom-left (360, 180) becomes (-180,
  // 360), and adding (100, 100) gives (-80, 460).
  ExpectNear(got[0], {-80, 460}, "bottom-left");
  ExpectNear(got[1], {-100, 460}, "top-left");
  ExpectNear(got[2], {-100, 500}, "top-right");
  ExpectNear(got[3], {-80, 500}, "bottom-right");
  EXPECT_FLOAT_EQ(crt.rect().width, 40);
  // rect() is measured from the pivot and ignores rotation. The pivot is at the right edge here,
  // so the left edge is at -40.
  EXPECT_FLOAT_EQ(crt.rect().x, -40);
}

TEST_F(UiFixture, ChildStretchesWithItsParent) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& panel = MakeRect("Panel", canvas, {0, 0}, {600, 300});
  GameObject& fill = MakeRect("Fill", panel, {0, 0}, {-20, -20});
  // Stretched over the whole panel with a size of -20, the fill is always 20 units smaller than
  // the panel on each axis: 600 - 20 = 580 and 300 - 20 = 280.
  auto& frt = *fill.GetComponent<RectTransform>();
  frt.anchorMin = {0, 0};
  frt.anchorMax = {1, 1};
  EXPECT_FLOAT_EQ(frt.rect().width, 580);
  EXPECT_FLOAT_EQ(frt.rect().height, 280);
  // Only the parent is changed. The child's rect has to follow at once, with no frame or layout
  // call between.
  panel.GetComponent<RectTransform>()->sizeDelta = {1000, 500};
  EXPECT_FLOAT_EQ(frt.rect().width, 980);
  EXPECT_FLOAT_EQ(frt.rect().height, 480);
}

// A component that turns a child picture by setting its world rotation (as the steering
// dial does) must see that rotation on screen, whatever its parents are turned by.
TEST_F(UiFixture, WorldRotationSetOnAChildShowsOnScreen) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& bg = MakeRect("Wheel", canvas, {0, 0}, {300, 300});
  bg.transform().localRotation = AngleAxis(30, {0, 0, 1});
  GameObject& pic = MakeRect("Picture", bg, {0, 0}, {200, 200});
  // The parent is already turned by 30 degrees, so the local rotation has to come out as -120 for
  // the world rotation to be -90. Writing -90 as the local value would show the picture at -60.
  pic.transform().SetRotation(AngleAxis(-90, {0, 0, 1}));
  Vec2 c[4];
  pic.GetComponent<RectTransform>()->GetScreenCorners(c);
  // From the bottom-left to the top-left corner is the picture's own up direction. Turned by -90,
  // which is clockwise, it points to the right.
  Vec2 up = glm::normalize(c[1] - c[0]); // the picture's top, as drawn
  ExpectNear(up, {1, 0}, "picture up points right");
  ExpectNear((c[0] + c[2]) * 0.5f, {960, 540}, "still centred");
}

TEST_F(UiFixture, ObjectWithoutRectTransformPassesItsPlacementOn) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& group = e.CreateObject("Group", &canvas.transform());
  // The group has only a plain transform. The canvas centre (960, 540) shifted by 100 is (1060,
  // 540), and half of the 10 by 10 rectangle less gives (1055, 535).
  group.transform().localPosition = {100, 0, 0};
  GameObject& r = MakeRect("R", group, {0, 0}, {10, 10});
  // Anchored at the canvas centre (the rectangle passed on), shifted by the group.
  Vec2 c[4];
  r.GetComponent<RectTransform>()->GetScreenCorners(c);
  ExpectNear(c[0], {1055, 535}, "bottom-left");
}

// --- screen <-> local --------------------------------------------------------------------

struct RoundTripCase {
  // A pivot with a rotation and scale for the rectangle and for its parent, so that both levels
  // have to be undone on the way back.
  const char* name;
  Vec2 pivot;
  float parentRotation, rotation;
  Vec3 parentScale, scale;
};

class ScreenLocalRoundTrip : public UiFixture, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ScreenLocalRoundTrip, InverseOfLocalToScreen) {
  const RoundTripCase& c = GetParam();
  // The canvas scale is 4/3 on this screen, so the round trip also fails if that factor is left
  // out in one direction.
  e.screen = {2560, 1440, 96};
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& parent = MakeRect("Parent", canvas, {-200, 50}, {500, 400});
  parent.transform().localRotation = AngleAxis(c.parentRotation, {0, 0, 1});
  parent.transform().localScale = c.parentScale;
  GameObject& o = MakeRect("R", parent, {30, -40}, {120, 80});
  auto& rt = *o.GetComponent<RectTransform>();
  rt.pivot = c.pivot;
  o.transform().localRotation = AngleAxis(c.rotation, {0, 0, 1});
  o.transform().localScale = c.scale;
  Mat4 m = rt.LocalToScreen();
  // The points are measured from the pivot. (0, 0) is the pivot itself, and (300, 1000) is far
  // outside the 120 by 80 rectangle, since the mapping has to work for the whole plane and not
  // only inside.
  for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -7}, Vec2{-60, 40}, Vec2{300, 1000}}) {
    Vec2 screen = Vec2(m * Vec4(p, 0, 1));
    // A start value far from every test point, so that a call that returns true without writing
    // the result is noticed.
    Vec2 back{-1e9f, -1e9f};
    ASSERT_TRUE(rt.ScreenPointToLocalPoint(screen, back));
    EXPECT_NEAR(back.x, p.x, 1e-2f);
    EXPECT_NEAR(back.y, p.y, 1e-2f);
  }
  // The rectangle's own corners come back as its rect's corners and count as inside.
  Vec2 corners[4];
  rt.GetScreenCorners(corners);
  Vec2 bl;
  ASSERT_TRUE(rt.ScreenPointToLocalPoint(corners[0], bl));
  EXPECT_NEAR(bl.x, rt.rect().x, 1e-2f);
  EXPECT_NEAR(bl.y, rt.rect().y, 1e-2f);
  // The midpoint of two opposite corners is the rectangle's centre under any of these transforms,
  // and it is far enough from the edges that rounding cannot matter.
  EXPECT_TRUE(rt.ContainsScreenPoint((corners[0] + corners[2]) * 0.5f));
}

// In the mirrored case the bottom-left corner is drawn on the right. In nested_both an uneven
// parent scale acts on a turned child and skews it, so undoing one angle and one scale would not
// be enough and the full transform has to be inverted.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenLocalRoundTrip,
                         ::testing::Values(RoundTripCase{"plain", {.5f, .5f}, 0, 0, {1, 1, 1}, {1, 1, 1}},
                                           RoundTripCase{"rotated", {.5f, .5f}, 0, 37, {1, 1, 1}, {1, 1, 1}},
                                           RoundTripCase{"corner_pivot", {0, 1}, 0, -120, {1, 1, 1}, {1, 1, 1}},
                                           RoundTripCase{"scaled", {.25f, .75f}, 0, 0, {1, 1, 1}, {1.5f, 0.4f, 1}},
                                           RoundTripCase{"mirrored", {.5f, .5f}, 0, 10, {1, 1, 1}, {-1, 1, 1}},
                                           RoundTripCase{"nested_both", {.5f, .5f}, 45, 200, {2, .5f, 1}, {1.2f, 1.2f, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first point is 150 above the pivot, right at the top edge. The second is 300 to the left,
// twice as far as the edge, and still converts: a finger may slide off the wheel while its angle
// is being measured.
TEST_F(UiFixture, LocalPointIsRelativeToThePivot) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& o = MakeRect("Wheel", canvas, {-600, -200}, {300, 300});
  auto& rt = *o.GetComponent<RectTransform>();
  Vec2 local;
  ASSERT_TRUE(rt.ScreenPointToLocalPoint(At(-600, -50), local));
  ExpectNear(local, {0, 150}, "straight above the pivot");
  ASSERT_TRUE(rt.ScreenPointToLocalPoint(At(-900, -200), local));
  ExpectNear(local, {-300, 0}, "far left, outside the rectangle");
}

struct DegenerateCase {
  // Transforms that flatten the rectangle to a line or a point on screen, set on the rectangle or
  // on its parent.
  const char* name;
  Quat rotation;
  Vec3 scale;
  bool onParent;
};

class DegenerateRect : public UiFixture, public ::testing::WithParamInterface<DegenerateCase> {};

// A flattened rectangle has many local points for one screen point, so there is no inverse and the
// call has to return false. The edge_on case gets there by rotation, where the drawn height may
// come out as a tiny number and not exactly 0.
TEST_P(DegenerateRect, ScreenPointToLocalPointRefuses) {
  const DegenerateCase& c = GetParam();
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& parent = MakeRect("Parent", canvas, {0, 0}, {400, 400});
  GameObject& o = MakeRect("R", parent, {0, 0}, {100, 100});
  Transform& t = c.onParent ? parent.transform() : o.transform();
  t.localRotation = c.rotation;
  t.localScale = c.scale;
  // Any recognisable value does. It must still be there after the refused call, so a caller can
  // keep its last good point.
  Vec2 local{7, 7};
  EXPECT_FALSE(o.GetComponent<RectTransform>()->ScreenPointToLocalPoint(At(0, 0), local));
  EXPECT_EQ(local, Vec2(7, 7)) << "left untouched";
  EXPECT_FALSE(o.GetComponent<RectTransform>()->ContainsScreenPoint(At(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DegenerateRect,
                         ::testing::Values(DegenerateCase{"zero_scale", Identity(), {0, 0, 1}, false},
                                           DegenerateCase{"zero_width", Identity(), {0, 1, 1}, false},
                                           DegenerateCase{"parent_zero_height", Identity(), {1, 0, 1}, true},
                                           DegenerateCase{"edge_on", AngleAxis(90, {1, 0, 0}), {1, 1, 1}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The turned bar covers x -10 to 10 and y -100 to 100. The first two points would swap their
// answers if rotation were ignored, and the pairs after them lie a tenth of a unit on either side
// of a long and a short edge.
TEST_F(UiFixture, ContainsFollowsRotation) {
  GameObject& canvas = MakeCanvas("Canvas");
  GameObject& bar = MakeRect("Bar", canvas, {0, 0}, {200, 20});
  bar.transform().localRotation = AngleAxis(90, {0, 0, 1});
  auto& rt = *bar.GetComponent<RectTransform>();
  EXPECT_TRUE(rt.ContainsScreenPoint(At(0, 80)));
  EXPECT_FALSE(rt.ContainsScreenPoint(At(80, 0)));
  EXPECT_TRUE(rt.ContainsScreenPoint(At(9.9f, 90)));
  EXPECT_FALSE(rt.ContainsScreenPoint(At(10.1f, 90)));
  EXPECT_TRUE(rt.ContainsScreenPoint(At(0, -99.9f)));
  EXPECT_FALSE(rt.ContainsScreenPoint(At(0, -100.1f)));
}
