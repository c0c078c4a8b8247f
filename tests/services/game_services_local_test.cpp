// The local game-services profile: sign-in answered on a later frame, achievements and
// scores kept in the profile's own file (apart from the game's store), and its screens.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/pointer_helper.h"
#include "platform/Services.h"
#include "platform/TextTable.h"
#include "services/LocalGameServices.h"
#include "services/SqliteStore.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ProfileFixture : ::testing::Test {
  TempDir dir;
  Engine e;
  std::string path = dir.File("profile/game_services.db");
  ProfileFixture() {
    e.screen.width = 1920;
    e.screen.height = 1080;
    // The screens' captions come from the game's own text table, as the app hands it over.
    auto texts = std::make_shared<TextTable>();
    std::string error;
    EXPECT_TRUE(texts->LoadFolder(std::string(CS_DATA_DIR) + "/texts", error)) << error;
    ServicesOf(e).SetTexts(texts);
  }
  // Signs in and runs frames until the answer arrives (or gives up).
  static bool SignIn(Engine& e, LocalGameServices& gs) {
    std::optional<bool> answer;
    gs.Authenticate([&](bool ok) { answer = ok; });
    // Five frames are the limit. No answer by then counts as a refusal, so a silent service fails
    // the test instead of hanging it.
    for (int i = 0; i < 5 && !answer; ++i) e.Frame(kFrame);
    return answer.value_or(false);
  }
  // Gathers the captions of the whole tree under root, so the tests need not know how a screen is
  // built.
  std::vector<std::string> Texts(GameObject& root) {
    std::vector<std::string> out;
    for (Text* t : root.GetComponentsInChildren<Text>()) out.push_back(t->text);
    return out;
  }
  static bool AnyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ProfileFixture, SignInAnswersOnALaterFrameThroughTheCallback) {
  LocalGameServices gs(e, path);
  int calls = 0;
  bool answer = false;
  long answeredFrame = -1;
  const long askedFrame = e.time.frameCount();
  gs.Authenticate([&](bool ok) {
    ++calls;
    answer = ok;
    answeredFrame = e.time.frameCount();
  });
  // Checked before a frame has run: a callback made inside Authenticate would already have raised
  // the count.
  EXPECT_EQ(calls, 0) << "never inside the request";
  EXPECT_FALSE(gs.IsAuthenticated());
  e.RunFrames(5, kFrame);
  // Exactly one answer in five frames, so a repeated callback fails as well.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(answer);
  EXPECT_GT(answeredFrame, askedFrame);
  EXPECT_TRUE(gs.IsAuthenticated());
}

struct BadProfile {
  const char* name;
  // A function rather than a path, because the parameters are built before the fixture and its
  // temporary folder exist.
  std::function<std::string(TempDir&)> make; // returns the profile path
  const char* message;
};

class UnusableProfile : public ProfileFixture, public ::testing::WithParamInterface<BadProfile> {};

