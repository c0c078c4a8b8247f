// Clip recipes: reading (with a message naming the file and field on any fault) and synthesis.
//
//   model       voices (oscillator + envelopes + filters), layers, music tracks
//   reading     the recipe parsers on the data reader
//   synthesis   one voice into a buffer (wrapping round for loops), notes, the mix
//   cache       rendered clips on disk, keyed by a hash of their recipe
//   library     files on disk, deferred samples, fallbacks
//
// Loops are made seamless by construction: everything is summed into the buffer modulo its
// length (a note's tail at the end sounds at the start), a layer that spans the whole loop
// gets whole oscillator cycles, and its filters run the loop once before the pass that is
// kept, so the state at the first sample is the state after the last.
#include "services/ClipSynth.h"

#include "engine/core/DataReader.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace cs {

using nlohmann::json;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kMaxSeconds = 30.0f;

// --- model -------------------------------------------------------------------------------

enum class Wave { Sine, Saw, Square, Triangle, Noise };

struct Sweep {
  float start = 0, end = 0;
  bool exponential = false;
  bool set = false;
  float At(float x) const {
    if (exponential && start > 0 && end > 0) return start * std::pow(end / start, x);
    return start + (end - start) * x;
  }
};

struct Envelope {
  float attack = 0.005f, decay = 0, sustain = 1, release = 0.02f;
  // Level at t seconds into a sound of dur seconds whose release ends at dur.
  float At(float t, float dur) const {
    float level = sustain;
    if (t < attack)
      level = t / attack;
    else if (t < attack + decay)
      level = 1.0f + (sustain - 1.0f) * (t - attack) / decay;
    const float relStart = std::max(0.0f, dur - release);
    if (t >= relStart) level *= release > 0 ? Clamp01(1.0f - (t - relStart) / release) : 0.0f;
    return level;
  }
};

struct Voice {
  Wave wave = Wave::Sine;
  float gain = 1;
  Sweep frequency; // Hz
  Sweep lowpass;   // Hz; unset: none
  float highpass = 0;
  float duty = 0.5f;
  float vibratoRate = 0, vibratoDepth = 0; // Hz, semitones
  float tremoloRate = 0, tremoloDepth = 0; // Hz, 0..1
  Envelope envelope;
};

struct Layer {
  Voice voice;
  float start = 0, duration = 0;
};

struct Step {
  enum Kind { Rest, Hold, Note, Hit } kind = Rest;
  float frequency = 0;
};

struct Track {
  std::string instrument;
  std::vector<Step> steps;
  float gain = 1;
  int transpose = 0;
};

struct Recipe {
  int sampleRate = 44100;
  uint64_t seed = 1;
  float peak = 0.9f;
  bool loop = false;
  float duration = 0;
  std::vector<Layer> layers;
  bool music = false;
  float tempo = 120;
  int stepsPerBeat = 4;
  std::map<std::string, Voice> instruments;
  std::vector<Track> tracks;
};

// --- reading -----------------------------------------------------------------------------

std::string Num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}


// A number, or {"start", "end", "curve": "linear" | "exp"}.
void ReadSweep(DataObject& o, const char* key, Sweep& out, float lo, float hi, bool required) {
  switch (o.KindOf(key)) {
  case DataKind::Missing:
    o.Optional(key);
    if (required) o.Fail(key, "is missing");
    return;
  case DataKind::Number: {
    float v = 0;
    if (o.Number(key, v, lo, hi)) out = {v, v, false, true};
    return;
  }
  case DataKind::Object: {
    DataObject so = o.Object(key);
    Sweep w;
    w.set = true;
    bool ok = so.Number("start", w.start, lo, hi);
    ok = so.Number("end", w.end, lo, hi) && ok;
    size_t curve = 0;
    if (so.Optional("curve")) ok = so.Choice("curve", curve, {"linear", "exp"}) && ok;
    w.exponential = curve == 1;
    if (ok) out = w;
    return;
  }
  default:
    o.Optional(key);
    o.Fail(key, "must be a number or an object with \"start\" and \"end\"");
  }
}

