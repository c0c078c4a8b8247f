// The SDL sound device: SDL's dummy driver stands in for a sound card; an unknown driver
// stands in for a machine with none.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/render/SdlAudioDevice.h"

namespace cs {
namespace {

// Opens the sound device under a driver chosen through the environment, which is put back when the
// test ends. The first test waits for the device's own callback to mix some frames, the second
// checks that failing to open leaves the engine running.
struct AudioDriverEnv {
  std::string saved;
  bool had;
  explicit AudioDriverEnv(const char* driver) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Kept apart from the text, so a variable that was set but empty is restored as empty and not
    // removed.
    had = old != nullptr;
    if (old) saved = old;
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriverEnv() {
    if (had)
      setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
};

TEST(SdlAudioDevice, ADeviceCallsTheMixerFromItsCallback) {
  // Declared before the engine and device, so it is destroyed after them and the driver choice
  // holds for their whole life.
  AudioDriverEnv env("dummy");
  Engine engine;
  SdlAudioDevice device(engine);
  ASSERT_TRUE(device.Open()) << device.lastError();
  EXPECT_TRUE(engine.audio().hasDevice);
  EXPECT_GE(device.openedChannels(), 1);
  // The callback runs on its own time, so the test polls for up to 3 seconds and stops at the
  // first mixed frame.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (device.framesMixed() == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(device.framesMixed(), 0);
  device.Close();
  EXPECT_FALSE(engine.audio().hasDevice);
  EXPECT_FALSE(engine.log.ContainsSubstring("No audio device"));
}

TEST(SdlAudioDevice, NoDeviceMeansSilenceSaidOnce) {
  AudioDriverEnv env("no-such-driver");
  Engine engine;
  SdlAudioDevice device(engine);
  EXPECT_FALSE(device.Open());
  // A second failed attempt must not log the line again; the count below stays at 1.
  EXPECT_FALSE(device.Open());
  EXPECT_FALSE(engine.audio().hasDevice);
  EXPECT_FALSE(device.lastError().empty());
  EXPECT_EQ(engine.log.Count("No audio device: running silent"), 1);
  engine.RunFrames(3); // the game goes on without sound
}

} // namespace
} // namespace cs
