#pragma once
// countersteer --gallery DIR: offscreen pictures of every car (front and rear three-quarter
// views), sheets of car 0's part styles, and the start view of every track.
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/DesktopRuntime.h"

namespace cs {

// Writes the pictures into `dir` (made when missing) and prints one line per picture.
// Returns the process exit code: 0 when every picture was written.
int RunGallery(Engine& engine, DesktopRuntime& runtime, const std::string& dir);

} // namespace cs
