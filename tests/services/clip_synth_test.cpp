// Clip recipes: the shipped library, determinism, seamless loops, and refusal of bad recipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "services/ClipSynth.h"

using namespace cs;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns the largest absolute sample, and 0 for silence or for a clip with no samples.
float Peak(const AudioClip& c) {
  float p = 0;
  for (float s : c.samples) p = std::max(p, std::abs(s));
  return p;
}

// Upward zero crossings per second: the frequency of a clean tone.
float CrossingRate(const std::vector<float>& x, int rate, size_t from, size_t to) {
  // The count is divided by the window's length in seconds. For example, 40 crossings in 4410
  // samples at 44100 per second give 400. One crossing more or less there shifts the result by 10,
  // so short windows need wide tolerances. The window must not be empty.
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (x[i - 1] < 0 && x[i] >= 0) ++n;
  return float(n) * float(rate) / float(to - from);
}

// The step from the last sample back to the first, against the clip's ordinary steps.
float SeamRatio(const AudioClip& c) {
  // The mean step is the divisor, so the clip needs at least two samples that are not all equal. A
  // mean step of 0.01 with a seam step of 0.03 gives 3.
  double sum = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) sum += std::abs(c.samples[i] - c.samples[i - 1]);
  double mean = sum / double(c.samples.size() - 1);
  return float(std::abs(c.samples.front() - c.samples.back()) / mean);
}

fs::path TempDir(const std::string& name) {
  // CS_TEST_TMP, when set, takes the place of the system's temporary folder.
  const char* base = std::getenv("CS_TEST_TMP");
  fs::path d = fs::path(base ? base : fs::temp_directory_path().string()) / ("clip_synth_" + name);
  // Leftovers of an earlier run would be loaded as recipes or counted as cache entries, so the
  // folder starts empty. Two tests must not share a name.
  fs::remove_all(d);
  fs::create_directories(d / "sounds");
  return d;
}

void Write(const fs::path& p, const std::string& text) {
  // The stream is closed on return, so the text is complete in the file before a loader reads it.
  std::ofstream out(p);
  out << text;
}

// The recipe must be valid JSON, as parse throws otherwise. Faults in its fields are left to
// SynthesizeClip, which reports them in the log.
std::shared_ptr<AudioClip> Synth(const std::string& recipe, Log& log) {
  return SynthesizeClip(json::parse(recipe), "test", "test.json", log);
}

} // namespace

TEST(ClipLibrary, ShipsEveryClipTheGameNames) {
  Log log;
  ClipLibrary lib = LoadClipLibrary(CS_DATA_DIR, log);
  // A faulty recipe does not stop the load, it leaves a silent clip and a log line, so the log is
  // checked before the clips.
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Warning) << line.text;
  struct Want {
    const char* name;
    float minSeconds, maxSeconds;
  } wants[] = {{"tire_squeal", 0.5f, 4},   {"impact_1", 0.1f, 1.5f}, {"impact_2", 0.1f, 1.5f},
               {"impact_3", 0.1f, 1.5f},   {"backfire_1", 0.05f, 1}, {"backfire_2", 0.05f, 1},
               {"blowoff", 0.1f, 1.5f},    {"ui_confirm", 0.02f, 1}, {"ui_forward", 0.02f, 1},
               {"ui_back", 0.02f, 1},      {"ui_select", 0.02f, 1},  {"music_1", 4, 16.5f},
               {"music_2", 4, 16.5f},      {"music_3", 4, 16.5f},    {"music_4", 4, 16.5f}};
  for (const Want& w : wants) {
    auto it = lib.find(w.name);
    ASSERT_NE(it, lib.end()) << w.name;
    const AudioClip& c = *it->second;
    EXPECT_EQ(c.name, w.name);
    EXPECT_EQ(c.sampleRate, 44100) << w.name;
    EXPECT_GE(c.length(), w.minSeconds) << w.name;
    EXPECT_LE(c.length(), w.maxSeconds) << w.name;
    // A refused recipe still yields a clip under its own name; the peak tells a real sound from
    // that silent one.
    EXPECT_GT(Peak(c), 0.3f) << w.name << " is (nearly) silent";
    EXPECT_LE(Peak(c), 1.0f) << w.name;
    for (float s : c.samples) ASSERT_TRUE(std::isfinite(s)) << w.name;
  }
}

