// The engine voice: firing-order harmonics (a four-stroke engine fires cylinders/2 times per
// crank turn) plus exhaust noise pulsed at the firing rate, both getting brighter and a
// little louder as the engine speed rises. The speed glides towards the car's value with a
// short time constant, so a gear change's rpm drop sweeps instead of clicking.
#include "engine/audio/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace cs {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kHarmonics = 8;
constexpr int kBlock = 256; // frames between updates of the timbre

} // namespace

float EngineSound::FiringFrequency(float rpm) const {
  float lo = std::max(1.0f, minRPM);
  float hi = std::max(lo, maxRPM);
  if (!std::isfinite(rpm)) rpm = lo;
  return Clamp(rpm, lo, hi) / 60.0f * float(std::max(1, cylinders)) * 0.5f;
}

void EngineSound::Awake() {
  // The car carries other sources (squeal, impacts); the voice gets one of its own unless the
  // template already wired one to it.
  if (!source)
    for (AudioSource* s : gameObject().GetComponents<AudioSource>())
      if (s->generator == this) source = s;
  if (!source) source = &gameObject().AddComponent<AudioSource>();
  sourceRef_ = source;
  source->output = MixerGroup::SFX;
  source->loop = true;
  source->playOnAwake = true;
  source->SetGenerator(this);
  if (!source->isPlaying()) source->Play();
}

void EngineSound::OnDestroy() {
  if (AudioSource* s = sourceRef_.get()) {
    s->SetGenerator(nullptr);
    s->Stop();
  }
  source = nullptr;
}

void EngineSound::Generate(float* out, int frames, int sampleRate) {
  if (!out || frames <= 0 || sampleRate <= 0) return;
  const float lo = std::max(1.0f, minRPM);
  const float hi = std::max(lo + 1.0f, maxRPM);
  float target = currentRPM.audioValue();
  // No speed (nothing written yet, as on a showcase car whose driving model is off): the
  // engine is off. It fades rather than cuts, so switching it off does not click.
  const bool running = target > 0;
  if (!running && onLevel_ <= 0) {
    rpmSmooth_ = -1;
    voiceRpm_.store(0, std::memory_order_relaxed);
    return;
  }
  target = running ? Clamp(target, lo, hi) : std::max(lo, rpmSmooth_);
  if (rpmSmooth_ < 0) rpmSmooth_ = target;

  const float rate = float(sampleRate);
  const float follow = smoothing > 0 ? 1.0f - std::exp(-1.0f / (smoothing * rate)) : 1.0f;
  const float onStep = 1.0f / (0.02f * rate); // 20 ms to switch on or off
  const float onTarget = running ? 1.0f : 0.0f;
  const float cyl = float(std::max(1, cylinders)) * 0.5f;
  const float noiseShare = Clamp01(noiseLevel);
  const float level = Clamp01(volume);

  for (int start = 0; start < frames; start += kBlock) {
    const int end = std::min(frames, start + kBlock);
    // Timbre for this block: a steeper harmonic roll-off at idle, flatter (brighter) near max.
    const float bright = Clamp01((rpmSmooth_ - lo) / (hi - lo));
    const float tilt = 1.8f - 1.0f * bright;
    const float f0 = rpmSmooth_ / 60.0f * cyl;
    float amp[kHarmonics];
    float ampSum = 0;
    for (int h = 0; h < kHarmonics; ++h) {
      amp[h] = float(h + 1) * f0 < 0.45f * rate ? std::pow(float(h + 1), -tilt) : 0.0f;
      ampSum += amp[h];
    }
    for (float& a : amp) a /= std::max(1e-6f, ampSum);
    const float cutoff = 300.0f + 3700.0f * bright;
    const float lp = 1.0f - std::exp(float(-kTwoPi) * cutoff / rate);
    const float drive = 1.0f + 2.0f * bright;
    const float driveNorm = 1.0f / std::tanh(drive);
    const float gain = level * (0.55f + 0.45f * bright);

    for (int i = start; i < end; ++i) {
      rpmSmooth_ += (target - rpmSmooth_) * follow;
      phase_ += double(rpmSmooth_ / 60.0f * cyl) / double(rate);
      phase_ -= std::floor(phase_);
      const double w = kTwoPi * phase_;

      float tone = 0;
      for (int h = 0; h < kHarmonics; ++h)
        if (amp[h] > 0) tone += amp[h] * float(std::sin(w * double(h + 1)));

      // xorshift32: cheap, and the same noise on every run.
      noiseState_ ^= noiseState_ << 13;
      noiseState_ ^= noiseState_ >> 17;
      noiseState_ ^= noiseState_ << 5;
      const float white = float(noiseState_) * (2.0f / 4294967295.0f) - 1.0f;
      noiseLow_ += (white - noiseLow_) * lp;
      noiseLow2_ += (noiseLow_ - noiseLow2_) * lp;
      const float pulse = 0.5f + 0.5f * float(std::cos(w));
      const float noise = noiseLow2_ * pulse * pulse * 2.5f;

      const float x = (1.0f - noiseShare) * tone + noiseShare * noise;
      onLevel_ = MoveTowards(onLevel_, onTarget, onStep);
      out[i] += std::tanh(drive * x) * driveNorm * gain * onLevel_;
    }
  }
  voiceRpm_.store(rpmSmooth_, std::memory_order_relaxed);
}

} // namespace cs