void ReadVoice(DataObject& o, Voice& v, bool frequencyRequired) {
  o.Choice("wave", v.wave,
           {{"sine", Wave::Sine}, {"saw", Wave::Saw}, {"square", Wave::Square}, {"triangle", Wave::Triangle},
            {"noise", Wave::Noise}});
  o.OptionalNumber("gain", v.gain, 0, 4);
  ReadSweep(o, "frequency", v.frequency, 1, 20000, frequencyRequired && v.wave != Wave::Noise);
  o.OptionalNumber("duty", v.duty, 0.01f, 0.99f);
  ReadSweep(o, "lowpass", v.lowpass, 20, 20000, false);
  o.OptionalNumber("highpass", v.highpass, 0, 20000);
  if (DataObject vib = o.OptionalObject("vibrato")) {
    vib.Number("rate", v.vibratoRate, 0, 50);
    vib.Number("depth", v.vibratoDepth, 0, 12);
  }
  if (DataObject tr = o.OptionalObject("tremolo")) {
    tr.Number("rate", v.tremoloRate, 0, 100);
    tr.Number("depth", v.tremoloDepth, 0, 1);
  }
  if (DataObject env = o.OptionalObject("envelope")) {
    env.OptionalNumber("attack", v.envelope.attack, 0, kMaxSeconds);
    env.OptionalNumber("decay", v.envelope.decay, 0, kMaxSeconds);
    env.OptionalNumber("sustain", v.envelope.sustain, 0, 1);
    env.OptionalNumber("release", v.envelope.release, 0, kMaxSeconds);
  }
}

// "A4", "C#5", "Eb3": equal temperament, A4 = 440 Hz.
bool NoteFrequency(const std::string& t, float& hz) {
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
  if (t.size() < 2 || t[0] < 'A' || t[0] > 'G') return false;
  int semi = kSemitone[t[0] - 'A'];
  size_t i = 1;
  if (t[i] == '#') {
    ++semi;
    ++i;
  } else if (t[i] == 'b') {
    --semi;
    ++i;
  }
  if (i >= t.size()) return false;
  bool neg = t[i] == '-';
  if (neg) ++i;
  if (i + 1 != t.size() || t[i] < '0' || t[i] > '9') return false;
  int octave = (t[i] - '0') * (neg ? -1 : 1);
  int midi = (octave + 1) * 12 + semi;
  hz = 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f);
  return true;
}

void ReadMusic(DataObject& root, Recipe& out) {
  DataObject m = root.Object("music");
  DataReader& r = *root.reader();
  out.music = true;
  m.Number("tempo", out.tempo, 20, 300);
  m.OptionalNumber("stepsPerBeat", out.stepsPerBeat, 1, 8);
  if (DataObject inst = m.Object("instruments")) {
    if (inst.size() == 0) m.Fail("instruments", "must name at least one instrument");
    if (inst.size() > 32) m.Fail("instruments", "must name at most 32 instruments");
    for (const std::string& name : inst.Keys()) {
      DataObject io = inst.Object(name);
      if (!io || !r.ok()) break;
      Voice v;
      ReadVoice(io, v, false);
      out.instruments[name] = v;
    }
  }
  if (!r.ok()) return;
  DataList tracks = m.List("tracks", 1, 64);
  for (size_t i = 0; i < tracks.size() && r.ok(); ++i) {
    DataObject tj = tracks.Object(i);
    if (!tj) return;
    Track t;
    if (tj.String("instrument", t.instrument, {.maxBytes = 64}) && !out.instruments.count(t.instrument))
      tj.Fail("instrument", "names no instrument \"" + t.instrument + "\"");
    tj.OptionalNumber("gain", t.gain, 0, 4);
    tj.OptionalNumber("transpose", t.transpose, -48, 48);
    std::string notes;
    tj.String("notes", notes, {.maxBytes = 64 * 1024});
    if (!r.ok()) return;
    std::istringstream in(notes);
    std::string tok;
    while (in >> tok) {
      if (tok == "|") continue; // bar line, for the reader's eye
      Step s;
      if (tok == ".")
        s.kind = Step::Rest;
      else if (tok == "-")
        s.kind = Step::Hold;
      else if (tok == "x")
        s.kind = Step::Hit;
      else if (NoteFrequency(tok, s.frequency))
        s.kind = Step::Note;
      else
        return tj.Fail("notes", "has a bad note \"" + tok + "\" at step " + std::to_string(t.steps.size() + 1));
      const Voice& inst = out.instruments.at(t.instrument);
      if (s.kind == Step::Hit && !inst.frequency.set && inst.wave != Wave::Noise)
        return tj.Fail("notes", "uses \"x\" but instrument \"" + t.instrument + "\" has no frequency");
      t.steps.push_back(s);
    }
    if (t.steps.empty()) return tj.Fail("notes", "has no steps");
    out.tracks.push_back(std::move(t));
  }
  if (!r.ok()) return;
  size_t loopSteps = 0;
  for (auto& t : out.tracks) loopSteps = std::max(loopSteps, t.steps.size());
  for (size_t i = 0; i < out.tracks.size(); ++i)
    if (loopSteps % out.tracks[i].steps.size() != 0)
      return r.Fail(tracks.PathOf(i) + ".notes", "has " + std::to_string(out.tracks[i].steps.size()) + " steps, which do not divide the loop's " +
                                std::to_string(loopSteps));
  out.duration = float(double(loopSteps) * 60.0 / double(out.tempo) / double(out.stepsPerBeat));
  if (out.duration > kMaxSeconds) m.Fail("tracks", "make a loop longer than " + Num(kMaxSeconds) + " s");
}