TEST(ClipLibrary, LoopsAreSeamless) {
  Log log;
  ClipLibrary lib = LoadClipLibrary(CS_DATA_DIR, log);
  for (const char* name : {"tire_squeal", "music_1", "music_2", "music_3", "music_4"}) {
    // The count comes first because indexing with a missing name would insert an empty pointer,
    // and the next line would follow it.
    ASSERT_TRUE(lib.count(name)) << name;
    EXPECT_LT(SeamRatio(*lib[name]), 4.0f) << name;
  }
}

TEST(ClipSynth, LoopSeamsAreContinuous) {
  // An odd tone frequency (not whole cycles in the loop), vibrato, tremolo, and slow filtered
  // noise whose filter would start from rest without a priming pass: each would step at the seam.
  struct Case {
    const char* name;
    const char* layer;
  } cases[] = {
      {"tone", R"({"wave": "sine", "frequency": 437.3, "duration": 1, "envelope": {"attack": 0, "release": 0}})"},
      {"vibrato", R"({"wave": "triangle", "frequency": 300, "vibrato": {"rate": 5.3, "depth": 2},
                      "duration": 1, "envelope": {"attack": 0, "release": 0}})"},
      {"tremolo", R"({"wave": "sine", "frequency": 300, "tremolo": {"rate": 7.7, "depth": 1},
                      "duration": 1, "envelope": {"attack": 0, "release": 0}})"},
      {"filtered noise", R"({"wave": "noise", "lowpass": 150, "duration": 1, "envelope": {"attack": 0, "release": 0}})"},
  };
  for (const Case& c : cases) {
    Log log;
    // Each layer is spliced into the same one-second looping recipe, so the layer alone decides
    // whether the seam holds.
    auto clip = Synth(std::string(R"({"loop": true, "duration": 1, "layers": [)") + c.layer + "]}", log);
    // The message reads the first log line, which exists whenever it is evaluated, because gtest
    // builds the message only on failure.
    ASSERT_TRUE(log.Lines().empty()) << c.name << ": " << log.Lines()[0].text;
    float maxStep = 0;
    for (size_t i = 1; i < clip->samples.size(); ++i)
      maxStep = std::max(maxStep, std::abs(clip->samples[i] - clip->samples[i - 1]));
    // The jump from the last sample to the first may be as large as the largest step inside the
    // clip, plus 1 % for rounding. Comparing with the largest step rather than the mean suits
    // noise, whose steps vary widely.
    EXPECT_LE(std::abs(clip->samples.front() - clip->samples.back()), maxStep * 1.01f) << c.name;
  }
}

TEST(ClipSynth, MusicTailsWrapToTheLoopStart) {
  // The last note's release sounds at the start of the loop, as it will when the loop repeats.
  Log log;
  // At tempo 60 with one step per beat each step lasts 1 s. The note fills the fourth step, from 3
  // s to 4 s, and its 0.5 s release runs past the end of the loop, so it belongs in the first half
  // second.
  auto c = Synth(R"({"music": {"tempo": 60, "stepsPerBeat": 1,
      "instruments": {"pad": {"wave": "sine", "envelope": {"attack": 0.01, "release": 0.5}}},
      "tracks": [{"instrument": "pad", "notes": ". . . A4"}]}})",
                 log);
  float head = 0, gap = 0;
  // The first 4410 samples are 0.1 s, well inside the wrapped release. The gap covers 1 s to 2 s,
  // after the release has ended and before the note starts, so it must be exactly zero.
  for (size_t i = 0; i < 4410; ++i) head = std::max(head, std::abs(c->samples[i]));
  for (size_t i = 44100; i < 2 * 44100; ++i) gap = std::max(gap, std::abs(c->samples[i]));
  EXPECT_GT(head, 0.3f);
  EXPECT_EQ(gap, 0.0f);
}

TEST(ClipLibrary, SynthesisIsDeterministic) {
  Log a, b;
  ClipLibrary x = LoadClipLibrary(CS_DATA_DIR, a);
  ClipLibrary y = LoadClipLibrary(CS_DATA_DIR, b);
  ASSERT_EQ(x.size(), y.size());
  // Samples are compared for exact equality, not closeness. Sizes were compared first, so a name
  // found in just one library makes at() throw.
  for (auto& [name, clip] : x) EXPECT_EQ(clip->samples, y.at(name)->samples) << name;
  // Different seeds give different noise.
  Log log;
  auto s1 = Synth(R"({"seed": 1, "duration": 0.1, "layers": [{"wave": "noise", "duration": 0.1}]})", log);
  auto s2 = Synth(R"({"seed": 2, "duration": 0.1, "layers": [{"wave": "noise", "duration": 0.1}]})", log);
  EXPECT_NE(s1->samples, s2->samples);
}

