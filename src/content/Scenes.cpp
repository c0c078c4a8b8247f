#include "content/Scenes.h"

#include <memory>

#include "content/ContentLibrary.h"
#include "content/EventScene.h"
#include "content/MainMenuStub.h"
#include "content/TestGround.h"

namespace cs {

bool RegisterScenes(Engine& engine) {
  auto content = std::make_shared<ContentLibrary>(engine.dataDir);
  bool ok = content->LoadCars(engine.log);
  engine.RegisterScene(kTestGroundScene, kTestGroundBuildIndex,
                       [content](Engine& e) { BuildTestGround(e, *content); });
  // The events' track scenes follow "MainMenu" (0) in build order; the menu lists them. A
  // refused event file is logged and leaves the menu without those events.
  const std::string track = "TheOval";
  std::vector<EventData> events;
  RegisterEventScenes(engine, content, track, &events);
  std::vector<MenuEvent> menu;
  for (const EventData& ev : events) menu.push_back({ev.scene, track});
  RegisterMainMenu(engine, content, std::move(menu));
  return ok;
}

} // namespace cs
