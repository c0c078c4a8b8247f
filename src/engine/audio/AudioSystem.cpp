// Audio sources, the mixer's groups and the software mix.
//
//   AudioSource   play state kept under the system's lock (the device pulls from another thread)
//   AudioMixer    decibel parameters and the group gains they give
//   AudioSystem   registration, per-frame advance on the null device, and Mix for a device
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace cs {

namespace {

float SanitisePitch(float p) { return std::isfinite(p) && p > 0 ? p : 0.0f; }

// Linear interpolation between neighbouring samples; past the end a looping clip wraps and
// a one-off clip reads silence, so the last sample fades into zero instead of repeating.
// Deferred samples not made yet (pcm null) read as silence.
float ReadSample(const float* pcm, size_t n, double pos, bool loop) {
  size_t i = size_t(pos);
  float frac = float(pos - double(i));
  if (!pcm || i >= n) return 0.0f;
  float a = pcm[i];
  float b = 0.0f;
  if (i + 1 < n)
    b = pcm[i + 1];
  else if (loop)
    b = pcm[0];
  return a + (b - a) * frac;
}

} // namespace

// --- AudioSource -------------------------------------------------------------------------

void AudioSource::SyncMixView() {
  mix_.clip = clip;
  mix_.loop = loop;
  mix_.pitch = SanitisePitch(pitch);
  mix_.output = output;
  mix_.generator = generator;
}

void AudioSource::SetVolume(float v) {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  volume_ = std::isfinite(v) ? Clamp01(v) : 0.0f;
}

void AudioSource::SetGenerator(IAudioGenerator* gen) {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  generator = gen;
  mix_.generator = gen;
}

void AudioSource::Play() {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  SyncMixView();
  position = 0;
  playing = mix_.clip != nullptr || mix_.generator != nullptr;
  if (playing) ++playCount;
}

void AudioSource::Stop() {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  playing = false;
  position = 0;
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> c, float volumeScale) {
  if (!c) {
    engine().log.Warning("AudioSource '" + name() + "': PlayOneShot without a clip is ignored");
    return;
  }
  std::lock_guard<std::mutex> g(engine().audio().lock());
  SyncMixView();
  float gain = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  if (c->frameCount() > 0 && c->sampleRate > 0) {
    if (engine().audio().hasDevice) c->Request();
    oneShots.push_back(Voice{c, 0.0, gain});
  }
  lastOneShot = std::move(c);
  ++oneShotCount;
}

bool AudioSource::isPlaying() const {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  return playing;
}

float AudioSource::playbackTime() const {
  std::lock_guard<std::mutex> g(engine().audio().lock());
  if (!mix_.clip || mix_.clip->sampleRate <= 0) return 0.0f;
  return float(position / double(mix_.clip->sampleRate));
}

void AudioSource::Awake() { engine().audio().Register(*this); }

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  // A switched-off source falls silent, one-shots included.
  std::lock_guard<std::mutex> g(engine().audio().lock());
  playing = false;
  position = 0;
  oneShots.clear();
}

void AudioSource::OnDestroy() { engine().audio().Unregister(*this); }

// --- AudioMixer --------------------------------------------------------------------------

namespace {
std::atomic<float>* Param(const std::string& name, std::atomic<float>& master, std::atomic<float>& music,
                          std::atomic<float>& sfx) {
  if (name == "MasterVol") return &master;
  if (name == "MusicVol") return &music;
  if (name == "SFXVol") return &sfx;
  return nullptr;
}
} // namespace

bool AudioMixer::SetFloat(const std::string& name, float decibels) {
  auto* p = Param(name, master_, music_, sfx_);
  if (!p || std::isnan(decibels)) return false;
  p->store(Clamp(decibels, kMinDecibels, kMaxDecibels));
  return true;
}

bool AudioMixer::GetFloat(const std::string& name, float& decibels) const {
  if (name == "MasterVol")
    decibels = master_.load();
  else if (name == "MusicVol")
    decibels = music_.load();
  else if (name == "SFXVol")
    decibels = sfx_.load();
  else
    return false;
  return true;
}

float AudioMixer::DecibelsToGain(float db) {
  if (!(db > kMinDecibels)) return 0.0f; // also not-a-number
  return std::pow(10.0f, db / 20.0f);
}

float AudioMixer::GroupGain(MixerGroup g) const {
  float master = DecibelsToGain(master_.load());
  switch (g) {
  case MixerGroup::Master: return master;
  case MixerGroup::Music: return master * DecibelsToGain(music_.load());
  case MixerGroup::SFX: return master * DecibelsToGain(sfx_.load());
  }
  return master;
}

// --- AudioSystem -------------------------------------------------------------------------