TEST(ClipSynth, LayersMakeTheToneTheyDescribe) {
  Log log;
  // One second at 22050 samples per second must give 22050 samples, and the recipe's peak of 0.5
  // is the level that the finished clip is scaled to.
  auto c = Synth(R"({"duration": 1.0, "peak": 0.5, "sampleRate": 22050,
                    "layers": [{"wave": "sine", "frequency": 440, "duration": 1.0,
                                "envelope": {"attack": 0.2, "release": 0.1}}]})",
                 log);
  ASSERT_EQ(c->sampleRate, 22050);
  ASSERT_EQ(c->samples.size(), 22050u);
  EXPECT_NEAR(Peak(*c), 0.5f, 1e-4f);
  // The window runs from 0.2 s to 0.8 s, after the attack and before the release that starts at
  // 0.9 s. Over 0.6 s one crossing is worth about 1.7 Hz, which the tolerance of 3 covers.
  EXPECT_NEAR(CrossingRate(c->samples, 22050, 4410, 17640), 440.0f, 3.0f);
  // The attack ramps up and the release ends in silence.
  float early = 0, mid = 0;
  // 200 samples are about 9 ms of the 200 ms attack. A linear ramp has reached 200 / 4410, about
  // 0.045 of full level, by then, just under the 0.05 allowed.
  for (size_t i = 0; i < 200; ++i) early = std::max(early, std::abs(c->samples[i]));
  // These 475 samples hold about nine cycles of 440 Hz at full level, enough to catch the tone's
  // true height.
  for (size_t i = 11025; i < 11500; ++i) mid = std::max(mid, std::abs(c->samples[i]));
  EXPECT_LT(early, 0.05f * mid);
  EXPECT_LT(std::abs(c->samples.back()), 0.01f);
}

TEST(ClipSynth, FrequencySweeps) {
  Log log;
  // With attack and release at zero the wave keeps its level to both ends, so crossings can be
  // counted right up to them.
  auto c = Synth(R"({"duration": 1.0, "layers": [{"wave": "square", "duration": 1.0,
                    "frequency": {"start": 200, "end": 800, "curve": "exp"}, "envelope": {"attack": 0, "release": 0}}]})",
                 log);
  // An exponential sweep from 200 to 800 Hz passes 400 Hz at its middle.
  EXPECT_NEAR(CrossingRate(c->samples, 44100, 0, 4410), 215.0f, 20.0f);
  // The window is 2205 samples, 0.05 s around the middle. One crossing is worth 20 Hz there, hence
  // the tolerance of 25.
  EXPECT_NEAR(CrossingRate(c->samples, 44100, 20948, 23153), 400.0f, 25.0f);
  // The last tenth is centred on 0.95 of the sweep, where 200 times 4 to the power 0.95 is about
  // 746 Hz, inside the range of 760 plus or minus 40.
  EXPECT_NEAR(CrossingRate(c->samples, 44100, 39690, 44100), 760.0f, 40.0f);
}

TEST(ClipSynth, MusicNotesHaveTheirPitch) {
  struct Case {
    const char* note;
    float hz;
  } cases[] = {{"A4", 440.0f}, {"C4", 261.63f}, {"C#5", 554.37f}, {"Eb3", 155.56f}, {"A2", 110.0f}};
  for (const Case& c : cases) {
    Log log;
    // The note sounds for two steps, its own and the hold written as "-", and then come two rests.
    // At one second a step that is 2 s of tone and 2 s of silence.
    std::string recipe = std::string(R"({"music": {"tempo": 60, "stepsPerBeat": 1,
        "instruments": {"pure": {"wave": "sine", "envelope": {"attack": 0.01, "release": 0.01}}},
        "tracks": [{"instrument": "pure", "notes": ")") + c.note + R"( - . ."}]}})";
    auto clip = Synth(recipe, log);
    ASSERT_EQ(clip->samples.size(), 4u * 44100u) << c.note; // four beats at 60 per minute
    // The window leaves out 0.1 s at each end of the tone. The tolerance is 2.6 Hz for A2, while
    // the next semitone lies about 6.5 Hz away, so a note one semitone off would fail.
    EXPECT_NEAR(CrossingRate(clip->samples, 44100, 4410, 2 * 44100 - 4410), c.hz, 0.01f * c.hz + 1.5f) << c.note;
    // The rests are silent.
    float tail = 0;
    // Starting 0.1 s after the note ends gives the 0.01 s release time to finish.
    for (size_t i = 2 * 44100 + 4410; i < clip->samples.size(); ++i) tail = std::max(tail, std::abs(clip->samples[i]));
    EXPECT_LT(tail, 1e-4f) << c.note;
  }
}

