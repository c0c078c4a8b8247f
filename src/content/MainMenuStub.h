#pragma once
// A small "MainMenu" scene until the full menu exists: the menu screen (screens/MenuScreen)
// over a plain camera, and the music player. The music player is created here when none
// exists yet; it survives every later scene change, so the track scenes find it.
//
// Like the full menu's event picker, it writes the best-finish key "incomplete" for each
// listed event that has none yet, so the results of a run have a best medal to upgrade.
#include <memory>
#include <vector>

#include "content/screens/MenuScreen.h"
#include "engine/core/Engine.h"

namespace cs {

class ContentLibrary;

inline constexpr int kMainMenuBuildIndex = 0;

void BuildMainMenu(Engine& engine, ContentLibrary& content, const std::vector<MenuEvent>& events);

// Registers "MainMenu" with build index 0.
void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content, std::vector<MenuEvent> events);

} // namespace cs
