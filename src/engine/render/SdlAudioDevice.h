#pragma once
// The sound card: an SDL audio device (float samples, 44100 Hz, mono or stereo) whose
// callback pulls the mixer's mono output and copies it to every channel. Without a device
// (no sound hardware, CI) the game runs silent and says so once: where no sound card or sound
// server exists SDL is not asked at all, and its probe's own stderr complaints are muted.
#include <atomic>
#include <string>
#include <vector>

namespace cs {

class Engine;

class SdlAudioDevice {
public:
  int sampleRate = 44100; // requested; SDL converts when the hardware differs
  int channels = 2;       // requested; 1 or 2
  int bufferFrames = 1024; // per callback: about 23 ms

  explicit SdlAudioDevice(Engine& engine) : engine_(engine) {}
  ~SdlAudioDevice() { Close(); }
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens and starts the device; sets the audio system's hasDevice. False when there is no
  // device: logged once per device object, which then does not probe again; reason in
  // lastError().
  bool Open();
  void Close();
  bool isOpen() const { return device_ != 0; }
  int openedChannels() const { return openedChannels_; }
  const std::string& lastError() const { return error_; }
  long long framesMixed() const { return framesMixed_.load(); } // frames the callback has filled

private:
  static void Callback(void* self, unsigned char* stream, int bytes);
  Engine& engine_;
  unsigned device_ = 0;
  int openedChannels_ = 0;
  int openedRate_ = 0;
  bool initedAudio_ = false;
  bool reportedSilent_ = false;
  std::string error_;
  std::vector<float> mono_;
  std::atomic<long long> framesMixed_{0};
};

} // namespace cs