TEST(ClipSynth, TransposeAndHitsOnTracks) {
  Log log;
  // A3 is 220 Hz, and 12 semitones up double it to 440. An "x" plays the instrument at its own
  // frequency, here 100 Hz. Each track rests while the other sounds, so each half of the clip can
  // be measured alone.
  auto c = Synth(R"({"music": {"tempo": 60, "stepsPerBeat": 1,
      "instruments": {"pure": {"wave": "sine"}, "drum": {"wave": "sine", "frequency": 100}},
      "tracks": [{"instrument": "pure", "notes": "A3 - . .", "transpose": 12},
                 {"instrument": "drum", "notes": ". . x -"}]}})",
                 log);
  ASSERT_EQ(c->samples.size(), 4u * 44100u);
  EXPECT_NEAR(CrossingRate(c->samples, 44100, 4410, 2 * 44100 - 4410), 440.0f, 4.0f);
  EXPECT_NEAR(CrossingRate(c->samples, 44100, 2 * 44100 + 4410, 4 * 44100 - 4410), 100.0f, 2.0f);
}

TEST(ClipSynth, MalformedRecipesAreRefusedNamingTheField) {
  // Some numbers are legal JSON but too large for common types: 1e39 is beyond a float, 2147483648
  // is one past a signed 32-bit integer and 18446744073709551616 one past an unsigned 64-bit one.
  // They must be refused by the field checks rather than wrap round into range.
  struct Case {
    const char* recipe;
    const char* message; // the part of the log line that names the field and the fault
  } cases[] = {
      {R"({"duration": 1, "layers": [{"duration": 1}]})", R"(field "layers[0].wave" is missing)"},
      {R"({"duration": 1, "layers": [{"wave": "organ", "frequency": 1, "duration": 1}]})",
       R"(field "layers[0].wave" must be one of)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "duration": 1}]})", R"(field "layers[0].frequency" is missing)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "frequency": "high", "duration": 1}]})",
       R"(field "layers[0].frequency" must be a number or an object)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "frequency": {"start": 100}, "duration": 1}]})",
       R"(field "layers[0].frequency.end" is missing)"},
      {R"({"duration": 1, "layers": [{"wave": "saw", "frequency": 100, "duration": -2}]})",
       R"(field "layers[0].duration" must be from 0.001 to 30)"},
      {R"({"duration": 1, "layers": [{"wave": "saw", "frequency": 100, "duration": 1, "envelope": {"sustain": 3}}]})",
       R"(field "layers[0].envelope.sustain" must be from 0 to 1)"},
      {R"({"duration": 99, "layers": [{"wave": "noise", "duration": 1}]})", R"(field "duration" must be from 0.01 to 30)"},
      {R"({"layers": [{"wave": "noise", "duration": 1}]})", R"(field "duration" is missing)"},
      {R"({"duration": 1, "layers": []})", R"(field "layers" must hold at least 1 entries)"},
      {R"({"duration": 1})", R"(field "layers" is missing)"},
      {R"({"duration": 1, "seed": 1.5, "layers": [{"wave": "noise", "duration": 1}]})",
       R"(field "seed" must be a whole number)"},
      {R"({"duration": 1, "loop": "yes", "layers": [{"wave": "noise", "duration": 1}]})",
       R"(field "loop" must be true or false)"},
      {R"({"music": {"tempo": 100, "instruments": {"a": {"wave": "sine"}}, "tracks": [{"instrument": "b", "notes": "A4"}]}})",
       R"(field "music.tracks[0].instrument" names no instrument "b")"},
      {R"({"music": {"tempo": 100, "instruments": {"a": {"wave": "sine"}}, "tracks": [{"instrument": "a", "notes": "A4 H2"}]}})",
       R"(field "music.tracks[0].notes" has a bad note "H2" at step 2)"},
      {R"({"music": {"tempo": 100, "instruments": {"a": {"wave": "sine"}},
           "tracks": [{"instrument": "a", "notes": "A4 . . ."}, {"instrument": "a", "notes": "A4 . ."}]}})",
       R"(field "music.tracks[1].notes" has 3 steps, which do not divide the loop's 4)"},
      {R"({"music": {"tempo": 100, "instruments": {"a": {"wave": "sine"}}, "tracks": [{"instrument": "a", "notes": "x"}]}})",
       R"(field "music.tracks[0].notes" uses "x" but instrument "a" has no frequency)"},
      {R"({"music": {"instruments": {"a": {"wave": "sine"}}, "tracks": []}})", R"(field "music.tempo" is missing)"},
      {R"({"music": {"tempo": 10, "instruments": {"a": {"wave": "sine"}}, "tracks": [{"instrument": "a", "notes": "A4"}]}})",
       R"(field "music.tempo" must be from 20 to 300)"},
      {R"({"music": {"tempo": 20, "stepsPerBeat": 1, "instruments": {"a": {"wave": "sine"}},
           "tracks": [{"instrument": "a", "notes": "A4 . . . . . . . . . . ."}]}})",
       R"(field "music.tracks" make a loop longer than 30 s)"},
      {R"({"duration": 1, "music": {}, "layers": []})", R"(field "layers" and "music" cannot both be given)"},
      {R"([1, 2, 3])", "must hold one JSON object"},
      {R"({"duration": 1e39, "layers": [{"wave": "noise", "duration": 1}]})", R"(field "duration" must be from 0.01 to 30)"},
      {R"({"duration": 1, "seed": 18446744073709551616, "layers": [{"wave": "noise", "duration": 1}]})",
       R"(field "seed" must be a whole number)"},
      {R"({"duration": 1, "sampleRate": 2147483648, "layers": [{"wave": "noise", "duration": 1}]})",
       R"(field "sampleRate" must be from 8000 to 96000)"},
      {R"({"duration": 1, "layers": [{"wave": "sine", "frequency": {"start": 100, "end": 200, "curve": "log"},
           "duration": 1}]})",
       R"(field "layers[0].frequency.curve" must be one of "linear", "exp")"},
      {R"({"music": {"tempo": 100, "instruments": {"a": {"wave": "sine", "duration": 2}},
           "tracks": [{"instrument": "a", "notes": "A4"}]}})",
       R"(field "music.instruments.a.duration" is unknown)"},
  };
  for (const Case& c : cases) {
    Log log;
    auto clip = SynthesizeClip(json::parse(c.recipe), "broken", "sounds/broken.json", log);
    // A refusal gives a short silent clip, never a null pointer, so a caller can play the result
    // without checking it.
    ASSERT_TRUE(clip) << c.recipe;
    EXPECT_EQ(clip->name, "broken");
    EXPECT_FALSE(clip->samples.empty());
    EXPECT_LE(clip->length(), 0.2f) << c.recipe;
    EXPECT_EQ(Peak(*clip), 0.0f) << c.recipe; // the fallback is silence
    // One line per recipe, even where several things are wrong: with both "music" and an empty
    // "layers" given, just the conflict is reported.
    ASSERT_EQ(log.Lines().size(), 1u) << c.recipe;
    const LogLine& line = log.Lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    // A find at position 0 means that the line starts with the source's name, so the reader knows
    // which recipe to open.
    EXPECT_EQ(line.text.rfind("sounds/broken.json: ", 0), 0u) << line.text;
    EXPECT_NE(line.text.find(c.message), std::string::npos) << line.text;
  }
}

