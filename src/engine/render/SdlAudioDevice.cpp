#include "engine/render/SdlAudioDevice.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace cs {

namespace {

// Whether anything could play sound here: a sound card, an OSS device, a PulseAudio or
// PipeWire server, or a driver the user names. Without any, SDL would try each of its
// drivers in turn (about 85 ms) and the sound library would print its complaints.
bool MaySoundHere() {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || set("PIPEWIRE_REMOTE") || set("AUDIODEV")) return true;
  if (fs::exists("/dev/snd", ec) || fs::exists("/dev/dsp", ec)) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (fs::exists(fs::path(run) / socket, ec)) return true;
  return false;
}

// The sound library writes its own errors to stderr while SDL probes; they say nothing our
// one line does not, so stderr points at /dev/null for the probe's length.
class QuietStderr {
public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }

private:
  int saved_ = -1;
};

} // namespace

bool SdlAudioDevice::Open() {
  if (device_) return true;
  auto fail = [this](std::string why) {
    error_ = std::move(why);
    engine_.audio().hasDevice = false;
    if (!reportedSilent_) engine_.log.Info("No audio device: running silent");
    reportedSilent_ = true;
    return false;
  };
  // Probed once: a machine without sound does not grow one while the game runs.
  if (reportedSilent_) return fail(error_.empty() ? "no audio device" : error_);
  if (!MaySoundHere()) return fail("no sound card or sound server");
  QuietStderr quiet;
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    initedAudio_ = true;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate > 0 ? sampleRate : 44100;
  want.format = AUDIO_F32SYS;
  want.channels = Uint8(std::clamp(channels, 1, 2));
  want.samples = Uint16(std::clamp(bufferFrames, 64, 8192));
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  // The buffer is sized below, before the device starts, so the callback never allocates.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) {
    std::string why = SDL_GetError();
    if (initedAudio_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      initedAudio_ = false;
    }
    return fail(why);
  }
  openedChannels_ = std::max<int>(have.channels, 1);
  openedRate_ = have.freq;
  mono_.assign(size_t(std::max<int>(have.samples, 1)) * 2, 0.0f);
  device_ = id;
  engine_.audio().hasDevice = true;
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void SdlAudioDevice::Close() {
  if (device_) {
    SDL_CloseAudioDevice(device_); // waits for a running callback
    device_ = 0;
    engine_.audio().hasDevice = false;
  }
  if (initedAudio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    initedAudio_ = false;
  }
}

void SdlAudioDevice::Callback(void* userdata, unsigned char* stream, int bytes) {
  auto* self = static_cast<SdlAudioDevice*>(userdata);
  auto* out = reinterpret_cast<float*>(stream);
  const int ch = self->openedChannels_;
  int frames = bytes / int(sizeof(float)) / ch;
  int done = 0;
  while (done < frames) {
    int n = std::min(frames - done, int(self->mono_.size()));
    float* mono = self->mono_.data();
    std::fill(mono, mono + n, 0.0f);
    self->engine_.audio().Mix(mono, n, self->openedRate_);
    for (int i = 0; i < n; ++i) {
      float s = std::clamp(mono[i], -1.0f, 1.0f);
      for (int c = 0; c < ch; ++c) out[size_t(done + i) * size_t(ch) + size_t(c)] = s;
    }
    done += n;
  }
  self->framesMixed_ += frames;
}

} // namespace cs