void ReadRecipeFields(DataObject& j, Recipe& out) {
  j.OptionalNumber("sampleRate", out.sampleRate, 8000, 96000);
  j.OptionalNumber("seed", out.seed, 0, UINT64_MAX);
  j.OptionalNumber("peak", out.peak, 0, 1);
  const bool hasMusic = j.Has("music");
  const bool hasLayers = j.Has("layers");
  out.loop = hasMusic; // music is always meant to loop
  j.OptionalBool("loop", out.loop);
  if (hasMusic == hasLayers) {
    j.Fail("layers", hasMusic ? "and \"music\" cannot both be given" : "is missing (or give \"music\")");
    for (const char* k : {"music", "layers", "duration"}) j.Skip(k);
    return;
  }
  if (hasMusic) return ReadMusic(j, out);
  j.Number("duration", out.duration, 0.01f, kMaxSeconds);
  DataList layers = j.List("layers", 1, 64);
  for (size_t i = 0; i < layers.size(); ++i) {
    DataObject lo = layers.Object(i);
    if (!lo) break;
    Layer l;
    ReadVoice(lo, l.voice, true);
    lo.OptionalNumber("start", l.start, 0, kMaxSeconds);
    lo.Number("duration", l.duration, 0.001f, kMaxSeconds);
    out.layers.push_back(l);
  }
}

// Reads a recipe; `source` names it in the message `error` takes on a fault.
bool ReadRecipe(const json& j, const std::string& source, Recipe& out, std::string& error) {
  DataReader data(source);
  if (data.ParseValue(j)) {
    DataObject root = data.Root();
    ReadRecipeFields(root, out);
  } // unknown fields are refused here
  error = data.error();
  return data.ok();
}

// --- synthesis ---------------------------------------------------------------------------

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct Noise {
  uint32_t s;
  explicit Noise(uint64_t seed) : s(uint32_t(SplitMix(seed)) | 1u) {}
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return float(s) * (2.0f / 4294967295.0f) - 1.0f;
  }
};