TEST(ClipSynth, AMisspeltFieldRefusesTheRecipe) {
  // Left alone, the misspelt envelope would fall back to the default one in silence.
  Log log;
  auto c = SynthesizeClip(json::parse(R"({"duration": 0.2, "layers": [{"wave": "sine", "frequency": 300,
                                       "duration": 0.2, "enveloppe": {"attack": 0.1}}]})"),
                          "typo", "sounds/typo.json", log);
  // The peak shows that the whole recipe is refused, not played without the unknown field.
  EXPECT_EQ(Peak(*c), 0.0f);
  EXPECT_TRUE(log.ContainsSubstring(
      R"(sounds/typo.json: field "layers[0].enveloppe" is unknown (did you mean "envelope"?))"));
}

TEST(ClipLibrary, ABrokenFileFallsBackAndTheRestLoad) {
  fs::path dir = TempDir("broken");
  Write(dir / "sounds" / "good.json", R"({"duration": 0.1, "layers": [{"wave": "sine", "frequency": 500, "duration": 0.1}]})");
  Write(dir / "sounds" / "bad_field.json", R"({"duration": 0.1, "layers": [{"wave": 3, "duration": 0.1}]})");
  // Cut off in the middle, so this one fails in the JSON parser, while bad_field.json parses and
  // fails in the field checks. Both must end as silent clips.
  Write(dir / "sounds" / "not_json.json", R"({"duration": 0.1, "layers": [)");
  Write(dir / "sounds" / "notes.txt", "not a recipe, not loaded");
  Log log;
  ClipLibrary lib = LoadClipLibrary(dir.string(), log);
  // The three .json files each give an entry, broken or not, and the .txt file gives none.
  ASSERT_EQ(lib.size(), 3u);
  EXPECT_GT(Peak(*lib.at("good")), 0.3f);
  EXPECT_EQ(Peak(*lib.at("bad_field")), 0.0f);
  EXPECT_EQ(Peak(*lib.at("not_json")), 0.0f);
  const std::string bad = (dir / "sounds" / "bad_field.json").string();
  EXPECT_TRUE(log.ContainsSubstring(bad + ": field \"layers[0].wave\" must be a text"));
  EXPECT_TRUE(log.ContainsSubstring((dir / "sounds" / "not_json.json").string() + ": is not valid JSON"));
}

