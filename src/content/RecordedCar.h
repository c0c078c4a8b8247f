#pragma once
// The car a replay was driven with, for the replay player: the car named by the replay's
// "Car" metadata, painted with its "Paint" (RRGGBB) and fitted with its "Wheels", "Hood" and
// "Spoiler" styles, built from meshes only (no body, collider, sound or driving model), so it
// touches nothing in the scene. A look value that does not read (or lies out of range) falls
// back to the car's built-in one, with a log line; a replay that names no known car (an
// older replay has no "Car") gets none, and the player shows its plain body.
#include "engine/core/Engine.h"
#include "services/ReplayRecorder.h"

namespace cs {

class ContentLibrary;

GameObject* BuildRecordedCar(Engine& engine, const ContentLibrary& content, Transform& parent,
                             const ReplayRecorder::Replay& replay);
// The same from a recording's metadata; `file` names it in the log lines.
GameObject* BuildRecordedCar(Engine& engine, const ContentLibrary& content, Transform& parent,
                             const std::vector<std::pair<std::string, std::string>>& metadata,
                             const std::string& file);

} // namespace cs
