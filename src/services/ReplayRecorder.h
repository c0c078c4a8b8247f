#pragma once
// Gameplay recording as replays of our own: while recording, the placement of the object
// tagged "Player" (and, when wired, the steering wheel's rotation and the brake button's
// state) is sampled at a fixed rate of game time; stopping writes a replay file with its
// metadata ("Event", "Medal"). Metadata set after the stop belongs to the recording just
// stopped, and its file is rewritten. Playing the last recording opens the full-screen
// ReplayPlayer over the game, on the screen the game installs (SetPlayerScreen); Show lists
// the saved replays.
//
// The folder stays bounded: it keeps the newest kKeptRuns replays and every event's best run
// (bests.json names them); older replays are deleted as each new one is saved. An event's
// best judged run is offered after its results (OfferBestRun) and replaces the kept one only
// when it beats it, a higher tier or the same tier and more stars; its ghost reads it back
// through BestRun.
//
// Metadata is outside input: it is kept as JSON text (bounded in size) and never takes part
// in a file name; names are made from the time and a counter only.
//
//   Sample, Replay   one placement; a recording with its metadata, interpolated by At()
//   ControlProbes    how the controls are read (wired by the scene builder; optional)
//   Load             reads and checks a replay file, refusing a corrupt one with a message
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "platform/IRecorder.h"

namespace cs {

template <class Owner>
class TickPump;

class Engine;
class GameObject;
class Log;
class ReplayPlayer;
class Transform;

class ReplayRecorder final : public IRecorder {
public:
  struct Sample {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    std::optional<float> wheel; // the wheel's rotation, degrees 0..360, when a wheel was there
    std::optional<bool> brake;  // the brake button held, when a button was there
  };

  struct Replay {
    std::string file;        // where it is saved ("" until written)
    std::string created;     // UTC, ISO 8601
    float sampleRate = 20;   // samples per second of game time
    std::vector<std::pair<std::string, std::string>> metadata; // in the order first set
    std::vector<Sample> samples;

    float Duration() const; // seconds from the first sample to the last
    // The placement at a time from the first sample, interpolated between its neighbours;
    // held at the ends.
    Sample At(float seconds) const;
    const std::string* Metadata(std::string_view key) const;
  };

  struct ControlProbes {
    std::function<std::optional<float>()> wheelRotation; // nullopt: no wheel in the scene
    std::function<std::optional<bool>()> brakePressed;   // nullopt: no brake button
  };

  static constexpr size_t kMaxMetadataKeys = 16;
  static constexpr size_t kMaxMetadataKeyBytes = 64;
  static constexpr size_t kMaxMetadataValueBytes = 256;
  static constexpr size_t kKeptRuns = 20; // the newest replays kept besides the bests

  // Builds the player's widgets on the game's screen when a replay opens.
  using PlayerScreen = std::function<void(ReplayPlayer&)>;
  // Builds the replayed car under `parent` from the replay's metadata (the car and its look);
  // null when the replay names none it can build (the player then shows a plain body).
  using CarModel = std::function<GameObject*(Engine&, Transform& parent, const Replay&)>;

  // folder: where replays are written and looked for (created when needed).
  ReplayRecorder(Engine& engine, std::filesystem::path folder, float sampleRate = 20);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void SetControlProbes(ControlProbes probes) { probes_ = std::move(probes); }
  void SetPlayerScreen(PlayerScreen screen) { screen_ = std::move(screen); }
  void SetCarModel(CarModel model) { carModel_ = std::move(model); }

  // Free space on the replays' disk that a replay never takes (the saved progress needs it):
  // a replay that would leave less stays in memory only.
  uint64_t keepFreeBytes = uint64_t(64) << 20;

  // Desktop builds record; other platforms have no recorder of ours.
  bool IsSupported() const override;
  bool IsRecording() const override { return recording_; }
  void StartRecording() override;
  void StopRecording() override;
  void SetMetadata(std::string_view key, std::string_view value) override;
  void PlayLastRecording() override;
  void Show() override;
  bool IsPlaying() const override;
  void OfferBestRun(std::string_view event, int rank, int stars) override;
  std::optional<RecordedRun> BestRun(std::string_view event) override;
  // Deletes bests.json (only that file of the folder) and trims the replays that were kept
  // only as bests back to the newest kKeptRuns.
  void ForgetBestRuns() override;

  const Replay* LastRecording() const { return last_ ? &*last_ : nullptr; }
  // The event ("Event") of the recording PlayLastRecording would open: "" for none, or for a
  // recording that names no event.
  std::string LastRecordingEvent();
  const Replay& Current() const { return current_; } // the recording being made
  // Saved replay files, newest first.
  std::vector<std::filesystem::path> SavedReplays() const;
  const std::filesystem::path& folder() const { return folder_; }

  // The open replay player and the list overlay (null when closed), and their close controls.
  ReplayPlayer* Player() const;
  GameObject* Ghost() const; // the player's replayed car
  GameObject* List() const { return list_.get(); }
  void ClosePlayer();
  void CloseList();

  // The kept best run of each event: its replay file's name in the folder, tier and stars.
  struct BestEntry {
    std::string file;
    int rank = 0;
    int stars = 0;
  };
  const std::map<std::string, BestEntry, std::less<>>& Bests();
  // Deletes the replays beyond the newest kKeptRuns that are no event's best.
  void KeepBounded();

  // Reads and checks a replay file; a missing, corrupt or implausible file is refused with a
  // message naming the file and the fault.
  static std::optional<Replay> Load(const std::filesystem::path& file, Log& log);
  // $XDG_DATA_HOME (or ~/.local/share) /countersteer/replays.
  static std::filesystem::path DefaultFolder();

private:
  template <class> friend class TickPump;
  void TakeSample();
  void Tick() {} // the pump only keeps the host; the player and the schedule run themselves
  bool Write(Replay& replay);
  void LoadBests();
  bool SaveBests();
  GameObject& Host();
  void PutMetadata(Replay& replay, std::string_view key, std::string_view value);

  Engine& engine_;
  std::filesystem::path folder_;
  float sampleRate_ = 20;
  std::string savedLogged_; // the replay file the "saved" line was last written for
  // Each metadata write rewrites the replay: a replay that cannot be saved says so once.
  int recordings_ = 0;       // recordings stopped so far
  int failureLogged_ = -1;   // the recording whose failure to save was last reported
  ControlProbes probes_;
  bool recording_ = false;
  bool playerMissingReported_ = false;
  Replay current_;
  std::optional<Replay> last_;
  int counter_ = 0; // file names made this session
  Ref<GameObject> host_;
  Ref<GameObject> playerTarget_; // the object tagged "Player" being recorded

  PlayerScreen screen_;
  CarModel carModel_;
  Ref<ReplayPlayer> player_;
  Ref<GameObject> list_;
  std::map<std::string, BestEntry, std::less<>> bests_;
  bool bestsLoaded_ = false;
};

} // namespace cs