TEST(ClipLibrary, MissingFolderAndMissingClip) {
  Log log;
  ClipLibrary lib = LoadClipLibrary("/nonexistent/countersteer", log);
  EXPECT_TRUE(lib.empty());
  EXPECT_TRUE(log.ContainsSubstring("no sound recipes folder"));
  // Looking up a missing name gives a silent clip that carries the name asked for, along with a
  // log line.
  auto c = FindClip(lib, "impact_1", log);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "impact_1");
  EXPECT_EQ(Peak(*c), 0.0f);
  EXPECT_TRUE(log.Contains("Sound \"impact_1\" is not in the clip library; it plays silence"));
}

TEST(ClipSynth, TheRendererFollowsTheExactFormulas) {
  // Every shipped recipe and the seam cases: the table-and-control-rate renderer against the
  // per-sample std::sin/std::pow form, sample by sample, after the same peak scaling.
  std::vector<std::pair<std::string, json>> recipes;
  // Each entry in the folder is parsed whatever its extension, so one that is not JSON would throw
  // and fail the test.
  for (const auto& f : fs::directory_iterator(fs::path(CS_DATA_DIR) / "sounds")) {
    std::ifstream in(f.path());
    recipes.push_back({f.path().stem().string(), json::parse(in)});
  }
  // This recipe puts a sweep, a deep vibrato and a fast tremolo into one loop, so pitch and level
  // both change quickly while the seam must still close.
  recipes.push_back({"vibrato loop", json::parse(R"({"loop": true, "duration": 1, "layers": [{"wave": "sine",
      "frequency": {"start": 200, "end": 900, "curve": "exp"}, "vibrato": {"rate": 5.3, "depth": 12},
      "tremolo": {"rate": 97, "depth": 1}, "duration": 1, "envelope": {"attack": 0, "release": 0}}]})")});
  for (const auto& [name, recipe] : recipes) {
    Log log;
    auto fast = SynthesizeClip(recipe, name, name, log);
    std::vector<float> exact = SynthesizeReference(recipe, log);
    // The loop below indexes both by the same counter, so unequal lengths have to end the test
    // here.
    ASSERT_EQ(fast->samples.size(), exact.size()) << name;
    // Two measures are kept: worst catches a single click that an average would hide, and err
    // against energy catches a small error spread over the whole clip.
    double worst = 0, err = 0, energy = 0;
    for (size_t i = 0; i < exact.size(); ++i) {
      const double d = double(fast->samples[i]) - double(exact[i]);
      worst = std::max(worst, std::abs(d));
      err += d * d;
      energy += double(exact[i]) * double(exact[i]);
    }
    EXPECT_LT(worst, 0.02) << name;
    // The ratio of the two root sums is the relative error; 0.003 is about -50 dB. The floor of
    // 1e-12 avoids a division by zero when the reference is silent.
    EXPECT_LT(std::sqrt(err / std::max(energy, 1e-12)), 0.003) << name; // -50 dB
  }
}

