#pragma once
// Gameplay recording: the replay of the last run. Callers ask IsSupported first; on a device
// without the service nothing else is called. Failures are never reported to the game.
// Beside the replay it keeps each event's best judged run, which the event's ghost drives.
#include <optional>
#include <string_view>

#include "platform/RecordedRun.h"

namespace cs {

class IRecorder {
public:
  virtual ~IRecorder() = default;

  virtual bool IsSupported() const = 0;
  virtual bool IsRecording() const = 0;
  virtual void StartRecording() = 0;
  virtual void StopRecording() = 0;
  // Attached to the recording being made or just stopped ("Event", "Medal").
  virtual void SetMetadata(std::string_view key, std::string_view value) = 0;
  // Shows the service's own player over the game.
  virtual void PlayLastRecording() = 0;
  // Shows the service's own home screen.
  virtual void Show() = 0;

  // The player of PlayLastRecording is showing (the results step aside while it does).
  virtual bool IsPlaying() const { return false; }
  // The recording just stopped, a judged run of `event` at medal tier `rank` (0 incomplete ..
  // 4 platinum) with `stars`: kept as the event's best run when it beats the kept one
  // (RunBeats), otherwise left as an ordinary replay.
  virtual void OfferBestRun(std::string_view /*event*/, int /*rank*/, int /*stars*/) {}
  // The event's kept best run; none when there is none or it cannot be read.
  virtual std::optional<RecordedRun> BestRun(std::string_view /*event*/) { return std::nullopt; }
  // Progress was reset: every kept best run is forgotten, so no event shows a ghost of a run
  // whose medal is gone. The replays themselves stay, as any replay does.
  virtual void ForgetBestRuns() {}
};

} // namespace cs
