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
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/DataReader.h"
#include "engine/core/Engine.h"
#include "engine/core/MeshBuilder.h"
#include "engine/core/Render.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTheme.h"
#include "platform/IPlatformQuery.h"
#include "platform/Services.h"
#include "platform/TextTable.h"

namespace cs {

using Json = nlohmann::json;

namespace {

constexpr const char* kFormat = "countersteer-replay";
constexpr int kVersion = 1;
constexpr uintmax_t kMaxFileBytes = 64u << 20;   // far above an hour of samples
constexpr size_t kMaxSamples = 1000000;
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
  if (!(seconds > 0) || sampleRate <= 0) return samples.front();
  float index = seconds * sampleRate;
  size_t i = size_t(index);
  if (i + 1 >= samples.size()) return samples.back();
  float f = index - float(i);
  const Sample& a = samples[i];
  const Sample& b = samples[i + 1];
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
  if (!std::isfinite(sampleRate_) || sampleRate_ <= 0 || sampleRate_ > 1000) {
    engine_.log.Warning("[replay] sample rate " + std::to_string(sampleRate) + " is out of range; using 20 per second");
    sampleRate_ = 20;
  }
}

ReplayRecorder::~ReplayRecorder() {
  ReleaseServiceHost<ReplayRecorder>(engine_, host_);
}

std::filesystem::path ReplayRecorder::DefaultFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base = xdg && *xdg ? std::filesystem::path(xdg)
                               : home && *home ? std::filesystem::path(home) / ".local" / "share"
                                               : std::filesystem::path(".");
  return base / "countersteer" / "replays";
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
    engine_.log.Warning("[replay] not saved: " + std::to_string(space.available / (1024 * 1024)) +
                        " MB free on the disk, kept for the saved progress; the replay stays in memory only");
    return false;
  }
  if (replay.file.empty()) {
    // Only the time and a counter make the name: nothing from the metadata.
    const std::string stamp = UtcStamp("%Y%m%d-%H%M%S");
    std::filesystem::path candidate;
    do {
      candidate = folder_ / ("replay-" + stamp + "-" + std::to_string(++counter_) + ".json");
    } while (std::filesystem::exists(candidate, ec));
    replay.file = candidate.string();
  }

  // Written beside and renamed over, so a crash mid-write never leaves half a replay.
  const std::string temp = replay.file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      engine_.log.Error("[replay] cannot write " + temp + "; the replay stays in memory only");
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, replay.file, ec);
  if (ec) {
    engine_.log.Error("[replay] cannot save " + replay.file + " (" + ec.message() + "); the replay stays in memory only");
    std::filesystem::remove(temp, ec);
    return false;
  }
  // The metadata set after the stop rewrites the same file: one "saved" line per replay.
  if (replay.file != savedLogged_) {
    engine_.log.Info("[replay] saved " + replay.file + " (" + std::to_string(replay.samples.size()) + " samples)");
    savedLogged_ = replay.file;
  }
  return true;
}

std::optional<ReplayRecorder::Replay> ReplayRecorder::Load(const std::filesystem::path& file, Log& log) {
  DataReader r(file.string());
  Replay replay;
  replay.file = file.string();
  if (r.Load(kMaxFileBytes)) {
    DataObject root = r.Root();
    std::string format;
    if (root.String("format", format, {.maxBytes = 64}) && format != kFormat)
      root.Fail("format", std::string("must be \"") + kFormat + "\" (not a replay)");
    int version = 0;
    if (root.Number("version", version, 0, 1000000) && version != kVersion)
      root.Fail("version", "must be " + std::to_string(kVersion) + " (a replay of another version of the game)");
    root.Number("sampleRate", replay.sampleRate, Above(0), 1000);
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

// --- playback overlay -----------------------------------------------------------------------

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
  playing_ = std::move(*replay);
  playTime_ = 0;

  GameObject& root = engine_.CreateObject("ReplayPlayer", &Host().transform());
  player_ = &root;

  GameObject& ghost = engine_.CreateObject("ReplayGhost", &root.transform());
  auto& mr = ghost.AddComponent<MeshRenderer>();
  mr.mesh = std::make_shared<Mesh>(MakeCarBody(CarBodyShape{}));
  mr.material.color = {0.45f, 0.8f, 1.0f, 0.55f};
  mr.material.transparent = true;
  mr.castShadows = false;
  ghost_ = &ghost;

  GameObject& cam = engine_.CreateObject("ReplayCamera", &root.transform());
  cam.AddComponent<Camera>().depth = 1000; // over every game camera while the replay runs
  camera_ = &cam;

  GameObject& ui = engine_.CreateObject("ReplayControls", &root.transform());
  ui.AddComponent<Canvas>().sortingOrder = 31500;
  // A clear, full-screen target: the game's buttons under the replay take no presses.
  GameObject& shield = engine_.CreateObject("InputShield", &ui.transform());
  StretchRect(shield);
  shield.AddComponent<Image>().color = {0, 0, 0, 0};

  std::string caption = "Replay";
  if (const std::string* ev = playing_.Metadata("Event")) caption += "  " + *ev;
  if (const std::string* medal = playing_.Metadata("Medal")) caption += "  " + *medal;
  TopLabel(engine_, ui.transform(), "Caption", caption, -70, 56, true);
  clock_ = &TopLabel(engine_, ui.transform(), "Clock", "", -140, 36);
  CloseButton(engine_, ui.transform()).AddListener([this] { ClosePlayer(); });

  engine_.log.Info("[replay] playing " + (playing_.file.empty() ? std::string("the last recording") : playing_.file) +
                   " (" + Seconds1(playing_.Duration()) + ")");
  PlacePlayback(); // placed before the first frame draws
}

void ReplayRecorder::ClosePlayer() {
  if (GameObject* p = player_.get()) engine_.Destroy(*p);
  player_ = nullptr;
  ghost_ = nullptr;
  camera_ = nullptr;
  clock_ = nullptr;
}

void ReplayRecorder::Tick() {
  if (!ghost_ || !player_) return;
  // Real time: the replay runs the same whether the game clock runs or not. It loops.
  playTime_ += engine_.time.unscaledDeltaTime();
  const float duration = playing_.Duration();
  if (playTime_ > duration) playTime_ = duration > 0 ? std::fmod(playTime_, duration) : 0;
  PlacePlayback();
}

void ReplayRecorder::PlacePlayback() {
  GameObject* ghost = ghost_.get();
  if (!ghost) return;
  const float duration = playing_.Duration();
  Sample s = playing_.At(playTime_);
  ghost->transform().SetPositionAndRotation(s.position, s.rotation);

  if (GameObject* cam = camera_.get()) {
    Vec3 forward = s.rotation * vec3::forward;
    forward.y = 0;
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : vec3::forward;
    Vec3 eye = s.position - forward * 8.0f + vec3::up * 3.5f;
    Vec3 look = s.position + vec3::up * 0.5f - eye;
    cam->transform().SetPositionAndRotation(eye, glm::quatLookAtLH(glm::normalize(look), vec3::up));
  }
  if (Text* t = clock_.get()) t->text = Seconds1(playTime_) + " / " + Seconds1(duration);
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