TEST(ClipLibrary, DeferredClipsKnowTheirLengthAndMakeTheSameSamples) {
  Log a, b;
  ClipLibrary now = LoadClipLibrary(CS_DATA_DIR, a);
  ClipLoadOptions later;
  later.deferred = true;
  ClipLibrary deferred = LoadClipLibrary(CS_DATA_DIR, b, later);
  ASSERT_EQ(now.size(), deferred.size());
  for (auto& [name, clip] : deferred) {
    ASSERT_TRUE(clip->deferred) << name;
    // The order matters: Samples() makes the sound, so the checks that nothing is made yet come
    // before it, and Pcm() turns from null to non-null after it.
    EXPECT_FALSE(clip->deferred->requested()) << name << " was made before anything asked";
    EXPECT_EQ(clip->Pcm(), nullptr) << name;
    // The length is known while the samples are still unmade, and it must match the clip that was
    // made at once.
    EXPECT_EQ(clip->frameCount(), now.at(name)->samples.size()) << name;
    EXPECT_EQ(clip->Samples(), now.at(name)->samples) << name;
    EXPECT_NE(clip->Pcm(), nullptr) << name;
  }
  // Asked on the worker thread: published once made.
  ClipLibrary again = LoadClipLibrary(CS_DATA_DIR, b, later);
  const AudioClip& music = *again.at("music_1");
  // A newly loaded library is used because the clips of the first are already made. Samples()
  // straight after Request() must return the full result, whether or not the worker has finished.
  music.Request();
  EXPECT_EQ(music.Samples(), now.at("music_1")->samples);
}

TEST(ClipLibrary, TheDiskCacheIsUsedAndNeverTrustedWhenDamaged) {
  fs::path dir = TempDir("cache");
  const fs::path cache = dir / "cache";
  // The noise layer makes the samples depend on the seed, so changing the seed further down
  // changes the sound as well as the recipe.
  const json recipe = json::parse(R"({"seed": 3, "duration": 0.3, "layers": [
      {"wave": "noise", "lowpass": 900, "duration": 0.3}, {"wave": "saw", "frequency": 220, "duration": 0.2}]})");
  Write(dir / "sounds" / "hiss.json", recipe.dump());
  ClipLoadOptions opt;
  opt.cacheDir = cache.string();
  Log log;
  // Loaded without a cache folder, so these samples come from synthesis. Every cached load is
  // compared with them.
  const std::vector<float> fresh = LoadClipLibrary(dir.string(), log).at("hiss")->samples;

  // The existence check is needed because iterating over a missing folder throws.
  auto entries = [&] {
    std::vector<fs::path> found;
    if (fs::exists(cache))
      for (const auto& f : fs::directory_iterator(cache)) found.push_back(f.path());
    return found;
  };
  // The counters keep running from load to load, so each load is judged by the difference. The
  // samples must equal the fresh ones whichever way they were obtained, and one entry must remain
  // in the folder.
  auto load = [&](const char* what, int hits, int misses, int rebuilt) {
    ClipCacheCounts before = GetClipCacheCounts();
    auto clip = LoadClipLibrary(dir.string(), log, opt).at("hiss");
    ClipCacheCounts after = GetClipCacheCounts();
    EXPECT_EQ(clip->samples, fresh) << what;
    EXPECT_EQ(after.hits - before.hits, hits) << what;
    EXPECT_EQ(after.misses - before.misses, misses) << what;
    EXPECT_EQ(after.rebuilt - before.rebuilt, rebuilt) << what;
    ASSERT_EQ(entries().size(), 1u) << what;
  };
  load("first load writes the entry", 0, 1, 0);
  load("second load reads it", 1, 0, 0);
  const fs::path entry = entries()[0];
  EXPECT_EQ(entry.filename().string().rfind("hiss-", 0), 0u);

  // The entry is read whole, changed in memory and written back. Truncating matters for the
  // shortened cases, where old bytes would otherwise stay at the end.
  auto rewrite = [&](const std::function<void(std::string&)>& damage) {
    std::ifstream in(entry, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    damage(bytes);
    std::ofstream out(entry, std::ios::binary | std::ios::trunc);
    out << bytes;
  };
  // The cases differ in what gives them away: a flipped bit leaves the size as it was, so the
  // contents have to be checked, while the cut-off and empty files are too short.
  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"a flipped sample bit", [](std::string& b) { b[b.size() / 2] ^= 0x10; }},
      {"a cut-off file", [](std::string& b) { b.resize(b.size() - 7); }},
      {"another recipe's key", [](std::string& b) { b[9] ^= 0x01; }},
      {"an empty file", [](std::string& b) { b.clear(); }},
  };
  for (const Damage& d : damages) {
    rewrite(d.apply);
    // A damaged entry counts as rebuilt, not as a miss. The load after it must be a hit, which
    // shows that the repaired entry was written back.
    load(d.what, 0, 0, 1);
    load("the rebuilt entry is read", 1, 0, 0);
  }
  // An edited recipe misses, and its new entry replaces the old one.
  json edited = recipe;
  edited["seed"] = 4;
  Write(dir / "sounds" / "hiss.json", edited.dump());
  ClipCacheCounts before = GetClipCacheCounts();
  auto clip = LoadClipLibrary(dir.string(), log, opt).at("hiss");
  EXPECT_EQ(GetClipCacheCounts().misses - before.misses, 1);
  EXPECT_NE(clip->samples, fresh);
  EXPECT_EQ(entries().size(), 1u);
  // The new entry has another file name, so the name changes with the recipe, and the count of one
  // shows that the old file was removed.
  EXPECT_NE(entries()[0], entry);
  // Damage to the cache may be logged, but not as an error, since the clip still loads.
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

