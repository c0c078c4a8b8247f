#include "content/TestGround.h"

#include <algorithm>

#include "content/CarTemplate.h"
#include "content/RunStarter.h"
#include "content/SceneParts.h"
#include "content/TrackBuilder.h"
#include "driving/FollowCam.h"
#include "events/EventManager.h"

namespace cs {

TrackData DefaultTestTrack() {
  TrackData t;
  t.name = "TestGround";
  t.file = "(built-in oval)";
  t.segments = {{120, 0, 0}, {0, 50, 180}, {120, 0, 0}, {0, 50, 180}};
  return t;
}

void BuildTestGround(Engine& e, ContentLibrary& content) {
  TrackData track;
  std::string error;
  if (!LoadTrackData(e.dataDir + "/tracks/testground.json", track, error)) {
    e.log.Error("[content] " + error + " (using the built-in oval)");
    track = DefaultTestTrack();
  }
  BuiltTrack built = BuildTrack(e, track);
  DrivingHud hud = BuildDrivingHud(e);
  ChaseCamera chase = BuildChaseCamera(e);
  BuildSun(e);

  // The car rests on its springs at the start point, so it settles without a drop.
  float rest = 0;
  for (const CarData& c : content.cars()) rest = std::max(rest, RestHeight(c, 9.81f));
  built.startPoint->localPosition.y += rest + 0.05f;

  // The event run spawns the car at the start point, points the wheel at the start heading
  // and gives the chase camera its target; the run starter presses begin.
  GameObject& runObj = e.CreateObject("EventManager");
  auto& run = runObj.AddComponent<EventManager>();
  runObj.AddComponent<AudioSource>();
  run.carModels = content.CarTemplates(e.log);
  run.startPos = built.startPoint;
  run.gameCamera = chase.camera;
  run.followCam = chase.follow;
  run.wheelImage = hud.wheelImage;
  run.brakeImage = hud.brakeImage;
  run.pauseImage = hud.pauseImage;
  Ref<EventManager> runRef(&run);
  hud.pauseButton->AddListener([runRef] {
    if (runRef) runRef->TogglePause();
  });
  runObj.AddComponent<RunStarter>().eventManager = &run;
  if (run.carModels.empty()) e.log.Error("[content] TestGround: no car to drive");

  // The controls stay hidden until the countdown shows them.
  hud.wheelImage->SetEnabled(false);
  hud.brakeImage->SetEnabled(false);
  hud.pauseImage->SetEnabled(false);

  // Start right behind the start point instead of swooping in from the origin.
  Vec3 sp = built.startPoint->position();
  chase.follow->transform().SetPosition({sp.x, chase.follow->height, sp.z - chase.follow->offset});
}

} // namespace cs