// Band-limited corrections for the saw and square edges, so high notes do not alias.
float PolyBlep(double t, double dt) {
  if (dt <= 0) return 0;
  if (t < dt) {
    t /= dt;
    return float(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return float(t * t + t + t + 1.0);
  }
  return 0;
}

struct Render {
  int start = 0;        // first sample in the buffer
  int length = 0;       // samples to render
  float seconds = 0;    // the sound's duration for the envelope
  float pitch = 0;      // >0: a fixed note frequency in Hz instead of the voice's sweep
  bool wrap = false;    // write modulo the buffer (loops)
  bool wholeLoop = false; // spans the whole loop: whole cycles and primed filters
  uint64_t seed = 1;
};

float FrequencyAt(const Voice& v, const Render& r, float x) { return r.pitch > 0 ? r.pitch : v.frequency.At(x); }

// The exact form: every transcendental evaluated at every sample. Kept as the reference the
// fast renderer below is measured against (tests and the synthesis benchmark).
void RenderVoiceReference(const Voice& v, const Render& r, int rate, std::vector<float>& buf) {
  const int n = int(buf.size());
  if (n == 0 || r.length <= 0) return;
  const double fs = double(rate);

  float freqScale = 1, vibRate = v.vibratoRate, tremRate = v.tremoloRate;
  auto vibrato = [&](double vibPhase) {
    return v.vibratoDepth > 0 ? std::pow(2.0, v.vibratoDepth / 12.0 * std::sin(kTwoPi * vibPhase)) : 1.0;
  };
  if (r.wholeLoop) {
    // Whole cycles of everything periodic over the loop, or its seam would click.
    const float secs = float(r.length) / float(rate);
    if (vibRate > 0) vibRate = std::max(1.0f, std::round(vibRate * secs)) / secs;
    if (tremRate > 0) tremRate = std::max(1.0f, std::round(tremRate * secs)) / secs;
    double cycles = 0;
    for (int i = 0; i < r.length; ++i)
      cycles += FrequencyAt(v, r, float(i) / float(r.length)) * vibrato(double(vibRate) * i / fs) / fs;
    if (cycles >= 0.5) freqScale = float(std::round(cycles) / cycles);
  }

  float lp1 = 0, lp2 = 0, hpLow = 0;
  const float hpCoef = v.highpass > 0 ? 1.0f - std::exp(float(-kTwoPi) * v.highpass / float(fs)) : 0.0f;
  const int passes = r.wholeLoop ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    double phase = 0, vibPhase = 0, tremPhase = 0;
    Noise noise(r.seed);
    float lpCoef = 1;
    for (int i = 0; i < r.length; ++i) {
      const float x = float(i) / float(r.length);
      const float t = float(i) / float(fs);
      if (v.lowpass.set && (i & 31) == 0)
        lpCoef = 1.0f - std::exp(float(-kTwoPi) * std::min(v.lowpass.At(x), 0.45f * float(fs)) / float(fs));

      const double f = double(FrequencyAt(v, r, x) * freqScale) * vibrato(vibPhase);
      const double dt = f / fs;

      float s = 0;
      switch (v.wave) {
      case Wave::Sine: s = float(std::sin(kTwoPi * phase)); break;
      case Wave::Saw: s = float(2.0 * phase - 1.0) - PolyBlep(phase, dt); break;
      case Wave::Square: {
        s = phase < v.duty ? 1.0f : -1.0f;
        s += PolyBlep(phase, dt);
        double p2 = phase + 1.0 - v.duty;
        s -= PolyBlep(p2 - std::floor(p2), dt);
        break;
      }
      case Wave::Triangle: s = float(4.0 * std::abs(phase - 0.5) - 1.0); break;
      case Wave::Noise: s = noise.Next(); break;
      }
      phase += dt;
      phase -= std::floor(phase);
      vibPhase += vibRate / fs;
      vibPhase -= std::floor(vibPhase);

      if (v.lowpass.set) {
        lp1 += (s - lp1) * lpCoef;
        lp2 += (lp1 - lp2) * lpCoef;
        s = lp2;
      }
      if (hpCoef > 0) {
        hpLow += (s - hpLow) * hpCoef;
        s -= hpLow;
      }
      float amp = v.gain * (r.wholeLoop && v.envelope.attack <= 0 && v.envelope.release <= 0
                                ? v.envelope.sustain
                                : v.envelope.At(t, r.seconds));
      if (tremRate > 0) amp *= 1.0f - v.tremoloDepth * (0.5f - 0.5f * float(std::cos(kTwoPi * tremPhase)));
      tremPhase += tremRate / fs;
      tremPhase -= std::floor(tremPhase);

      if (pass + 1 < passes) continue; // priming pass: filters only
      int at = r.start + i;
      if (r.wrap)
        at %= n;
      else if (at >= n)
        break;
      buf[size_t(at)] += s * amp;
    }
  }
}

// One period of a sine, read with linear interpolation: |error| < 3e-7 against std::sin.
constexpr int kSineTableSize = 4096;
const float* SineTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kSineTableSize + 1);
    for (int i = 0; i <= kSineTableSize; ++i) t[size_t(i)] = float(std::sin(kTwoPi * double(i) / kSineTableSize));
    return t;
  }();
  return table.data();
}
inline float SineOfCycle(const float* table, double phase) { // phase in [0, 1)
  const double x = phase * kSineTableSize;
  const int i = int(x);
  const float f = float(x - double(i));
  return table[i] + (table[i + 1] - table[i]) * f;
}
inline double Wrap01(double p) { return p >= 1.0 || p < 0.0 ? p - std::floor(p) : p; }

// Samples between control points, where the frequency (sweep and vibrato) is evaluated
// exactly and linearly interpolated in between: a third of a millisecond at 44.1 kHz, far
// shorter than the fastest vibrato, so the pitch stays within a few millionths.
constexpr int kControlStep = 16;

