#pragma once
// Audio: clips are PCM buffers, sources play them into a mixer group, the mixer exposes
// decibel parameters "MasterVol", "MusicVol", "SFXVol". A null device serves headless runs:
// sources still advance their playback position in real (unscaled) time, so is-playing
// reads as it would with a device: true while a clip lasts, false once a one-off clip ends.
// The device calls Mix on its own thread; every main-thread change takes lock().
//
// A clip's samples may come later (DeferredSamples): its length is known at once, its samples
// are made on a worker thread the first time it plays on a device, and until they arrive it
// plays as silence of its full length. A run without a device never makes them.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/DeferredSamples.h"
#include "engine/core/Object.h"

namespace cs {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples; // mono, -1..1; empty when `deferred` makes them
  std::shared_ptr<DeferredSamples> deferred; // optional: samples made later, off the main thread

  // Length in samples, also before deferred samples exist.
  size_t frameCount() const { return deferred ? deferred->frames() : samples.size(); }
  float length() const { return sampleRate > 0 ? float(frameCount()) / float(sampleRate) : 0.0f; }
  // The samples, or null while deferred ones are still being made. Safe on any thread.
  const float* Pcm() const { return deferred ? deferred->data() : samples.data(); }
  // Asks for deferred samples to be made (no effect otherwise, or when already asked).
  void Request() const {
    if (deferred) deferred->Request();
  }
  // The samples, made on this thread if they were not yet (tools and tests; never in a frame).
  const std::vector<float>& Samples() const { return deferred ? deferred->Wait() : samples; }
};

enum class MixerGroup { Master, Music, SFX };

// A voice that makes its own sound (the engine-sound synthesiser): the mixer pulls samples.
class IAudioGenerator {
public:
  virtual ~IAudioGenerator() = default;
  // Called on the audio thread; add (not write) mono samples into out.
  virtual void Generate(float* out, int frames, int sampleRate) = 0;
};

class AudioSource : public Component {
public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  bool playOnAwake = false;
  float pitch = 1.0f;
  MixerGroup output = MixerGroup::SFX;
  // An optional generator; when set, the source plays it instead of a clip while playing.
  IAudioGenerator* generator = nullptr;

  float volume() const { return volume_; }
  void SetVolume(float v); // limited to 0..1 (not-a-number gives 0)
  // Sets the generator under the mixer's lock, for owners that go away while audio runs.
  void SetGenerator(IAudioGenerator* g);
  void Play();
  void Stop();
  void PlayOneShot(std::shared_ptr<const AudioClip> c, float volumeScale = 1.0f);
  bool isPlaying() const;
  float playbackTime() const; // seconds into the clip

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Kept by the audio system; counters for tests.
  int playCount = 0;
  int oneShotCount = 0;
  std::shared_ptr<const AudioClip> lastOneShot;

  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0; // samples
    float gain = 1;
  };
  std::vector<Voice> oneShots; // playing one-shots (pruned when done)
  bool playing = false;
  double position = 0; // samples into clip

private:
  friend class AudioSystem;
  // What the audio thread mixes: the public fields as of the last Play or Update, copied
  // under the lock so the audio thread never reads a field the main thread is writing.
  struct MixView {
    std::shared_ptr<const AudioClip> clip;
    bool loop = false;
    float pitch = 1.0f;
    MixerGroup output = MixerGroup::SFX;
    IAudioGenerator* generator = nullptr;
  };
  void SyncMixView(); // caller holds the lock
  MixView mix_;
  float volume_ = 1.0f;
};

class AudioMixer {
public:
  // Exposed decibel parameters; false for an unknown name.
  bool SetFloat(const std::string& name, float decibels);
  bool GetFloat(const std::string& name, float& decibels) const;
  float GroupGain(MixerGroup g) const; // linear, the group's own and Master's
  static float DecibelsToGain(float db); // -80 dB and below are silence
  static constexpr float kMinDecibels = -80; // set values are kept within these limits
  static constexpr float kMaxDecibels = 20;

private:
  // Atomic: the audio thread reads the gains while the menu sets them.
  std::atomic<float> master_{0}, music_{0}, sfx_{0};
};

class AudioSystem {
public:
  explicit AudioSystem(Engine& engine);
  ~AudioSystem();
  AudioMixer mixer;

  // Once a frame: advance playback of every source (also with no device).
  void Update(float unscaledDt);
  // The device backend pulls mixed mono samples (audio thread; takes the lock).
  void Mix(float* out, int frames, int sampleRate);
  bool hasDevice = false;

  void Register(AudioSource& s);
  void Unregister(AudioSource& s);
  const std::vector<AudioSource*>& sources() const { return sources_; }
  std::mutex& lock();

private:
  std::vector<AudioSource*> sources_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace cs
