#pragma once
// Sound clips made from recipes in data/sounds/*.json, so the game ships no recorded audio.
//
// A recipe is either a list of layers (an oscillator with frequency and amplitude envelopes
// and a filter) or a short chiptune sequence (tempo, instruments, one note string per track).
// Synthesis is deterministic: the same recipe and seed give the same samples. A malformed
// recipe is refused with a log line naming the file and the field; its clip falls back to a
// short silence so the game still runs.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

namespace cs {

using ClipLibrary = std::map<std::string, std::shared_ptr<AudioClip>>;

struct ClipLoadOptions {
  // Recipes are read (and refused) at once, but the samples are made on a worker thread the
  // first time the clip plays on a device (AudioClip::deferred): a run without a sound card
  // never pays for them, and a window never waits for them.
  bool deferred = false;
  // Rendered clips are kept here, one file each, keyed by a hash of the recipe; a damaged or
  // stale entry is rebuilt. Empty: no cache.
  std::string cacheDir;
};

// Loads every data/sounds/*.json under dataDir (the data/ folder); the clip is named after
// its file (impact_1.json gives "impact_1").
ClipLibrary LoadClipLibrary(const std::string& dataDir, Log& log, const ClipLoadOptions& options = {});

// Synthesises one recipe. `source` names the file in messages. On a malformed recipe logs one
// error naming source and field and returns a short silence named `name`.
std::shared_ptr<AudioClip> SynthesizeClip(const nlohmann::json& recipe, const std::string& name,
                                          const std::string& source, Log& log, const ClipLoadOptions& options = {});

// Reads and synthesises one recipe file (falls back to silence like SynthesizeClip).
std::shared_ptr<AudioClip> LoadClip(const std::string& path, Log& log, const ClipLoadOptions& options = {});

// The samples of a recipe by the exact per-sample formulas (std::sin and std::pow at every
// sample), which the game's renderer follows within a small tolerance; tests and benchmarks.
// Empty for a malformed recipe.
std::vector<float> SynthesizeReference(const nlohmann::json& recipe, Log& log);

// $XDG_CACHE_HOME/countersteer/clips (or ~/.cache/countersteer/clips); empty without either.
std::string DefaultClipCacheFolder();

// What the clip cache did in this process (hits, entries missing, entries rebuilt).
struct ClipCacheCounts {
  int hits = 0, misses = 0, rebuilt = 0;
};
ClipCacheCounts GetClipCacheCounts();

// The clip of that name, or a logged short silence when the library has none.
std::shared_ptr<AudioClip> FindClip(const ClipLibrary& library, const std::string& name, Log& log);

// A short silent clip (the fallback).
std::shared_ptr<AudioClip> SilentClip(const std::string& name, float seconds = 0.1f, int sampleRate = 44100);

} // namespace cs