// The same sound as RenderVoiceReference, with the per-sample std::sin, std::cos and std::pow
// replaced by a sine table and the frequency computed at control rate. The envelope is
// piecewise linear and costs no transcendental, so it stays per sample.
void RenderVoice(const Voice& v, const Render& r, int rate, std::vector<float>& buf) {
  const int n = int(buf.size());
  if (n == 0 || r.length <= 0) return;
  const double fs = double(rate);
  const float* sine = SineTable();

  float vibRate = v.vibratoRate, tremRate = v.tremoloRate;
  if (r.wholeLoop) {
    const float secs = float(r.length) / float(rate);
    if (vibRate > 0) vibRate = std::max(1.0f, std::round(vibRate * secs)) / secs;
    if (tremRate > 0) tremRate = std::max(1.0f, std::round(tremRate * secs)) / secs;
  }
  // Cycles per sample at each control point i * kControlStep (and one past the end).
  const int controls = r.length / kControlStep + 2;
  std::vector<double> step(static_cast<size_t>(controls));
  for (int k = 0; k < controls; ++k) {
    const int i = k * kControlStep;
    const float x = float(i) / float(r.length);
    double f = double(FrequencyAt(v, r, x));
    if (v.vibratoDepth > 0) {
      double vp = double(vibRate) * double(i) / fs;
      vp -= std::floor(vp);
      f *= std::exp2(double(v.vibratoDepth) / 12.0 * double(SineOfCycle(sine, vp)));
    }
    step[size_t(k)] = f / fs;
  }
  // The step of sample i, linear between control points (walked incrementally below).
  auto stepAt = [&](int i) {
    const int k = i / kControlStep;
    const double a = double(i - k * kControlStep) / kControlStep;
    return step[size_t(k)] + (step[size_t(k) + 1] - step[size_t(k)]) * a;
  };
  if (r.wholeLoop) {
    // Whole cycles of everything periodic over the loop, or its seam would click.
    double cycles = 0;
    for (int i = 0; i < r.length; ++i) cycles += stepAt(i);
    if (cycles >= 0.5) {
      const double scale = double(float(std::round(cycles) / cycles));
      for (double& d : step) d *= scale;
    }
  }

  float lp1 = 0, lp2 = 0, hpLow = 0;
  const float hpCoef = v.highpass > 0 ? 1.0f - std::exp(float(-kTwoPi) * v.highpass / float(fs)) : 0.0f;
  const bool flatEnvelope = r.wholeLoop && v.envelope.attack <= 0 && v.envelope.release <= 0;
  const Envelope& env = v.envelope;
  const float relStart = std::max(0.0f, r.seconds - env.release);
  const float invAttack = env.attack > 0 ? 1.0f / env.attack : 0.0f;
  const float invDecay = env.decay > 0 ? 1.0f / env.decay : 0.0f;
  const float invRelease = env.release > 0 ? 1.0f / env.release : 0.0f;
  const float invFs = float(1.0 / fs);
  // Envelope::At with its divisions turned into products.
  auto envelopeAt = [&](float t) {
    float level = env.sustain;
    if (t < env.attack)
      level = t * invAttack;
    else if (t < env.attack + env.decay)
      level = 1.0f + (env.sustain - 1.0f) * (t - env.attack) * invDecay;
    if (t >= relStart) level *= env.release > 0 ? Clamp01(1.0f - (t - relStart) * invRelease) : 0.0f;
    return level;
  };
  const double tremStep = double(tremRate) / fs;
  const int passes = r.wholeLoop ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const bool keep = pass + 1 == passes; // the priming pass runs the filters only
    double phase = 0, tremPhase = 0;
    Noise noise(r.seed);
    float lpCoef = 1;
    int end = r.length;
    if (keep && !r.wrap) end = std::min(end, n - r.start);
    int at = r.wrap ? r.start % n : r.start; // write position
    double dt = 0, ddt = 0;
    for (int i = 0; i < end; ++i) {
      if (v.lowpass.set && (i & 31) == 0) {
        const float x = float(i) / float(r.length);
        lpCoef = 1.0f - std::exp(float(-kTwoPi) * std::min(v.lowpass.At(x), 0.45f * float(fs)) / float(fs));
      }
      if (i % kControlStep == 0) {
        const size_t k = size_t(i / kControlStep);
        dt = step[k];
        ddt = (step[k + 1] - step[k]) / kControlStep;
      } else {
        dt += ddt;
      }

      float s = 0;
      switch (v.wave) {
      case Wave::Sine: s = SineOfCycle(sine, phase); break;
      case Wave::Saw: s = float(2.0 * phase - 1.0) - PolyBlep(phase, dt); break;
      case Wave::Square: {
        s = phase < v.duty ? 1.0f : -1.0f;
        s += PolyBlep(phase, dt);
        s -= PolyBlep(Wrap01(phase + 1.0 - v.duty), dt);
        break;
      }
      case Wave::Triangle: s = float(4.0 * std::abs(phase - 0.5) - 1.0); break;
      case Wave::Noise: s = noise.Next(); break;
      }
      phase = Wrap01(phase + dt);

      if (v.lowpass.set) {
        lp1 += (s - lp1) * lpCoef;
        lp2 += (lp1 - lp2) * lpCoef;
        s = lp2;
      }
      if (hpCoef > 0) {
        hpLow += (s - hpLow) * hpCoef;
        s -= hpLow;
      }
      if (!keep) continue;
      float amp = v.gain * (flatEnvelope ? env.sustain : envelopeAt(float(i) * invFs));
      if (tremRate > 0) {
        // cos is the sine a quarter cycle on.
        amp *= 1.0f - v.tremoloDepth * (0.5f - 0.5f * SineOfCycle(sine, Wrap01(tremPhase + 0.25)));
        tremPhase = Wrap01(tremPhase + tremStep);
      }
      buf[size_t(at)] += s * amp;
      if (++at == n && r.wrap) at = 0;
    }
  }
}

