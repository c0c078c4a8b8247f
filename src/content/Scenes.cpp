#include "content/Scenes.h"

#include <filesystem>
#include <memory>

#include "content/ContentLibrary.h"
#include "content/EventScene.h"
#include "content/MainMenuStub.h"
#include "content/TestGround.h"
#include "platform/SceneNames.h"

namespace cs {

bool RegisterScenes(Engine& engine, const ClipLoadOptions& clips) {
  auto content = std::make_shared<ContentLibrary>(engine.dataDir);
  content->clipOptions = clips;
  bool ok = content->LoadCars(engine.log);
  // The test ground is built from its track file when it is loaded (a refused file gives the
  // built-in oval, so the car can still be driven).
  std::error_code ec;
  if (std::filesystem::exists(engine.dataDir + "/" + kTestGroundFile, ec))
    engine.RegisterScene(scenes::kTestGround, kTestGroundBuildIndex, [content](Engine& e) { BuildTestGround(e, *content); });
  else
    engine.log.Error("[content] " + engine.dataDir + "/" + kTestGroundFile + ": cannot be read (no test ground)");
  // The events' track scenes follow "MainMenu" (0) in build order; the menu lists them. A
  // refused event file is logged and leaves the menu without those events.
  std::vector<MenuEvent> menu;
  for (const EventData& ev : RegisterAllEventScenes(engine, content)) menu.push_back({ev.scene, ev.track});
  RegisterMainMenu(engine, content, std::move(menu));
  return ok;
}

} // namespace cs
