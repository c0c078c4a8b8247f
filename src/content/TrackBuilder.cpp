// Sections: sampling the loop · scenery · the builder.
#include "content/TrackBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "content/SceneParts.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "engine/spline/Spline.h"
#include "platform/Layers.h"

namespace cs {

struct TrackSample {
  Vec3 p;        // point on the line
  Vec3 t;        // unit tangent, horizontal
  float turn;    // degrees of heading per world unit, positive to the right
};

struct TrackBuildCache::Geometry {
  std::vector<TrackSample> samples;
  std::shared_ptr<const Mesh> surface, kerbs, ground, barrier; // kerbs, barrier: null when the layout has none
};

namespace {

using Sample = TrackSample;

constexpr float kSampleStep = 2.0f;   // world units between the road's cross sections
constexpr float kBendRate = 0.5f;     // degrees of heading per world unit that make a bend

// --- sampling the loop ---------------------------------------------------------------------


// The closed line every `step` world units (never more than kMaxTrackSamples cross sections),
// with its tangent and rate of turn.
std::vector<Sample> SampleLoop(const Spline& s, float step) {
  float len = s.Length();
  float want = std::ceil(len / step);
  int n = want >= 8 ? int(std::min(want, float(kMaxTrackSamples))) : 8; // NaN takes 8
  std::vector<Sample> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float u = float(i) / float(n);
    Vec3 t = Flat(s.Tangent(u));
    if (!(glm::length(t) >= 1e-4f)) t = vec3::forward;
    out[size_t(i)] = {s.Evaluate(u), glm::normalize(t), 0};
  }
  float ds = len / float(n);
  for (int i = 0; i < n; ++i) {
    const Sample& a = out[size_t((i + n - 1) % n)];
    const Sample& b = out[size_t((i + 1) % n)];
    out[size_t(i)].turn = ds > 0 ? DeltaAngle(YawOf(a.t), YawOf(b.t)) / (2 * ds) : 0;
  }
  return out;
}

// +1 when the loop's outside lies to the right of the direction of its points.
float OutsideSign(const std::vector<Sample>& samples) {
  float total = 0;
  for (const Sample& s : samples) total += s.turn;
  return total < 0 ? 1.0f : -1.0f; // turning left all the way round: the inside is on the left
}

const Sample& At(const std::vector<Sample>& s, int i) {
  int n = int(s.size());
  return s[size_t(((i % n) + n) % n)];
}

// Contiguous runs of bend samples, as index ranges [first, last] (wrapping allowed).
std::vector<std::pair<int, int>> BendRuns(const std::vector<Sample>& s) {
  int n = int(s.size());
  auto bend = [&](int i) { return std::abs(At(s, i).turn) > kBendRate; };
  int start = 0;
  while (start < n && bend(start)) ++start; // begin on a straight so no run is cut at the seam
  std::vector<std::pair<int, int>> runs;
  if (start == n) {
    runs.push_back({0, n - 1});
    return runs;
  }
  for (int k = 0; k < n; ++k) {
    int i = start + k;
    if (!bend(i)) continue;
    int j = i;
    while (k + 1 < n && bend(j + 1)) {
      ++j;
      ++k;
    }
    runs.push_back({i, j});
  }
  return runs;
}

// Cone spots beyond the inner edge of every bend: a track made of arcs knows its bends
// exactly; a track of control points finds them by the rate of turn.
std::vector<Vec3> ConeSpots(const TrackLayout& t, const std::vector<Sample>& samples, float len) {
  if (t.coneSpacing <= 0) return {};
  if (!t.segments.empty()) return t.ConePoints();
  std::vector<Vec3> spots;
  int every = std::max(1, int(std::round(t.coneSpacing / (len / float(samples.size())))));
  for (auto [first, last] : BendRuns(samples)) {
    for (int i = first; i <= last; i += every) {
      const Sample& s = At(samples, i);
      float inside = s.turn > 0 ? 1.0f : -1.0f; // turning right: the inside is on the right
      Vec3 p = s.p + RightOf(s.t) * ((t.width * 0.5f + t.coneOffset) * inside);
      spots.push_back({p.x, 0, p.z});
    }
  }
  return spots;
}

// --- scenery -------------------------------------------------------------------------------

void BuildScenery(Engine& e, Transform* root, const TrackLayout& t) {
  if (!t.trees.empty()) {
    MeshBuilder tb("trees");
    const Color trunk{0.38f, 0.26f, 0.16f, 1}, leaves{0.17f, 0.4f, 0.18f, 1};
    for (const SceneryTree& tree : t.trees) {
      float h = tree.height;
      tb.AddBox(tree.at + Vec3(0, h * 0.15f, 0), {h * 0.08f, h * 0.3f, h * 0.08f}, trunk);
      tb.AddCone(tree.at + Vec3(0, h * 0.25f, 0), h * 0.28f, h * 0.75f, 8, leaves);
    }
    MeshObject(e, "Trees", root, tb.BuildShared(), 0);
  }
  int k = 0;
  for (const SceneryStand& s : t.stands) {
    // Stepped seating rising away from the track, under a roof on posts.
    MeshBuilder sb("stand");
    const int steps = 4;
    Color seat{0.72f, 0.72f, 0.75f, 1}, roof{0.85f, 0.2f, 0.16f, 1}, post{0.3f, 0.3f, 0.32f, 1};
    for (int i = 0; i < steps; ++i) {
      float depth = s.size.x * float(steps - i) / float(steps);
      float h = s.size.y * 0.6f * float(i + 1) / float(steps);
      sb.AddBox({(s.size.x - depth) * 0.5f, h * 0.5f, 0}, {depth, h, s.size.z}, seat);
    }
    sb.AddBox({0, s.size.y, 0}, {s.size.x * 1.05f, 0.3f, s.size.z * 1.02f}, roof);
    for (float z : {-0.48f, 0.0f, 0.48f})
      sb.AddBox({s.size.x * 0.45f, s.size.y * 0.5f, z * s.size.z}, {0.3f, s.size.y, 0.3f}, post);
    GameObject& o = MeshObject(e, "Stand_" + std::to_string(k++), root, sb.BuildShared(), 0);
    o.transform().localPosition = s.at;
    // The seating faces the track: its low side is on -x, turned by the authored yaw, and a
    // stand on the -x side of the middle is mirrored round.
    float yaw = s.yaw + (s.at.x < 0 ? 180.0f : 0.0f);
    o.transform().localRotation = Euler(0, yaw, 0);
  }
  // Buildings and landmarks: one mesh for all of them, with windows as darker bands.
  if (!t.blocks.empty()) {
    MeshBuilder bb("blocks");
    for (const SceneryBlock& b : t.blocks) {
      bb.SetTransform(glm::translate(Mat4(1.0f), b.at) * glm::mat4_cast(Euler(0, b.yaw, 0)));
      bb.AddBox({0, b.size.y * 0.5f, 0}, b.size, b.color);
      Color band{b.color.r * 0.55f, b.color.g * 0.6f, b.color.b * 0.7f, 1};
      int floors = std::min(60, int(b.size.y / 4));
      for (int f = 1; f < floors; ++f)
        bb.AddBox({0, float(f) * 4 - 1.2f, 0}, {b.size.x + 0.1f, 1.0f, b.size.z + 0.1f}, band);
      if (b.spire > 0)
        bb.AddCone({0, b.size.y, 0}, std::min(b.size.x, b.size.z) * 0.5f, b.spire, 8, b.color);
    }
    MeshObject(e, "Blocks", root, bb.BuildShared(), 0);
  }
}

} // namespace