std::vector<float> Synthesize(const Recipe& rc, bool reference = false) {
  auto render = reference ? RenderVoiceReference : RenderVoice;
  const int rate = rc.sampleRate;
  std::vector<float> buf(size_t(std::max(1L, std::lround(double(rc.duration) * rate))), 0.0f);
  const int n = int(buf.size());

  if (!rc.music) {
    for (size_t i = 0; i < rc.layers.size(); ++i) {
      const Layer& l = rc.layers[i];
      Render r;
      r.start = int(std::lround(double(l.start) * rate));
      r.length = int(std::lround(double(l.duration) * rate));
      r.seconds = l.duration;
      r.wrap = rc.loop;
      r.wholeLoop = rc.loop && r.start == 0 && r.length >= n;
      if (r.wholeLoop) r.length = n;
      r.seed = rc.seed * 1000003ull + i;
      if (r.start >= n && !rc.loop) continue;
      render(l.voice, r, rate, buf);
    }
  } else {
    const double stepLen = 60.0 / double(rc.tempo) / double(rc.stepsPerBeat) * rate;
    uint64_t noteIndex = 0;
    for (const Track& t : rc.tracks) {
      const Voice& v = rc.instruments.at(t.instrument);
      Voice voice = v;
      voice.gain *= t.gain;
      const size_t loopSteps = size_t(std::lround(double(n) / stepLen));
      const float shift = std::pow(2.0f, float(t.transpose) / 12.0f);
      for (size_t s = 0; s < loopSteps; ++s) {
        const Step& st = t.steps[s % t.steps.size()];
        if (st.kind != Step::Note && st.kind != Step::Hit) continue;
        size_t held = 1;
        while (held < loopSteps && t.steps[(s + held) % t.steps.size()].kind == Step::Hold) ++held;
        const float gate = float(double(held) * stepLen / rate);
        Render r;
        r.start = int(std::lround(double(s) * stepLen));
        r.seconds = gate + v.envelope.release;
        r.length = int(std::lround(double(r.seconds) * rate));
        r.pitch = st.kind == Step::Note ? st.frequency * shift : 0.0f;
        r.wrap = true;
        r.seed = rc.seed * 1000003ull + noteIndex++;
        render(voice, r, rate, buf);
      }
    }
  }

  float peak = 0;
  for (float s : buf) peak = std::max(peak, std::abs(s));
  if (peak > 0) {
    const float k = rc.peak / peak;
    for (float& s : buf) s *= k;
  }
  return buf;
}

// --- cache -------------------------------------------------------------------------------
//
// One file per clip, "<name>-<key>.pcm": a header (magic, key, rate, frame count, checksum of
// the samples) and the float samples. The key hashes the synthesiser's version and the recipe
// as read, so an edited recipe or a changed synthesiser misses; an entry whose header, size,
// checksum or samples do not hold is rebuilt, never played.

constexpr char kCacheMagic[8] = {'C', 'S', 'C', 'L', 'I', 'P', '1', '\0'};
// Bump when the synthesis changes what it renders, so old entries miss.
constexpr const char* kSynthVersion = "synth-2";
constexpr size_t kCacheHeader = 32;

