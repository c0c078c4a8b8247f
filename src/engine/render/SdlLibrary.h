#pragma once
// The SDL library is opened on the game's first SDL call (SdlLibrary.cpp), so a process that
// never opens a window, a sound device or a gamepad does not load it.

namespace cs {

// True once the SDL library is loaded in this process (asked without loading it).
bool SdlLibraryLoaded();

} // namespace cs
