/*
 * Renders a set of PNG pictures through one studio scene and the registered track scenes. Each
 * studio picture swaps in a new builder, loads the "Gallery" scene again and renders a few frames;
 * track pictures load the track's own scene instead. A picture that fails is reported and counted,
 * and the rest still run.
 */
#include "Gallery.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "content/CarGallery.h"
#include "content/ContentLibrary.h"

namespace cs {

int RunGallery(Engine& e, DesktopRuntime& rt, const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A folder that already exists sets no error here, so a second run writes into the same one.
  if (ec) {
    std::fprintf(stderr, "countersteer: cannot make the folder %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  auto content = std::make_shared<ContentLibrary>(e.dataDir);
  if (!content->LoadCars(e.log)) {
    std::fprintf(stderr, "countersteer: no car could be read\n");
    return 1;
  }
  // One studio scene whose builder shows whatever is asked next.
  auto next = std::make_shared<std::function<void(Engine&)>>();
  // The scene is registered once and shares the pointer, so it runs whatever builder `next` holds
  // when it loads.
  e.RegisterScene("Gallery", 900, [next](Engine& en) {
    if (*next) (*next)(en);
  });
  int failures = 0;
  auto shoot = [&](const std::string& file, int frames) {
    std::string path = (std::filesystem::path(dir) / file).string();
    if (rt.RenderToPng(frames, path)) {
      std::printf("wrote %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "countersteer: %s: %s\n", path.c_str(), rt.error().c_str());
      ++failures;
    }
  };
  auto studio = [&](std::function<void(Engine&)> build, const std::string& file) {
    *next = std::move(build);
    e.LoadSceneNow("Gallery");
    shoot(file, 3);
  };

  for (const CarData& car : content->cars()) {
    int i = car.index;
    studio([&, i](Engine& en) { BuildCarStudio(en, *content, i, StudioView::FrontQuarter); },
           "car_" + std::to_string(i) + ".png");
    studio([&, i](Engine& en) { BuildCarStudio(en, *content, i, StudioView::RearQuarter); },
           "car_" + std::to_string(i) + "_rear.png");
  }
  const std::pair<PartKind, const char*> sheets[] = {
      {PartKind::Wheel, "wheels"}, {PartKind::Hood, "hoods"}, {PartKind::Spoiler, "spoilers"}};
  // The init-capture gives the builder its own copy of the kind.
  for (const auto& [kind, name] : sheets)
    studio([&, kind = kind](Engine& en) { BuildPartSheet(en, *content, 0, kind); }, std::string("parts_") + name + ".png");

  // Tracks: the start view of each track's first event, a second after the scene loads.
  for (const std::string& scene : TrackStartScenes(e)) {
    e.LoadSceneNow(scene);
    // "TheOval_Event_1" gives "TheOval", so the file is track_TheOval.png; a name without
    // "_Event_" is kept whole.
    std::string track = scene.substr(0, scene.find("_Event_"));
    shoot("track_" + track + ".png", 60);
  }
  return failures == 0 ? 0 : 1;
}

} // namespace cs
