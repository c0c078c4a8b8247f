// The tutorial as a player sees it, rendered offscreen and written to the test folder as
// PNGs to be looked at (screens/tutorial_<what>_<language>.png): each lesson over the start
// panel, the start panel once they are read, and the two ways in from the menu (the main
// panel's TUTORIAL, the event overlay's last page).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/render/Screenshot.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"
#include "frontend/TutorialManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "render_fixture.h"

namespace cs {
namespace {

class TutorialShots : public ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(Languages, TutorialShots, ::testing::Values("english", "chinese"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(TutorialShots, EveryLessonAndTheWaysIn) {
  const std::string language(GetParam());
  Engine e{3};
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  store.SetString(keys::kLanguage, language);
  store.SetInt(keys::kFirstCar, 1);
  ASSERT_TRUE(RegisterScenes(e));
  DesktopRuntime runtime(e);
  if (!runtime.Open(rendertest::OffscreenOptions(1280, 720))) GTEST_SKIP() << runtime.error();
  const std::filesystem::path dir = rendertest::ScreensDir();
  auto shoot = [&](const std::string& what) {
    Screenshot shot;
    ASSERT_TRUE(runtime.CaptureFrame(shot)) << runtime.error();
    std::string error;
    EXPECT_TRUE(WritePng((dir / ("tutorial_" + what + "_" + language + ".png")).string(), shot, error)) << error;
  };
  auto settle = [&] { e.RunSeconds(0.6f); };

  e.LoadSceneNow(scenes::kMainMenu);
  settle();
  shoot("menu_main");
  MenuManager* menu = e.FindObjectOfType<MenuManager>();
  ASSERT_NE(menu, nullptr);
  menu->EventMenu();
  e.FindObjectOfType<EventSelector>()->EnableCycle();
  settle();
  for (size_t i = 0; i + 1 < menu->tutorialMenus.size(); ++i) menu->NextTutorialMenu();
  settle();
  shoot("menu_offer");

  e.LoadSceneNow("Tutorial");
  settle();
  TutorialManager* lessons = e.FindObjectOfType<TutorialManager>();
  ASSERT_NE(lessons, nullptr);
  for (size_t i = 0; i < lessons->tutorialMenus.size(); ++i) {
    shoot("lesson" + std::to_string(i + 1));
    lessons->NextTutorialMenu();
    settle();
  }
  shoot("start");
  EXPECT_FALSE(e.log.ContainsSubstring("[texts]"));
}

} // namespace
} // namespace cs
