// The car's saved look: colour text both ways, first and later creations, bad stored values,
// and putting the fitted look back after a preview.
#include <cstdio>

#include "GarageFixture.h"
#include "platform/StoreKeys.h"

namespace cs::gtest {
namespace {

using CustomizeTest = GarageFixture;

// Each channel runs through all 256 bytes: the first rises, the second falls, and the third steps
// by 7, which is odd and so repeats none. For v = 1 the text is "01FE07". Since writing truncates,
// a channel that came back slightly low would lose a whole step, and this would show it.
TEST(ColorText, EveryByteValueReadsAndWritesBackTheSameText) {
  for (int v = 0; v < 256; ++v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", v, 255 - v, (v * 7) % 256);
    std::optional<Color> c = Customize::HexToColor(text);
    ASSERT_TRUE(c.has_value()) << text;
    EXPECT_EQ(c->a, 1.0f);
    EXPECT_EQ(Customize::ColorToHex(*c), text);
  }
}

TEST(ColorText, WritingTruncatesClampedChannelsAndReadingIgnoresCaseAndExtraCharacters) {
  struct Case {
    Color color;
    const char* text;
  } writes[] = {
      {{1.0f, 0.5f, 0.0f, 1}, "FF7F00"},
      {{-0.5f, 2.0f, 0.999f, 0.3f}, "00FFFE"}, // clamped; 0.999 * 255 = 254.7 truncates
      {{0.0039f, 0.0041f, 1.0f, 1}, "0001FF"},
  };
  // 0.5 * 255 = 127.5 gives 7F. 0.0039 * 255 is just under 1 and gives 00, while 0.0041 * 255 is
  // just over 1 and gives 01. Alpha is not part of the text.
  for (const Case& c : writes) EXPECT_EQ(Customize::ColorToHex(c.color), c.text);

  std::optional<Color> upper = Customize::HexToColor("FF7F00");
  ASSERT_TRUE(upper);
  // 7F reads as 127 / 255, so a channel written from 0.5 does not come back as exactly 0.5.
  EXPECT_EQ(*upper, (Color{1.0f, 127.0f / 255.0f, 0.0f, 1.0f}));
  EXPECT_EQ(Customize::HexToColor("ff7f00"), upper);
  EXPECT_EQ(Customize::HexToColor("Ff7F00zzzz"), upper); // read from its first six
  // Apart from the empty and the five-character text, these are six long and fail on a character.
  // The space, the minus sign and the "0x" prefix are forms a general number parser could accept.
  for (const char* bad : {"", "FF7F0", "GG7F00", "FF 7F0", "-F7F00", "0xFF7F"})
    EXPECT_FALSE(Customize::HexToColor(bad).has_value()) << bad;
}

TEST_F(CustomizeTest, FirstCreationWritesAllFourKeysPaintsTheDefaultExactlyAndFitsOnePartPerMount) {
  Color paint{0.3f, 0.6f, 0.9f, 0.5f};
  Customize& c = MakeCar(12, 5, 4, 5, paint);
  // 0.3 * 255 = 76.5 truncates to 4C, and 0.9 * 255 = 229.5 to E5.
  EXPECT_EQ(store.GetString("car_12_primary"), "4C99E5");
  EXPECT_EQ(store.GetInt("car_12_wheel_style"), 1);
  EXPECT_EQ(store.GetInt("car_12_hood_style"), 2);
  EXPECT_EQ(store.GetInt("car_12_spoiler_style"), 3);
  // The first creation uses the default itself, not the text just written, which would have lost
  // the alpha and the fractions.
  EXPECT_EQ(c.primaryDef, paint); // alpha included
  EXPECT_EQ(PaintOf(c.bodyRenderer), paint);
  EXPECT_EQ(Children(c.hoodVisual), "Hood2");
  EXPECT_EQ(Children(c.spoilerVisual), "Spoiler3");
  for (Transform* m : c.wheelVisuals) EXPECT_EQ(Children(m), "Wheel1");
  // Stops the test here if there is no hood renderer, as PaintOf reads through the pointer.
  ASSERT_NE(c.hoodRenderer, nullptr);
  EXPECT_EQ(PaintOf(c.hoodRenderer), paint);
  EXPECT_EQ(PaintOf(c.spoilerRenderer), paint);
  // the part keeps its own local placement under the mount
  EXPECT_FLOAT_EQ(c.hoodVisual->GetChild(0)->localPosition.y, 0.1f);
}

TEST_F(CustomizeTest, LaterCreationsPaintTheReadBackColourAndUseTheStoredStyles) {
  MakeCar(3, 5, 4, 5, {0.3f, 0.6f, 0.9f, 0.5f});
  store.SetInt("car_3_wheel_style", 4);
  store.SetInt("car_3_hood_style", 0);
  // A second car with the same index; the two share nothing but the stored keys.
  Customize& again = MakeCar(3, 5, 4, 5, {0.3f, 0.6f, 0.9f, 0.5f});
  // The text wins over the default passed in: red is 76 / 255, about 0.298 instead of 0.3, and
  // alpha is 1 instead of 0.5.
  EXPECT_EQ(again.primaryDef, (Color{0x4C / 255.0f, 0x99 / 255.0f, 0xE5 / 255.0f, 1.0f}));
  EXPECT_EQ(again.wheelStyleDef, 4);
  EXPECT_EQ(Children(again.hoodVisual), "Hood0");
  EXPECT_EQ(Children(again.wheelVisuals[2]), "Wheel4");
}

TEST_F(CustomizeTest, MalformedColourTextPaintsTheDefaultWithOneLineAndStaysStored) {
  // The last: what a hostile save could hold, a long text with control characters in it.
  const std::string hostile = std::string("zz\n\x1b[2J", 7) + std::string(100000, 'A');
  for (const std::string& bad : {std::string("F00"), std::string("12345Z"), std::string("blue!!"), hostile}) {
    store.SetString("car_5_primary", bad);
    // Cleared just before the creation, so the single line counted below belongs to this car
    // alone.
    e.log.Clear();
    Color paint{0.2f, 0.4f, 0.6f, 1};
    Customize& c = MakeCar(5, 5, 4, 5, paint);
    EXPECT_EQ(c.primaryDef, paint) << bad;
    EXPECT_EQ(PaintOf(c.bodyRenderer), paint);
    EXPECT_EQ(store.GetString("car_5_primary"), bad);
    ASSERT_EQ(e.log.Lines().size(), 1u) << bad;
    // The line quotes the text fit to read: no control character, and cut short.
    const std::string& line = e.log.Lines()[0].text;
    // The longest text has over 100000 characters, so this holds only if the quote is shortened.
    EXPECT_LT(line.size(), 300u);
    EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
  }
}

TEST_F(CustomizeTest, StoredStyleOutsideItsListFitsTheBuiltInStyleWithOneLine) {
  struct Case {
    const char* suffix;
    // 5 and 4 are the first positions past the five wheels and four hoods; -1 lies below any list.
    int stored;
  } cases[] = {{"_wheel_style", 5}, {"_wheel_style", -1}, {"_hood_style", 4}, {"_spoiler_style", 99}};
  for (const Case& k : cases) {
    // Removes the previous case's bad value, which would add a second log line.
    store.DeleteAll();
    store.SetInt(std::string("car_7") + k.suffix, k.stored);
    e.log.Clear();
    Customize& c = MakeCar(7);
    EXPECT_EQ(e.log.Lines().size(), 1u) << k.suffix << " " << k.stored;
    EXPECT_EQ(Children(c.wheelVisuals[0]), "Wheel1");
    EXPECT_EQ(Children(c.hoodVisual), "Hood2");
    EXPECT_EQ(Children(c.spoilerVisual), "Spoiler3");
    EXPECT_EQ(store.GetInt(std::string("car_7") + k.suffix), k.stored); // not rewritten
  }
}

TEST_F(CustomizeTest, RestoreVehicleAfterAPreviewLeavesExactlyTheFittedPartOnEachMount) {
  Customize& c = MakeCar(0);
  Frame();
  Color preview{0, 1, 0, 1};
  Customize::Paint(c.bodyRenderer, preview);
  // Refit returns the new part's renderer, and the caller must keep it, or the later Paint would
  // reach the hood just removed. Each previewed style differs from the fitted 1, 2 and 3, so every
  // mount has something to put back.
  c.hoodRenderer = c.Refit(*c.hoodVisual, c.hoodModels[0]);
  c.spoilerRenderer = c.Refit(*c.spoilerVisual, c.spoilerModels[4]);
  for (Transform* m : c.wheelVisuals) c.Refit(*m, c.wheelModels[3]);
  Customize::Paint(c.hoodRenderer, preview);
  c.RestoreVehicle();
  Frame(); // the removed parts go at the end of the frame
  EXPECT_EQ(Children(c.hoodVisual), "Hood2");
  EXPECT_EQ(Children(c.spoilerVisual), "Spoiler3");
  for (Transform* m : c.wheelVisuals) EXPECT_EQ(Children(m), "Wheel1");
  EXPECT_EQ(PaintOf(c.bodyRenderer), c.primaryDef);
  EXPECT_EQ(PaintOf(c.hoodRenderer), c.primaryDef);
  EXPECT_EQ(PaintOf(c.spoilerRenderer), c.primaryDef);
  // The restore must also renew the renderer pointer, since the previewed Hood0 it pointed to is
  // gone after the frame.
  EXPECT_EQ(c.hoodRenderer->gameObject().name, "Hood2");
}

} // namespace
} // namespace cs::gtest
