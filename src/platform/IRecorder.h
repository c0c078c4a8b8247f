#pragma once
// Gameplay recording: the replay of the last run. Callers ask IsSupported first; on a device
// without the service nothing else is called. Failures are never reported to the game.
#include <string_view>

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
};

} // namespace cs
