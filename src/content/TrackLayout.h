#pragma once
// A track, read from data/tracks/<name>.json. One format serves every track scene:
//   name, title          the track's name (the events' prefix) and its display title (a text id)
//   width                world units, edge to edge
//   centre | segments    the closed centre line: control points, or straights and arcs from
//                        an origin and heading, expanded into points at load
//   drivingLine          the racing line's control points (absent: the centre line itself);
//                        scripts/tracks.py works it out for a track of segments
//   barrier, kerbs, cones, ground, walls: what stands beside the road
//   colors, fog, sun, trackCamera, chaseCamera, trees, stands, blocks: looks
// A malformed file is refused as a whole with one message naming the file and the field.
// Every number has a range, and the geometry derived from the file (the expanded points,
// the track's length, the loop's closing gap) is checked too, so no file can make the
// builder sample without bound.
#include <string>
#include <vector>

#include "content/SceneParts.h"
#include "engine/core/Math.h"

namespace cs {

// A straight (angle 0) of `length`, or an arc of `radius` turning `angle` degrees: positive
// to the right (clockwise seen from above), negative to the left.
struct TrackSegment {
  float length = 0; // world units, straights
  float radius = 0; // world units, arcs
  float angle = 0;  // degrees, arcs
  bool isArc() const { return angle != 0; }
};

struct SceneryTree {
  Vec3 at{0, 0, 0};  // foot of the trunk
  float height = 6;  // world units
};

struct SceneryStand {
  Vec3 at{0, 0, 0};        // middle of the foot
  Vec3 size{10, 5, 40};    // world units, full extents
  float yaw = 0;           // degrees
};

// A plain building or landmark: a box standing on the ground, with an optional spire.
struct SceneryBlock {
  Vec3 at{0, 0, 0};        // middle of the foot
  Vec3 size{10, 10, 10};   // world units, full extents
  float yaw = 0;           // degrees
  float spire = 0;         // world units of pointed roof above the box (0: flat roof)
  Color color{0.7f, 0.7f, 0.72f, 1};
};

struct TrackCameraSettings {
  float height = 40;       // world units above the start point
  float back = 40;         // world units behind the start, against the direction of travel
  float side = 50;         // world units outwards, away from the track's middle (negative: inwards)
  float lookAhead = 0;     // world units ahead of the start that the view centres on
  float lookAcross = 0;    // ... and towards the track's middle (a landmark in the infield)
  float fieldOfView = 50;  // degrees
};

struct SunSettings {
  float pitch = 50;        // degrees down from the horizon
  float yaw = -30;         // degrees
  float intensity = 1;
  Color color{1, 0.96f, 0.9f, 1};
};

// Limits of the geometry a file can ask for; the parser refuses anything beyond them and
// the builder never samples more.
inline constexpr float kMaxCoordinate = 5000;     // world units from the origin
inline constexpr float kMaxTrackLength = 20000;   // world units round the loop
inline constexpr size_t kMaxTrackPoints = 4000;   // control points of a line
inline constexpr int kMaxSegmentPoints = 500;     // points one straight or arc expands into

struct TrackLayout {
  std::string file;                 // where it was read from (for messages)
  std::string name;                 // the track, e.g. "TheOval"
  std::string title;                // text id of the display title, e.g. "track.TheOval.title"
  float width = 16;                 // world units, edge to edge

  // The centre line: the points as read, or expanded from the segments at load.
  std::vector<Vec3> centre;         // closed loop of control points (at least 4)
  std::vector<TrackSegment> segments; // empty when the file gives points
  Vec3 origin{0, 0, 0};             // segments: where the centre line begins
  float heading = 0;                // segments: degrees of yaw there (0: +z)
  float pointSpacing = 10;          // segments: world units between expanded points

  std::vector<Vec3> drivingLine;    // closed loop of racing-line points; empty: the centre line
  float startDistance = 0;          // world units along the centre line where a scene without
                                    // an event (the test ground) starts the car

  bool barrier = true;              // a barrier beyond the outer edge, all the way round
  float runOff = 7;                 // world units from the outer edge to the barrier
  float barrierHeight = 1.2f;       // world units
  float kerbWidth = 1.2f;           // world units, on both edges of every bend (0: none)
  float coneOffset = 2.5f;          // world units beyond the inner edge of a bend
  float coneSpacing = 7;            // world units between cones (0: none)
  float groundMargin = 80;          // world units of ground beyond the centre line's extent
  float wallMargin = 70;            // world units from the extent to the boundary walls
  float wallHeight = 2.5f;          // world units

  Color surfaceColor{0.23f, 0.24f, 0.26f, 1};
  Color groundColor{0.31f, 0.54f, 0.24f, 1};
  Color kerbColor{0.83f, 0.16f, 0.12f, 1};
  Color lineColor{0.91f, 0.82f, 0.48f, 1};   // the racing line, painted faintly over the road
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
  std::vector<SceneryBlock> blocks;

  // The racing line's points, or the centre line's when the file gives none.
  const std::vector<Vec3>& RacingPoints() const { return drivingLine.empty() ? centre : drivingLine; }

  // Segment helpers (the file's segments, from origin and heading):
  // the centre line, one point every `spacing` world units or closer (arcs keep their shape,
  // no segment gives more than kMaxSegmentPoints); the first point is not repeated at the end.
  std::vector<Vec3> CentrePoints(float spacing) const;
  // Where the last segment ends (for the closing check).
  Vec3 EndPoint() const;
  float TotalLength() const;
  // Cone spots: inside every arc, `coneOffset` beyond the inner edge, `coneSpacing` apart.
  std::vector<Vec3> ConePoints() const;
};

bool ParseTrackLayout(const std::string& text, const std::string& file, TrackLayout& out, std::string& error);
bool LoadTrackLayout(const std::string& path, TrackLayout& out, std::string& error);

// Bounds on the length a spline (engine/spline) measures round the closed loop through
// `pts`, found without sampling it: the points' own polygon from below (the samples pass
// through every point), each segment's cubic control polygon from above. False when two
// knots of a segment fall together in float (the curve may not be a number there).
bool LoopLengthBounds(const std::vector<Vec3>& pts, double& lo, double& hi);

} // namespace cs
