#include "content/Scenes.h"

#include <memory>

#include "content/ContentLibrary.h"
#include "content/TestGround.h"

namespace cs {

bool RegisterScenes(Engine& engine) {
  auto content = std::make_shared<ContentLibrary>(engine.dataDir);
  bool ok = content->LoadCars(engine.log);
  engine.RegisterScene(kTestGroundScene, kTestGroundBuildIndex,
                       [content](Engine& e) { BuildTestGround(e, *content); });
  return ok;
}

} // namespace cs
