// The code-built UI pieces: labels and buttons on their parent's layer and rectangle, a
// button's caption covering it, and a service host that stops calling its owner on release.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/UiBuild.h"
#include "ui_fixture.h"

using namespace cs;
using namespace cs::uitest;

namespace {

// Inherits the builders directly, so each test gets its own 1920x1080 engine and the tests share
// no objects.
class UiBuild : public UiFixture {};

TEST_F(UiBuild, LabelsAndButtonsTakeTheirParentsLayerAndPlace) {
  GameObject& canvas = MakeCanvas("Canvas");
  canvas.layer = 5;
  StretchRect(canvas);
  // The anchor {0.5, 1} is the middle of the canvas's top edge. With the canvas 1080 high, the
  // label's centre lands at 1080 - 40 = 1040 and its top edge at 1040 + 40 = 1080, flush with the
  // top. Corner 1 is the top left and corner 2 the top right.
  Text& t = AddLabel(e, canvas.transform(), "Title", "HELLO", {0, -40}, {600, 80}, 48,
                     {.bold = true, .alignment = TextAnchor::MiddleLeft, .anchor = {0.5f, 1}});
  EXPECT_EQ(t.gameObject().layer, 5);
  EXPECT_EQ(t.text, "HELLO");
  EXPECT_TRUE(t.bold);
  EXPECT_EQ(t.alignment, TextAnchor::MiddleLeft);
  Vec2 c[4];
  t.rectTransform()->GetScreenCorners(c);
  EXPECT_NEAR(c[1].y, 1080 - 40 + 40, 1e-3f) << "hangs 40 units below the top, 80 high";
  EXPECT_NEAR(c[2].x - c[1].x, 600, 1e-3f);

  Button& b = AddButton(e, canvas.transform(), "GoBTN", "GO", {100, 0}, {300, 90});
  EXPECT_EQ(b.gameObject().layer, 5);
  // With no captionName given, the caption is a child called after the button plus "_Text"; the
  // last case below overrides that name.
  Transform* caption = b.transform().Find("GoBTN_Text");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->gameObject().layer, 5);
  Vec2 bc[4], cc[4];
  b.GetComponent<RectTransform>()->GetScreenCorners(bc);
  caption->gameObject().GetComponent<RectTransform>()->GetScreenCorners(cc);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(cc[i].x, bc[i].x, 1e-3f) << "the caption covers the button";
    EXPECT_NEAR(cc[i].y, bc[i].y, 1e-3f) << "the caption covers the button";
  }
  EXPECT_EQ(b.targetGraphic, b.GetComponent<Image>());
  Button& named = AddButton(e, canvas.transform(), "Other", "X", {0, 0}, {10, 10}, {.captionName = "Label"});
  EXPECT_NE(named.transform().Find("Label"), nullptr);
}

struct Counter {
  int ticks = 0;
  void Tick() { ++ticks; }
};

TEST_F(UiBuild, AServiceHostPumpsItsOwnerUntilReleased) {
  e.RegisterScene("Other", 1, [](Engine&) {});
  Counter owner;
  Ref<GameObject> host;
  GameObject& h = EnsureServiceHost(e, host, "Service", &owner);
  // The filled host reference is what makes the second call return the first object instead of
  // building another.
  EXPECT_EQ(&EnsureServiceHost(e, host, "Service", &owner), &h) << "made once";
  e.RunFrames(3);
  EXPECT_EQ(owner.ticks, 3);
  e.LoadSceneNow("Other");
  e.RunFrames(1);
  // Three frames before the load and one after make 4, so the load neither drops the host nor adds
  // a second one.
  EXPECT_EQ(owner.ticks, 4) << "kept across scene loads";
  // Neither argument mentions the owner's type, so it has to be spelled out here.
  ReleaseServiceHost<Counter>(e, host);
  EXPECT_EQ(host.get(), nullptr);
  e.RunFrames(2);
  EXPECT_EQ(owner.ticks, 4);
}

} // namespace
