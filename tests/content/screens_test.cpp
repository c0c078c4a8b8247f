// The screen files in every language: the captions come from the text table for the stored
// language, no screen asks for an id the table lacks, and the buttons are bound to their
// component's operations.
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "content/MenuScene.h"
#include "content/EventData.h"
#include "content/Scenes.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/TextTable.h"
#include "support/TempDir.h"
#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "events/EventManager.h"
#include "platform/MemoryStore.h"
#include "platform/StoreKeys.h"
#include "frontend/OptionsManager.h"
#include "frontend/MenuManager.h"

namespace cs {
namespace {

TextTable ShippedTexts() {
  TextTable t;
  std::string error;
  EXPECT_TRUE(t.LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  return t;
}

struct Game {
  Engine e{3};
  MemoryStore store;
  explicit Game(std::string_view language, std::string dataDir = {}) {
    if (!dataDir.empty()) e.dataDir = std::move(dataDir);
    ServicesOf(e).SetStore(store);
    if (!language.empty()) store.SetString(keys::kLanguage, language);
    EXPECT_TRUE(RegisterScenes(e));
  }
  // The text of the label `name` anywhere in the scene, hidden ones included.
  std::string TextOf(const std::string& name) {
    for (const GameObject* o : e.objects())
      if (o->name == name)
        if (const Text* t = o->GetComponent<Text>()) return t->text;
    return "<no label " + name + ">";
  }
};

class ScreensInEveryLanguage : public ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(Languages, ScreensInEveryLanguage,
                         ::testing::Values("english", "chinese", "japanese", "german", "korean", "french", "spanish"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(ScreensInEveryLanguage, TheTrackScreenShowsTheTablesTexts) {
  const std::string language(GetParam());
  TextTable texts = ShippedTexts();
  Game game(language);
  game.e.LoadSceneNow("TheOval_Event_3");
  EventManager* em = game.e.FindObjectOfType<EventManager>();
  ASSERT_NE(em, nullptr);
  auto T = [&](std::string_view id) { return texts.Get(id, language); };
  EXPECT_EQ(game.TextOf("TrackName"), T("track.TheOval.title"));
  EXPECT_EQ(game.TextOf("EventTitle"), T("event.TheOval_Event_3.title"));
  EXPECT_EQ(game.TextOf("EventSummary"), T("event.TheOval_Event_3.summary"));
  EXPECT_EQ(game.TextOf("EventNumber"), FillText(T("track.eventNumber"), {{"number", "3"}, {"count", "5"}}));
  EXPECT_EQ(game.TextOf("BeginBTN_Text"), T("track.begin"));
  EXPECT_EQ(em->readyText->text, T("track.ready"));
  EXPECT_EQ(em->goText->text, T("track.go"));
  EXPECT_EQ(em->finishText->text, T("track.finish"));
  EXPECT_EQ(em->incompleteText->text, T("medal.incomplete"));
  EXPECT_EQ(em->platinumText->text, T("medal.platinum"));
  EXPECT_EQ(game.TextOf("PausedText"), T("pause.title"));
  EXPECT_EQ(game.TextOf("ResumeBTN_Text"), T("pause.resume"));
  EXPECT_EQ(game.TextOf("PauseMenuBTN_Text"), T("common.menu"));
  EXPECT_EQ(game.TextOf("StyleLabel"), T("results.style"));
  EXPECT_EQ(game.TextOf("DoubleCoinsBTN_Text"), T("results.doubleCoins"));
  EXPECT_FALSE(game.e.log.ContainsSubstring("[texts]")) << "every caption's id is in the table";
}

TEST_P(ScreensInEveryLanguage, TheMenuShowsTheTablesTexts) {
  const std::string language(GetParam());
  TextTable texts = ShippedTexts();
  Game game(language);
  game.store.SetInt(keys::kCoinBalance, 75);
  game.e.LoadSceneNow(scenes::kMainMenu);
  game.e.Frame(1.0f / 60);
  auto T = [&](std::string_view id) { return texts.Get(id, language); };
  // The picker's first event: the track's and the event's titles, its tier captions.
  EXPECT_EQ(game.TextOf("TrackTitle"), T("track.TheOval.title"));
  EXPECT_EQ(game.TextOf("EventTitle"), T("event.TheOval_Event_1.title"));
  EXPECT_EQ(game.TextOf("Silver"), T("medal.silver"));
  EXPECT_EQ(game.TextOf("EventBeginBTN_Text"), T("track.begin"));
  EXPECT_EQ(game.TextOf("CoinBalanceText"), FillText(T("menu.coins"), {{"coins", "75"}}));
  EXPECT_EQ(game.TextOf("EventsBTN_Text"), T("menu.events"));
  EXPECT_EQ(game.TextOf("TutorialBody3"), T("tutorial.body3"));
  EXPECT_EQ(game.TextOf("RenderScaleLabel"), T("options.renderScale"));
  EXPECT_FALSE(game.e.log.ContainsSubstring("[texts]")) << "every caption's id is in the table";
}

// A language chosen on the options panel reaches the panels hidden behind it: back on the
// main panel every caption is in the new language (they used to stay in the old one until
// the menu was loaded again).
TEST(Screens, APanelHiddenWhileTheLanguageChangesComesBackInTheNewLanguage) {
  TextTable texts = ShippedTexts();
  Game game("english");
  game.store.SetInt(keys::kFirstCar, 1);
  game.store.SetInt(keys::CarKey(0, keys::kPurchasedSuffix), 1);
  game.e.LoadSceneNow(scenes::kMainMenu);
  game.e.RunSeconds(0.5f, 1.0f / 60);
  MenuManager* menu = game.e.FindObjectOfType<MenuManager>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(game.TextOf("OptionsBTN_Text"), texts.Get("menu.options", "english"));
  menu->OptionsMenu();
  game.e.RunSeconds(0.5f, 1.0f / 60);
  OptionsManager* options = game.e.FindObjectOfType<OptionsManager>();
  ASSERT_NE(options, nullptr);
  for (int i = 0; i < 3; ++i) options->ChangeLanguage(); // chinese, japanese, german
  menu->MainMenu();
  game.e.RunSeconds(0.5f, 1.0f / 60);
  ASSERT_EQ(menu->activePanel->name, "MainPanel");
  for (auto [label, id] : {std::pair{"OptionsBTN_Text", "menu.options"}, std::pair{"Tagline", "menu.tagline"},
                           std::pair{"AchievementsBTN_Text", "menu.achievements"}})
    EXPECT_EQ(game.TextOf(label), texts.Get(id, "german")) << label;
  EXPECT_EQ(game.TextOf("CoinBalanceText"), FillText(texts.Get("menu.coins", "german"), {{"coins", "10500"}}));
}

// The options panel's render-scale button is wired to the setting the window's renderer reads.
TEST(Screens, TheRenderScaleButtonSetsTheScaleTheSceneIsDrawnAt) {
  Game game("english");
  game.e.LoadSceneNow(scenes::kMainMenu);
  game.e.Frame(1.0f / 60);
  Button* button = nullptr;
  for (GameObject* o : game.e.objects())
    if (o->name == "RenderScaleBTN") button = o->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(game.TextOf("RenderScaleState"), "100%");
  // The panel is closed, so its button takes no click: run what a click runs.
  ASSERT_FALSE(button->onClick.empty());
  for (auto& fn : button->onClick) fn();
  EXPECT_EQ(game.store.GetInt(keys::kRenderScale), 85);
  EXPECT_FLOAT_EQ(game.e.screen.renderScale, 0.85f);
  EXPECT_EQ(game.TextOf("RenderScaleState"), "85%");
}

TEST(Screens, AnUnknownStoredLanguageReadsEnglish) {
  Game game("klingon");
  game.e.LoadSceneNow(scenes::kMainMenu);
  game.e.Frame(1.0f / 60);
  EXPECT_EQ(game.TextOf("EventTitle"), "WARM-UP LAP");
  EXPECT_EQ(game.TextOf("GarageMainMenuBTN_Text"), "MAIN MENU");
  game.e.LoadSceneNow("TheOval_Event_1");
  EXPECT_EQ(game.TextOf("BeginBTN_Text"), "BEGIN");
}

// Every event file's track and events have their titles in the table, so a new event cannot
// reach the screens with its ids showing.
TEST(Screens, EveryEventOfTheDataHasItsTitlesInTheTable) {
  TextTable texts;
  std::string error;
  ASSERT_TRUE(texts.LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  int events = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::string(CS_DATA_DIR) + "/events")) {
    EventSet set;
    ASSERT_TRUE(LoadEventSet(f.path().string(), set, error)) << error;
    EXPECT_TRUE(texts.Has(textid::TrackTitle(set.track))) << set.file;
    for (const EventData& ev : set.events) {
      EXPECT_TRUE(texts.Has(textid::EventTitle(ev.scene))) << ev.scene;
      EXPECT_TRUE(texts.Has(textid::EventSummary(ev.scene))) << ev.scene;
      ++events;
    }
  }
  EXPECT_GE(events, 5);
}

TEST(Screens, WithoutTextFilesEveryCaptionShowsItsIdAndThePlayGoesOn) {
  TempDir dir;
  std::filesystem::copy(CS_DATA_DIR, dir.path() / "data", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(dir.path() / "data" / "texts");
  Game game("german", (dir.path() / "data").string());
  game.e.LoadSceneNow("TheOval_Event_1");
  ASSERT_NE(game.e.FindObjectOfType<EventManager>(), nullptr);
  EXPECT_EQ(game.TextOf("BeginBTN_Text"), "track.begin");
  EXPECT_EQ(game.TextOf("EventTitle"), "event.TheOval_Event_1.title");
  EXPECT_TRUE(game.e.log.ContainsSubstring("/texts: no text file could be read"));
  EXPECT_EQ(game.e.log.Count("[texts] no text with the id \"track.begin\"; the id is shown"), 1);
  game.e.LoadSceneNow("TheOval_Event_1");
  EXPECT_EQ(game.e.log.Count("[texts] no text with the id \"track.begin\"; the id is shown"), 1)
      << "reported once, not on every load";
}

} // namespace
} // namespace cs
