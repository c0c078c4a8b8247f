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

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"

namespace cs {

using ClipLibrary = std::map<std::string, std::shared_ptr<AudioClip>>;

// Loads every data/sounds/*.json under dataDir (the data/ folder); the clip is named after
// its file (impact_1.json gives "impact_1").
ClipLibrary LoadClipLibrary(const std::string& dataDir, Log& log);

// Synthesises one recipe. `source` names the file in messages. On a malformed recipe logs one
// error naming source and field and returns a short silence named `name`.
std::shared_ptr<AudioClip> SynthesizeClip(const nlohmann::json& recipe, const std::string& name,
                                          const std::string& source, Log& log);

// Reads and synthesises one recipe file (falls back to silence like SynthesizeClip).
std::shared_ptr<AudioClip> LoadClip(const std::string& path, Log& log);

// The clip of that name, or a logged short silence when the library has none.
std::shared_ptr<AudioClip> FindClip(const ClipLibrary& library, const std::string& name, Log& log);

// A short silent clip (the fallback).
std::shared_ptr<AudioClip> SilentClip(const std::string& name, float seconds = 0.1f, int sampleRate = 44100);

} // namespace cs
