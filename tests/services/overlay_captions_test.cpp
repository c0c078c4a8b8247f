// The services' own overlays (house advert, game-services screens, replay list, rate prompt)
// speak the stored language: every caption is a text id of the game's table, drawn through
// the service bundle, and a language change shows on the next opening.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "platform/GameServiceIds.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "platform/TextTable.h"
#include "services/HouseAdverts.h"
#include "services/LocalGameServices.h"
#include "services/RatePrompt.h"
#include "services/ReplayRecorder.h"
#include "support/TempDir.h"

namespace cs {
namespace {

// Compares the text found under each overlay's root object with lookups in the same table the
// services were given. The fixture joins one engine, one in-memory store and one text table; a
// test writes a language to the store, opens an overlay, copies its captions and looks for exact
// matches. The language has to be stored before the opening, and sign-in has to succeed before the
// game-services screens are examined.
constexpr float kFrame = 1.0f / 60.0f;

std::shared_ptr<const TextTable> GameTexts() {
  auto texts = std::make_shared<TextTable>();
  std::string error;
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT; after a
  // failed load the table is still returned and the tests run on.
  EXPECT_TRUE(texts->LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
  return texts;
}

// Copies the strings, so a result stays usable after its overlay closes. A null root gives an
// empty list, and an overlay that never opened then fails as missing captions instead of crashing.
std::vector<std::string> Captions(const GameObject* root) {
  std::vector<std::string> out;
  if (root)
    for (Text* t : root->GetComponentsInChildren<Text>(true)) out.push_back(t->text);
  return out;
}

// Matches whole captions only, so joined rows must agree down to their spacing.
bool Shows(const std::vector<std::string>& captions, const std::string& text) {
  for (const std::string& c : captions)
    if (c == text) return true;
  return false;
}

struct Overlays : ::testing::Test {
  TempDir dir;
  Engine e;
  // The store takes the engine's log, so the engine must be declared before it.
  MemoryStore store{&e.log};
  std::shared_ptr<const TextTable> texts = GameTexts();

  Overlays() {
    e.screen.width = 1280;
    e.screen.height = 720;
    ServicesOf(e).SetStore(store);
    ServicesOf(e).SetTexts(texts);
  }
  // Expected text comes from the shared table: the tests prove the right id and language, not the
  // wording.
  std::string T(const char* id, const char* language) const { return texts->Get(id, language); }
};

// Each overlay, opened in every language, shows its captions in that language and no id.
TEST_F(Overlays, EveryOverlayShowsItsCaptionsInTheStoredLanguage) {
  HouseAdverts ads(e, HouseAdverts::Settings{0.0f, 5.0f, 32000});
  LocalGameServices games(e, dir.File("profile.db"));
  ReplayRecorder replays(e, dir.path() / "replays");
  int32_t today = 20000;
  RatePrompt::Settings due;
  // With both minimums at zero and a fixed day, the first launch is already due.
  due.minLaunches = 0;
  due.minDays = 0;
  RatePrompt prompt(e, store, due, [&] { return today; });

  // Empty means no answer yet, false means refused. The callback may need some frames, so up to
  // five are run, and either outcome stops the test.
  std::optional<bool> signedIn;
  games.Authenticate([&](bool ok) { signedIn = ok; });
  for (int i = 0; i < 5 && !signedIn; ++i) e.Frame(kFrame);
  ASSERT_TRUE(signedIn.value_or(false));

  for (std::string_view language : kLanguages) {
    SCOPED_TRACE(std::string(language));
    // T takes a C string, so the entries of kLanguages must be null-terminated.
    const char* lang = language.data();
    store.SetString(keys::kLanguage, std::string(language));

    e.Frame(kFrame);
    ads.Show(kRewardedPlacement, [](AdResult) {});
    e.Frame(kFrame);
    std::vector<std::string> advert = Captions(ads.Overlay());
    EXPECT_TRUE(Shows(advert, T("advert.skip", lang)));
    EXPECT_TRUE(Shows(advert, T("advert.tagline", lang)));
    // One frame of 1/60 s has passed since Show, and the countdown must still read 5.
    EXPECT_TRUE(Shows(advert, FillText(T("advert.rewardIn", lang), {{"seconds", "5"}})));
    ads.Skip();
    e.Frame(kFrame);
    e.Frame(kFrame);

    // An empty catalogue brings out the "nothing yet" caption.
    games.SetCatalogue({}, {});
    games.ShowAchievements();
    std::vector<std::string> screen = Captions(games.Screen());
    EXPECT_TRUE(Shows(screen, T("menu.achievements", lang)));
    EXPECT_TRUE(Shows(screen, T("services.nothingYet", lang)));
    EXPECT_TRUE(Shows(screen, T("services.close", lang)));
    games.ShowLeaderboard("board.score");
    // Replaces the achievements captions, so the id check ending the pass sees the leaderboard's.
    screen = Captions(games.Screen());
    EXPECT_TRUE(Shows(screen, FillText(T("services.leaderboard", lang), {{"board", "board.score"}})));
    EXPECT_TRUE(Shows(screen, T("services.noScore", lang)));
    games.CloseScreen();

    replays.Show();
    std::vector<std::string> list = Captions(e.Find("ReplayList"));
    EXPECT_TRUE(Shows(list, T("menu.replays", lang)));
    EXPECT_TRUE(Shows(list, T("replays.none", lang)));
    EXPECT_TRUE(Shows(list, T("services.close", lang)));
    replays.CloseList();

    // The prompt shows at most once a launch, so each language needs a new one.
    prompt.BeginLaunch();
    prompt.ShowIfDue();
    std::vector<std::string> rate = Captions(prompt.Overlay());
    for (const char* id : {"rate.title", "rate.message", "rate.rate", "rate.later", "rate.never"})
      EXPECT_TRUE(Shows(rate, T(id, lang))) << id;
    // "Later" is the answer that lets the prompt return for the next language; the other two would
    // end it for good.
    prompt.Later();
    e.Frame(kFrame);

    // A caption that fell back to its id would read as one.
    for (const auto* shown : {&advert, &screen, &list, &rate})
      for (const std::string& c : *shown) EXPECT_FALSE(texts->Has(c)) << "an id on screen: " << c;
  }
  EXPECT_FALSE(e.log.ContainsSubstring("[texts] no text")) << "every caption's id is in the table";
}

// The game-services screens name achievements and leaderboards by their titles, not by the
// account's identifiers; every identifier the game knows has a title in the table.
TEST_F(Overlays, TheGameServicesScreensShowTitlesInTheStoredLanguage) {
  const GameServiceIds ids;
  for (const ServiceId* id : ids.All())
    EXPECT_TRUE(texts->Has(GameServiceIds::TitleTextId(id->name()))) << id->name();
  struct {
    const char* name;
    const char* textId;
  } names[] = {{"achievement_hot_boy", "achievement.hot_boy"},
               {"achievement_the_oval__completionist", "achievement.the_oval_completionist"},
               {"leaderBoardID", "leaderboard.score"},
               {"leaderBoardLevelID", "leaderboard.level"}};
  for (const auto& n : names) EXPECT_EQ(GameServiceIds::TitleTextId(n.name), n.textId);

  LocalGameServices games(e, dir.File("profile.db"));
  // "cs.unnamed" gets no title below, to exercise the fallback to the identifier.
  games.SetCatalogue({"cs.hot", "cs.unnamed"}, {"cs.board"});
  games.SetTitles({{"cs.hot", "achievement.hot_boy"}, {"cs.board", "leaderboard.score"}});
  std::optional<bool> signedIn;
  games.Authenticate([&](bool ok) { signedIn = ok; });
  for (int i = 0; i < 5 && !signedIn; ++i) e.Frame(kFrame);
  ASSERT_TRUE(signedIn.value_or(false));
  // At 100 the row ends in the "complete" caption; the unreported one stays at 0%.
  games.ReportProgress("cs.hot", 100);
  for (const char* lang : {"english", "japanese", "german"}) {
    SCOPED_TRACE(lang);
    store.SetString(keys::kLanguage, lang);
    games.ShowAchievements();
    std::vector<std::string> rows = Captions(games.Screen());
    EXPECT_TRUE(Shows(rows, T("achievement.hot_boy", lang) + "    " + T("services.complete", lang)));
    EXPECT_TRUE(Shows(rows, "cs.unnamed    0%")) << "an identifier without a title shows as itself";
    games.ShowAllLeaderboards();
    // No score was reported, so a dash stands in its place.
    EXPECT_TRUE(Shows(Captions(games.Screen()), T("leaderboard.score", lang) + "    -"));
    games.ShowLeaderboard("cs.board");
    // Two lookups: the board's title is translated first, then put into the translated heading.
    EXPECT_TRUE(Shows(Captions(games.Screen()), FillText(T("services.leaderboard", lang), {{"board", T("leaderboard.score", lang)}})));
    games.CloseScreen();
  }
}

} // namespace
} // namespace cs