// An entry that is no plain file (a pipe, a folder, a device) is rebuilt like a damaged one;
// a pipe used to block the start for good, waiting for a writer.
TEST(ClipLibrary, ACacheEntryThatIsNoFileIsRebuiltWithoutWaiting) {
  fs::path dir = TempDir("cache-kinds");
  const fs::path cache = dir / "cache";
  Write(dir / "sounds" / "tick.json",
        R"({"seed": 1, "duration": 0.05, "layers": [{"wave": "saw", "frequency": 440, "duration": 0.05}]})");
  ClipLoadOptions opt;
  opt.cacheDir = cache.string();
  Log log;
  const std::vector<float> fresh = LoadClipLibrary(dir.string(), log).at("tick")->samples;
  LoadClipLibrary(dir.string(), log, opt); // writes the entry
  // Writing the entry must raise no warning; the kinds below need an entry that really exists.
  for (const auto& line : log.Lines()) ASSERT_EQ(line.level, LogLevel::Info) << line.text;
  fs::path entry;
  for (const auto& f : fs::directory_iterator(cache)) entry = f.path();
  ASSERT_FALSE(entry.empty());
  // Each kind defeats a plain read in its own way: opening a pipe waits for a writer, a folder
  // cannot be read as a file, and /dev/zero never comes to an end.
  struct Kind {
    const char* what;
    std::function<void()> make;
  } kinds[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(entry.c_str(), 0644), 0); }},
      {"a folder", [&] { fs::create_directories(entry / "inside"); }},
      {"a link to a device", [&] { fs::create_symlink("/dev/zero", entry); }},
  };
  for (const Kind& k : kinds) {
    // The load before has put a plain file back under this name, and mkfifo and create_symlink
    // fail on an existing name. Removing a link leaves its target alone.
    fs::remove_all(entry);
    k.make();
    // The load runs on its own thread so that the test can give up after 20 s; the future carries
    // back the samples or an exception.
    std::packaged_task<std::vector<float>()> task([&] { return LoadClipLibrary(dir.string(), log, opt).at("tick")->samples; });
    std::future<std::vector<float>> loaded = task.get_future();
    std::thread loader(std::move(task));
    const bool done = loaded.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!done) { // let the blocked open go, so the test ends
      // Opening the write end releases a reader blocked in open. With O_NONBLOCK this call fails
      // when no reader waits, instead of blocking the test too.
      int fd = open(entry.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
    // The join comes before the assertion, because leaving the scope with a thread still joinable
    // ends the whole program.
    loader.join();
    ASSERT_TRUE(done) << k.what << ": the load waited on the entry";
    EXPECT_EQ(loaded.get(), fresh) << k.what;
  }
}

TEST(ClipLibrary, TheCacheFolderFollowsXdg) {
  const char* oldXdg = std::getenv("XDG_CACHE_HOME");
  // A copy is kept because setenv may invalidate the pointer from getenv. The variable belongs to
  // the whole process, so the end of the test puts it back, or unsets it if it was not set.
  const std::string keep = oldXdg ? oldXdg : "";
  setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
  EXPECT_EQ(DefaultClipCacheFolder(), "/tmp/xdg-cache/countersteer/clips");
  // A relative path is ignored, and the folder falls back to .cache under HOME.
  setenv("XDG_CACHE_HOME", "relative/not/allowed", 1);
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/x", 1);
  EXPECT_EQ(DefaultClipCacheFolder(), (fs::path(std::getenv("HOME")) / ".cache/countersteer/clips").string());
  if (oldXdg)
    setenv("XDG_CACHE_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CACHE_HOME");
}
