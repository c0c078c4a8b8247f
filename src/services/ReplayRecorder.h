#pragma once
// Gameplay recording as replays of our own: while recording, the placement of the object
// tagged "Player" (and, when wired, the steering wheel's rotation and the brake button's
// state) is sampled at a fixed rate of game time; stopping writes a replay file with its
// metadata ("Event", "Medal"). Metadata set after the stop belongs to the recording just
// stopped, and its file is rewritten. Playing the last recording shows a ghost car driving
// the recorded line, seen by a camera of its own, over the game; Show lists the saved
// replays.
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
class Text;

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

  // folder: where replays are written and looked for (created when needed).
  ReplayRecorder(Engine& engine, std::filesystem::path folder, float sampleRate = 20);
  ~ReplayRecorder() override;
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  void SetControlProbes(ControlProbes probes) { probes_ = std::move(probes); }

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

  const Replay* LastRecording() const { return last_ ? &*last_ : nullptr; }
  const Replay& Current() const { return current_; } // the recording being made
  // Saved replay files, newest first.
  std::vector<std::filesystem::path> SavedReplays() const;
  const std::filesystem::path& folder() const { return folder_; }

  // The playback overlay and the list overlay (null when closed), and their close controls.
  GameObject* Player() const { return player_.get(); }
  GameObject* Ghost() const { return ghost_.get(); }
  GameObject* List() const { return list_.get(); }
  void ClosePlayer();
  void CloseList();

  // Reads and checks a replay file; a missing, corrupt or implausible file is refused with a
  // message naming the file and the fault.
  static std::optional<Replay> Load(const std::filesystem::path& file, Log& log);
  // $XDG_DATA_HOME (or ~/.local/share) /countersteer/replays.
  static std::filesystem::path DefaultFolder();

private:
  template <class> friend class TickPump;
  void TakeSample();
  void Tick(); // once a frame: the playback
  void PlacePlayback();
  bool Write(Replay& replay);
  GameObject& Host();
  void PutMetadata(Replay& replay, std::string_view key, std::string_view value);

  Engine& engine_;
  std::filesystem::path folder_;
  float sampleRate_ = 20;
  std::string savedLogged_; // the replay file the "saved" line was last written for
  ControlProbes probes_;
  bool recording_ = false;
  bool playerMissingReported_ = false;
  Replay current_;
  std::optional<Replay> last_;
  int counter_ = 0; // file names made this session
  Ref<GameObject> host_;
  Ref<GameObject> playerTarget_; // the object tagged "Player" being recorded

  // playback
  Replay playing_;
  float playTime_ = 0;
  Ref<GameObject> player_;
  Ref<GameObject> ghost_;
  Ref<GameObject> camera_;
  Ref<Text> clock_;
  Ref<GameObject> list_;
};

} // namespace cs
