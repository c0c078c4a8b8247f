// Replays: fixed-rate sampling of the car in game time, the replay file with its metadata
// (also when set after the stop), refusal of corrupt files, the ghost playback and the list.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"
#include "engine/ui/pointer_helper.h"
#include "platform/Services.h"
#include "services/ReplayPlayer.h"
#include "services/ReplayRecorder.h"
#include "support/Fakes.h"
#include "support/TempDir.h"

using namespace cs;

namespace {

// Moves a tagged object through engine frames, lets the recorder sample it between StartRecording
// and StopRecording, and reads the result back from memory, from the files in the folder or from
// the ghost that playback creates. The object's steady speed turns its x position into a clock, so
// expected positions can be worked out from time alone. Metadata belongs to the recording just
// stopped, so tests record, stop, set metadata and then load or play. A restart is imitated by a
// second recorder on the same folder, which starts with no recording in memory.
constexpr float kFrame = 1.0f / 60.0f;

// Drives the "car" along +x at a steady speed of game time.
struct Mover : Component {
  // The expected positions below depend on this speed: t seconds of game time after the start the
  // car is at x = 2t, so changing it breaks the numbers in the sampling and playback tests.
  Vec3 velocity{2, 0, 0};
  // Uses the engine's scaled delta time, so a time scale of 0.5 halves the distance covered per
  // real second and 0 holds the car still.
  void Update() override { transform().SetPosition(transform().position() + velocity * engine().time.deltaTime()); }
};

// Member order matters: `folder` is built from `dir`, and `recorder` from `e` and `folder`.
// Destruction runs the other way, so the recorder goes before the engine it was given.
struct ReplayFixture : ::testing::Test {
  TempDir dir;
  Engine e;
  std::filesystem::path folder = dir.path() / "replays";
  ReplayRecorder recorder{e, folder};
  GameObject* car = nullptr;

  ReplayFixture() {
    e.screen.width = 1920;
    e.screen.height = 1080;
    car = &e.CreateObject("Car");
    car->tag = "Player";
    car->AddComponent<Mover>();
    e.Frame(kFrame);
    // Undoes whatever distance the mover covered in the frame just run, so that the first
    // recording starts from x = 0.
    car->transform().SetPosition({0, 0, 0});
  }
  void Run(float seconds, float frame = kFrame) { e.RunSeconds(seconds, frame); }
  // With the error code overload a missing folder gives an empty list instead of an exception. The
  // order of the entries is unspecified, so callers must not take the first one for the oldest.
  std::vector<std::filesystem::path> Files() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator(folder, ec)) out.push_back(entry.path());
    return out;
  }
  // Records two seconds of driving and stops.
  void RecordRun() {
    // The car is not put back between runs: a second call carries on from about x = 4, where the
    // first one ended.
    recorder.StartRecording();
    Run(2.0f);
    recorder.StopRecording();
  }
};

struct SupportCase {
  RuntimePlatform platform;
  bool supported;
};

class ReplaySupport : public ReplayFixture, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(ReplaySupport, DesktopRecords) {
  FakePlatformQuery platform;
  platform.platform = GetParam().platform;
  // The recorder already exists when the fake platform is set, so IsSupported has to look at the
  // platform when it is asked; an answer kept from construction would miss the fake.
  ServicesOf(e).SetPlatform(platform);
  EXPECT_EQ(recorder.IsSupported(), GetParam().supported);
}

INSTANTIATE_TEST_SUITE_P(Platforms, ReplaySupport,
                         ::testing::Values(SupportCase{RuntimePlatform::Other, true},
                                           SupportCase{RuntimePlatform::Android, false},
                                           SupportCase{RuntimePlatform::IPhonePlayer, false}));

struct RateCase {
  float timeScale;
  float frame;       // seconds per frame
  float realSeconds;
  // Game seconds times 20, plus the sample at time 0. Two real seconds at scale 1 give 2 * 20 + 1
  // = 41, at scale 0.5 they give 1 * 20 + 1 = 21, and at scale 0 just the first sample is left.
  int samples;       // expected, give or take one
};

class SamplingRate : public ReplayFixture, public ::testing::WithParamInterface<RateCase> {};

