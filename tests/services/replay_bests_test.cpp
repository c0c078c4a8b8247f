// The replay folder stays bounded and keeps each event's best run: the newest 20 replays and
// every best stay, the rest go as new runs are saved; the best is chosen by tier, then stars,
// and replaced only when beaten; it is read back after a restart; a damaged bests file, an
// entry that leads out of the folder or a replay of another event is refused with a message.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/core/Engine.h"
#include "services/ReplayRecorder.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kEvent = "TheOval_Event_3";

struct Mover : Component {
  void Update() override { transform().SetPosition(transform().position() + Vec3(0, 0, 3) * engine().time.deltaTime()); }
};

struct BestsFixture {
  TempDir dir;
  Engine e;
  std::filesystem::path folder = dir.path() / "replays";
  ReplayRecorder recorder{e, folder};

  BestsFixture() {
    GameObject& car = e.CreateObject("Car");
    car.tag = "Player";
    car.AddComponent<Mover>();
  }
  // One short recorded run of `event`, as the results leave it; its file's name.
  std::string Run(const std::string& event = kEvent) {
    recorder.StartRecording();
    e.RunSeconds(0.2f, kFrame);
    recorder.StopRecording();
    recorder.SetMetadata("Event", event);
    return std::filesystem::path(recorder.LastRecording()->file).filename().string();
  }
  std::set<std::string> Replays() const {
    std::set<std::string> out;
    for (const auto& p : recorder.SavedReplays()) out.insert(p.filename().string());
    return out;
  }
};

struct RetentionCase {
  const char* name;
  int runs;
  bool firstIsBest;      // the first run is kept as its event's best
  std::vector<int> gone; // the runs (0 the first) deleted by the end
};