struct AudioSystem::Impl {
  std::mutex m;
  std::vector<float> scratch; // generator output before its gain
};

AudioSystem::AudioSystem(Engine&) : impl_(std::make_unique<Impl>()) {}
AudioSystem::~AudioSystem() = default;

std::mutex& AudioSystem::lock() { return impl_->m; }

void AudioSystem::Register(AudioSource& s) {
  std::lock_guard<std::mutex> g(impl_->m);
  if (std::find(sources_.begin(), sources_.end(), &s) == sources_.end()) sources_.push_back(&s);
}

void AudioSystem::Unregister(AudioSource& s) {
  std::lock_guard<std::mutex> g(impl_->m);
  std::erase(sources_, &s);
}

void AudioSystem::Update(float unscaledDt) {
  std::lock_guard<std::mutex> g(impl_->m);
  const double dt = std::isfinite(unscaledDt) && unscaledDt > 0 ? double(unscaledDt) : 0.0;
  for (AudioSource* s : sources_) {
    // A clip swapped while playing carries on from the new clip's start.
    if (s->playing && s->clip != s->mix_.clip) s->position = 0;
    s->SyncMixView();
    const AudioSource::MixView& v = s->mix_;
    // A clip heard for the first time has its deferred samples made now, off this thread.
    if (hasDevice && v.clip) v.clip->Request();
    if (s->playing && !v.generator) {
      if (!v.clip || v.clip->frameCount() == 0) {
        s->playing = false;
        s->position = 0;
      } else if (!hasDevice) {
        // No device pulls samples, so real time moves the play head.
        const double n = double(v.clip->frameCount());
        s->position += dt * double(v.clip->sampleRate) * double(v.pitch);
        if (s->position >= n) {
          if (v.loop) {
            s->position = std::fmod(s->position, n);
          } else {
            s->playing = false;
            s->position = 0;
          }
        }
      }
    }
    if (!hasDevice)
      for (auto& o : s->oneShots) o.position += dt * double(o.clip->sampleRate) * double(v.pitch);
    std::erase_if(s->oneShots, [](const AudioSource::Voice& o) { return o.position >= double(o.clip->frameCount()); });
  }
}

void AudioSystem::Mix(float* out, int frames, int sampleRate) {
  if (!out || frames <= 0) return;
  std::fill(out, out + frames, 0.0f);
  if (sampleRate <= 0) return;
  std::lock_guard<std::mutex> g(impl_->m);
  for (AudioSource* s : sources_) {
    const AudioSource::MixView& v = s->mix_;
    const float gain = s->volume_ * mixer.GroupGain(v.output);

    if (s->playing && v.generator) {
      // The voice runs even when its gain is zero so its state stays continuous.
      impl_->scratch.assign(size_t(frames), 0.0f);
      v.generator->Generate(impl_->scratch.data(), frames, sampleRate);
      for (int i = 0; i < frames; ++i) out[i] += impl_->scratch[size_t(i)] * gain;
    } else if (s->playing && v.clip && v.clip->frameCount() > 0 && v.clip->sampleRate > 0) {
      const AudioClip& c = *v.clip;
      const size_t clipFrames = c.frameCount();
      const float* pcm = c.Pcm();
      const double n = double(clipFrames);
      const double step = double(c.sampleRate) / double(sampleRate) * double(v.pitch);
      double pos = s->position;
      for (int i = 0; i < frames; ++i) {
        if (pos >= n) {
          if (!v.loop) {
            s->playing = false;
            break;
          }
          pos = std::fmod(pos, n);
        }
        out[i] += ReadSample(pcm, clipFrames, pos, v.loop) * gain;
        pos += step;
      }
      if (pos >= n) {
        if (v.loop) {
          pos = std::fmod(pos, n);
        } else {
          s->playing = false;
        }
      }
      s->position = s->playing ? pos : 0.0;
    }

    for (auto& o : s->oneShots) {
      const AudioClip& c = *o.clip;
      const size_t clipFrames = c.frameCount();
      const float* pcm = c.Pcm();
      const double n = double(clipFrames);
      const double step = double(c.sampleRate) / double(sampleRate) * double(v.pitch);
      const float og = gain * o.gain;
      for (int i = 0; i < frames && o.position < n; ++i) {
        out[i] += ReadSample(pcm, clipFrames, o.position, false) * og;
        o.position += step;
      }
    }
    std::erase_if(s->oneShots, [](const AudioSource::Voice& o) { return o.position >= double(o.clip->frameCount()); });
  }
  // The device takes -1..1; a hard limit beats wrapping around on a loud pile-up.
  for (int i = 0; i < frames; ++i) out[i] = Clamp(out[i], -1.0f, 1.0f);
}

} // namespace cs