TEST_P(SamplingRate, TwentyPerSecondOfGameTimeWhateverTheFrameRate) {
  const RateCase& c = GetParam();
  e.time.timeScale = c.timeScale;
  recorder.StartRecording();
  EXPECT_TRUE(recorder.IsRecording());
  Run(c.realSeconds, c.frame);
  // Read while the recording still runs, hence Current(). The tolerance in the loop is one frame
  // of driving: at 60 frames a second and scale 1 that is 2 / 60, about 0.033 units, plus a small
  // margin for rounding.
  const auto& samples = recorder.Current().samples;
  EXPECT_NEAR(double(samples.size()), double(c.samples), 1.0);
  // Sample i stands for i / 20 s of game time: the steady car says where it was then.
  for (size_t i = 0; i < samples.size(); ++i)
    EXPECT_NEAR(samples[i].position.x, 2.0f * float(i) / 20.0f, 2.0f * c.frame * c.timeScale + 1e-3f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Clocks, SamplingRate,
                         ::testing::Values(RateCase{1, 1.0f / 60, 2, 41}, RateCase{1, 1.0f / 30, 2, 41},
                                           RateCase{1, 1.0f / 144, 2, 41}, RateCase{0.5f, 1.0f / 60, 2, 21},
                                           RateCase{0, 1.0f / 60, 2, 1}));

TEST_F(ReplayFixture, ControlsAreRecordedWhenWired) {
  float wheel = 90;
  bool brake = false;
  // The probes capture the locals by reference, so the changes made halfway through the run reach
  // the recorder without wiring it again.
  recorder.SetControlProbes({[&]() -> std::optional<float> { return wheel; }, [&]() -> std::optional<bool> { return brake; }});
  recorder.StartRecording();
  Run(0.5f);
  wheel = 270;
  brake = true;
  Run(0.5f);
  recorder.StopRecording();
  const auto& s = recorder.LastRecording()->samples;
  // One second at 20 samples a second should give about 21. The check also has to stop the test on
  // an empty list, because front() and back() below would be undefined on one.
  ASSERT_GT(s.size(), 15u);
  EXPECT_EQ(s.front().wheel, 90.0f);
  EXPECT_EQ(s.front().brake, false);
  EXPECT_EQ(s.back().wheel, 270.0f);
  EXPECT_EQ(s.back().brake, true);
}

TEST_F(ReplayFixture, StopWritesAFileWithTheMetadataSetAfterwards) {
  RecordRun();
  EXPECT_FALSE(recorder.IsRecording());
  ASSERT_NE(recorder.LastRecording(), nullptr);
  // Set after the stop, as the results do: they belong to the recording just made.
  recorder.SetMetadata("Event", "TheOval_Event_1");
  recorder.SetMetadata("Medal", "Gold");

  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  // The name is made of eight digits, six digits and a number of one or more digits; none of the
  // metadata set above appears in it.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(replay-\d{8}-\d{6}-\d+\.json)")))
      << files[0];
  // Loading from disk shows what was really written; the recorder's own copy in memory would hold
  // the metadata even if the file had not been rewritten.
  auto loaded = ReplayRecorder::Load(files[0], e.log);
  ASSERT_TRUE(loaded);
  ASSERT_NE(loaded->Metadata("Event"), nullptr);
  EXPECT_EQ(*loaded->Metadata("Event"), "TheOval_Event_1");
  ASSERT_NE(loaded->Metadata("Medal"), nullptr);
  EXPECT_EQ(*loaded->Metadata("Medal"), "Gold");
  EXPECT_EQ(loaded->samples.size(), recorder.LastRecording()->samples.size());
  EXPECT_FLOAT_EQ(loaded->sampleRate, 20.0f);
  for (size_t i = 0; i < loaded->samples.size(); ++i)
    EXPECT_NEAR(loaded->samples[i].position.x, recorder.LastRecording()->samples[i].position.x, 1e-5f);
  // The metadata rewrites the same file quietly: the log says "saved" once for the run.
  int saved = 0;
  // rfind with position 0 can only match at the start of the line, so this counts lines that begin
  // with the prefix and not those that merely contain it.
  for (const auto& line : e.log.Lines()) saved += line.text.rfind("[replay] saved ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(saved, 1);
}

TEST_F(ReplayFixture, MetadataNeverShapesFileNamesAndIsBounded) {
  RecordRun();
  recorder.SetMetadata("Event", "../../outside/evil");
  recorder.SetMetadata("Medal", std::string(10000, 'M'));
  // Neither text is valid UTF-8: the bytes ff and fe never occur in it, and c3 must be followed by
  // a continuation byte, which 28 is not. The file has to stay loadable all the same.
  recorder.SetMetadata("bad\xff\xfeutf8", "\xc3\x28");
  RecordRun();
  recorder.SetMetadata("Event", "/etc/passwd");

  const auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "outside"));
  for (const auto& f : files) EXPECT_EQ(f.parent_path(), folder);
  for (const auto& f : files) {
    auto loaded = ReplayRecorder::Load(f, e.log);
    ASSERT_TRUE(loaded) << f;
    // Only the first run was given a medal, and the listing order is unspecified, so the check
    // applies to whichever file has one. The 10000 bytes must have been cut to exactly the limit.
    if (const std::string* medal = loaded->Metadata("Medal")) {
      EXPECT_EQ(medal->size(), ReplayRecorder::kMaxMetadataValueBytes);
    }
  }
}

