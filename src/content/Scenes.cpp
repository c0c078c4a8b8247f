#include "content/Scenes.h"

#include <memory>

#include "content/ContentLibrary.h"
#include "content/EventScene.h"
#include "content/MenuScene.h"
#include "content/TestGround.h"

namespace cs {

bool RegisterScenes(Engine& engine, const ClipLoadOptions& clips) {
  auto content = std::make_shared<ContentLibrary>(engine.dataDir);
  content->clipOptions = clips;
  bool ok = content->LoadCars(engine.log);
  engine.RegisterScene(kTestGroundScene, kTestGroundBuildIndex,
                       [content](Engine& e) { BuildTestGround(e, *content); });
  // The events' track scenes follow "MainMenu" (0) in build order. The menu's picker lists
  // all thirty events; one whose scene is not registered (a refused event file, a track not
  // built yet) is shown but cannot be begun.
  RegisterEventScenes(engine, content, "TheOval", nullptr);
  RegisterMainMenu(engine, content);
  return ok;
}

} // namespace cs
