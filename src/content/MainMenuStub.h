#pragma once
// A small "MainMenu" scene until the full menu exists: the title, one button per event that
// loads its track scene (named after the event), each with its best medal, the coin balance,
// and the music player. The music player is created here when none exists yet; it survives
// every later scene change, so the track scenes find it.
//
// Like the full menu's event picker, it writes the best-finish key "incomplete" for each
// listed event that has none yet, so the results of a run have a best medal to upgrade.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace cs {

class ContentLibrary;
struct EventData;

inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr int kMainMenuBuildIndex = 0;

// One entry of the menu's event list.
struct MenuEvent {
  std::string scene; // the track scene to load
  std::string title; // shown on the button
};

void BuildMainMenu(Engine& engine, ContentLibrary& content, const std::vector<MenuEvent>& events);

// Registers "MainMenu" with build index 0.
void RegisterMainMenu(Engine& engine, std::shared_ptr<ContentLibrary> content, std::vector<MenuEvent> events);

} // namespace cs
