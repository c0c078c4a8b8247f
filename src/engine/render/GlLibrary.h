#pragma once
// The GL dispatch library (libepoxy) is opened on the game's first GL call (GlLibrary.cpp),
// so a process that never draws (a headless run) neither loads it nor binds its thousands of
// symbols at start.

namespace cs {

// True once the GL dispatch library is loaded in this process (asked without loading it).
bool GlLibraryLoaded();

} // namespace cs
