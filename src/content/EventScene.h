#pragma once
// The track scenes of the events, built from data:
//   data/tracks/<Track>.json   the track: a closed spline of centre-line control points and a
//                              width, the racing line's own control points, run-off, barriers,
//                              cones, colours, sun, fog, scenery and both cameras
//   data/events/<Track>.json   the track's events: start, finish and laps, the star targets,
//                              the star counts per medal, the coins per medal and the tints
// A malformed file is refused as a whole with one message naming the file and the field.
//
// One track scene holds (objects by name):
//   CentreLine        Spline along the middle of the road (distances, the finish gate)
//   DrivingLine       Spline of the racing line; "LinePaint" shows it faintly on the road
//   LineNode          LineManager; the car's projector keeps it on the racing line
//   TrackSurface      layer 12: ribbon mesh + MeshCollider;  Kerbs, StartGrid, FinishStripe
//   Ground            layer 13: off-track slab
//   Barrier_N, Wall_* layer 14: the barrier outside the outer edge and the boundary walls
//   Cone_N            layer 15: light bodies beyond the inner edge of the bends
//   FinishLine        trigger volume across the road: EndTrigger + FinishGate
//   StartPos          the car's start position and heading
//   TrackCamera, CameraRig/Main Camera, Directional Light, scenery, EventManager, the UI
#include <memory>
#include <string>
#include <vector>

#include "content/SceneParts.h"
#include "engine/core/Engine.h"
#include "engine/core/Render.h"
#include "events/Scoring.h"

namespace cs {

class ContentLibrary;
class EventManager;
class FinishGate;
class Spline;

inline constexpr int kFinishLayer = 2; // outside every ray mask: the suspension never lands on it

struct SceneryTree {
  Vec3 at{0, 0, 0};  // foot of the trunk
  float height = 6;  // world units
};

struct SceneryStand {
  Vec3 at{0, 0, 0};        // middle of the foot
  Vec3 size{10, 5, 40};    // world units, full extents
  float yaw = 0;           // degrees
};

struct TrackCameraSettings {
  float height = 40;       // world units above the start point
  float back = 40;         // world units behind the start, against the direction of travel
  float side = 50;         // world units outwards, away from the track's middle (negative: inwards)
  float lookAhead = 0;     // world units ahead of the start that the view centres on
  float fieldOfView = 50;  // degrees
};

struct SunSettings {
  float pitch = 50;        // degrees down from the horizon
  float yaw = -30;         // degrees
  float intensity = 1;
  Color color{1, 0.96f, 0.9f, 1};
};

struct TrackLayout {
  std::string file;                 // where it was read from (for messages)
  std::string name;                 // the track, e.g. "TheOval"
  float width = 16;                 // world units, edge to edge
  std::vector<Vec3> centre;         // closed loop of centre-line control points (at least 4)
  std::vector<Vec3> drivingLine;    // closed loop of racing-line control points (at least 4)
  float runOff = 7;                 // world units from the outer edge to the barrier
  float barrierHeight = 1.2f;       // world units
  float coneOffset = 2.5f;          // world units beyond the inner edge of a bend
  float coneSpacing = 7;            // world units between cones (0: none)
  float groundMargin = 80;          // world units of ground beyond the centre line's extent
  float wallMargin = 70;            // world units from the extent to the boundary walls
  float wallHeight = 2.5f;          // world units
  Color surfaceColor{0.23f, 0.24f, 0.26f, 1};
  Color groundColor{0.31f, 0.54f, 0.24f, 1};
  Color kerbColor{0.83f, 0.16f, 0.12f, 1};
  Color lineColor{0.91f, 0.82f, 0.48f, 1};
  Color barrierColor{0.18f, 0.37f, 0.66f, 1};
  Color skyColor{0.61f, 0.76f, 0.9f, 1};
  Color fogColor{0.71f, 0.8f, 0.88f, 1};
  Color ambient{0.45f, 0.48f, 0.52f, 1};
  float fogStart = 140;             // world units
  float fogEnd = 650;               // world units
  SunSettings sun;
  TrackCameraSettings trackCamera;
  ChaseCameraSettings chaseCamera;
  std::vector<SceneryTree> trees;
  std::vector<SceneryStand> stands;
};

enum class TravelDirection { Forward, Reverse }; // along or against the centre line's points

struct EventData {
  std::string scene;                // the event's scene name and best-medal key
  int number = 1;                   // 1..5, from the scene name
  std::string title;                // shown on the start panel
  std::string summary;              // one line under the title
  float startAt = 0;                // share of a lap along the centre line, 0..1
  TravelDirection direction = TravelDirection::Forward;
  float finishAt = 0;               // share of a lap along the centre line, 0..1
  int laps = 1;                     // crossings of the finish line that end the run
  StarTargets angle, line, speed, style;
  int32_t platinum = 11, gold = 9, silver = 6, bronze = 3; // least star totals per medal
  int32_t bronzeCoins = 0, silverCoins = 0, goldCoins = 0, platinumCoins = 0;
  Color incompleteColor{0.45f, 0.45f, 0.48f, 1}, bronzeColor{0.8f, 0.5f, 0.2f, 1},
      silverColor{0.78f, 0.8f, 0.85f, 1}, goldColor{1, 0.82f, 0.1f, 1}, platinumColor{0.8f, 0.95f, 1, 1};

  // Laps of travel from the start to the crossing that finishes the run.
  float RunLaps() const;
};

struct EventSet {
  std::string file;
  std::string track;                // must name the track file's track
  std::vector<EventData> events;
};

bool ParseTrackLayout(const std::string& text, const std::string& file, TrackLayout& out, std::string& error);
bool LoadTrackLayout(const std::string& path, TrackLayout& out, std::string& error);
bool ParseEventSet(const std::string& text, const std::string& file, EventSet& out, std::string& error);
bool LoadEventSet(const std::string& path, EventSet& out, std::string& error);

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
BuiltEventScene BuildEventScene(Engine& engine, ContentLibrary& content, const TrackLayout& track,
                                const EventData& event);

// The build index of an event scene: after "MainMenu" (0), five per track in the order the
// tracks open; -1 for a name that is no event of a known track.
int EventBuildIndex(const std::string& scene);

// Reads data/tracks/<track>.json and data/events/<track>.json and registers one scene per
// event. False (with one log line naming the file and the field) when either file is refused;
// nothing is registered then. `scenes` receives the registered events in file order.
bool RegisterEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content, const std::string& track,
                         std::vector<EventData>* scenes = nullptr);

} // namespace cs
