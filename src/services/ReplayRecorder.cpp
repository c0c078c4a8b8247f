// Sections: replay (duration, interpolation) · recording · files (write, load, list) ·
// playback overlay · list overlay.
#include "services/ReplayRecorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/core/MeshBuilder.h"
#include "engine/core/Render.h"
#include "engine/ui/UI.h"
#include "engine/ui/UiBuild.h"
#include "platform/IPlatformQuery.h"
#include "platform/Services.h"

namespace cs {

using Json = nlohmann::json;

namespace {

constexpr const char* kFormat = "countersteer-replay";
constexpr int kVersion = 1;
constexpr uintmax_t kMaxFileBytes = 64u << 20;   // far above an hour of samples
constexpr size_t kMaxSamples = 1000000;
constexpr size_t kListedReplays = 12;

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

bool FiniteNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

// A white line of text at `y` from the top of the parent (a full-screen canvas).
Text& TopLabel(Engine& e, Transform& parent, const std::string& name, const std::string& text, float y, float fontSize,
               bool bold = false) {
  return AddLabel(e, parent, name, text, {0, y}, {1400, fontSize * 1.5f}, fontSize,
                  {.bold = bold, .anchor = {0.5f, 1}});
}

// "Close" at the bottom middle.
Button& CloseButton(Engine& e, Transform& parent) {
  return AddButton(e, parent, "CloseButton", "Close", {0, 90}, {300, 90},
                   {.fontSize = 40, .bold = false, .anchor = {0.5f, 0}, .captionName = "Label"});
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
  if (replay.file.empty()) {
    // Only the time and a counter make the name: nothing from the metadata.
    const std::string stamp = UtcStamp("%Y%m%d-%H%M%S");
    std::filesystem::path candidate;
    do {
      candidate = folder_ / ("replay-" + stamp + "-" + std::to_string(++counter_) + ".json");
    } while (std::filesystem::exists(candidate, ec));
    replay.file = candidate.string();
  }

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
  engine_.log.Info("[replay] saved " + replay.file + " (" + std::to_string(replay.samples.size()) + " samples)");
  return true;
}

std::optional<ReplayRecorder::Replay> ReplayRecorder::Load(const std::filesystem::path& file, Log& log) {
  auto refuse = [&](const std::string& why) {
    log.Error("[replay] " + file.string() + ": " + why + "; replay refused");
    return std::optional<Replay>{};
  };
  std::error_code ec;
  uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return refuse("cannot be read");
  if (size > kMaxFileBytes) return refuse("is too large to be a replay");
  std::ifstream in(file, std::ios::binary);
  if (!in) return refuse("cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  Json root = Json::parse(text.str(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return refuse("is not valid JSON");

  auto field = [&](const char* name) -> const Json* {
    auto it = root.find(name);
    return it == root.end() ? nullptr : &*it;
  };
  const Json* format = field("format");
  if (!format || !format->is_string() || format->get<std::string>() != kFormat) return refuse("field \"format\" is not a replay");
  const Json* version = field("version");
  if (!version || !version->is_number_integer() || version->get<int64_t>() != kVersion)
    return refuse("field \"version\" is not " + std::to_string(kVersion));
  const Json* rate = field("sampleRate");
  if (!rate || !FiniteNumber(*rate) || rate->get<double>() <= 0 || rate->get<double>() > 1000)
    return refuse("field \"sampleRate\" is not a rate between 0 and 1000");

  Replay r;
  r.file = file.string();
  r.sampleRate = rate->get<float>();
  if (const Json* created = field("created"); created && created->is_string()) r.created = created->get<std::string>();
  const Json* meta = field("metadata");
  if (!meta || !meta->is_object()) return refuse("field \"metadata\" is not an object");
  if (meta->size() > kMaxMetadataKeys) return refuse("field \"metadata\" holds too many keys");
  for (auto it = meta->begin(); it != meta->end(); ++it) {
    if (!it->is_string()) return refuse("metadata \"" + Bounded(it.key(), kMaxMetadataKeyBytes) + "\" is not a text");
    r.metadata.emplace_back(Bounded(it.key(), kMaxMetadataKeyBytes),
                            Bounded(it->get_ref<const std::string&>(), kMaxMetadataValueBytes));
  }
  const Json* samples = field("samples");
  if (!samples || !samples->is_array()) return refuse("field \"samples\" is not a list");
  if (samples->size() > kMaxSamples) return refuse("field \"samples\" holds too many samples");
  r.samples.reserve(samples->size());
  for (size_t i = 0; i < samples->size(); ++i) {
    const Json& row = (*samples)[i];
    const std::string at = "sample " + std::to_string(i);
    if (!row.is_array() || row.size() != 9) return refuse(at + " is not a list of 9 values");
    for (size_t k = 0; k < 7; ++k)
      if (!FiniteNumber(row[k])) return refuse(at + " has a placement value that is not a finite number");
    Sample s;
    s.position = {row[0].get<float>(), row[1].get<float>(), row[2].get<float>()};
    Quat q(row[3].get<float>(), row[4].get<float>(), row[5].get<float>(), row[6].get<float>());
    float len = glm::length(q);
    if (!(len > 1e-4f) || !std::isfinite(len)) return refuse(at + " has no usable rotation");
    s.rotation = q / len;
    if (FiniteNumber(row[7])) s.wheel = row[7].get<float>();
    else if (!row[7].is_null()) return refuse(at + " has a wheel value that is not a number");
    if (row[8].is_boolean()) s.brake = row[8].get<bool>();
    else if (!row[8].is_null()) return refuse(at + " has a brake value that is not true or false");
    r.samples.push_back(s);
  }
  return r;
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
  backdrop.AddComponent<Image>().color = {0.04f, 0.05f, 0.08f, 0.92f};
  TopLabel(engine_, root.transform(), "Title", "Replays", -90, 64, true);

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
      row = saved[i].filename().string() + "   (unreadable)";
    }
    TopLabel(engine_, root.transform(), "Row" + std::to_string(i), row, y, 34);
  }
  if (saved.empty()) TopLabel(engine_, root.transform(), "Empty", "No replays yet", y, 34);
  else if (saved.size() > listed)
    TopLabel(engine_, root.transform(), "More", "... and " + std::to_string(saved.size() - listed) + " older", y, 34);
  CloseButton(engine_, root.transform()).AddListener([this] { CloseList(); });
  engine_.log.Info("[replay] listing " + std::to_string(saved.size()) + " saved replays");
}

void ReplayRecorder::CloseList() {
  if (GameObject* l = list_.get()) engine_.Destroy(*l);
  list_ = nullptr;
}

} // namespace cs
