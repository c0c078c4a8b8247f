#pragma once
// A track's authored layout, read from data/tracks/<name>.json: the centre line as a chain of
// straights and arcs from a start placement, the width, the scenery margins and colours.
// The builder (TrackBuilder) turns it into the surface, the ground, walls, cones and the
// "DrivingLine" spline. A malformed file is refused with one message naming the file and
// the field, like the car files.
#include <string>
#include <vector>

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

struct TrackData {
  std::string file;               // where it was read from (for messages)
  std::string name;
  float width = 20;               // world units, edge to edge
  Vec3 origin{0, 0, 0};           // where the centre line begins
  float heading = 0;              // degrees of yaw there (0: +z)
  bool closed = true;             // a loop: the segments must end where they began
  std::vector<TrackSegment> segments;
  float pointSpacing = 10;        // world units between the spline's control points
  float startDistance = 10;       // world units along the line to the start point
  float groundMargin = 120;       // world units of off-track ground beyond the line's extent
  float wallMargin = 70;          // world units from the line's extent to the boundary walls
  float wallHeight = 2;           // world units
  float coneSpacing = 9;          // world units between cones inside the arcs (0: none)
  float coneOffset = 3;           // world units beyond the inner edge
  Color surfaceColor{0.23f, 0.24f, 0.26f, 1};
  Color groundColor{0.32f, 0.52f, 0.25f, 1};
  Color kerbColor{0.85f, 0.12f, 0.1f, 1};
  Color lineColor{0.95f, 0.8f, 0.2f, 1};

  // The centre line, one point every `spacing` world units or closer (arcs keep their
  // shape); a closed line does not repeat its first point at the end.
  std::vector<Vec3> CentrePoints(float spacing) const;
  // Where the last segment ends, relative to the origin (for the closing check).
  Vec3 EndPoint() const;
  float TotalLength() const;
  // Cone spots: inside every arc, `coneOffset` beyond the inner edge, `coneSpacing` apart.
  std::vector<Vec3> ConePoints() const;
};

bool ParseTrackData(const std::string& text, const std::string& file, TrackData& out, std::string& error);
bool LoadTrackData(const std::string& path, TrackData& out, std::string& error);

} // namespace cs