std::atomic<int> gCacheHits{0}, gCacheMisses{0}, gCacheRebuilt{0};

uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 0xcbf29ce484222325ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// The samples' checksum: FNV-style over 8-byte words, then the tail, and then mixed, so a
// few megabytes check in a millisecond.
uint64_t Checksum(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = 0xcbf29ce484222325ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * 0x100000001b3ull;
  }
  return SplitMix(Fnv1a(p + i, size - i, h));
}

std::string Hex(uint64_t v) {
  static const char* digits = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
  return s;
}

struct CacheEntry {
  std::filesystem::path file; // empty: no cache
  uint64_t key = 0;
};

CacheEntry CacheEntryFor(const std::string& cacheDir, const std::string& name, const json& recipe) {
  if (cacheDir.empty()) return {};
  const std::string text = std::string(kSynthVersion) + "\n" + recipe.dump();
  const uint64_t key = Fnv1a(text.data(), text.size());
  return {std::filesystem::path(cacheDir) / (name + "-" + Hex(key) + ".pcm"), key};
}

template <typename T> void Put(std::string& out, T v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
template <typename T> T Get(const std::string& in, size_t at) {
  T v;
  std::memcpy(&v, in.data() + at, sizeof v);
  return v;
}

enum class CacheRead { Missing, Bad, Ok };

CacheRead ReadCache(const CacheEntry& e, int rate, size_t frames, std::vector<float>& out) {
  // Only a plain file is opened: a pipe put in its place would block the open for good.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(e.file, ec);
  if (!std::filesystem::exists(status)) return CacheRead::Missing;
  if (!std::filesystem::is_regular_file(status)) return CacheRead::Bad;
  std::ifstream in(e.file, std::ios::binary | std::ios::ate);
  if (!in) return CacheRead::Missing;
  const std::streamoff size = in.tellg();
  if (size != std::streamoff(kCacheHeader + frames * sizeof(float))) return CacheRead::Bad;
  std::string data(size_t(size), '\0');
  in.seekg(0);
  if (!in.read(data.data(), size)) return CacheRead::Bad;
  if (data.size() != kCacheHeader + frames * sizeof(float) || std::memcmp(data.data(), kCacheMagic, 8) != 0 ||
      Get<uint64_t>(data, 8) != e.key || Get<uint32_t>(data, 16) != uint32_t(rate) ||
      Get<uint32_t>(data, 20) != uint32_t(frames) ||
      Get<uint64_t>(data, 24) != Checksum(data.data() + kCacheHeader, frames * sizeof(float)))
    return CacheRead::Bad;
  out.resize(frames);
  std::memcpy(out.data(), data.data() + kCacheHeader, frames * sizeof(float));
  for (float v : out)
    if (!(std::abs(v) <= 1.0f)) return CacheRead::Bad; // also not-a-number
  return CacheRead::Ok;
}

// Written beside and renamed into place, so a reader never sees half a file; other entries of
// the same clip (older recipes) are removed. A cache that cannot be written is skipped.
void WriteCache(const CacheEntry& e, const std::string& name, int rate, const std::vector<float>& samples) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(e.file.parent_path(), ec);
  std::string data;
  data.reserve(kCacheHeader + samples.size() * sizeof(float));
  data.append(kCacheMagic, 8);
  Put(data, e.key);
  Put(data, uint32_t(rate));
  Put(data, uint32_t(samples.size()));
  Put(data, Checksum(samples.data(), samples.size() * sizeof(float)));
  data.append(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
  const std::string suffix =
      ".tmp" + Hex(Fnv1a(&e, sizeof e, uint64_t(std::hash<std::thread::id>()(std::this_thread::get_id()))));
  std::string problem;
  if (!WriteFileReplacing(e.file, data, problem, suffix)) return;
  for (const auto& f : fs::directory_iterator(e.file.parent_path(), ec)) {
    const std::string fn = f.path().filename().string();
    if (f.path() != e.file && fn.size() == name.size() + 21 && fn.compare(0, name.size() + 1, name + "-") == 0 &&
        f.path().extension() == ".pcm")
      fs::remove(f.path(), ec);
  }
}

// The samples of a read recipe: from the cache when its entry holds, else synthesised (and
// the entry written).
std::vector<float> MakeSamples(const Recipe& rc, const CacheEntry& e, const std::string& name) {
  const size_t frames = size_t(std::max(1L, std::lround(double(rc.duration) * rc.sampleRate)));
  std::vector<float> samples;
  if (!e.file.empty()) {
    switch (ReadCache(e, rc.sampleRate, frames, samples)) {
    case CacheRead::Ok: ++gCacheHits; return samples;
    case CacheRead::Bad: ++gCacheRebuilt; break;
    case CacheRead::Missing: ++gCacheMisses; break;
    }
  }
  samples = Synthesize(rc);
  if (!e.file.empty()) WriteCache(e, name, rc.sampleRate, samples);
  return samples;
}

} // namespace

