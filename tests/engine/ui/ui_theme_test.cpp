// The shared UI theme: everything it builds sits on the UI layer, covers take the pointers
// while pictures let them through, the button roles, and Bind calling a component's method
// only while the component stands.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/UiTheme.h"
#include "ui_fixture.h"

using namespace cs;
using namespace cs::uitest;

namespace {

// A minimal component with a countable method, used as the target that Bind calls.
struct Door : Component {
  int opened = 0;
  void Open() { ++opened; }
};

class UiTheme : public UiFixture {};

TEST_F(UiTheme, PiecesAreOnTheUiLayerAndCoversTakeThePointers) {
  Canvas& canvas = theme::AddScreenCanvas(e, "Canvas");
  EXPECT_EQ(canvas.gameObject().layer, theme::kUiLayer);
  EXPECT_EQ(canvas.referenceResolution, theme::kReferenceResolution);
  Transform& ct = canvas.transform();
  GameObject& panel = theme::AddPanel(e, ct, "Panel", {0, 0}, {400, 300});
  Image& star = theme::AddPicture(e, panel.transform(), "Star", nullptr, {0, 0}, {100, 100});
  Text& caption = theme::AddCaption(e, panel.transform(), "Caption", "HI", {0, 100}, {300, 60}, theme::kTitle);
  GameObject& cover = theme::AddCover(e, ct, "Cover", theme::kShade);
  // Checks pieces parented to the canvas and to the panel alike, so the layer must reach nested
  // children too.
  for (const GameObject* o : {&panel, &star.gameObject(), &caption.gameObject(), &cover})
    EXPECT_EQ(o->layer, theme::kUiLayer) << o->name;
  EXPECT_EQ(caption.fontSize, theme::kTitle.fontSize);
  EXPECT_TRUE(caption.bold);
  EXPECT_FALSE(star.raycastTarget) << "a picture lets pointers through to what is below";
  EXPECT_TRUE(cover.GetComponent<Image>()->raycastTarget) << "a cover keeps pointers from what is below";
  Vec2 c[4];
  cover.GetComponent<RectTransform>()->GetScreenCorners(c);
  // Corners 0 and 2 are opposite, so their difference gives width and height. The cover was given
  // no size and still has to fill the 1920x1080 screen.
  EXPECT_NEAR(c[2].x - c[0].x, 1920, 1e-3f);
  EXPECT_NEAR(c[2].y - c[0].y, 1080, 1e-3f);
}

TEST_F(UiTheme, ButtonRolesShareOneLookExceptThePlainOne) {
  using theme::ButtonRole;
  ButtonStyle primary = theme::ButtonLook(ButtonRole::Primary, 56);
  EXPECT_EQ(primary.fontSize, 56);
  EXPECT_EQ(primary.sprite, theme::ButtonSprite());
  EXPECT_TRUE(primary.bold);
  for (ButtonRole r : {ButtonRole::Secondary, ButtonRole::Reward, ButtonRole::Choice}) {
    // No size is passed, so these use the default one; just the sprite is shared with the primary
    // look, while the colour must differ from it.
    ButtonStyle s = theme::ButtonLook(r);
    EXPECT_EQ(s.sprite, primary.sprite);
    EXPECT_NE(s.color, primary.color);
  }
  ButtonStyle plain = theme::ButtonLook(ButtonRole::Plain, 40);
  EXPECT_EQ(plain.sprite, nullptr) << "a service screen's control is a flat rectangle";
  EXPECT_FALSE(plain.bold);
  const Sprite& pic = *theme::ButtonSprite();
  EXPECT_EQ(pic.width, 192);
  EXPECT_EQ(pic.height, 64);
  // Four bytes a pixel: 192 * 64 * 4 = 49152. The fourth byte of a pixel is its alpha, so index 3
  // is the alpha of the first pixel, in a corner.
  EXPECT_EQ(pic.Pixels().size(), size_t(192) * 64 * 4);
  EXPECT_EQ(pic.Pixels()[3], 0) << "rounded corners are clear";
  // Row 32, column 96: pixel 32 * 192 + 96 = 6240, whose alpha is byte 6240 * 4 + 3 = 24963.
  EXPECT_EQ(pic.Pixels()[(size_t(32) * 192 + 96) * 4 + 3], 255) << "the middle is solid";
}

TEST_F(UiTheme, BindCallsTheMethodWhileTheComponentStands) {
  Canvas& canvas = theme::AddScreenCanvas(e, "Canvas");
  Button& b = theme::AddButton(e, canvas.transform(), "OpenBTN", "OPEN", {0, 0}, {300, 100},
                               theme::ButtonRole::Primary);
  EXPECT_NE(b.transform().Find("OpenBTN_Text"), nullptr);
  GameObject& doorObj = e.CreateObject("Door");
  Door& door = doorObj.AddComponent<Door>();
  theme::Bind(b, door, &Door::Open);
  // Tap returns true as soon as the button is found, so the counter on the next line is what
  // proves that the click arrived.
  ASSERT_TRUE(Tap(e, "OpenBTN"));
  EXPECT_EQ(door.opened, 1);
  // The button outlives the door, so its listener is still called by the next tap and must notice
  // that the target is gone. The door reference is dangling from here on, so its counter is not
  // read again.
  e.DestroyImmediate(doorObj);
  EXPECT_TRUE(Tap(e, "OpenBTN")) << "a click after the component is gone does nothing";
}

} // namespace