// --- the builder ---------------------------------------------------------------------------

BuiltTrack BuildTrack(Engine& e, const TrackLayout& t, bool reverse, TrackBuildCache* cache) {
  BuiltTrack out;
  // Made on the first build (or every build without a cache), then taken from the cache.
  const TrackBuildCache::Geometry* kept = cache ? cache->centre.get() : nullptr;
  auto made = kept ? nullptr : std::make_shared<TrackBuildCache::Geometry>();
  e.BeginBatch();
  GameObject& root = e.CreateObject("Track");
  out.root = &root;
  Transform* rt = &root.transform();

  // Lines first: the road is laid along the centre line's curve, and the racing line runs
  // the way the scene is driven (the car's projector and the bot follow its direction).
  GameObject& centreObj = e.CreateObject("CentreLine", rt);
  Spline& centre = centreObj.AddComponent<Spline>();
  centre.SetPoints(t.centre, true);
  out.centreLine = &centre;
  GameObject& lineObj = e.CreateObject("DrivingLine", rt);
  Spline& racing = lineObj.AddComponent<Spline>();
  std::vector<Vec3> racingPoints = t.RacingPoints();
  if (reverse) std::reverse(racingPoints.begin(), racingPoints.end());
  racing.SetPoints(racingPoints, true);
  out.drivingLine = &racing;
  out.lineNode = &e.CreateObject("LineNode", rt);

  const float len = centre.Length();
  out.length = len;
  if (made) made->samples = SampleLoop(centre, kSampleStep);
  const std::vector<Sample>& samples = kept ? kept->samples : made->samples;
  const float outside = OutsideSign(samples);
  out.outside = outside;
  const float half = t.width * 0.5f;
  std::vector<Vec3> centrePts;
  centrePts.reserve(samples.size());
  for (const Sample& s : samples) centrePts.push_back(s.p);
  Bounds ext;
  ext.min = ext.max = centrePts.front();
  for (Vec3 p : centrePts) ext.Encapsulate(p);
  out.extent = ext;
  const Vec3 mid = ext.center();

  // Track surface, layer 12: what the suspension rays call "on track".
  RibbonOptions road;
  road.width = t.width;
  road.lift = kSurfaceLift;
  road.closed = true;
  road.uvScale = 0.1f;
  if (made) {
    MeshBuilder rb("track_surface");
    rb.AddRibbon(centrePts, road, t.surfaceColor);
    made->surface = rb.BuildShared();
  }
  auto surfaceMesh = kept ? kept->surface : made->surface;
  GameObject& surface = MeshObject(e, "TrackSurface", rt, surfaceMesh, layers::kTrackSurface);
  surface.AddComponent<MeshCollider>().mesh = surfaceMesh;

  // Kerbs on both edges of every bend; looks only.
  if (t.kerbWidth > 0 && made) {
    MeshBuilder kb("kerbs");
    for (auto [first, last] : BendRuns(samples)) {
      std::vector<Vec3> run;
      for (int i = first - 2; i <= last + 2; ++i) run.push_back(At(samples, i).p);
      for (float side : {-1.0f, 1.0f}) {
        RibbonOptions kerb;
        kerb.width = t.kerbWidth;
        kerb.offset = side * (half - t.kerbWidth * 0.5f);
        kerb.lift = kKerbLift;
        kerb.stripeLength = 3;
        kerb.stripeColor = colors::kConeStripe;
        kb.AddRibbon(run, kerb, t.kerbColor);
      }
    }
    made->kerbs = kb.BuildShared();
  }
  if (t.kerbWidth > 0) MeshObject(e, "Kerbs", rt, kept ? kept->kerbs : made->kerbs, layers::kTrackSurface);

  // The racing line, painted faintly: dashes a little lighter than the road.
  std::shared_ptr<const Mesh> paintMesh = cache ? cache->paint[reverse ? 1 : 0] : nullptr;
  if (!paintMesh) {
    std::vector<Sample> ls = SampleLoop(racing, kSampleStep);
    std::vector<Vec3> pts;
    pts.reserve(ls.size());
    for (const Sample& s : ls) pts.push_back(s.p);
    RibbonOptions paint;
    paint.width = 0.45f;
    paint.lift = kPaintLift;
    paint.closed = true;
    paint.stripeLength = 3;
    paint.stripeColor = t.surfaceColor;
    Color faint{t.surfaceColor.r + (t.lineColor.r - t.surfaceColor.r) * 0.55f,
                t.surfaceColor.g + (t.lineColor.g - t.surfaceColor.g) * 0.55f,
                t.surfaceColor.b + (t.lineColor.b - t.surfaceColor.b) * 0.55f, 1};
    paintMesh = std::make_shared<const Mesh>(MakeRibbon(pts, paint, faint));
    if (cache) cache->paint[reverse ? 1 : 0] = paintMesh;
  }
  MeshObject(e, "LinePaint", rt, paintMesh, layers::kTrackSurface);

  // Off-track ground, layer 13: a flat slab whose top is y = 0.
  Vec3 size = ext.size();
  float gx = size.x + 2 * t.groundMargin, gz = size.z + 2 * t.groundMargin;
  if (made) made->ground = std::make_shared<const Mesh>(MakeGrid({gx, gz}, 24, 24, t.groundColor));
  GameObject& ground = MeshObject(e, "Ground", rt, kept ? kept->ground : made->ground, layers::kOffTrack);
  ground.transform().localPosition = {mid.x, 0, mid.z};
  auto& gc = ground.AddComponent<BoxCollider>();
  gc.size = {gx, 2, gz};
  gc.center = {0, -1, 0};

  // The barrier, layer 14: a chain of boxes beyond the outer edge, all the way round. One
  // mesh draws it; the boxes only collide.
  if (t.barrier) {
    GameObject& barrier = e.CreateObject("Barrier", rt);
    barrier.layer = layers::kObstacle;
    MeshBuilder bb("barrier");
    const float thick = 0.8f;
    const float reach = half + t.runOff + thick * 0.5f;
    const int n = int(samples.size());
    auto at = [&](int i) {
      const Sample& s = At(samples, i);
      return s.p + RightOf(s.t) * (reach * outside);
    };
    auto yawAt = [&](int i) { return YawOf(At(samples, i).t); };
    auto box = [&](Vec3 pa, Vec3 pb, float extra, Vec3& c, Vec3& boxSize, float& yaw) {
      Vec3 d = Flat(pb - pa);
      c = (pa + pb) * 0.5f;
      c.y = t.barrierHeight * 0.5f;
      yaw = YawOf(d);
      boxSize = {thick, t.barrierHeight, glm::length(d) + extra};
      return glm::length(d) > 0.1f;
    };
    // The painted blocks: about 6 world units each, alternating colours.
    for (int i = 0, k = 0; made && i < n; i += 3, ++k) {
      Vec3 c, sz;
      float yaw;
      if (!box(at(i), at(i + 3), 0.05f, c, sz, yaw)) continue;
      bb.SetTransform(glm::translate(Mat4(1.0f), c) * glm::mat4_cast(Euler(0, yaw, 0)));
      bb.AddBox(vec3::zero, sz, (k & 1) ? colors::kConeStripe : t.barrierColor);
    }
    // The colliding boxes: as long as the barrier runs straight enough (a few degrees of
    // bend, at most 60 units), overlapping a little so the chain has no gap.
    int first = 0;
    while (first < n && std::abs(samples[size_t(first)].turn) > kBendRate) ++first;
    if (first == n) first = 0;
    int k = 0;
    for (int i = first; i < first + n;) {
      int j = i + 1;
      float arc = 0;
      while (j < first + n && std::abs(DeltaAngle(yawAt(i), yawAt(j + 1))) <= 6.0f && arc < 60) {
        arc += glm::length(at(j + 1) - at(j));
        ++j;
      }
      Vec3 c, sz;
      float yaw;
      if (box(at(i), at(j), 0.6f, c, sz, yaw)) {
        GameObject& seg = e.CreateObject("Barrier_" + std::to_string(k++), &barrier.transform());
        seg.layer = layers::kObstacle;
        seg.transform().localPosition = c;
        seg.transform().localRotation = Euler(0, yaw, 0);
        seg.AddComponent<BoxCollider>().size = sz;
      }
      i = j;
    }
    if (made) made->barrier = bb.BuildShared();
    barrier.AddComponent<MeshRenderer>().mesh = kept ? kept->barrier : made->barrier;
  }

  // Boundary walls, layer 14: a rectangle round everything, so no car leaves the ground.
  BuildBoundaryWalls(e, rt, ext, t.wallMargin, t.wallHeight);

  // Cones beyond the inner edge of every bend, layer 15: light bodies a car knocks over.
  int k = 0;
  for (Vec3 p : ConeSpots(t, samples, len)) BuildCone(e, rt, std::to_string(k++), p);

  BuildScenery(e, rt, t);
  if (cache && made) cache->centre = std::move(made);

  // Light, sky and fog.
  GameObject& sun = e.CreateObject("Directional Light");
  sun.transform().localRotation = Euler(t.sun.pitch, t.sun.yaw, 0);
  Light& light = sun.AddComponent<Light>();
  light.color = t.sun.color;
  light.intensity = t.sun.intensity;
  out.sun = &light;
  e.renderSettings.ambient = t.ambient;
  e.renderSettings.fog = true;
  e.renderSettings.fogColor = t.fogColor;
  e.renderSettings.fogStart = t.fogStart;
  e.renderSettings.fogEnd = t.fogEnd;

  e.EndBatch();
  return out;
}

} // namespace cs