class Retention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(Retention, KeepsTheNewestTwentyAndEveryBest) {
  const RetentionCase& c = GetParam();
  BestsFixture f;
  std::vector<std::string> names;
  for (int i = 0; i < c.runs; ++i) {
    names.push_back(f.Run());
    if (i == 0 && c.firstIsBest) f.recorder.OfferBestRun(kEvent, 2, 7);
  }
  const std::set<std::string> left = f.Replays();
  EXPECT_EQ(left.size(), size_t(c.runs) - c.gone.size());
  for (int i = 0; i < c.runs; ++i) {
    const bool gone = std::find(c.gone.begin(), c.gone.end(), i) != c.gone.end();
    EXPECT_EQ(left.count(names[size_t(i)]), gone ? 0u : 1u) << "run " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, Retention,
                         ::testing::Values(RetentionCase{"Twenty", 20, false, {}},
                                           RetentionCase{"TheTwentyFirstRemovesTheOldest", 21, false, {0}},
                                           RetentionCase{"TheOldestIsTheBestAndStays", 21, true, {}},
                                           RetentionCase{"TheOldestNonBestGoesNext", 22, true, {1}},
                                           RetentionCase{"FiveOver", 25, false, {0, 1, 2, 3, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Retention, AReplacedBestBeyondTheNewestTwentyGoes) {
  BestsFixture f;
  const std::string old = f.Run();
  f.recorder.OfferBestRun(kEvent, 1, 4);
  for (int i = 0; i < 20; ++i) f.Run();
  ASSERT_EQ(f.Replays().count(old), 1u) << "kept while it is the best";
  f.recorder.OfferBestRun(kEvent, 2, 4); // the newest run beats it
  EXPECT_EQ(f.Replays().count(old), 0u);
  EXPECT_EQ(f.Replays().size(), 20u);
}

struct OfferCase {
  const char* name;
  std::vector<std::pair<int, int>> offers; // (tier rank, stars) of successive runs
  size_t kept;                             // the run that stays the best
};

class BestChoice : public ::testing::TestWithParam<OfferCase> {};

TEST_P(BestChoice, ByTierThenStarsAndOnlyWhenBeaten) {
  const OfferCase& c = GetParam();
  BestsFixture f;
  std::vector<std::string> names;
  for (auto [rank, stars] : c.offers) {
    names.push_back(f.Run());
    f.recorder.OfferBestRun(kEvent, rank, stars);
  }
  ASSERT_EQ(f.recorder.Bests().count(kEvent), 1u);
  const ReplayRecorder::BestEntry& best = f.recorder.Bests().at(kEvent);
  EXPECT_EQ(best.file, names[c.kept]);
  EXPECT_EQ(best.rank, c.offers[c.kept].first);
  EXPECT_EQ(best.stars, c.offers[c.kept].second);

  // After a restart the kept run drives the ghost: the run as it was recorded.
  ReplayRecorder restarted(f.e, f.folder);
  std::optional<RecordedRun> run = restarted.BestRun(kEvent);
  ASSERT_TRUE(run);
  std::optional<ReplayRecorder::Replay> replay = ReplayRecorder::Load(f.folder / names[c.kept], f.e.log);
  ASSERT_TRUE(replay);
  ASSERT_EQ(run->placements.size(), replay->samples.size());
  for (size_t i = 0; i < run->placements.size(); ++i)
    EXPECT_EQ(run->placements[i].position, replay->samples[i].position) << i;
  EXPECT_EQ(run->event, kEvent);
  EXPECT_EQ(run->rank, best.rank);
  EXPECT_FALSE(restarted.BestRun("TheKey_Event_1")) << "no run kept for another event";
}

INSTANTIATE_TEST_SUITE_P(Offers, BestChoice,
                         ::testing::Values(OfferCase{"TheFirstIsKept", {{1, 5}}, 0},
                                           OfferCase{"AHigherTierWins", {{1, 9}, {2, 6}}, 1},
                                           OfferCase{"MoreStarsInTheSameTierWin", {{2, 6}, {2, 7}}, 1},
                                           OfferCase{"ATieKeepsTheKept", {{2, 7}, {2, 7}}, 0},
                                           OfferCase{"FewerStarsLose", {{3, 9}, {3, 8}}, 0},
                                           OfferCase{"MoreStarsInALowerTierLose", {{3, 8}, {2, 9}}, 0},
                                           OfferCase{"AMedalBeatsAJudgedRunWithout", {{0, 3}, {1, 4}}, 1},
                                           OfferCase{"BeatenLater", {{1, 4}, {1, 3}, {4, 11}, {3, 12}}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BestChoice, EachEventKeepsItsOwn) {
  BestsFixture f;
  const std::string a = f.Run("TheOval_Event_1");
  f.recorder.OfferBestRun("TheOval_Event_1", 2, 6);
  const std::string b = f.Run("TheKey_Event_2");
  f.recorder.OfferBestRun("TheKey_Event_2", 1, 3);
  EXPECT_EQ(f.recorder.Bests().at("TheOval_Event_1").file, a);
  EXPECT_EQ(f.recorder.Bests().at("TheKey_Event_2").file, b);
}

struct DamageCase {
  const char* name;
  std::function<void(const std::filesystem::path& folder, const std::string& keptFile)> damage;
  const char* reason;
};

class DamagedBests : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBests, IsRefusedWithAMessageAndNoGhost) {
  BestsFixture f;
  const std::string kept = f.Run();
  f.recorder.OfferBestRun(kEvent, 3, 9);
  GetParam().damage(f.folder, kept);
  ReplayRecorder restarted(f.e, f.folder);
  f.e.log.Clear();
  EXPECT_FALSE(restarted.BestRun(kEvent));
  EXPECT_TRUE(f.e.log.ContainsSubstring(GetParam().reason)) << GetParam().reason;
  EXPECT_TRUE(std::filesystem::exists(f.folder / kept)) << "the replay itself is left alone";
}

void WriteBests(const std::filesystem::path& folder, const std::string& text) {
  std::ofstream(folder / "bests.json", std::ios::trunc) << text;
}
std::string Entry(const std::string& file, int rank = 3, int stars = 9) {
  return R"({"format": "countersteer-bests", "version": 1, "bests": {"TheOval_Event_3": {"file": ")" + file +
         R"(", "rank": )" + std::to_string(rank) + R"(, "stars": )" + std::to_string(stars) + "}}}";
}

