// The game-service gateway: the first-launch sign-in rules, the show operations that send an
// unsigned player to sign-in, score reports, the record achievements and the UI entry points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "events/LeaderboardManager.h"
#include "events/LeaderboardView.h"
#include "frontend/CanvasManager.h"
#include "platform/GameServiceIds.h"
#include "platform/MemoryStore.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "support/Fakes.h"

using namespace cs;

namespace {

// Declaration order matters here: log binds to e.log and store takes its address, so the engine
// must be constructed before both. The fakes stay reachable as members, which lets a test set
// their answers beforehand and read their counters afterwards.
struct Gateway {
  Engine e;
  Log& log = e.log;
  MemoryStore store{&log};
  FakeGameServices services;
  FakeNetwork network;
  Gateway() {
    Services& s = ServicesOf(e);
    s.SetStore(store);
    s.SetGameServices(services);
    s.SetNetwork(network);
  }
  const GameServiceIds& Ids() { return ServicesOf(e).gameServiceIds(); }

  // Changes only what the fake network answers from now on. Tests that expect a sign-in without
  // calling this rely on the fake's initial answer being a reachable one.
  void Online(bool on) { network.answer = on ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable; }
  void MenuStart() { LeaderboardManager::AuthenticateToSocialPlatform(e); }
};

// --- reachability ---------------------------------------------------------------------------

struct ReachCase {
  NetworkReachability answer;
  bool connected;
};

class Reachability : public ::testing::TestWithParam<ReachCase> {};

// The log check compares two booleans, so it works both ways: the line has to appear when the
// answer is NotReachable and has to be absent for the two connected answers.
TEST_P(Reachability, MobileDataAndLocalNetworkCountAsOnline) {
  Gateway g;
  g.network.answer = GetParam().answer;
  EXPECT_EQ(LeaderboardManager::CheckInternetConnection(g.e), GetParam().connected);
  EXPECT_EQ(g.log.Contains("No internet connection !"), !GetParam().connected);
}

INSTANTIATE_TEST_SUITE_P(Answers, Reachability,
                         ::testing::Values(ReachCase{NetworkReachability::NotReachable, false},
                                           ReachCase{NetworkReachability::ViaCarrierDataNetwork, true},
                                           ReachCase{NetworkReachability::ViaLocalAreaNetwork, true}));

// --- first-launch sign-in rules ---------------------------------------------------------

struct Start {
  bool online;
  bool hasPlayedAfter;   // "HasPlayed" exists after this menu start
  // A running total over the whole case, not the number for this start: 0, 1, 2, 2, 3 means that
  // the fourth start made no request.
  int signInsAfter;      // sign-in requests made so far
  const char* logged;    // a line this start writes ("" for none in particular)
};

// The starts of one case run in order against the same Gateway, so the flags stored by one start
// are what the next one finds.
struct SignInCase {
  const char* name;
  std::vector<Start> starts;
};

class SignInRules : public ::testing::TestWithParam<SignInCase> {};

TEST_P(SignInRules, FollowTheStoredFlags) {
  Gateway g;
  int n = 0;
  for (const Start& s : GetParam().starts) {
    SCOPED_TRACE("menu start " + std::to_string(++n));
    // Lines of earlier starts have to go, or an "Authentication successful" from the previous
    // start would satisfy the check for this one. The store and the sign-in counter are
    // deliberately left alone, since the rules span several starts.
    g.log.Clear();
    g.Online(s.online);
    g.MenuStart();
    EXPECT_EQ(g.store.HasKey(keys::kHasPlayed), s.hasPlayedAfter);
    // The value is checked only where the key should exist; after an offline first start there is
    // nothing to read.
    if (s.hasPlayedAfter) {
      EXPECT_EQ(g.store.GetInt(keys::kHasPlayed), 1);
    }
    EXPECT_EQ(g.services.authenticateCount, s.signInsAfter);
    // Tests the first character, so an empty string skips the check. The pointer itself must not
    // be null.
    if (*s.logged) {
      EXPECT_TRUE(g.log.Contains(s.logged)) << s.logged;
    }
  }
}

// FreshOffline traced: the offline start stores nothing, the first online start only stores
// HasPlayed and leaves the count at 0, and the next one signs in and makes it 1.
// OfflineSecondStart shows that going offline keeps the flag, so the third start signs in at once.
// SignedInSignsInAgain shows that an earlier success does not stop later online starts from asking
// again. The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Installs, SignInRules,
    ::testing::Values(
        SignInCase{"FreshOnline", {{true, true, 0, ""}, {true, true, 1, "Authentication successful"}}},
        SignInCase{"FreshOffline",
                   {{false, false, 0, "no internet connection"}, {true, true, 0, ""}, {true, true, 1, "Authentication successful"}}},
        SignInCase{"OfflineSecondStart",
                   {{true, true, 0, ""}, {false, true, 0, "no internet connection"}, {true, true, 1, "Authentication successful"}}},
        SignInCase{"SignedInSignsInAgain",
                   {{true, true, 0, ""}, {true, true, 1, ""}, {true, true, 2, ""}, {false, true, 2, "no internet connection"},
                    {true, true, 3, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignIn, OfflineStartWritesNothingAndLogsBothLines) {
  Gateway g;
  g.Online(false);
  g.MenuStart();
  EXPECT_FALSE(g.store.HasKey(keys::kHasPlayed));
  EXPECT_FALSE(g.store.HasKey(keys::kAlreadyAuthenticated));
  // This line comes from the reachability check, the lower-case one below from the sign-in path
  // that gives up because of it.
  EXPECT_TRUE(g.log.Contains("No internet connection !"));
  EXPECT_TRUE(g.log.Contains("no internet connection"));
  EXPECT_EQ(g.services.activateCount, 0);
}

TEST(SignIn, SignInSwitchesDebugLoggingOnAndActivatesFirst) {
  Gateway g;
  // Storing the flag by hand stands in for an earlier menu start, so a single MenuStart already
  // reaches the sign-in.
  g.store.SetInt(keys::kHasPlayed, 1);
  g.MenuStart();
  EXPECT_TRUE(g.services.debugLogging);
  EXPECT_EQ(g.services.activateCount, 1);
  EXPECT_EQ(g.services.authenticateCount, 1);
}

struct AnswerCase {
  bool success;
  const char* logged;
  bool writesFlag;
};

class SignInAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(SignInAnswer, WritesTheFlagOnlyOnSuccessAndLogsTheOutcome) {
  Gateway g;
  g.store.SetInt(keys::kHasPlayed, 1);
  g.services.answerAtOnce = false; // the provider answers later, as a real one does
  g.MenuStart();
  // The request is out but unanswered, so the flag must still be absent: it belongs to the answer,
  // not to the request.
  EXPECT_FALSE(g.store.HasKey(keys::kAlreadyAuthenticated));
  // Asserted because the checks below mean nothing unless an answer was really delivered.
  ASSERT_TRUE(g.services.AnswerSignIn(GetParam().success));
  EXPECT_TRUE(g.log.Contains(GetParam().logged));
  EXPECT_EQ(g.store.HasKey(keys::kAlreadyAuthenticated), GetParam().writesFlag);
  if (GetParam().writesFlag) {
    EXPECT_EQ(g.store.GetInt(keys::kAlreadyAuthenticated), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, SignInAnswer,
                         ::testing::Values(AnswerCase{true, "Authentication successful", true},
                                           AnswerCase{false, "Authentication failed", false}));

// Two requests are left open and then answered one by one. Each outcome must be logged exactly
// once; if every sign-in added a further handler, one answer would produce several lines. The
// failure comes first to show that it does not keep the later success from storing the flag.
TEST(SignIn, OneCallbackServesEverySignIn) {
  Gateway g;
  g.store.SetInt(keys::kHasPlayed, 1);
  g.services.answerAtOnce = false;
  g.MenuStart();
  g.MenuStart();
  ASSERT_TRUE(g.services.AnswerSignIn(false));
  ASSERT_TRUE(g.services.AnswerSignIn(true));
  EXPECT_EQ(g.log.Count("Authentication failed"), 1);
  EXPECT_EQ(g.log.Count("Authentication successful"), 1);
  EXPECT_EQ(g.store.GetInt(keys::kAlreadyAuthenticated), 1);
}

TEST(SignIn, MasterResetSkipsTheNextSignInOnceMore) {
  Gateway g;
  g.MenuStart();
  g.MenuStart();
  ASSERT_EQ(g.services.authenticateCount, 1);
  // Wiping the store removes HasPlayed too, so the next start counts as a first launch: it only
  // writes the flag and the count stays at 1. The start after that raises it to 2.
  g.store.DeleteAll();
  g.MenuStart();
  EXPECT_EQ(g.services.authenticateCount, 1);
  EXPECT_EQ(g.store.GetInt(keys::kHasPlayed), 1);
  g.MenuStart();
  EXPECT_EQ(g.services.authenticateCount, 2);
}

// --- show operations ---------------------------------------------------------------------

enum class ShowOp { Achievements, OneLeaderboard, AllLeaderboards };

struct ShowCase {
  ShowOp op;
  GameScreen screen;
};

class ShowOperations : public ::testing::TestWithParam<ShowCase> {
protected:
  void Show(Gateway& g) {
    switch (GetParam().op) {
    case ShowOp::Achievements: LeaderboardManager::ShowAchievement(g.e); break;
    // The id is arbitrary, but SignedInShowsTheScreen compares against the same text, so change
    // both together.
    case ShowOp::OneLeaderboard: LeaderboardManager::ShowLeaderboards(g.e, "board-7"); break;
    case ShowOp::AllLeaderboards: LeaderboardManager::ShowLeaderboards(g.e); break;
    }
  }
};

TEST_P(ShowOperations, SignedInShowsTheScreen) {
  Gateway g;
  // Set directly on the fake, so the operation finds a signed-in player without any request; that
  // is why the count must still be 0 at the end.
  g.services.authenticated = true;
  Show(g);
  ASSERT_EQ(g.services.screens.size(), 1u);
  EXPECT_EQ(g.services.screens[0].kind, GetParam().screen);
  if (GetParam().op == ShowOp::OneLeaderboard) {
    EXPECT_EQ(g.services.screens[0].leaderboardId, "board-7");
  }
  EXPECT_EQ(g.services.authenticateCount, 0);
}

TEST_P(ShowOperations, NotSignedInStartsASignInInsteadOfTheScreen) {
  Gateway g;
  // With the flag stored, the first-launch rule cannot be what holds the sign-in back.
  g.store.SetInt(keys::kHasPlayed, 1);
  Show(g);
  EXPECT_TRUE(g.services.screens.empty());
  EXPECT_EQ(g.services.authenticateCount, 1);
  // Signed in now, but the screen waits for the next press.
  EXPECT_TRUE(g.services.authenticated);
  EXPECT_TRUE(g.services.screens.empty());
}

TEST_P(ShowOperations, NotSignedInAndOfflineShowsNothing) {
  Gateway g;
  // The flag is stored here as well, so only the missing network can explain that no request is
  // made.
  g.store.SetInt(keys::kHasPlayed, 1);
  g.Online(false);
  Show(g);
  EXPECT_TRUE(g.services.screens.empty());
  EXPECT_EQ(g.services.authenticateCount, 0);
  EXPECT_TRUE(g.log.Contains("no internet connection"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ShowOperations,
                         ::testing::Values(ShowCase{ShowOp::Achievements, GameScreen::Achievements},
                                           ShowCase{ShowOp::OneLeaderboard, GameScreen::Leaderboard},
                                           ShowCase{ShowOp::AllLeaderboards, GameScreen::AllLeaderboards}));

// --- score reports -------------------------------------------------------------------------

struct ScoreCase {
  int64_t score;
  bool accepted;
  const char* outcome;
  const char* scoreLine;
};

class ReportScore : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ReportScore, LogsTheOutcomeThenTheScore) {
  Gateway g;
  g.services.authenticated = true;
  // Decides whether the fake accepts the report. The score line is expected after either outcome,
  // so a rejected score is logged too.
  g.services.scoreAnswer = GetParam().accepted;
  LeaderboardManager::ReportScore(g.e, GetParam().score, "board-1");
  ASSERT_EQ(g.services.scores.size(), 1u);
  EXPECT_EQ(g.services.scores[0].score, GetParam().score);
  EXPECT_EQ(g.services.scores[0].leaderboardId, "board-1");
  // The exact size makes an additional log line fail the test, and it guards the two indexed reads
  // below.
  ASSERT_EQ(g.log.Lines().size(), 2u);
  EXPECT_EQ(g.log.Lines()[0].text, GetParam().outcome);
  EXPECT_EQ(g.log.Lines()[1].text, GetParam().scoreLine);
}

// The last score does not fit in 32 bits, so narrowing it anywhere between the call, the service
// and the log text would show up.
INSTANTIATE_TEST_SUITE_P(Reports, ReportScore,
                         ::testing::Values(ScoreCase{1200, true, "Reported score successfully", "New Score:1200"},
                                           ScoreCase{-5, false, "Failed to report score", "New Score:-5"},
                                           ScoreCase{9000000000123LL, true, "Reported score successfully",
                                                     "New Score:9000000000123"}));

// Unlike the show operations, a report from an unsigned player does not start a sign-in; the score
// is dropped without a log line.
TEST(ReportScoreUnsigned, DoesNothing) {
  Gateway g;
  LeaderboardManager::ReportScore(g.e, 10, "board-1");
  EXPECT_TRUE(g.services.scores.empty());
  EXPECT_TRUE(g.log.Lines().empty());
  EXPECT_EQ(g.services.authenticateCount, 0);
}

// --- record achievements -----------------------------------------------------------------

struct RecordCase {
  int32_t record;
  bool signedIn;
  int reports; // how many of the three record achievements, in order
};

class RecordAchievements : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordAchievements, ReportEachThresholdReached) {
  Gateway g;
  g.services.authenticated = GetParam().signedIn;
  // A record of 0 leaves the key absent, so that row covers a player who has no stored record.
  if (GetParam().record != 0) g.store.SetInt(keys::kRecord, GetParam().record);
  LeaderboardManager::CheckAchievementUnlock(g.e);
  // Listed in ascending threshold order, because report i is compared with id i; the gateway has
  // to report them in this order.
  const std::vector<std::string> ids = {g.Ids().achievement_record_100.value(), g.Ids().achievement_record_500.value(),
                                        g.Ids().achievement_record_10000.value()};
  ASSERT_EQ(g.services.progress.size(), size_t(GetParam().reports));
  for (int i = 0; i < GetParam().reports; ++i) {
    EXPECT_EQ(g.services.progress[size_t(i)].achievementId, ids[size_t(i)]);
    EXPECT_DOUBLE_EQ(g.services.progress[size_t(i)].percent, 100.0);
  }
}

// The pairs 99/100, 499/500 and 9999/10000 pin each threshold as inclusive. Reaching a higher one
// reports the lower ones as well: 500 gives two reports, 250000 gives all three. The unsigned row
// has a sufficient record and still expects none.
INSTANTIATE_TEST_SUITE_P(Thresholds, RecordAchievements,
                         ::testing::Values(RecordCase{0, true, 0}, RecordCase{99, true, 0}, RecordCase{100, true, 1},
                                           RecordCase{499, true, 1}, RecordCase{500, true, 2}, RecordCase{9999, true, 2},
                                           RecordCase{10000, true, 3}, RecordCase{250000, true, 3},
                                           RecordCase{10000, false, 0}, RecordCase{-100, true, 0}));

// --- UI entry points -------------------------------------------------------------------------

struct ViewFixture : ::testing::Test {
  Gateway g;
  Engine& e = g.e;
  LeaderboardView* view = nullptr;
  ViewFixture() {
    GameObject& o = e.CreateObject("ServicesPanel");
    view = &o.AddComponent<LeaderboardView>();
    e.Frame(1.0f / 60.0f);
    // Makes the entry points open screens directly instead of turning into sign-in requests.
    g.services.authenticated = true;
  }
};

TEST_F(ViewFixture, EntryPointsShowTheirScreens) {
  view->OnShowLeaderboardScore();
  view->OnShowLeaderboardLevel();
  view->OnShowLeaderboard();
  view->OnShowAchievement();
  // The screens are recorded in call order, so index i below belongs to the i-th call above.
  ASSERT_EQ(g.services.screens.size(), 4u);
  EXPECT_EQ(g.services.screens[0].kind, GameScreen::Leaderboard);
  EXPECT_EQ(g.services.screens[0].leaderboardId, g.Ids().leaderBoardID.value());
  EXPECT_EQ(g.services.screens[1].kind, GameScreen::Leaderboard);
  EXPECT_EQ(g.services.screens[1].leaderboardId, g.Ids().leaderBoardLevelID.value());
  // If both boards had the same id, the checks above could not tell the two entry points apart.
  EXPECT_NE(g.services.screens[0].leaderboardId, g.services.screens[1].leaderboardId);
  EXPECT_EQ(g.services.screens[2].kind, GameScreen::AllLeaderboards);
  EXPECT_EQ(g.services.screens[3].kind, GameScreen::Achievements);
}

TEST_F(ViewFixture, WithOnlyTheNullServicesTheyShowNothing) {
  // An engine given no services runs on the null ones: offline, never signed in.
  Engine bare;
  GameObject& o = bare.CreateObject("ServicesPanel");
  auto& lonely = o.AddComponent<LeaderboardView>();
  bare.Frame(1.0f / 60.0f);
  lonely.OnShowAchievement();
  lonely.OnShowLeaderboardScore();
  EXPECT_TRUE(bare.log.Contains("no internet connection"));
  EXPECT_FALSE(ServicesOf(bare).store().HasKey(keys::kHasPlayed));
  // The fixture's own engine has a signed-in player, so a view that reached the wrong engine's
  // services would leave a screen here.
  EXPECT_TRUE(g.services.screens.empty());
}

TEST_F(ViewFixture, NoInternetConnectionFadesTheNoticeOnTheSameObject) {
  GameObject& notice = e.CreateObject("NoConnection");
  auto& canvas = notice.AddComponent<Canvas>();
  auto& group = notice.AddComponent<CanvasGroup>();
  notice.AddComponent<CanvasManager>();
  auto& noticeView = notice.AddComponent<LeaderboardView>();
  e.Frame(1.0f / 60.0f);
  // The canvas must be hidden beforehand, or finding it enabled after the call would prove
  // nothing.
  ASSERT_FALSE(canvas.enabled());
  noticeView.NoInternetConnection();
  EXPECT_TRUE(canvas.enabled());
  EXPECT_FLOAT_EQ(group.alpha, 1.0f);
  // The notice is held for one second and then fades over the default two, so it is hidden after 3
  // s; the extra 0.1 s is margin for frame steps.
  e.RunSeconds(3.1f);
  EXPECT_FALSE(canvas.enabled());
}

} // namespace
