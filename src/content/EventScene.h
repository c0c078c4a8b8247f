#pragma once
// The track scene of one event: the track (BuildTrack) and the event's own pieces on it:
//   FinishLine        trigger volume across the road: EndTrigger + FinishGate
//   StartPos          the car's start position and heading; StartGrid painted ahead of it
//   TrackCamera, CameraRig/Main Camera, EventManager (the run, with the event applied), the
//   LineManager on "LineNode", and the track screen
// Scenes are registered from data/: every file in data/events/ names its track file and
// registers one scene per event.
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "content/EventData.h"
#include "content/SceneParts.h"
#include "content/TrackLayout.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"

namespace cs {

struct TrackBuildCache;

class ContentLibrary;
class EventManager;
class FinishGate;
class Spline;

// What the builder made, for the scene's own wiring and for tools.
struct BuiltEventScene {
  EventManager* eventManager = nullptr;
  FinishGate* finish = nullptr;
  Spline* centreLine = nullptr;
  Spline* drivingLine = nullptr;
  Transform* startPos = nullptr;
  Camera* trackCamera = nullptr;
  ChaseCamera chase;
};

// Builds the whole track scene of one event into the engine (inside a scene load).
// `cache`: the track layout's build cache (see BuildTrack), or none.
BuiltEventScene BuildEventScene(Engine& engine, ContentLibrary& content, const TrackLayout& track,
                                const EventData& event, TrackBuildCache* cache = nullptr);

// The build index of an event scene: after "MainMenu" (0), five per track in the order the
// tracks open; -1 for a name that is no event of a known track.
int EventBuildIndex(const std::string& scene);

// The tutorial's scene (a name holding "Tutorial") follows the thirty events. There is one:
// the menu's tutorial buttons load the first one registered.
inline constexpr int kTutorialBuildIndex = 31;

// Reads data/events/<eventFile>.json and the track file it names, data/tracks/<track>.json,
// and registers one scene per event. False (with one log line naming the file and the field)
// when either file is refused; nothing is registered then. `scenes` receives the registered
// events in file order. `onlyEvent`: when given, a file that does not hold that event is
// passed over (true, nothing registered) before its track file is read.
bool RegisterEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content, const std::string& eventFile,
                         std::vector<EventData>* scenes = nullptr, std::string_view onlyEvent = {});

// Every file in data/events/ (in name order), registered as above; the registered events
// come back in build order. `onlyEvent`: only the file holding that event (see above).
std::vector<EventData> RegisterAllEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content,
                                              std::string_view onlyEvent = {});

} // namespace cs