// The kept replay says it was recorded on another event.
void RelabelKeptReplay(const std::filesystem::path& folder, const std::string& kept) {
  std::ifstream in(folder / kept);
  std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  t.replace(t.find(kEvent), std::string(kEvent).size(), "TheKey_Event_5");
  std::ofstream(folder / kept, std::ios::trunc) << t;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedBests,
    ::testing::Values(
        DamageCase{"NotJson", [](const auto& d, const auto&) { WriteBests(d, "{ broken"); }, "the kept best runs are forgotten"},
        DamageCase{"ForeignFormat",
                   [](const auto& d, const auto& k) {
                     std::string t = Entry(k);
                     t.replace(t.find("countersteer-bests"), 18, "something-else");
                     WriteBests(d, t);
                   },
                   "\"format\""},
        DamageCase{"OutOfTheFolder", [](const auto& d, const auto&) { WriteBests(d, Entry("../../save.db")); },
                   "must name a replay in the folder"},
        DamageCase{"RankOutOfRange", [](const auto& d, const auto& k) { WriteBests(d, Entry(k, 9)); }, "rank\" must be from 0 to 4"},
        DamageCase{"KeptFileGone",
                   [](const auto& d, const auto&) {
                     WriteBests(d, Entry("replay-20000101-000000-0001.json"));
                   },
                   "replay refused"},
        DamageCase{"ReplayOfAnotherEvent", RelabelKeptReplay, "was recorded on TheKey_Event_5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedBests, AnOfferAfterAnUnreadableIndexWritesAGoodOne) {
  BestsFixture f;
  const std::string name = f.Run();
  WriteBests(f.folder, "not json");
  f.recorder.OfferBestRun(kEvent, 1, 2);
  EXPECT_TRUE(f.e.log.ContainsSubstring("the kept best runs are forgotten"));
  ReplayRecorder reader(f.e, f.folder);
  ASSERT_EQ(reader.Bests().count(kEvent), 1u);
  EXPECT_EQ(reader.Bests().at(kEvent).file, name);
}

TEST(BestChoice, WithoutARecordingNothingIsKept) {
  BestsFixture f;
  f.recorder.OfferBestRun(kEvent, 4, 12);
  EXPECT_TRUE(f.recorder.Bests().empty());
  EXPECT_TRUE(f.e.log.ContainsSubstring("no recording to keep"));
}

} // namespace

namespace {

// A folder handed over with links in it (an unpacked archive): the game's writes stay in
// the folder and the files the links point at are left as they were.
TEST(ReplayFiles, ALinkPlantedAtTheTemporaryNamesIsNeverWrittenThrough) {
  BestsFixture f;
  const std::filesystem::path outside = f.dir.path() / "players-own.txt";
  std::ofstream(outside) << "keep me";
  std::filesystem::create_directories(f.folder);
  std::filesystem::create_symlink(outside, f.folder / "bests.json.tmp");
  const std::string name = f.Run();
  f.recorder.OfferBestRun(kEvent, 1, 2);
  std::ifstream in(outside);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(f.folder / "bests.json"));
  ReplayRecorder reader(f.e, f.folder);
  ASSERT_EQ(reader.Bests().count(kEvent), 1u);
  EXPECT_EQ(reader.Bests().at(kEvent).file, name);
}

// A reset of progress forgets every best, so no event races a ghost of an erased run, and
// trims the replays kept only as bests; the newest replays, files the game did not write and
// what a link in the folder points at stay.
TEST(ResetProgress, ForgetsTheBestsAndTrimsOnlyTheGamesOwnReplays) {
  BestsFixture f;
  const std::string oldBest = f.Run("TheOval_Event_1");
  f.recorder.OfferBestRun("TheOval_Event_1", 4, 12);
  std::vector<std::string> newest;
  for (size_t i = 0; i < ReplayRecorder::kKeptRuns; ++i) newest.push_back(f.Run("TheKey_Event_2"));
  f.recorder.OfferBestRun("TheKey_Event_2", 1, 3); // the newest run is a best too
  std::ofstream(f.folder / "notes.txt") << "the player's own";
  const std::filesystem::path outside = f.dir.path() / "save.db";
  std::ofstream(outside) << "not the recorder's";
  ASSERT_TRUE(f.recorder.BestRun("TheOval_Event_1"));
  ASSERT_EQ(f.Replays().size(), ReplayRecorder::kKeptRuns + 1);

  f.recorder.ForgetBestRuns();
  EXPECT_TRUE(f.recorder.Bests().empty());
  EXPECT_FALSE(f.recorder.BestRun("TheOval_Event_1"));
  EXPECT_FALSE(f.recorder.BestRun("TheKey_Event_2"));
  EXPECT_FALSE(std::filesystem::exists(f.folder / "bests.json"));
  EXPECT_EQ(f.Replays().count(oldBest), 0u) << "kept only as a best";
  for (const std::string& n : newest) EXPECT_EQ(f.Replays().count(n), 1u) << n;
  EXPECT_TRUE(std::filesystem::exists(f.folder / "notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside));

  // After a restart too, and a new run becomes a best again.
  ReplayRecorder restarted(f.e, f.folder);
  EXPECT_FALSE(restarted.BestRun("TheKey_Event_2"));
  f.Run("TheKey_Event_2");
  f.recorder.OfferBestRun("TheKey_Event_2", 0, 0);
  EXPECT_TRUE(ReplayRecorder(f.e, f.folder).BestRun("TheKey_Event_2"));
}

TEST(ResetProgress, ABestsLinkIsRemovedNotWhatItPointsAt) {
  BestsFixture f;
  f.Run();
  f.recorder.OfferBestRun(kEvent, 2, 5);
  const std::filesystem::path real = f.dir.path() / "elsewhere.json";
  std::filesystem::rename(f.folder / "bests.json", real);
  std::filesystem::create_symlink(real, f.folder / "bests.json");
  ReplayRecorder restarted(f.e, f.folder);
  restarted.ForgetBestRuns();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(f.folder / "bests.json")));
  EXPECT_TRUE(std::filesystem::exists(real));
  EXPECT_FALSE(ReplayRecorder(f.e, f.folder).BestRun(kEvent));
}

} // namespace

namespace {

// A replay folder that cannot be made (a file stands at its place): each replay says so once,
// though the results write its metadata five times, and the next replay says so again.
TEST(ReplayFiles, AReplayThatCannotBeSavedSaysSoOncePerReplay) {
  TempDir dir;
  Engine e;
  GameObject& car = e.CreateObject("Car");
  car.tag = "Player";
  std::ofstream(dir.File("replays")) << "a file, not a folder";
  ReplayRecorder recorder(e, dir.path() / "replays");
  auto failures = [&] {
    int n = 0;
    for (const auto& line : e.log.Lines()) n += line.text.find("the replay stays in memory only") != std::string::npos;
    return n;
  };
  for (int run = 1; run <= 2; ++run) {
    recorder.StartRecording();
    e.RunSeconds(0.2f, kFrame);
    recorder.StopRecording();
    for (const char* key : {"Event", "Medal", "Rank", "Stars", "Time"}) recorder.SetMetadata(key, "1");
    EXPECT_EQ(failures(), run);
    ASSERT_NE(recorder.LastRecording(), nullptr);
    EXPECT_FALSE(recorder.LastRecording()->samples.empty()); // still there to play
  }
}

} // namespace
