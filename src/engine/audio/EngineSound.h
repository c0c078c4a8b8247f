#pragma once
// The car's engine voice: a small synthesiser fed with the current engine speed. The car
// writes `currentRPM` once every physics step; the voice follows it smoothly on the audio
// thread, held within its rpm range. The range is the car's own (the car hands over its
// minRPM and maxRPM when it sets up), so idle sounds as the car idles and the top of the
// car's range is the top of the voice; a drift that holds the engine past maxRPM is heard at
// maxRPM, as against a limiter. An rpm of 0 (never written) is an engine that is off: silent.
#include <atomic>
#include <cstdint>

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"

namespace cs {

// A float input written on the main thread and read by the audio thread.
class RpmInput {
public:
  RpmInput& operator=(float rpm) {
    last_ = rpm;
    shared_.store(rpm, std::memory_order_relaxed);
    return *this;
  }
  operator float() const { return last_; }
  float value() const { return last_; }
  float audioValue() const { return shared_.load(std::memory_order_relaxed); }

private:
  float last_ = 0;
  std::atomic<float> shared_{0};
};

class EngineSound : public Component, public IAudioGenerator {
public:
  RpmInput currentRPM;       // engine speed, rev per minute; written by the car each physics step
  float minRPM = 1200;       // the voice never drops below this (the car's idle)
  float maxRPM = 7000;       // nor rises above this (the car's top)
  int cylinders = 4;         // firing frequency = rpm / 60 * cylinders / 2
  float volume = 0.5f;       // 0..1, the voice's own level before the mixer
  float noiseLevel = 0.25f;  // share of filtered exhaust noise, 0..1
  float smoothing = 0.06f;   // seconds for the voice to cover most of an rpm step
  AudioSource* source = nullptr; // the source that plays this voice; found or created in Awake

  // The rpm range the voice sounds: what the car works in.
  void SetRange(float min, float max) {
    minRPM = min;
    maxRPM = max;
  }
  // Firing frequency in Hz for an engine speed (held within minRPM..maxRPM).
  float FiringFrequency(float rpm) const;
  // The rpm the voice is sounding right now (after smoothing).
  float voiceRPM() const { return voiceRpm_.load(std::memory_order_relaxed); }

  // Audio thread: adds the voice into out.
  void Generate(float* out, int frames, int sampleRate) override;

  void Awake() override;
  void OnDestroy() override;

private:
  Ref<AudioSource> sourceRef_;
  // Audio-thread state.
  double phase_ = 0;          // firing cycles, fractional part kept
  float rpmSmooth_ = -1;      // <0: not started, jump straight to the first value
  float noiseLow_ = 0, noiseLow2_ = 0;
  float onLevel_ = 0;         // 0 off .. 1 running
  uint32_t noiseState_ = 0x9E3779B9u;
  std::atomic<float> voiceRpm_{0};
};

} // namespace cs
