// The texts of the screens against the fonts: every text of the table has real glyphs in
// the font stack (regular and bold), and every caption of the track screen and the menu fits
// its rectangle on one line in every language. Then the track screen's start, pause and end
// panels are rendered offscreen in every language and written to the test folder as PNGs
// (screens/<panel>_<language>.png) to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <sstream>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiTheme.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "platform/TextTable.h"
#include "services/SaveNotice.h"
#include "render_fixture.h"

namespace cs {
namespace {

TextTable ShippedTexts() {
  TextTable t;
  std::string error;
  EXPECT_TRUE(t.LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  return t;
}

std::string Hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
  return buf;
}

TEST(ScreenTexts, TheFontsHaveEveryCharacterOfEveryText) {
  Log log;
  FontAtlas atlas(&log);
  atlas.Load(FontStackPaths::Default());
  ASSERT_GE(atlas.faceCount(), 3);
  TextTable texts = ShippedTexts();
  ASSERT_FALSE(texts.empty());
  int missing = 0;
  for (const std::string& id : texts.Ids())
    for (size_t l = 0; l < kLanguageCount; ++l)
      for (char32_t c : DecodeUtf8(texts.Get(id, kLanguages[l])))
        for (bool bold : {false, true})
          if (!atlas.HasCharacter(c, bold)) {
            ADD_FAILURE() << id << " (" << kLanguages[l] << "): no " << (bold ? "bold " : "") << "glyph for " << Hex(c);
            ++missing;
          }
  EXPECT_EQ(missing, 0);
}

// A game with the stored language and a 1920 x 1080 screen (one canvas unit a pixel).
struct Game {
  Engine e{3};
  MemoryStore store;
  explicit Game(std::string_view language) {
    e.screen.width = 1920;
    e.screen.height = 1080;
    ServicesOf(e).SetStore(store);
    store.SetString(keys::kLanguage, language);
    // The widest balance there is: the coin labels must hold it on one line.
    store.SetInt(keys::kCoinBalance, std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(RegisterScenes(e));
  }
};

class CaptionsFit : public ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(Languages, CaptionsFit,
                         ::testing::Values("english", "chinese", "japanese", "german", "korean", "french", "spanish"),
                         [](const auto& info) { return std::string(info.param); });

// Every label of every screen, hidden ones included, laid out without wrapping: the glyphs
// stay inside the label's rectangle (a hair of side bearing allowed). A label whose box is
// made for several lines (at least 2.2 lines tall: the menu's page texts) is laid out
// wrapped, and its lines must fit the box.
TEST_P(CaptionsFit, OnOneLineInTheirRectangles) {
  Log log;
  FontAtlas atlas(&log);
  atlas.Load(FontStackPaths::Default());
  Game game(GetParam());
  std::vector<std::string> scenes = {"MainMenu"};
  for (int n = 1; n <= 5; ++n) scenes.push_back("TheOval_Event_" + std::to_string(n));
  int checked = 0;
  for (const std::string& scene : scenes) {
    game.e.LoadSceneNow(scene);
    for (const GameObject* o : game.e.objects()) {
      const Text* t = o->GetComponent<Text>();
      if (!t || t->text.empty()) continue;
      Rect r = t->rectTransform()->rect();
      TextLayoutRequest req;
      req.text = t->text;
      req.fontSize = t->fontSize;
      req.bold = t->bold;
      req.rect = r;
      req.alignment = t->alignment;
      req.wrap = r.height >= 2.2f * t->fontSize;
      std::vector<TextQuad> quads;
      if (!atlas.Layout(req, quads)) {
        atlas.Reset();
        ASSERT_TRUE(atlas.Layout(req, quads));
      }
      if (quads.empty()) continue;
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      for (const TextQuad& q : quads) {
        x0 = std::min(x0, q.p0.x), y0 = std::min(y0, q.p0.y);
        x1 = std::max(x1, q.p1.x), y1 = std::max(y1, q.p1.y);
      }
      const float side = 0.05f * t->fontSize, tall = 0.12f * t->fontSize;
      EXPECT_TRUE(x0 >= r.x - side && x1 <= r.x + r.width + side && y0 >= r.y - tall && y1 <= r.y + r.height + tall)
          << scene << " " << o->name << " \"" << t->text << "\": glyphs span " << (x1 - x0) << " x " << (y1 - y0)
          << " in a rectangle of " << r.width << " x " << r.height;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

// The save notices are one line along the bottom edge of every screen: each of them fits its
// strip in every language (a wrapped notice would spill over the screen's buttons).
TEST(ScreenTexts, TheSaveNoticesFitTheirStripOnOneLine) {
  Log log;
  FontAtlas atlas(&log);
  atlas.Load(FontStackPaths::Default());
  TextTable texts = ShippedTexts();
  int checked = 0;
  for (const std::string& id : texts.Ids()) {
    if (id.rfind("save.", 0) != 0) continue;
    // At the canvas's own size and as drawn in a 1280 x 720 window.
    for (size_t l = 0; l < kLanguageCount; ++l)
      for (float pixelsPerUnit : {1.0f, 720.0f / 1080.0f}) {
      TextLayoutRequest req;
      req.pixelsPerUnit = pixelsPerUnit;
      req.text = texts.Get(id, kLanguages[l]);
      req.fontSize = theme::kSmall.fontSize;
      req.wrap = true; // as drawn: a text too long breaks onto a second line
      req.rect = Rect{0, 0, SaveNotice::kTextSize.x, SaveNotice::kTextSize.y};
      req.alignment = TextAnchor::MiddleCenter;
      std::vector<TextQuad> quads;
      ASSERT_TRUE(atlas.Layout(req, quads));
      float y0 = 1e9f, y1 = -1e9f;
      for (const TextQuad& q : quads) y0 = std::min(y0, q.p0.y), y1 = std::max(y1, q.p1.y);
      EXPECT_LT(y1 - y0, 1.5f * req.fontSize) << id << " (" << kLanguages[l] << ", " << pixelsPerUnit
                                                   << " px a unit): \"" << req.text << "\"";
      ++checked;
      }
  }
  EXPECT_GE(checked, 5 * 7);
}

// --- offscreen pictures of the track screen's panels ----------------------------------------

struct PanelShots : ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(Languages, PanelShots,
                         ::testing::Values("english", "chinese", "japanese", "german", "korean", "french", "spanish"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(PanelShots, StartPauseAndEndPanels) {
  const std::string language(GetParam());
  Game game(language);
  DesktopRuntime runtime(game.e);
  if (!runtime.Open(rendertest::OffscreenOptions(1280, 720))) GTEST_SKIP() << runtime.error();
  game.e.LoadSceneNow("TheOval_Event_1");
  EventManager* em = game.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  const std::filesystem::path dir = rendertest::ScreensDir();

  auto shoot = [&](const std::string& panel) {
    Screenshot shot;
    ASSERT_TRUE(runtime.CaptureFrame(shot)) << runtime.error();
    EXPECT_GT(rendertest::Busy(shot), 0.05) << panel;
    std::string error;
    EXPECT_TRUE(WritePng((dir / (panel + "_" + language + ".png")).string(), shot, error)) << error;
  };
  shoot("start");
  em->startPanel->SetActive(false);
  em->pausePanel->SetActive(true);
  shoot("pause");
  em->pausePanel->SetActive(false);
  em->endPanel->SetActive(true);
  em->goldText->gameObject().SetActive(true);
  em->medalImage->color = em->goldColor;
  em->coinsEarnedText->text = "250";
  em->coinBalanceText->text = "1250";
  for (Image* star : {em->angleStars[0], em->angleStars[1], em->lineStars[0], em->speedStars[0], em->speedStars[1],
                      em->speedStars[2], em->styleStars[0]})
    star->color = Color{1, 235.0f / 255, 4.0f / 255, 1};
  em->doubleCoinsButton->SetActive(true);
  em->replayButton->SetActive(true);
  shoot("end");
  EXPECT_FALSE(game.e.log.ContainsSubstring("[texts]"));
}

} // namespace
} // namespace cs