TEST_F(ReplayFixture, NothingRecordedKeepsNoReplayAndMetadataFindsNoHome) {
  RecordRun();
  ASSERT_EQ(Files().size(), 1u);
  // Copied now, because LastRecording() is null after the empty run and the path could no longer
  // be asked for.
  const std::string first = recorder.LastRecording()->file;
  // The fixture's `car` pointer must not be used after this. With no tagged object left, the next
  // recording has nothing to sample.
  e.DestroyImmediate(*car);
  recorder.StartRecording();
  Run(1.0f);
  recorder.StopRecording();
  EXPECT_TRUE(e.log.ContainsSubstring("no object tagged \"Player\""));
  EXPECT_EQ(recorder.LastRecording(), nullptr);
  recorder.SetMetadata("Event", "Later_Event");
  auto earlier = ReplayRecorder::Load(first, e.log);
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->Metadata("Event"), nullptr) << "the older replay is left alone";
  EXPECT_EQ(Files().size(), 1u);
}

// Each row sets either `edit` or `raw`. The test calls `edit` whenever `raw` is null, so a row
// with neither would call an empty function and throw. `name` becomes part of the test's name and
// may hold only letters, digits and underscores.
struct Corruption {
  const char* name;
  std::function<void(nlohmann::json&)> edit; // applied to a sound replay
  const char* raw;                            // or the whole file, when set
  const char* reason;
};

class CorruptReplay : public ReplayFixture, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptReplay, IsRefusedWithAClearMessage) {
  RecordRun();
  const std::filesystem::path file = recorder.LastRecording()->file;
  std::string text;
  if (GetParam().raw) {
    text = GetParam().raw;
  } else {
    std::ifstream in(file);
    nlohmann::json j = nlohmann::json::parse(in);
    GetParam().edit(j);
    text = j.dump();
  }
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Load opens the file.
  std::ofstream(file, std::ios::trunc) << text;
  // Drops the lines from making the sound replay, so the messages checked below can only come from
  // the refusal.
  e.log.Clear();
  EXPECT_FALSE(ReplayRecorder::Load(file, e.log));
  EXPECT_TRUE(e.log.ContainsSubstring(file.string() + ": ")) << "names the file";
  EXPECT_TRUE(e.log.ContainsSubstring(GetParam().reason)) << GetParam().reason;
  EXPECT_TRUE(e.log.ContainsSubstring("replay refused"));
}