TEST_P(UnusableProfile, FailsTheSignInWithAMessage) {
  const std::string bad = GetParam().make(dir);
  LocalGameServices gs(e, bad);
  EXPECT_FALSE(SignIn(e, gs));
  EXPECT_FALSE(gs.IsAuthenticated());
  EXPECT_TRUE(e.log.ContainsSubstring(bad)) << "the message names the file";
  EXPECT_TRUE(e.log.ContainsSubstring(GetParam().message));
  // The failed sign-in leaves no usable profile, so the report must neither crash nor leave a
  // value behind.
  gs.ReportProgress("a", 100); // reports on a broken profile are dropped quietly
  EXPECT_FALSE(gs.Progress("a"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UnusableProfile,
    ::testing::Values(
        BadProfile{"NotADatabase",
                   [](TempDir& d) {
                     std::string p = d.File("garbage.db");
                     // SQLite opens such a file without complaint and finds the fault when it
                     // first reads it, so this reaches a different message from a failed open.
                     std::ofstream(p) << std::string(4096, 'x');
                     return p;
                   },
                   "is not a readable profile"},
        BadProfile{"FolderIsAFile",
                   [](TempDir& d) {
                     // The path then runs through a plain file as if it were a folder, so the open
                     // itself fails.
                     std::ofstream(d.File("blocker")) << "a file where a folder should be";
                     return d.File("blocker/game_services.db");
                   },
                   "cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgressStep {
  double reported;
  double kept;
};

TEST_F(ProfileFixture, ProgressOnlyGoesUpAndStaysWithinZeroToHundred) {
  LocalGameServices gs(e, path);
  // The steps share one achievement, so the order counts: 30 after 40 keeps 40, a NaN changes
  // nothing, 150 is cut to 100 and -5 cannot lower it.
  const std::vector<ProgressStep> steps = {
      {40, 40}, {30, 40}, {std::numeric_limits<double>::quiet_NaN(), 40}, {100, 100}, {150, 100}, {-5, 100}};
  for (const ProgressStep& s : steps) {
    gs.ReportProgress("achievement.one", s.reported);
    ASSERT_TRUE(gs.Progress("achievement.one"));
    EXPECT_DOUBLE_EQ(*gs.Progress("achievement.one"), s.kept) << "after reporting " << s.reported;
  }
  gs.ReportProgress("achievement.low", -20);
  // A first report below zero is stored as 0, which differs from no record: value_or(-1) would
  // give -1 for an achievement never reported.
  EXPECT_DOUBLE_EQ(gs.Progress("achievement.low").value_or(-1), 0.0);
  EXPECT_FALSE(gs.Progress("achievement.never"));
}

TEST_F(ProfileFixture, BestScoreIsTheHighestAndEachReportAnswersLater) {
  LocalGameServices gs(e, path);
  std::vector<bool> answers;
  // The third score does not fit in 32 bits, so it shows that scores are kept at full width. The
  // scores of 200 and -7 do not beat the best, yet their reports still answer true.
  for (int64_t score : {500LL, 200LL, 9000000000123LL, -7LL})
    gs.ReportScore(score, "board.score", [&](bool ok) { answers.push_back(ok); });
  EXPECT_TRUE(answers.empty());
  e.RunFrames(3, kFrame);
  EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(gs.BestScore("board.score").value_or(0), 9000000000123LL);
  EXPECT_FALSE(gs.BestScore("board.other"));
}

TEST_F(ProfileFixture, ProfileOutlivesTheServiceAndAResetOfTheGameStore) {
  const std::string savePath = dir.File("save.db");
  {
    LocalGameServices gs(e, path);
    gs.ReportProgress("achievement.kept", 100);
    // A score may be reported with no callback.
    gs.ReportScore(1234, "board.kept", nullptr);
    SqliteStore store(savePath, e.log);
    store.SetInt("HasPlayed", 1);
    store.Flush();
    // Both services have written by now, each to its own file, so a reset that reached the profile
    // would show up after the reopening.
    store.DeleteAll(); // the game's master reset
    store.Flush();
    EXPECT_FALSE(store.HasKey("HasPlayed"));
  }
  // The first service was destroyed at the end of the block, so these values can come only from
  // the file.
  LocalGameServices reopened(e, path);
  EXPECT_DOUBLE_EQ(reopened.Progress("achievement.kept").value_or(0), 100.0);
  EXPECT_EQ(reopened.BestScore("board.kept").value_or(0), 1234);
  EXPECT_NE(std::filesystem::absolute(savePath), std::filesystem::absolute(path));
}

TEST_F(ProfileFixture, IdentifiersAreDataNeverStatementText) {
  LocalGameServices gs(e, path);
  // Pasted into a statement, this identifier would close its quote and empty the achievements
  // table, losing the 50 stored just before. Kept as data, it is stored and found under its exact
  // spelling.
  const std::string hostile = "x'); DELETE FROM achievements; --";
  gs.ReportProgress("achievement.safe", 50);
  gs.ReportProgress(hostile, 70);
  EXPECT_DOUBLE_EQ(gs.Progress(hostile).value_or(0), 70.0);
  EXPECT_DOUBLE_EQ(gs.Progress("achievement.safe").value_or(0), 50.0);
}

TEST_F(ProfileFixture, ScreensNeedASignIn) {
  LocalGameServices gs(e, path);
  // Without a sign-in each of the three calls must leave Screen() null.
  gs.ShowAchievements();
  gs.ShowAllLeaderboards();
  gs.ShowLeaderboard("board");
  EXPECT_EQ(gs.Screen(), nullptr);
  EXPECT_TRUE(e.log.ContainsSubstring("not signed in"));
}

TEST_F(ProfileFixture, AchievementsScreenListsTheCatalogueWithProgressAndCloses) {
  LocalGameServices gs(e, path);
  // Achievements come first and leaderboards second. The second achievement is never reported, so
  // the screen has to take it from the catalogue and show 0%.
  gs.SetCatalogue({"ach.first", "ach.second", "ach.third"}, {"board.score"});
  ASSERT_TRUE(SignIn(e, gs));
  gs.ReportProgress("ach.first", 100);
  gs.ReportProgress("ach.third", 40);
  gs.ShowAchievements();
  ASSERT_NE(gs.Screen(), nullptr);
  Canvas* canvas = gs.Screen()->GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_GT(canvas->sortingOrder, 1000);
  const auto texts = Texts(*gs.Screen());
  EXPECT_TRUE(AnyContains(texts, "ach.first    complete"));
  EXPECT_TRUE(AnyContains(texts, "ach.second    0%"));
  EXPECT_TRUE(AnyContains(texts, "ach.third    40%"));
  // Just the achievement at 100 counts as complete; the one at 40 does not.
  EXPECT_TRUE(e.log.Contains("[game services] showing achievements: 1 of 3 complete"));

  e.Frame(kFrame);
  ASSERT_TRUE(uitest::Tap(e, "CloseButton"));
  // The screen has to be gone one frame after the tap, both from the service and from the engine's
  // objects.
  e.Frame(kFrame);
  EXPECT_EQ(gs.Screen(), nullptr);
  EXPECT_EQ(e.Find("GameServicesScreen"), nullptr);
}

TEST_F(ProfileFixture, LeaderboardScreensShowBestScores) {
  LocalGameServices gs(e, path);
  gs.SetCatalogue({}, {"board.score", "board.level"});
  ASSERT_TRUE(SignIn(e, gs));
  gs.ReportScore(880, "board.score", nullptr);
  gs.ShowLeaderboard("board.score");
  EXPECT_TRUE(e.log.Contains("[game services] showing leaderboard 'board.score': best score 880"));
  EXPECT_TRUE(AnyContains(Texts(*gs.Screen()), "880"));
  gs.ShowLeaderboard("board.level");
  // A board with no score is described in words in the log, and shown as "-" in the list of all
  // boards.
  EXPECT_TRUE(e.log.Contains("[game services] showing leaderboard 'board.level': no score yet"));
  gs.ShowAllLeaderboards();
  EXPECT_TRUE(e.log.Contains("[game services] showing leaderboards: 1 of 2 with a score"));
  const auto texts = Texts(*gs.Screen());
  EXPECT_TRUE(AnyContains(texts, "board.score    880"));
  EXPECT_TRUE(AnyContains(texts, "board.level    -"));
  e.Frame(kFrame);
  // Three screens were opened in a row without closing any, so canvases left behind would add up
  // here.
  EXPECT_EQ(e.FindObjectsOfType<Canvas>().size(), 1u) << "a new screen replaces the old one";
}

TEST_F(ProfileFixture, ScreenTakesThePressesMeantForTheGameBelow) {
  GameObject& game = e.CreateObject("GameCanvas");
  game.AddComponent<Canvas>();
  GameObject& button = e.CreateObject("GameButton", &game.transform());
  auto& rt = button.AddComponent<RectTransform>();
  rt.sizeDelta = {400, 200};
  button.AddComponent<Image>();
  int clicks = 0;
  button.AddComponent<Button>().AddListener([&] { ++clicks; });
  e.Frame(kFrame);

  LocalGameServices gs(e, path);
  ASSERT_TRUE(SignIn(e, gs));
  // This tap, before the screen opens, shows that the button works and is hit. The count staying
  // at 1 later is therefore the screen's doing.
  ASSERT_TRUE(uitest::Tap(e, "GameButton"));
  ASSERT_EQ(clicks, 1);
  gs.ShowAchievements();
  e.Frame(kFrame);
  ASSERT_TRUE(uitest::Tap(e, "GameButton"));
  EXPECT_EQ(clicks, 1);
}

} // namespace

namespace {

// A profile edited by hand or handed over: rows the game never reported (many, long, with
// control characters) are listed after the catalogue without slowing the screen down, each
// shown short.
TEST_F(ProfileFixture, AHandEditedProfileOfManyLongRowsOpensItsScreenShort) {
  {
    LocalGameServices gs(e, path);
    gs.SetCatalogue({"ach.first"}, {"board.score"});
    ASSERT_TRUE(SignIn(e, gs));
    // The service creates the database and its tables and is then destroyed, so the statements
    // below find the achievements table in place.
    gs.ReportProgress("ach.first", 100);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Adds 200000 rows with identifiers of 92 characters, one identifier holding control characters
  // and a million zeros, and one row with text where a number belongs. The single transaction
  // keeps the insertion quick.
  ASSERT_EQ(sqlite3_exec(db,
                         "BEGIN;"
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                         "INSERT INTO achievements SELECT printf('junk.%06d.', i) || hex(randomblob(40)), 50, 0 FROM n;"
                         "INSERT INTO achievements VALUES ('bell' || char(7) || char(27) || '[31m' || hex(zeroblob(500000)), 1, 0);"
                         "INSERT INTO achievements VALUES ('nan', 'not a number', 0);"
                         "COMMIT;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  LocalGameServices gs(e, path);
  gs.SetCatalogue({"ach.first"}, {"board.score"});
  ASSERT_TRUE(SignIn(e, gs));
  gs.ShowAchievements();
  ASSERT_NE(gs.Screen(), nullptr);
  const auto texts = Texts(*gs.Screen());
  // The catalogue's own entry must still be shown among all the added rows.
  EXPECT_TRUE(AnyContains(texts, "ach.first    complete"));
  // The longest identifier has over a million characters, so it has to be cut, and its escape and
  // bell characters must not reach the screen.
  for (const std::string& t : texts) {
    EXPECT_LT(t.size(), 200u);
    EXPECT_EQ(t.find('\x1b'), std::string::npos);
    EXPECT_EQ(t.find('\x07'), std::string::npos);
  }
}

} // namespace
