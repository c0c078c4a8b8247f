#pragma once
// The "MainMenu" scene: the showcase stand (the selected car posed on a lit disc, with drifting
// smoke), the menu canvas with its screens (screens/MenuScreens.h) and the components that run
// them: MenuManager (panels, overlays, showcase, music player, rate prompt), OptionsManager,
// EventSelector (the thirty events in the order of the best-medal keys) and FramerateManager.
#include <memory>

#include "engine/core/Engine.h"
#include "platform/SceneNames.h"

namespace cs {

class ContentLibrary;

inline constexpr int kMainMenuBuildIndex = 0;

void BuildMainMenu(Engine& engine, ContentLibrary& content);

// Registers "MainMenu" with build index 0.
void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content);

// The one music player, as a template: every loop of the clip library named music_<n>.
Template MusicPlayerTemplate(ContentLibrary& content, Log& log);

} // namespace cs
