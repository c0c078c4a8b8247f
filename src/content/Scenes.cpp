#include "content/Scenes.h"

#include <filesystem>
#include <memory>

#include "content/ContentLibrary.h"
#include "content/EventScene.h"
#include "content/MenuScene.h"
#include "content/TestGround.h"
#include "platform/SceneNames.h"

namespace cs {

bool RegisterScenes(Engine& engine, const ClipLoadOptions& clips, std::shared_ptr<const TextTable> texts,
                    std::string_view onlyEvent, std::shared_ptr<ContentPrefetch> prefetch) {
  auto content = std::make_shared<ContentLibrary>(engine.dataDir);
  content->clipOptions = clips;
  if (texts) content->UseTexts(std::move(texts));
  if (prefetch) content->UsePrefetch(std::move(prefetch));
  bool ok = content->LoadCars(engine.log);
  // The test ground is built from its track file when it is loaded (a refused file gives the
  // built-in oval, so the car can still be driven).
  std::error_code ec;
  if (std::filesystem::exists(engine.dataDir + "/" + kTestGroundFile, ec))
    engine.RegisterScene(scenes::kTestGround, kTestGroundBuildIndex, [content](Engine& e) { BuildTestGround(e, *content); });
  else
    engine.log.Error("[content] " + engine.dataDir + "/" + kTestGroundFile + ": cannot be read (no test ground)");
  // The events' track scenes follow "MainMenu" (0) in build order. The menu's picker lists
  // all thirty events; one whose scene is not registered (a refused event file, a track not
  // built yet) is shown but cannot be begun.
  RegisterAllEventScenes(engine, content, onlyEvent);
  RegisterMainMenu(engine, content);
  return ok;
}

} // namespace cs
