#pragma once
// Registers the game's scenes with the engine. The builders share one ContentLibrary (the
// car list and the clips), owned by the registered builders themselves.
#include "engine/core/Engine.h"
#include "services/ClipSynth.h"

namespace cs {

inline constexpr int kTestGroundBuildIndex = 100;

// False when the content is unusable (no car file could be read): the reason is logged and
// the game should refuse to start. Refused car files are logged and skipped.
// `clips` says how the sound clips are made (the game defers them and caches them on disk).
bool RegisterScenes(Engine& engine, const ClipLoadOptions& clips = {});

} // namespace cs