// The last column is matched as a part of the log text. It names the field or the fault, so a row
// passes only when the intended check refused the file, not when some other one did.
INSTANTIATE_TEST_SUITE_P(
    Faults, CorruptReplay,
    ::testing::Values(
        Corruption{"Truncated", nullptr, "{\"format\": \"countersteer-replay\", \"samples\": [[1,", "not valid JSON"},
        Corruption{"Empty", nullptr, "", "not valid JSON"},
        Corruption{"ForeignFormat", [](auto& j) { j["format"] = "something-else"; }, nullptr, "\"format\""},
        Corruption{"FutureVersion", [](auto& j) { j["version"] = 7; }, nullptr, "\"version\""},
        Corruption{"NegativeRate", [](auto& j) { j["sampleRate"] = -20; }, nullptr, "\"sampleRate\""},
        // A few samples claimed to last 1e30 s: the player's clock overflowed on screen.
        Corruption{"RateNearZero", [](auto& j) { j["sampleRate"] = 1e-30; }, nullptr, "\"sampleRate\" must be from 1"},
        Corruption{"ShortSample", [](auto& j) { j["samples"][3].erase(8); }, nullptr, "\"samples[3]\" must hold at least 9 entries"},
        Corruption{"TextInPlacement", [](auto& j) { j["samples"][0][1] = "up"; }, nullptr, "\"samples[0][1]\" must be a number"},
        Corruption{"ZeroRotation",
                   [](auto& j) {
                     // Entries 3 to 6 of a sample are its rotation. Four zeros are all valid
                     // numbers, but a quaternion of length zero cannot be normalised into a
                     // rotation.
                     for (int k = 3; k < 7; ++k) j["samples"][2][k] = 0;
                   },
                   nullptr, "\"samples[2]\" has no usable rotation"},
        Corruption{"BrakeNotBool", [](auto& j) { j["samples"][1][8] = "yes"; }, nullptr, "\"samples[1][8]\" must be true or false"},
        Corruption{"MetadataNotText", [](auto& j) { j["metadata"]["Event"] = 12; }, nullptr, "\"metadata.Event\" must be a text"},
        Corruption{"PositionBeyondAFloat", [](auto& j) { j["samples"][4][0] = 1e39; }, nullptr,
                   "\"samples[4][0]\" must be from -10000000 to 10000000"},
        Corruption{"UnknownField", [](auto& j) { j["sampleRat"] = 20; }, nullptr,
                   "\"sampleRat\" is unknown (did you mean \"sampleRate\"?)"},
        Corruption{"SamplesNotAList", [](auto& j) { j["samples"] = {{"a", 1}}; }, nullptr, "\"samples\""},
        Corruption{"DuplicateMetadata", nullptr,
                   R"({"format": "countersteer-replay", "version": 1, "created": "", "sampleRate": 20,
                       "metadata": {"Medal": "Bronze", "Medal": "Platinum"}, "samples": []})",
                   "\"metadata.Medal\" is given twice"},
        // Rows of zeros: a 9 MB file once made a tree of hundreds of megabytes before its
        // length was checked.
        Corruption{"TinyRowsPastTheLimit",
                   [](auto& j) {
                     // Each row is well formed on its own, so only the total can be refused:
                     // 400000 rows of 9 entries are 3.6 million values, and at 24 bytes a row
                     // about 9.6 MB of text.
                     nlohmann::json row = {0, 1, 0, 1, 0, 0, 0, 0, false};
                     j["samples"] = nlohmann::json::array();
                     for (int i = 0; i < 400000; ++i) j["samples"].push_back(row);
                   },
                   nullptr, "values; replay refused"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplayFixture, PlaybackDrivesAGhostAlongTheRecordedLineAndCloses) {
  RecordRun();
  recorder.SetMetadata("Event", "TheOval_Event_2");
  e.time.timeScale = 0; // the replay runs in real time, whatever the game clock does
  recorder.PlayLastRecording();
  ASSERT_NE(recorder.Player(), nullptr);
  ASSERT_NE(recorder.Ghost(), nullptr);
  EXPECT_NE(recorder.Player()->gameObject().GetComponentInChildren<Camera>(), nullptr);
  EXPECT_NEAR(recorder.Ghost()->transform().position().x, 0.0f, 0.05f);
  Run(0.5f);
  // 0.5 s into the replay the recorded car was 1 unit along; between samples it is interpolated.
  EXPECT_NEAR(recorder.Ghost()->transform().position().x, 1.0f, 0.1f);
  // Brings the replay to 1.01 s, where x is 2 * 1.01 = 2.02. That time lies between sample 20 at
  // 1.00 s and sample 21 at 1.05 s.
  Run(0.51f);
  EXPECT_NEAR(recorder.Ghost()->transform().position().x, 2.02f, 0.1f);
  // Closed (the screen's close button and Escape are tested with the screen).
  recorder.ClosePlayer();
  // The checks come after a full frame, so they do not require the player and ghost to be gone the
  // moment ClosePlayer returns.
  e.Frame(kFrame);
  EXPECT_EQ(recorder.Player(), nullptr);
  EXPECT_FALSE(recorder.IsPlaying());
  EXPECT_EQ(e.Find("ReplayGhost"), nullptr);
}

// The game builds the replayed car from the replay's own metadata; a replay it cannot build
// a car for keeps the plain body.
TEST_F(ReplayFixture, TheReplayedCarIsTheGamesBuildOfTheRecordedOne) {
  std::vector<std::string> asked;
  // Returning null declines the replay, and the recorder then falls back to its plain ghost. A
  // returned object becomes the ghost itself, which the name check below relies on.
  recorder.SetCarModel([&](Engine& en, Transform& parent, const ReplayRecorder::Replay& r) -> GameObject* {
    const std::string* c = r.Metadata("Car");
    asked.push_back(c ? *c : "");
    if (!c) return nullptr;
    return &en.CreateObject("Car" + *c, &parent);
  });
  RecordRun();
  recorder.SetMetadata("Car", "7");
  recorder.PlayLastRecording();
  ASSERT_NE(recorder.Ghost(), nullptr);
  EXPECT_EQ(recorder.Ghost()->name, "Car7");
  Run(0.5f);
  EXPECT_NEAR(recorder.Ghost()->transform().position().x, 1.0f, 0.1f) << "it drives the recorded line";
  recorder.ClosePlayer();
  RecordRun(); // a recording without the car's name, as older replays are
  recorder.PlayLastRecording();
  ASSERT_NE(recorder.Ghost(), nullptr);
  EXPECT_EQ(recorder.Ghost()->name, "ReplayGhost");
  EXPECT_NE(recorder.Ghost()->GetComponent<MeshRenderer>(), nullptr);
  // The callback was asked once per playback, and the empty second entry shows that the first
  // recording's car name did not carry over to the next one.
  EXPECT_EQ(asked, (std::vector<std::string>{"7", ""}));
}

