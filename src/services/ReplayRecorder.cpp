// Sections: replay (duration, interpolation) · recording · files (write, load, list) ·
// playback overlay · list overlay.
#include "services/ReplayRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/DataReader.h"
#include "engine/core/Engine.h"
#include "engine/core/Files.h"
#include "engine/core/MeshBuilder.h"
#include "engine/core/Render.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "platform/IPlatformQuery.h"
#include "platform/Services.h"
#include "services/ReplayPlayer.h"
#include "platform/TextTable.h"

namespace cs {

using Json = nlohmann::json;

namespace {

constexpr const char* kFormat = "countersteer-replay";
constexpr int kVersion = 1;
constexpr uintmax_t kMaxFileBytes = 64u << 20;   // far above an hour of samples
// Five hours at 20 a second: a row is written in about 165 bytes, so the longest recording
// still fits the file size the reader takes.
constexpr size_t kMaxSamples = 360000;
constexpr float kMinSampleRate = 1, kMaxSampleRate = 1000; // per second, written and read
constexpr size_t kListedReplays = 12;
constexpr float kFarAway = 1e7f; // world units: no car is recorded further out

std::string UtcStamp(const char* format) {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Cut to at most max bytes without splitting a UTF-8 sequence.
std::string Bounded(std::string_view s, size_t max) {
  if (s.size() <= max) return std::string(s);
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

// A white line of text at `y` from the top of the parent (a full-screen canvas).
Text& TopLabel(Engine& e, Transform& parent, const std::string& name, const std::string& text, float y, float fontSize,
               bool bold = false) {
  return AddLabel(e, parent, name, text, {0, y}, {1400, fontSize * 1.5f}, fontSize,
                  {.bold = bold, .anchor = {0.5f, 1}});
}

// "Close" at the bottom middle.
Button& CloseButton(Engine& e, Transform& parent) {
  return AddButton(e, parent, "CloseButton", ServicesOf(e).Caption("services.close", &e.log), {0, 90}, {340, 90},
                   theme::ButtonLook(theme::ButtonRole::Plain, 40, {0.5f, 0}, "Label"));
}

std::string Seconds1(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", double(s));
  return buf;
}

} // namespace

// --- replay -------------------------------------------------------------------------------

float ReplayRecorder::Replay::Duration() const {
  return samples.size() < 2 || sampleRate <= 0 ? 0.0f : float(samples.size() - 1) / sampleRate;
}

ReplayRecorder::Sample ReplayRecorder::Replay::At(float seconds) const {
  if (samples.empty()) return {};
  const SamplePoint p = LocateSample(samples.size(), sampleRate, seconds);
  if (p.fraction <= 0) return samples[p.index];
  const float f = p.fraction;
  const Sample& a = samples[p.index];
  const Sample& b = samples[p.index + 1];
  Sample s;
  s.position = a.position + (b.position - a.position) * f;
  s.rotation = Slerp(a.rotation, b.rotation, f);
  s.wheel = f < 0.5f ? a.wheel : b.wheel;
  s.brake = f < 0.5f ? a.brake : b.brake;
  return s;
}

const std::string* ReplayRecorder::Replay::Metadata(std::string_view key) const {
  for (const auto& [k, v] : metadata)
    if (k == key) return &v;
  return nullptr;
}

// --- recording ----------------------------------------------------------------------------

ReplayRecorder::ReplayRecorder(Engine& engine, std::filesystem::path folder, float sampleRate)
    : engine_(engine), folder_(std::move(folder)), sampleRate_(sampleRate) {
  if (!std::isfinite(sampleRate_) || sampleRate_ < kMinSampleRate || sampleRate_ > kMaxSampleRate) {
    engine_.log.Warning("[replay] sample rate " + std::to_string(sampleRate) + " is out of range; using 20 per second");
    sampleRate_ = 20;
  }
}

ReplayRecorder::~ReplayRecorder() {
  ReleaseServiceHost<ReplayRecorder>(engine_, host_);
}

std::filesystem::path ReplayRecorder::DefaultFolder() {
  const std::filesystem::path base = UserDataHome();
  return base.empty() ? std::filesystem::path() : base / "countersteer" / "replays";
}

bool ReplayRecorder::IsSupported() const { return ServicesOf(engine_).platform().Platform() == RuntimePlatform::Other; }

GameObject& ReplayRecorder::Host() { return EnsureServiceHost(engine_, host_, "ReplayRecorder", this); }

void ReplayRecorder::StartRecording() {
  if (recording_) return;
  recording_ = true;
  playerMissingReported_ = false;
  current_ = Replay{};
  current_.sampleRate = sampleRate_;
  current_.created = UtcStamp("%Y-%m-%dT%H:%M:%SZ");
  // A schedule in scaled game time: a paused game records nothing, a slowed one fewer.
  Host().GetComponent<TickPump<ReplayRecorder>>()->InvokeRepeating([this] { TakeSample(); }, 0, 1.0f / sampleRate_);
}

void ReplayRecorder::TakeSample() {
  GameObject* target = playerTarget_.get();
  if (!target || target->IsDestroyed() || !target->CompareTag("Player")) {
    target = engine_.FindWithTag("Player");
    playerTarget_ = target;
  }
  if (!target) {
    if (!playerMissingReported_) engine_.log.Warning("[replay] no object tagged \"Player\" to record");
    playerMissingReported_ = true;
    // Keep the timeline even: once the car has been seen, it stands where it was last.
    if (!current_.samples.empty()) current_.samples.push_back(current_.samples.back());
    return;
  }
  Sample s;
  s.position = target->transform().position();
  s.rotation = target->transform().rotation();
  if (probes_.wheelRotation) s.wheel = probes_.wheelRotation();
  if (probes_.brakePressed) s.brake = probes_.brakePressed();
  if (current_.samples.size() < kMaxSamples) current_.samples.push_back(s);
}

void ReplayRecorder::StopRecording() {
  if (!recording_) return;
  recording_ = false;
  if (GameObject* h = host_.get())
    if (auto* pump = h->GetComponent<TickPump<ReplayRecorder>>()) pump->CancelInvoke();
  if (current_.samples.empty()) {
    // Metadata set after this stop must not land on an older replay.
    engine_.log.Warning("[replay] nothing was recorded; no replay kept");
    last_.reset();
    return;
  }
  last_ = std::move(current_);
  current_ = Replay{};
  ++recordings_;
  Write(*last_);
}

void ReplayRecorder::PutMetadata(Replay& replay, std::string_view key, std::string_view value) {
  if (key.empty()) {
    engine_.log.Warning("[replay] metadata with an empty key ignored");
    return;
  }
  std::string k = Bounded(key, kMaxMetadataKeyBytes);
  std::string v = Bounded(value, kMaxMetadataValueBytes);
  if (k.size() < key.size() || v.size() < value.size())
    engine_.log.Warning("[replay] metadata \"" + k + "\" cut to its size limit");
  for (auto& [ek, ev] : replay.metadata)
    if (ek == k) {
      ev = v;
      return;
    }
  if (replay.metadata.size() >= kMaxMetadataKeys) {
    engine_.log.Warning("[replay] metadata \"" + k + "\" ignored: a replay keeps at most " +
                        std::to_string(kMaxMetadataKeys) + " keys");
    return;
  }
  replay.metadata.emplace_back(std::move(k), std::move(v));
}

void ReplayRecorder::SetMetadata(std::string_view key, std::string_view value) {
  if (recording_) return PutMetadata(current_, key, value);
  if (!last_) {
    engine_.log.Warning("[replay] metadata \"" + Bounded(key, kMaxMetadataKeyBytes) + "\" has no recording to belong to");
    return;
  }
  PutMetadata(*last_, key, value);
  Write(*last_);
}

// --- files --------------------------------------------------------------------------------

bool ReplayRecorder::Write(Replay& replay) {
  if (folder_.empty()) {
    // No home folder to keep them in: never the working folder instead.
    if (failureLogged_ != recordings_)
      engine_.log.Error("[replay] no folder for replays (no home folder); the replay stays in memory only");
    failureLogged_ = recordings_;
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  Json meta = Json::object();
  for (const auto& [k, v] : replay.metadata) meta[k] = v;
  Json samples = Json::array();
  for (const Sample& s : replay.samples) {
    Json row = {s.position.x, s.position.y, s.position.z, s.rotation.w, s.rotation.x, s.rotation.y, s.rotation.z};
    row.push_back(s.wheel ? Json(*s.wheel) : Json(nullptr));
    row.push_back(s.brake ? Json(*s.brake) : Json(nullptr));
    samples.push_back(std::move(row));
  }
  Json root = {{"format", kFormat},   {"version", kVersion},       {"created", replay.created},
               {"sampleRate", replay.sampleRate}, {"metadata", std::move(meta)}, {"samples", std::move(samples)}};
  // Bad UTF-8 in outside text is replaced, never thrown about.
  const std::string text = root.dump(-1, ' ', false, Json::error_handler_t::replace);

  // A replay never takes the space the saved progress needs: below the threshold it stays in
  // memory only (the file it replaces, if any, is left as it was).
  const std::filesystem::space_info space = std::filesystem::space(folder_, ec);
  if (!ec && space.available < keepFreeBytes + text.size()) {
    if (failureLogged_ != recordings_)
      engine_.log.Warning("[replay] not saved: " + std::to_string(space.available / (1024 * 1024)) +
                          " MB free on the disk, kept for the saved progress; the replay stays in memory only");
    failureLogged_ = recordings_;
    return false;
  }
  bool fresh = false;
  if (replay.file.empty()) {
    // Only the time and a counter make the name: nothing from the metadata.
    const std::string stamp = UtcStamp("%Y%m%d-%H%M%S");
    std::filesystem::path candidate;
    char count[16];
    do {
      // Zero-padded, so names made in the same second sort in the order they were made.
      std::snprintf(count, sizeof count, "%04d", ++counter_);
      candidate = folder_ / ("replay-" + stamp + "-" + count + ".json");
    } while (std::filesystem::exists(candidate, ec));
    replay.file = candidate.string();
    fresh = true;
  }

  // Written beside and renamed over, so a crash mid-write never leaves half a replay.
  std::string problem;
  if (!WriteFileReplacing(replay.file, text, problem)) {
    if (failureLogged_ != recordings_) engine_.log.Error("[replay] " + problem + "; the replay stays in memory only");
    failureLogged_ = recordings_;
    return false;
  }
  // The metadata set after the stop rewrites the same file: one "saved" line per replay.
  if (replay.file != savedLogged_) {
    engine_.log.Info("[replay] saved " + replay.file + " (" + std::to_string(replay.samples.size()) + " samples)");
    savedLogged_ = replay.file;
  }
  if (fresh) KeepBounded();
  return true;
}

std::optional<ReplayRecorder::Replay> ReplayRecorder::Load(const std::filesystem::path& file, Log& log) {
  DataReader r(file.string());
  Replay replay;
  replay.file = file.string();
  // A row is ten values; the tree of a file of tiny values is held to what real rows make.
  if (r.Load(kMaxFileBytes, kMaxSamples * 10 + 4096)) {
    DataObject root = r.Root();
    std::string format;
    if (root.String("format", format, {.maxBytes = 64}) && format != kFormat)
      root.Fail("format", std::string("must be \"") + kFormat + "\" (not a replay)");
    int version = 0;
    if (root.Number("version", version, 0, 1000000) && version != kVersion)
      root.Fail("version", "must be " + std::to_string(kVersion) + " (a replay of another version of the game)");
    // At least one a second: a rate near 0 makes a few samples last for ages (the clock
    // overflowed on screen).
    root.Number("sampleRate", replay.sampleRate, kMinSampleRate, kMaxSampleRate);
    root.OptionalString("created", replay.created, {.maxBytes = 64, .allowEmpty = true});
    DataObject meta = root.Object("metadata");
    if (meta.size() > kMaxMetadataKeys) root.Fail("metadata", "holds more than " + std::to_string(kMaxMetadataKeys) + " keys");
    else
      for (const std::string& key : meta.Keys()) {
        std::string value;
        if (!meta.String(key, value, {.maxBytes = kMaxFileBytes, .allowEmpty = true})) break;
        replay.metadata.emplace_back(Bounded(key, kMaxMetadataKeyBytes), Bounded(value, kMaxMetadataValueBytes));
      }
    DataList samples = root.List("samples", 0, kMaxSamples);
    replay.samples.reserve(samples.size());
    for (size_t i = 0; i < samples.size() && r.ok(); ++i) {
      DataList row = samples.List(i, 9, 9);
      if (!row) break;
      float v[7];
      bool ok = true;
      for (size_t k = 0; k < 3 && ok; ++k) ok = row.Number(k, v[k], -kFarAway, kFarAway);
      for (size_t k = 3; k < 7 && ok; ++k) ok = row.Number(k, v[k], -2.0f, 2.0f);
      if (!ok) break;
      Sample s;
      s.position = {v[0], v[1], v[2]};
      Quat q(v[3], v[4], v[5], v[6]);
      const float len = glm::length(q);
      if (!(len > 1e-4f)) {
        samples.Fail(i, "has no usable rotation");
        break;
      }
      s.rotation = q / len;
      float wheel = 0;
      bool brake = false;
      if (!row.IsNull(7)) {
        if (!row.Number(7, wheel, -720.0f, 720.0f)) break;
        s.wheel = wheel;
      }
      if (!row.IsNull(8)) {
        if (!row.Bool(8, brake)) break;
        s.brake = brake;
      }
      replay.samples.push_back(s);
    }
  }
  if (!r.ok()) {
    log.Error("[replay] " + r.error() + "; replay refused");
    return std::nullopt;
  }
  return replay;
}

// --- retention and the bests ---------------------------------------------------------------

namespace {

constexpr const char* kBestsFile = "bests.json";
constexpr const char* kBestsFormat = "countersteer-bests";

// A replay's own file name as this recorder makes them: "replay-" ... ".json", nothing that
// could lead out of the folder.
bool IsReplayName(std::string_view name) {
  if (name.size() < 13 || name.size() > 64 || name.rfind("replay-", 0) != 0 || name.substr(name.size() - 5) != ".json")
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
  }) && name.find("..") == std::string_view::npos;
}

} // namespace

void ReplayRecorder::KeepBounded() {
  const std::vector<std::filesystem::path> saved = SavedReplays();
  if (saved.size() <= kKeptRuns) return;
  const auto& bests = Bests();
  auto isBest = [&](const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return std::any_of(bests.begin(), bests.end(), [&](const auto& b) { return b.second.file == name; });
  };
  // The newest kKeptRuns stay whatever they are; of the older ones only the bests.
  for (size_t i = kKeptRuns; i < saved.size(); ++i) {
    if (isBest(saved[i]) || (last_ && saved[i].string() == last_->file)) continue;
    std::error_code ec;
    if (std::filesystem::remove(saved[i], ec))
      engine_.log.Info("[replay] removed the old replay " + saved[i].filename().string());
    else if (ec)
      engine_.log.Warning("[replay] cannot remove " + saved[i].string() + " (" + ec.message() + ")");
  }
}

const std::map<std::string, ReplayRecorder::BestEntry, std::less<>>& ReplayRecorder::Bests() {
  if (!bestsLoaded_) LoadBests();
  return bests_;
}

void ReplayRecorder::LoadBests() {
  bestsLoaded_ = true;
  bests_.clear();
  const std::filesystem::path file = folder_ / kBestsFile;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;
  DataReader r(file.string());
  std::map<std::string, BestEntry, std::less<>> read;
  if (r.Load(1u << 20)) {
    DataObject root = r.Root();
    std::string format;
    if (root.String("format", format, {.maxBytes = 64}) && format != kBestsFormat)
      root.Fail("format", std::string("must be \"") + kBestsFormat + "\"");
    int version = 0;
    if (root.Number("version", version, 0, 1000000) && version != kVersion)
      root.Fail("version", "must be " + std::to_string(kVersion));
    DataObject events = root.Object("bests");
    for (const std::string& event : events.Keys()) {
      if (!r.ok()) break;
      if (event.empty() || event.size() > kMaxMetadataValueBytes) {
        events.Fail(event, "is not an event name");
        break;
      }
      DataObject entry = events.Object(event);
      BestEntry b;
      entry.String("file", b.file, {.maxBytes = 64});
      entry.Number("rank", b.rank, 0, 4);
      entry.Number("stars", b.stars, 0, 12);
      if (r.ok() && !IsReplayName(b.file)) entry.Fail("file", "must name a replay in the folder");
      if (r.ok()) read[event] = b;
    }
  }
  if (!r.ok()) {
    // The kept bests are lost to the game, not their replays: they stay until retention
    // reaches them, and the next judged run of each event becomes its best again.
    engine_.log.Error("[replay] " + r.error() + "; the kept best runs are forgotten");
    return;
  }
  bests_ = std::move(read);
}

bool ReplayRecorder::SaveBests() {
  Json events = Json::object();
  for (const auto& [event, b] : bests_) events[event] = {{"file", b.file}, {"rank", b.rank}, {"stars", b.stars}};
  Json root = {{"format", kBestsFormat}, {"version", kVersion}, {"bests", std::move(events)}};
  const std::string text = root.dump(2, ' ', false, Json::error_handler_t::replace);
  if (folder_.empty()) return false;
  const std::filesystem::path file = folder_ / kBestsFile;
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  std::string problem;
  if (!WriteFileReplacing(file, text, problem)) {
    engine_.log.Error("[replay] " + problem + "; the best runs are not kept");
    return false;
  }
  return true;
}

void ReplayRecorder::OfferBestRun(std::string_view event, int rank, int stars) {
  if (!last_) {
    engine_.log.Warning("[replay] no recording to keep as the best run of " + Bounded(event, kMaxMetadataValueBytes));
    return;
  }
  if (event.empty() || event.size() > kMaxMetadataValueBytes) {
    engine_.log.Warning("[replay] a best run needs an event name; not kept");
    return;
  }
  rank = std::clamp(rank, 0, 4);
  stars = std::clamp(stars, 0, 12);
  // The file carries how it was judged too, so a lost bests.json does not hide it.
  PutMetadata(*last_, "Rank", std::to_string(rank));
  PutMetadata(*last_, "Stars", std::to_string(stars));
  const bool written = Write(*last_);
  const auto& bests = Bests();
  auto kept = bests.find(event);
  if (kept != bests.end() && !RunBeats(rank, stars, kept->second.rank, kept->second.stars)) return;
  if (!written || last_->file.empty()) {
    engine_.log.Warning("[replay] the best run of " + std::string(event) + " is not saved; not kept");
    return;
  }
  bests_[std::string(event)] = {std::filesystem::path(last_->file).filename().string(), rank, stars};
  if (SaveBests()) engine_.log.Info("[replay] best run of " + std::string(event) + " kept: " + bests_[std::string(event)].file);
  KeepBounded(); // the replaced best may now be an old replay
}

void ReplayRecorder::ForgetBestRuns() {
  bests_.clear();
  bestsLoaded_ = true; // a bests.json that cannot be removed is not read back this session
  const std::filesystem::path file = folder_ / kBestsFile;
  std::error_code ec;
  // A link is removed itself, never what it points at; a folder of that name is not ours.
  const auto status = std::filesystem::symlink_status(file, ec);
  const bool there = std::filesystem::exists(status) && !std::filesystem::is_directory(status);
  if (there && !std::filesystem::remove(file, ec))
    engine_.log.Warning("[replay] cannot remove " + file.string() + " (" + ec.message() + ")");
  else if (there)
    engine_.log.Info("[replay] progress reset: the kept best runs are forgotten");
  KeepBounded();
}

std::optional<RecordedRun> ReplayRecorder::BestRun(std::string_view event) {
  const auto& bests = Bests();
  auto it = bests.find(event);
  if (it == bests.end()) return std::nullopt;
  std::optional<Replay> replay = Load(folder_ / it->second.file, engine_.log);
  if (!replay) return std::nullopt;
  const std::string* recorded = replay->Metadata("Event");
  if (!recorded || *recorded != event) {
    engine_.log.Error("[replay] " + replay->file + " is kept as the best run of " + std::string(event) +
                      " but was recorded on " + (recorded ? *recorded : std::string("no event")) + "; no ghost");
    return std::nullopt;
  }
  if (replay->samples.size() < 2) {
    engine_.log.Warning("[replay] " + replay->file + " is too short for a ghost");
    return std::nullopt;
  }
  RecordedRun run;
  run.event = *recorded;
  run.rank = it->second.rank;
  run.stars = it->second.stars;
  run.sampleRate = replay->sampleRate;
  run.file = replay->file;
  run.metadata = replay->metadata;
  run.placements.reserve(replay->samples.size());
  for (const Sample& s : replay->samples) run.placements.push_back({s.position, s.rotation});
  return run;
}

std::vector<std::filesystem::path> ReplayRecorder::SavedReplays() const {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    std::string name = p.filename().string();
    if (it->is_regular_file(ec) && name.rfind("replay-", 0) == 0 && p.extension() == ".json") out.push_back(p);
  }
  // Newest first by modification time; the names (time, then counter) break ties.
  std::sort(out.begin(), out.end(), [](const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code e1, e2;
    auto ta = std::filesystem::last_write_time(a, e1), tb = std::filesystem::last_write_time(b, e2);
    if (!e1 && !e2 && ta != tb) return ta > tb;
    return a.filename().string() > b.filename().string();
  });
  return out;
}

// --- playback ------------------------------------------------------------------------------

ReplayPlayer* ReplayRecorder::Player() const { return player_.get(); }

GameObject* ReplayRecorder::Ghost() const {
  ReplayPlayer* p = player_.get();
  return p ? p->car : nullptr;
}

bool ReplayRecorder::IsPlaying() const { return player_.get() != nullptr; }

std::string ReplayRecorder::LastRecordingEvent() {
  std::optional<Replay> replay = last_;
  if (!replay) {
    std::vector<std::filesystem::path> saved = SavedReplays();
    if (!saved.empty()) replay = Load(saved.front(), engine_.log);
  }
  const std::string* event = replay ? replay->Metadata("Event") : nullptr;
  return event ? *event : std::string();
}

void ReplayRecorder::PlayLastRecording() {
  std::optional<Replay> replay = last_;
  if (!replay) {
    std::vector<std::filesystem::path> saved = SavedReplays();
    if (saved.empty()) {
      engine_.log.Warning("[replay] no recording to play");
      return;
    }
    replay = Load(saved.front(), engine_.log);
    if (!replay) return;
  }
  if (replay->samples.empty()) {
    engine_.log.Warning("[replay] " + replay->file + " holds no samples; nothing to play");
    return;
  }
  ClosePlayer();
  CloseList();

  GameObject& root = engine_.CreateObject("ReplayPlayer", &Host().transform());
  ReplayPlayer& player = root.AddComponent<ReplayPlayer>();
  player_ = &player;

  // The replayed car: the car and look the run was driven with, as meshes only, so nothing in
  // the scene can touch it; a replay that names no car it can build shows a plain body.
  GameObject* car = carModel_ ? carModel_(engine_, root.transform(), *replay) : nullptr;
  if (!car) {
    car = &engine_.CreateObject("ReplayGhost", &root.transform());
    auto& mr = car->AddComponent<MeshRenderer>();
    mr.mesh = std::make_shared<Mesh>(MakeCarBody(CarBodyShape{}));
    mr.material.color = {0.45f, 0.8f, 1.0f, 0.55f};
    mr.material.transparent = true;
    mr.castShadows = false;
  }
  player.car = car;

  GameObject& cam = engine_.CreateObject("ReplayCamera", &root.transform());
  cam.AddComponent<Camera>().depth = 1000; // over every game camera while the replay runs
  player.view = &cam;

  player.onClose = [this] { player_ = nullptr; };
  const float duration = replay->Duration();
  const std::string file = replay->file;
  player.SetReplay(std::move(*replay));
  if (screen_) screen_(player);
  else engine_.log.Warning("[replay] no player screen installed; only the arrow keys work");
  player.HideGameScreens();
  player.Refresh(); // placed before the first frame draws

  engine_.log.Info("[replay] playing " + (file.empty() ? std::string("the last recording") : file) + " (" +
                   Seconds1(duration) + ")");
}

void ReplayRecorder::ClosePlayer() {
  if (ReplayPlayer* p = player_.get()) p->Close();
  player_ = nullptr;
}

// --- list overlay ---------------------------------------------------------------------------

void ReplayRecorder::Show() {
  CloseList();
  std::vector<std::filesystem::path> saved = SavedReplays();
  GameObject& root = engine_.CreateObject("ReplayList", &Host().transform());
  root.AddComponent<Canvas>().sortingOrder = 31500;
  list_ = &root;
  GameObject& backdrop = engine_.CreateObject("Backdrop", &root.transform());
  StretchRect(backdrop);
  backdrop.AddComponent<Image>().color = theme::kDimBackdrop;
  const Services& services = ServicesOf(engine_);
  TopLabel(engine_, root.transform(), "Title", services.Caption("menu.replays", &engine_.log), -90, 64, true);

  float y = -190;
  size_t listed = std::min(saved.size(), kListedReplays);
  for (size_t i = 0; i < listed; ++i, y -= 50) {
    std::string row;
    if (std::optional<Replay> r = Load(saved[i], engine_.log)) {
      row = r->created.empty() ? saved[i].filename().string() : r->created;
      if (const std::string* ev = r->Metadata("Event")) row += "   " + *ev;
      if (const std::string* medal = r->Metadata("Medal")) row += "   " + *medal;
      row += "   " + Seconds1(r->Duration());
    } else {
      row = saved[i].filename().string() + "   " + services.Caption("replays.unreadable", &engine_.log);
    }
    TopLabel(engine_, root.transform(), "Row" + std::to_string(i), row, y, 34);
  }
  if (saved.empty()) TopLabel(engine_, root.transform(), "Empty", services.Caption("replays.none", &engine_.log), y, 34);
  else if (saved.size() > listed)
    TopLabel(engine_, root.transform(), "More",
             FillText(services.Caption("replays.older", &engine_.log), {{"count", std::to_string(saved.size() - listed)}}), y, 34);
  CloseButton(engine_, root.transform()).AddListener([this] { CloseList(); });
  engine_.log.Info("[replay] listing " + std::to_string(saved.size()) + " saved replays");
}

void ReplayRecorder::CloseList() {
  if (GameObject* l = list_.get()) engine_.Destroy(*l);
  list_ = nullptr;
}

} // namespace cs
