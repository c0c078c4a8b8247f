#include "content/TrackBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/SceneParts.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"

namespace cs {

namespace {

// Heights above the ground at which the flat layers lie, so that each draws over the last.
constexpr float kSurfaceLift = 0.05f;
constexpr float kKerbLift = 0.07f;
constexpr float kPaintLift = 0.08f;
constexpr float kSurfaceStep = 2.0f; // world units between the surface's cross sections

} // namespace

BuiltTrack BuildTrack(Engine& e, const TrackData& t) {
  BuiltTrack out;
  e.BeginBatch();
  GameObject& root = e.CreateObject("Track");
  out.root = &root;
  Transform* rt = &root.transform();

  // The driving line comes first: the surface is laid along its curve, not along the raw
  // control points, so the line always runs down the middle of the road.
  GameObject& lineObj = e.CreateObject("DrivingLine", rt);
  auto& line = lineObj.AddComponent<Spline>();
  line.SetPoints(t.CentrePoints(t.pointSpacing), t.closed);
  out.line = &line;
  GameObject& node = e.CreateObject("LineNode", rt);
  out.lineNode = &node;

  float len = line.Length();
  int n = std::max(8, int(std::ceil(len / kSurfaceStep)));
  std::vector<Vec3> centre;
  centre.reserve(size_t(n) + 1);
  for (int i = 0; i < n; ++i) centre.push_back(line.Evaluate(float(i) / float(n)));
  if (!t.closed) centre.push_back(line.Evaluate(1.0f));

  Bounds ext;
  ext.min = ext.max = centre.front();
  for (Vec3 p : centre) ext.Encapsulate(p);
  out.extent = ext;

  // Track surface, layer 12: what the suspension rays call "on track".
  RibbonOptions road;
  road.width = t.width;
  road.lift = kSurfaceLift;
  road.closed = t.closed;
  road.uvScale = 0.1f;
  MeshBuilder rb("track_surface");
  rb.AddRibbon(centre, road, t.surfaceColor);
  auto surfaceMesh = rb.BuildShared();
  GameObject& surface = MeshObject(e, "TrackSurface", rt, surfaceMesh, kTrackLayer);
  surface.AddComponent<MeshCollider>().mesh = surfaceMesh;

  // Kerbs and the painted line: looks only, no colliders.
  MeshBuilder kb("kerbs");
  for (float side : {-1.0f, 1.0f}) {
    RibbonOptions kerb;
    kerb.width = 1.2f;
    kerb.offset = side * (t.width * 0.5f - 0.6f);
    kerb.lift = kKerbLift;
    kerb.closed = t.closed;
    kerb.stripeLength = 3;
    kerb.stripeColor = colors::kConeStripe;
    kb.AddRibbon(centre, kerb, t.kerbColor);
  }
  MeshObject(e, "Kerbs", rt, kb.BuildShared(), kTrackLayer);
  RibbonOptions paint;
  paint.width = 0.35f;
  paint.lift = kPaintLift;
  paint.closed = t.closed;
  paint.stripeLength = 4;
  paint.stripeColor = t.surfaceColor; // gaps between the dashes
  MeshObject(e, "LinePaint", rt, std::make_shared<const Mesh>(MakeRibbon(centre, paint, t.lineColor)), kTrackLayer);

  // Off-track ground, layer 13: a flat slab whose top is y = 0.
  Vec3 mid = ext.center();
  Vec3 size = ext.size();
  float gx = size.x + 2 * t.groundMargin, gz = size.z + 2 * t.groundMargin;
  GameObject& ground = MeshObject(e, "Ground", rt,
                                     std::make_shared<const Mesh>(MakeGrid({gx, gz}, 24, 24, t.groundColor)), kOffTrackLayer);
  ground.transform().localPosition = {mid.x, 0, mid.z};
  auto& gc = ground.AddComponent<BoxCollider>();
  gc.size = {gx, 2, gz};
  gc.center = {0, -1, 0};

  // Boundary walls, layer 14: a rectangle around the line, so no car leaves the ground.
  BuildBoundaryWalls(e, rt, ext, t.wallMargin, t.wallHeight);

  // Cones inside the bends, layer 15.
  int k = 0;
  for (Vec3 p : t.ConePoints()) BuildCone(e, rt, std::to_string(k++), p);

  // Start point and its line across the road.
  Vec3 start = line.Evaluate(len > 0 ? std::clamp(t.startDistance / len, 0.0f, 1.0f) : 0.0f);
  Vec3 tan = line.Tangent(len > 0 ? std::clamp(t.startDistance / len, 0.0f, 1.0f) : 0.0f);
  out.startHeading = std::atan2(tan.x, tan.z) * kRad2Deg;
  GameObject& sp = e.CreateObject("StartPoint", rt);
  sp.transform().localPosition = {start.x, 0, start.z};
  sp.transform().localRotation = Euler(0, out.startHeading, 0);
  out.startPoint = &sp.transform();
  GameObject& sl = MeshObject(e, "StartLine", &sp.transform(),
                                 std::make_shared<const Mesh>(MakeBox({t.width, 0.02f, 1.2f}, colors::kConeStripe)),
                                 kTrackLayer);
  sl.transform().localPosition = {0, kPaintLift, 3.0f};

  e.EndBatch();
  return out;
}

} // namespace cs
