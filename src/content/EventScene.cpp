// Sections: the event's pieces · the scene builder · registration.
#include "content/EventScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "content/CarData.h"
#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/RecordedCar.h"
#include "content/screens/TrackScreen.h"
#include "content/screens/TutorialScreen.h"
#include "content/TrackBuilder.h"
#include "driving/FollowCam.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "events/EndTrigger.h"
#include "events/EventManager.h"
#include "events/FinishGate.h"
#include "events/GhostCar.h"
#include "events/LineManager.h"
#include "garage/Customize.h"
#include "platform/IStore.h"
#include "platform/Layers.h"
#include "platform/Services.h"
#include "platform/SceneNames.h"
#include "platform/StoreKeys.h"

namespace cs {

namespace {

constexpr float kInfieldReach = 30; // world units the finish volume reaches into the infield
constexpr float kCheckpointSpacing = 25; // world units between checkpoints along the driving line
constexpr float kCheckpointInfield = 6.5f; // world units a checkpoint reaches past a bend's inner edge

// --- the event's pieces --------------------------------------------------------------------

Quat LookAt(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float pitch = std::atan2(-d.y, std::max(flat, 1e-4f)) * kRad2Deg; // positive looks down
  return Euler(pitch, YawOf(d), 0);
}

// A strip of alternating squares across the road (the finish line).
std::shared_ptr<const Mesh> CheckerStrip(float width, float depth, int rows, Color a, Color b) {
  MeshBuilder mb("checker");
  float cell = depth / float(rows);
  int cols = std::clamp(int(std::round(width / cell)), 2, 400);
  float cw = width / float(cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      mb.AddBox({-width * 0.5f + cw * (float(c) + 0.5f), 0, -depth * 0.5f + cell * (float(r) + 0.5f)}, {cw, 0.02f, cell},
                ((r + c) & 1) ? b : a);
  return mb.BuildShared();
}

// The finish: a trigger volume across the road and its run-off, reaching into the infield,
// switched on by the gate only in the last stretch of the run.
FinishGate& BuildFinish(Engine& e, Transform* rt, const TrackLayout& t, const BuiltTrack& track, const EventData& ev) {
  const Spline& centre = *track.centreLine;
  const float half = t.width * 0.5f;
  float u = ev.finishAt;
  Vec3 p = centre.Evaluate(u);
  Vec3 tan = glm::normalize(Flat(centre.Tangent(u)));
  GameObject& fin = e.CreateObject("FinishLine", rt);
  fin.layer = layers::kFinish;
  fin.transform().localPosition = {p.x, 0, p.z};
  fin.transform().localRotation = Euler(0, YawOf(tan), 0);
  float outer = half + (t.barrier ? t.runOff : 2.0f), inner = half + kInfieldReach;
  auto& box = fin.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {outer + inner, 4, 3};
  box.center = {(outer - inner) * 0.5f * track.outside, 2, 0};
  fin.AddComponent<EndTrigger>();
  FinishGate& gate = fin.AddComponent<FinishGate>();
  gate.track = track.centreLine;
  gate.volume = &box;
  gate.direction = ev.direction == TravelDirection::Reverse ? -1.0f : 1.0f;
  gate.requiredDistance = ev.RunLaps() * track.length;
  gate.armDistance = std::min(30.0f, gate.requiredDistance * 0.5f);
  // The checkpoints span the road and, on a bend's outside, its run-off up to the barrier,
  // but only a step past the bend's inner edge: a car that cuts a bend across the grass
  // misses the ones in it, while a slide that clips an apex does not.
  gate.laps = ev.laps;
  gate.checkpoints = FinishGate::Place(*track.drivingLine, centre, centre.Evaluate(ev.startAt), p, ev.laps, kCheckpointSpacing,
                                       half + kCheckpointInfield, outer + 1);

  GameObject& stripe = MeshObject(e, "FinishStripe", &fin.transform(),
                                  CheckerStrip(t.width, 1.6f, 2, Color{0.95f, 0.95f, 0.95f, 1}, Color{0.08f, 0.08f, 0.08f, 1}),
                                  layers::kTrackSurface);
  stripe.transform().localPosition = {0, kPaintLift, 0};
  // A gantry over the line, posts beyond the barrier: looks only.
  MeshBuilder gb("gantry");
  float px = outer + 1.5f;
  Color steel{0.25f, 0.26f, 0.3f, 1}, banner{0.9f, 0.9f, 0.92f, 1};
  gb.AddBox({-px, 3.5f, 0}, {0.5f, 7, 0.5f}, steel);
  gb.AddBox({px, 3.5f, 0}, {0.5f, 7, 0.5f}, steel);
  gb.AddBox({0, 7.2f, 0}, {2 * px + 0.5f, 1.4f, 0.4f}, banner);
  MeshObject(e, "FinishGantry", &fin.transform(), gb.BuildShared(), 0);
  return gate;
}

// The start point, heading the way the event is driven; the car rests on its springs there.
Transform& BuildStart(Engine& e, Transform* rt, ContentLibrary& content, const TrackLayout& t, const BuiltTrack& track,
                      const EventData& ev) {
  const Spline& centre = *track.centreLine;
  float u = ev.startAt;
  Vec3 p = centre.Evaluate(u);
  Vec3 tan = glm::normalize(Flat(centre.Tangent(u)));
  if (ev.direction == TravelDirection::Reverse) tan = -tan;
  float rest = 0;
  for (const CarData& c : content.cars()) rest = std::max(rest, RestHeight(c, 9.81f));
  GameObject& sp = e.CreateObject("StartPos", rt);
  sp.transform().localPosition = {p.x, kSurfaceLift + rest + 0.05f, p.z};
  sp.transform().localRotation = Euler(0, YawOf(tan), 0);
  GameObject& grid = MeshObject(e, "StartGrid", rt, std::make_shared<const Mesh>(MakeBox({t.width * 0.6f, 0.02f, 0.5f}, colors::kConeStripe)),
                                layers::kTrackSurface);
  Vec3 g = p + tan * 3.2f;
  grid.transform().localPosition = {g.x, kPaintLift, g.z};
  grid.transform().localRotation = Euler(0, YawOf(tan), 0);
  return sp.transform();
}

// The track camera: high above the start area, behind it and to one side, centred a little
// ahead of the car so the start panel in the middle of the screen leaves the car in view.
Camera& BuildTrackCamera(Engine& e, const TrackLayout& t, const BuiltTrack& track, const Transform& start) {
  Vec3 startP = start.localPosition;
  Vec3 startF = start.localRotation * vec3::forward;
  // Sideways only: on a long track whose middle lies ahead of the start, the way to the
  // middle would otherwise move the camera forward past the car.
  Vec3 right = RightOf(startF);
  float across = glm::dot(Flat(startP - track.extent.center()), right);
  Vec3 outward = std::abs(across) > 1 ? right * (across > 0 ? 1.0f : -1.0f) : right * track.outside;
  Vec3 camPos = startP - startF * t.trackCamera.back + outward * t.trackCamera.side + Vec3(0, t.trackCamera.height, 0);
  GameObject& tc = e.CreateObject("TrackCamera");
  tc.transform().localPosition = camPos;
  tc.transform().localRotation =
      LookAt(camPos, startP + startF * t.trackCamera.lookAhead - outward * t.trackCamera.lookAcross + Vec3(0, 1, 0));
  Camera& cam = tc.AddComponent<Camera>();
  cam.fieldOfView = t.trackCamera.fieldOfView;
  cam.farClip = 1500;
  cam.background = t.skyColor;
  cam.depth = 1;
  return cam;
}

// The ghost of the event's best run: the car and look the run was driven with, see-through,
// on no collider and no rigid body, placed as the car's root is (the body sits at the car's
// anchor). A run that names no car this game has (an older recording) shows the selected
// car's plain body.
GhostCar& BuildGhostCar(Engine& e, const ContentLibrary& content, Transform& start) {
  GameObject& root = e.CreateObject("GhostCar");
  GhostCar& ghost = root.AddComponent<GhostCar>();
  ghost.startPos = &start;
  ghost.buildBody = [&content](Engine& en, Transform& parent, const RecordedRun& run) {
    GameObject* body = BuildRecordedCar(en, content, parent, run.metadata, run.file);
    if (!body) {
      const CarData* car = content.Car(ServicesOf(en).store().GetInt(keys::kSelectedCar));
      if (!car && !content.cars().empty()) car = &content.cars().front();
      if (!car) return;
      body = &en.CreateObject("GhostBody", &parent);
      body->transform().localPosition = car->look.anchor;
      body->AddComponent<MeshRenderer>().mesh = CarBodyMesh(*car);
    }
    // Painted vertices draw in the paint alone, so the paint takes the ghost's tint too: half
    // way to it, so the recorded colour shows and stays light on a dark road.
    const Color tint{0.55f, 0.85f, 1.0f, 0.42f};
    for (MeshRenderer* mr : body->GetComponentsInChildren<MeshRenderer>(true)) {
      mr->material.color = tint;
      if (mr->material.HasColor(Customize::kPaintParam)) {
        const Color p = mr->material.GetColor(Customize::kPaintParam);
        mr->material.SetColor(Customize::kPaintParam,
                              {(p.r + tint.r) * 0.5f, (p.g + tint.g) * 0.5f, (p.b + tint.b) * 0.5f, tint.a});
      }
      mr->material.transparent = true;
      mr->castShadows = false;
    }
  };
  return ghost;
}

} // namespace

// --- the scene builder ---------------------------------------------------------------------

BuiltEventScene BuildEventScene(Engine& e, ContentLibrary& content, const TrackLayout& t, const EventData& ev,
                                TrackBuildCache* cache) {
  BuiltEventScene out;
  e.BeginBatch();
  BuiltTrack track = BuildTrack(e, t, ev.direction == TravelDirection::Reverse, cache);
  Transform* rt = &track.root->transform();
  out.centreLine = track.centreLine;
  out.drivingLine = track.drivingLine;
  out.finish = &BuildFinish(e, rt, t, track, ev);
  out.startPos = &BuildStart(e, rt, content, t, track, ev);
  out.trackCamera = &BuildTrackCamera(e, t, track, *out.startPos);

  // The chase camera starts off and right behind the start, so it does not swoop in.
  Vec3 startP = out.startPos->localPosition;
  out.chase = BuildChaseCamera(e, t.chaseCamera);
  out.chase.camera->background = t.skyColor;
  out.chase.camera->SetEnabled(false);
  out.chase.follow->transform().localPosition = {startP.x, out.chase.follow->height, startP.z - out.chase.follow->offset};

  // The line sampler on the marker the car's projector moves. The car does not project onto
  // the line in a tutorial, so a sampler there would measure to a marker that stands still:
  // the tutorial's run has none, and its line category stays unjudged.
  const bool tutorial = scenes::IsTutorial(ev.scene);
  LineManager* lm = tutorial ? nullptr : &track.lineNode->AddComponent<LineManager>();

  // The event run with this event's numbers.
  GameObject& emObj = e.CreateObject("EventManager");
  AudioSource& audio = emObj.AddComponent<AudioSource>();
  audio.output = MixerGroup::SFX;
  EventManager& em = emObj.AddComponent<EventManager>();
  em.carModels = content.CarTemplates(e.log);
  if (em.carModels.empty()) e.log.Error("[content] " + ev.scene + ": no car to drive");
  em.startPos = out.startPos;
  em.trackCamera = out.trackCamera;
  em.gameCamera = out.chase.camera;
  em.followCam = out.chase.follow;
  em.lineManager = lm;
  ApplyEvent(ev, em);
  em.myAudio = &audio;
  em.masterMixer = &e.audio().mixer;
  auto clips = content.Clips(e.log);
  em.confirm = FindClip(*clips, "ui_confirm", e.log);
  em.menuForward = FindClip(*clips, "ui_forward", e.log);
  em.menuBack = FindClip(*clips, "ui_back", e.log);
  out.eventManager = &em;

  BuildTrackScreen(e, em, ev, t.name, *content.Texts(e.log), t.width);
  em.ghost = &BuildGhostCar(e, content, *out.startPos);
  if (tutorial) BuildTutorialScreen(e, *content.Texts(e.log));
  e.EndBatch();
  return out;
}

// --- registration --------------------------------------------------------------------------

static_assert(kTutorialBuildIndex == 1 + keys::kEventCount, "the tutorial follows the thirty events");

int EventBuildIndex(const std::string& scene) {
  for (size_t k = 0; k < keys::kTrackPrefixes.size(); ++k) {
    std::string_view prefix = keys::kTrackPrefixes[k];
    if (scene.size() != prefix.size() + 1 || scene.compare(0, prefix.size(), prefix) != 0) continue;
    char c = scene.back();
    if (c < '1' || c > '0' + keys::kEventsPerTrack) return -1;
    return 1 + int(k) * keys::kEventsPerTrack + (c - '1');
  }
  return -1;
}

bool RegisterEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content, const std::string& eventFile,
                         std::vector<EventData>* scenes, std::string_view onlyEvent) {
  EventSet set;
  auto layout = std::make_shared<TrackLayout>();
  std::string error;
  if (!LoadEventSet(content->dataDir() + "/events/" + eventFile + ".json", set, error)) {
    engine.log.Error("[content] " + error + " (no " + eventFile + " event is playable)");
    return false;
  }
  if (!onlyEvent.empty() &&
      std::none_of(set.events.begin(), set.events.end(), [&](const EventData& ev) { return ev.scene == onlyEvent; }))
    return true;
  if (!LoadTrackLayout(content->dataDir() + "/tracks/" + set.track + ".json", *layout, error)) {
    engine.log.Error("[content] " + error + " (no " + eventFile + " event is playable)");
    return false;
  }
  if (set.track != layout->name) {
    engine.log.Error("[content] " + set.file + ": field \"track\" must name the track of " + layout->file + " (\"" +
                     layout->name + "\"); no " + eventFile + " event is playable");
    return false;
  }
  // The track's meshes and cross sections, made at its first load and shared by its events'
  // later loads (the layout never changes after this registration).
  auto built = std::make_shared<TrackBuildCache>();
  for (const EventData& ev : set.events) {
    const bool tutorial = scenes::IsTutorial(ev.scene);
    int index = tutorial ? kTutorialBuildIndex : EventBuildIndex(ev.scene);
    if (tutorial) {
      bool taken = false;
      for (const SceneInfo& s : engine.scenes()) taken = taken || (s.buildIndex == index && s.name != ev.scene);
      if (taken) {
        engine.log.Error("[content] " + set.file + ": tutorial \"" + ev.scene + "\" is a second tutorial (one is registered already); skipped");
        continue;
      }
    }
    if (index < 0) {
      engine.log.Error("[content] " + set.file + ": event \"" + ev.scene + "\" is not on a known track; skipped");
      continue;
    }
    if (engine.HasScene(ev.scene)) {
      engine.log.Error("[content] " + set.file + ": event \"" + ev.scene + "\" is registered already; skipped");
      continue;
    }
    auto event = std::make_shared<const EventData>(ev);
    engine.RegisterScene(ev.scene, index, [content, layout, event, built](Engine& e) {
      BuildEventScene(e, *content, *layout, *event, built.get());
    });
    if (scenes) scenes->push_back(ev);
  }
  return true;
}

std::vector<EventData> RegisterAllEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content,
                                              std::string_view onlyEvent) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(content->dataDir() + "/events", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path().stem().string());
  if (ec) engine.log.Error("[content] " + content->dataDir() + "/events: cannot be listed (" + ec.message() + ")");
  std::sort(files.begin(), files.end());
  std::vector<EventData> events;
  for (const std::string& f : files) RegisterEventScenes(engine, content, f, &events, onlyEvent);
  std::stable_sort(events.begin(), events.end(),
                   [](const EventData& a, const EventData& b) { return EventBuildIndex(a.scene) < EventBuildIndex(b.scene); });
  return events;
}

} // namespace cs
