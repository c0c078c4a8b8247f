// The main menu's panels rendered offscreen in several languages and written to the test
// folder as PNGs (screens/menu_<panel>_<language>.png) to be looked at: the welcome overlay
// over the garage, the main panel with the showcase car, the event panel with its tutorial,
// a locked event, the options with the reset confirmation, the confirm and customize panels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/render/Screenshot.h"
#include "events/EventSelector.h"
#include "frontend/MenuManager.h"
#include "platform/MemoryStore.h"
#include "platform/SceneNames.h"
#include "platform/Services.h"
#include "platform/StoreKeys.h"
#include "render_fixture.h"

namespace cs {
namespace {

class MenuShots : public ::testing::TestWithParam<std::string_view> {};

INSTANTIATE_TEST_SUITE_P(Languages, MenuShots, ::testing::Values("english", "german", "japanese"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(MenuShots, EveryPanel) {
  const std::string language(GetParam());
  Engine e{3};
  MemoryStore store;
  ServicesOf(e).SetStore(store);
  store.SetString(keys::kLanguage, language);
  ASSERT_TRUE(RegisterScenes(e));
  DesktopRuntime runtime(e);
  if (!runtime.Open(rendertest::OffscreenOptions(1280, 720))) GTEST_SKIP() << runtime.error();
  const std::filesystem::path dir = rendertest::ScreensDir();
  auto shoot = [&](const std::string& panel) {
    Screenshot shot;
    ASSERT_TRUE(runtime.CaptureFrame(shot)) << runtime.error();
    EXPECT_GT(rendertest::Busy(shot), 0.015) << panel;
    std::string error;
    EXPECT_TRUE(WritePng((dir / ("menu_" + panel + "_" + language + ".png")).string(), shot, error)) << error;
  };
  auto settle = [&] { e.RunSeconds(0.6f); };

  // A first start: the welcome overlay over the garage.
  e.LoadSceneNow(scenes::kMainMenu);
  settle();
  shoot("welcome");
  MenuManager* menu = e.FindObjectOfType<MenuManager>();
  ASSERT_NE(menu, nullptr);
  menu->NextWelcomeMenu();
  settle();
  shoot("welcome2");
  menu->NextWelcomeMenu();
  settle();
  shoot("garage");

  // A later start: the main panel and the showcase car.
  store.SetInt(keys::kFirstCar, 1);
  e.LoadSceneNow(scenes::kMainMenu);
  settle();
  menu = e.FindObjectOfType<MenuManager>();
  EventSelector* picker = e.FindObjectOfType<EventSelector>();
  shoot("main");
  menu->EventMenu();
  picker->EnableCycle();
  settle();
  shoot("tutorial");
  for (size_t i = 0; i < menu->tutorialMenus.size(); ++i) menu->NextTutorialMenu();
  settle();
  shoot("events");
  for (int i = 0; i < 5; ++i) picker->CycleRight();
  shoot("events_locked");
  menu->MainMenu();
  picker->Hide();
  settle();
  menu->OptionsMenu();
  settle();
  shoot("options");
  e.Find("ResetBTN")->GetComponent<Button>()->Click();
  settle();
  shoot("options_reset");
  e.Find("ResetCancelBTN")->GetComponent<Button>()->Click();
  settle();
  menu->ConfirmMenu();
  settle();
  shoot("confirm");
  menu->CustomizeMenu();
  settle();
  shoot("customize");
  EXPECT_FALSE(e.log.ContainsSubstring("[texts]"));
}

} // namespace
} // namespace cs
