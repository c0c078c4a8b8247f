#pragma once
// Scene names the code relies on. The event scenes are named after their events (the
// best-medal keys of platform/StoreKeys.h); a tutorial scene is any track scene whose name
// contains "Tutorial".
#include <string_view>

namespace cs::scenes {

inline constexpr char kMainMenu[] = "MainMenu";
inline constexpr char kTestGround[] = "TestGround"; // the free-driving ground of the bot and the demos
inline constexpr std::string_view kTutorialMark = "Tutorial";

constexpr bool IsTutorial(std::string_view sceneName) { return sceneName.find(kTutorialMark) != std::string_view::npos; }

} // namespace cs::scenes
