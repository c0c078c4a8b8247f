#pragma once
// Registers the game's scenes with the engine. The builders share one ContentLibrary (the
// car list and the clips), owned by the registered builders themselves.
#include <memory>
#include <string_view>

#include "engine/core/Engine.h"
#include "platform/TextTable.h"
#include "services/ClipSynth.h"

namespace cs {

class ContentPrefetch;

inline constexpr int kTestGroundBuildIndex = 100;

// False when the content is unusable (no car file could be read): the reason is logged and
// the game should refuse to start. Refused car files are logged and skipped.
// `clips` says how the sound clips are made (the game defers them and caches them on disk).
// `texts`: the text table already read from the same data folder (the game's services read
// it first), so the folder is not parsed twice; null reads it when a scene first needs it.
// `onlyEvent`: registers, of the event files, only the one holding this event (a headless
// run of one event reads no other track); the menu and the test ground are registered as
// always, and --check-content still reads every file.
// `prefetch`: the parts being read ahead (the game starts them before opening the save).
bool RegisterScenes(Engine& engine, const ClipLoadOptions& clips = {}, std::shared_ptr<const TextTable> texts = nullptr,
                    std::string_view onlyEvent = {}, std::shared_ptr<ContentPrefetch> prefetch = nullptr);

} // namespace cs
