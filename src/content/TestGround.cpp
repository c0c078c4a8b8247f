#include "content/TestGround.h"

#include <algorithm>

#include "content/CarTemplate.h"
#include "content/SceneParts.h"
#include "content/TrackBuilder.h"
#include "content/bots/RunStarter.h"
#include "driving/FollowCam.h"
#include "engine/spline/Spline.h"
#include "events/EventManager.h"
#include "platform/Layers.h"

namespace cs {

TrackLayout DefaultTestTrack() {
  TrackLayout t;
  t.name = "TestGround";
  t.file = "(built-in oval)";
  t.width = 20;
  t.barrier = false;
  t.coneSpacing = 9;
  t.coneOffset = 3;
  t.groundMargin = 120;
  t.wallHeight = 2;
  t.startDistance = 10;
  t.segments = {{120, 0, 0}, {0, 50, 180}, {120, 0, 0}, {0, 50, 180}};
  t.centre = t.CentrePoints(t.pointSpacing);
  return t;
}

void BuildTestGround(Engine& e, ContentLibrary& content) {
  TrackLayout layout;
  std::string error;
  if (!LoadTrackLayout(e.dataDir + "/" + kTestGroundFile, layout, error)) {
    e.log.Error("[content] " + error + " (using the built-in oval)");
    layout = DefaultTestTrack();
  }
  BuiltTrack built = BuildTrack(e, layout);

  // The start point and its line across the road, on the centre line.
  const Spline& line = *built.centreLine;
  float u = built.length > 0 ? std::clamp(layout.startDistance / built.length, 0.0f, 1.0f) : 0.0f;
  Vec3 start = line.Evaluate(u);
  Vec3 tan = line.Tangent(u);
  GameObject& sp = e.CreateObject("StartPoint", &built.root->transform());
  sp.transform().localPosition = {start.x, 0, start.z};
  sp.transform().localRotation = Euler(0, YawOf(tan), 0);
  Transform* startPoint = &sp.transform();
  GameObject& sl = MeshObject(e, "StartLine", startPoint,
                              std::make_shared<const Mesh>(MakeBox({layout.width, 0.02f, 1.2f}, colors::kConeStripe)), layers::kTrackSurface);
  sl.transform().localPosition = {0, kPaintLift, 3.0f};

  DrivingHud hud = BuildDrivingHud(e);
  ChaseCamera chase = BuildChaseCamera(e, layout.chaseCamera);
  chase.camera->background = layout.skyColor;

  // The car rests on its springs at the start point, so it settles without a drop.
  float rest = 0;
  for (const CarData& c : content.cars()) rest = std::max(rest, RestHeight(c, 9.81f));
  startPoint->localPosition.y += rest + 0.05f;

  // The event run spawns the car at the start point, points the wheel at the start heading
  // and gives the chase camera its target; the run starter presses begin.
  GameObject& runObj = e.CreateObject("EventManager");
  auto& run = runObj.AddComponent<EventManager>();
  runObj.AddComponent<AudioSource>();
  run.carModels = content.CarTemplates(e.log);
  run.startPos = startPoint;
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
  Vec3 spos = startPoint->position();
  chase.follow->transform().SetPosition({spos.x, chase.follow->height, spos.z - chase.follow->offset});
}

} // namespace cs