// --- library -----------------------------------------------------------------------------

ClipCacheCounts GetClipCacheCounts() { return {gCacheHits.load(), gCacheMisses.load(), gCacheRebuilt.load()}; }

std::string DefaultClipCacheFolder() {
  const std::filesystem::path base = UserCacheHome();
  return base.empty() ? std::string() : (base / "countersteer" / "clips").string();
}

std::shared_ptr<AudioClip> SilentClip(const std::string& name, float seconds, int sampleRate) {
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->sampleRate = sampleRate > 0 ? sampleRate : 44100;
  c->samples.assign(size_t(std::max(1.0f, seconds * float(c->sampleRate))), 0.0f);
  return c;
}

std::shared_ptr<AudioClip> SynthesizeClip(const json& recipe, const std::string& name, const std::string& source,
                                          Log& log, const ClipLoadOptions& options) {
  Recipe rc;
  std::string error;
  if (!ReadRecipe(recipe, source, rc, error)) {
    log.Error(error + "; \"" + name + "\" plays silence");
    return SilentClip(name);
  }
  auto c = std::make_shared<AudioClip>();
  c->name = name;
  c->sampleRate = rc.sampleRate;
  CacheEntry entry = CacheEntryFor(options.cacheDir, name, recipe);
  if (options.deferred) {
    const size_t frames = size_t(std::max(1L, std::lround(double(rc.duration) * rc.sampleRate)));
    c->deferred = std::make_shared<DeferredSamples>(
        frames, [rc = std::move(rc), entry = std::move(entry), name] { return MakeSamples(rc, entry, name); });
  } else {
    c->samples = MakeSamples(rc, entry, name);
  }
  return c;
}

std::vector<float> SynthesizeReference(const json& recipe, Log& log) {
  Recipe rc;
  std::string error;
  if (!ReadRecipe(recipe, "reference", rc, error)) {
    log.Error(error);
    return {};
  }
  return Synthesize(rc, true);
}

std::shared_ptr<AudioClip> LoadClip(const std::string& path, Log& log, const ClipLoadOptions& options) {
  namespace fs = std::filesystem;
  const std::string name = fs::path(path).stem().string();
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) {
    log.Error(path + ": cannot be read (" + ec.message() + "); \"" + name + "\" plays silence");
    return SilentClip(name);
  }
  if (size > (1u << 20)) {
    log.Error(path + ": larger than 1 MiB, not a recipe; \"" + name + "\" plays silence");
    return SilentClip(name);
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    log.Error(path + ": cannot be read; \"" + name + "\" plays silence");
    return SilentClip(name);
  }
  json j;
  std::string field, why;
  if (!ParseJsonText(text, j, field, why)) {
    log.Error(path + ": " + (field.empty() ? "" : "field \"" + field + "\" ") + why + "; \"" + name + "\" plays silence");
    return SilentClip(name);
  }
  return SynthesizeClip(j, name, path, log, options);
}

ClipLibrary LoadClipLibrary(const std::string& dataDir, Log& log, const ClipLoadOptions& options) {
  namespace fs = std::filesystem;
  ClipLibrary lib;
  const fs::path dir = fs::path(dataDir) / "sounds";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    log.Error(dir.string() + ": no sound recipes folder; the game runs without sounds");
    return lib;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end()); // same order, same log, every run
  for (const auto& f : files) {
    auto clip = LoadClip(f.string(), log, options);
    lib[clip->name] = std::move(clip);
  }
  log.Info("Sounds: " + std::to_string(lib.size()) + (options.deferred ? " clips read from " : " clips synthesised from ") +
           dir.string());
  return lib;
}

std::shared_ptr<AudioClip> FindClip(const ClipLibrary& library, const std::string& name, Log& log) {
  auto it = library.find(name);
  if (it != library.end() && it->second) return it->second;
  log.Error("Sound \"" + name + "\" is not in the clip library; it plays silence");
  return SilentClip(name);
}

} // namespace cs