TEST_F(ReplayFixture, InterpolatesBetweenSamples) {
  ReplayRecorder::Replay r;
  r.sampleRate = 10;
  r.samples.push_back({{0, 0, 0}, Identity(), {}, {}});
  r.samples.push_back({{1, 0, 0}, AngleAxis(90, vec3::up), {}, {}});
  // At 10 samples a second, 0.05 s falls halfway between the two samples, so x is 0.5 and the turn
  // is 45 of the 90 degrees. Times before the first or after the last sample are held at that
  // sample.
  ReplayRecorder::Sample mid = r.At(0.05f);
  EXPECT_NEAR(mid.position.x, 0.5f, 1e-5f);
  EXPECT_NEAR(Angle(mid.rotation, AngleAxis(45, vec3::up)), 0.0f, 0.1f);
  EXPECT_NEAR(r.At(5.0f).position.x, 1.0f, 1e-6f);
  EXPECT_NEAR(r.At(-1.0f).position.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(r.Duration(), 0.1f);
}

TEST_F(ReplayFixture, AfterARestartTheNewestSavedReplayPlays) {
  RecordRun();
  // This recorder has made no recording of its own, so it can only play what it finds in the
  // folder.
  ReplayRecorder restarted(e, folder);
  restarted.PlayLastRecording();
  EXPECT_NE(restarted.Player(), nullptr);
}

// The command line's --replay opens the track the replay was driven on: the recorder names it.
TEST_F(ReplayFixture, TheLastRecordingNamesItsEvent) {
  EXPECT_EQ(recorder.LastRecordingEvent(), "") << "nothing recorded yet";
  RecordRun();
  EXPECT_EQ(recorder.LastRecordingEvent(), "") << "a recording naming no event";
  recorder.SetMetadata("Event", "Serpent_Event_3");
  EXPECT_EQ(recorder.LastRecordingEvent(), "Serpent_Event_3");
  ReplayRecorder restarted(e, folder);
  EXPECT_EQ(restarted.LastRecordingEvent(), "Serpent_Event_3") << "the newest saved one after a restart";
  std::ofstream(recorder.LastRecording()->file, std::ios::trunc) << "{ broken";
  // A fresh recorder is needed here, since the earlier ones may answer from memory. The only file
  // is now broken, and that must give an empty name rather than an error.
  ReplayRecorder again(e, folder);
  EXPECT_EQ(again.LastRecordingEvent(), "");
}

TEST_F(ReplayFixture, ACorruptNewestReplayIsRefusedAndNothingPlays) {
  RecordRun();
  // This is the only replay in the folder, so the test does not settle what happens when an older,
  // sound one lies beside the broken one.
  std::ofstream(recorder.LastRecording()->file, std::ios::trunc) << "{ broken";
  ReplayRecorder restarted(e, folder);
  restarted.PlayLastRecording();
  EXPECT_EQ(restarted.Player(), nullptr);
  EXPECT_TRUE(e.log.ContainsSubstring("replay refused"));
}

TEST_F(ReplayFixture, ShowListsTheSavedReplays) {
  RecordRun();
  // Goes to the first run only; the second is left without metadata. That is why two rows are
  // expected below but just one with the event and medal.
  recorder.SetMetadata("Event", "TheOval_Event_3");
  recorder.SetMetadata("Medal", "Bronze");
  RecordRun();
  recorder.Show();
  ASSERT_NE(recorder.List(), nullptr);
  EXPECT_TRUE(e.log.Contains("[replay] listing 2 saved replays"));
  int rows = 0, withMeta = 0;
  for (Text* t : recorder.List()->GetComponentsInChildren<Text>()) {
    if (t->gameObject().name.rfind("Row", 0) == 0) ++rows;
    if (t->text.find("TheOval_Event_3   Bronze") != std::string::npos) ++withMeta;
  }
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(withMeta, 1);
  e.Frame(kFrame);
  ASSERT_TRUE(uitest::Tap(e, "CloseButton"));
  e.Frame(kFrame);
  EXPECT_EQ(recorder.List(), nullptr);
}

} // namespace
