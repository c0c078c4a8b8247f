// Sections: track file · event file · geometry helpers · the scene builder · registration.
#include "content/EventScene.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "content/CarData.h"
#include "content/CarTemplate.h"
#include "content/ContentLibrary.h"
#include "content/screens/TrackScreen.h"
#include "content/FieldReader.h"
#include "content/FinishGate.h"
#include "content/SceneParts.h"
#include "content/TrackBuilder.h"
#include "driving/FollowCam.h"
#include "engine/core/MeshBuilder.h"
#include "engine/physics/Physics.h"
#include "events/EndTrigger.h"
#include "events/EventManager.h"
#include "events/LineManager.h"
#include "platform/StoreKeys.h"
#include "engine/spline/Spline.h"

namespace cs {

using content::FieldReader;
using content::json;
using Range = FieldReader::Range;

// --- track file ----------------------------------------------------------------------------

namespace {

void ReadPoints(FieldReader& r, const json& root, const char* key, std::vector<Vec3>& out) {
  const json* a = r.Array(root, "", key, 4);
  if (!a) return;
  out.clear();
  for (size_t i = 0; i < a->size() && r.ok(); ++i) {
    std::string p = std::string(key) + "[" + std::to_string(i) + "]";
    Vec3 v{0, 0, 0};
    r.Vector3((*a)[i], p, v);
    if (r.ok() && !out.empty() && glm::length(v - out.back()) < 0.5f) r.Fail(p, "must lie at least 0.5 units from the point before it");
    out.push_back(v);
  }
  if (r.ok() && glm::length(out.back() - out.front()) < 0.5f)
    r.Fail(std::string(key) + "[" + std::to_string(out.size() - 1) + "]",
           "must not repeat the first point (the loop closes by itself)");
}

} // namespace

bool ParseTrackLayout(const std::string& text, const std::string& file, TrackLayout& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, TrackLayout& t) {
    r.String(root, "", "name", t.name);
    r.Number(root, "", "width", t.width, Range::Positive);
    ReadPoints(r, root, "centre", t.centre);
    ReadPoints(r, root, "drivingLine", t.drivingLine);
    r.OptionalNumber(root, "", "runOff", t.runOff, Range::NonNegative);
    r.OptionalNumber(root, "", "barrierHeight", t.barrierHeight, Range::Positive);
    r.OptionalNumber(root, "", "coneOffset", t.coneOffset, Range::NonNegative);
    r.OptionalNumber(root, "", "coneSpacing", t.coneSpacing, Range::NonNegative);
    r.OptionalNumber(root, "", "groundMargin", t.groundMargin, Range::NonNegative);
    r.OptionalNumber(root, "", "wallMargin", t.wallMargin, Range::NonNegative);
    r.OptionalNumber(root, "", "wallHeight", t.wallHeight, Range::Positive);
    if (r.ok() && t.coneSpacing > 0 && t.coneSpacing < 1) r.Fail("coneSpacing", "must be 0 (no cones) or at least 1");
    if (r.ok() && t.wallMargin < t.width * 0.5f + t.runOff + 2)
      r.Fail("wallMargin", "must leave the boundary walls outside the barrier");

    if (r.ok() && root.contains("colors")) {
      if (const json* c = r.Object(root, "", "colors")) {
        content::OptionalColourText(r, *c, "colors", "surface", t.surfaceColor);
        content::OptionalColourText(r, *c, "colors", "ground", t.groundColor);
        content::OptionalColourText(r, *c, "colors", "kerb", t.kerbColor);
        content::OptionalColourText(r, *c, "colors", "line", t.lineColor);
        content::OptionalColourText(r, *c, "colors", "barrier", t.barrierColor);
        content::OptionalColourText(r, *c, "colors", "sky", t.skyColor);
        content::OptionalColourText(r, *c, "colors", "fog", t.fogColor);
        content::OptionalColourText(r, *c, "colors", "ambient", t.ambient);
      }
    }
    if (r.ok() && root.contains("fog")) {
      if (const json* f = r.Object(root, "", "fog")) {
        r.Number(*f, "fog", "start", t.fogStart, Range::NonNegative);
        r.Number(*f, "fog", "end", t.fogEnd, Range::Positive);
        if (r.ok() && t.fogEnd <= t.fogStart) r.Fail("fog.end", "must lie beyond fog.start");
      }
    }
    if (r.ok() && root.contains("sun")) {
      if (const json* s = r.Object(root, "", "sun")) {
        r.Number(*s, "sun", "pitch", t.sun.pitch);
        r.Number(*s, "sun", "yaw", t.sun.yaw);
        r.Number(*s, "sun", "intensity", t.sun.intensity, Range::NonNegative);
        content::OptionalColourText(r, *s, "sun", "color", t.sun.color);
      }
    }
    if (const json* c = r.Object(root, "", "trackCamera")) {
      r.Number(*c, "trackCamera", "height", t.trackCamera.height, Range::Positive);
      r.Number(*c, "trackCamera", "back", t.trackCamera.back);
      r.Number(*c, "trackCamera", "side", t.trackCamera.side);
      r.OptionalNumber(*c, "trackCamera", "lookAhead", t.trackCamera.lookAhead);
      r.Number(*c, "trackCamera", "fieldOfView", t.trackCamera.fieldOfView, Range::Positive);
      if (r.ok() && t.trackCamera.fieldOfView >= 170) r.Fail("trackCamera.fieldOfView", "must be below 170 degrees");
    }
    if (const json* c = r.Object(root, "", "chaseCamera")) {
      r.Number(*c, "chaseCamera", "height", t.chaseCamera.height, Range::Positive);
      r.Number(*c, "chaseCamera", "speed", t.chaseCamera.speed, Range::Positive);
      r.Number(*c, "chaseCamera", "offset", t.chaseCamera.offset, Range::NonNegative);
      r.Number(*c, "chaseCamera", "pitch", t.chaseCamera.pitch);
      r.Number(*c, "chaseCamera", "fieldOfView", t.chaseCamera.fieldOfView, Range::Positive);
      if (r.ok() && t.chaseCamera.fieldOfView >= 170) r.Fail("chaseCamera.fieldOfView", "must be below 170 degrees");
    }
    if (r.ok() && root.contains("trees")) {
      if (const json* a = r.Array(root, "", "trees", 0)) {
        for (size_t i = 0; i < a->size() && r.ok(); ++i) {
          std::string p = "trees[" + std::to_string(i) + "]";
          if (!(*a)[i].is_object()) {
            r.Fail(p, "must be an object");
            break;
          }
          SceneryTree tree;
          r.Vector3((*a)[i], p, "at", tree.at);
          r.Number((*a)[i], p, "height", tree.height, Range::Positive);
          t.trees.push_back(tree);
        }
      }
    }
    if (r.ok() && root.contains("stands")) {
      if (const json* a = r.Array(root, "", "stands", 0)) {
        for (size_t i = 0; i < a->size() && r.ok(); ++i) {
          std::string p = "stands[" + std::to_string(i) + "]";
          if (!(*a)[i].is_object()) {
            r.Fail(p, "must be an object");
            break;
          }
          SceneryStand s;
          r.Vector3((*a)[i], p, "at", s.at);
          r.Vector3((*a)[i], p, "size", s.size);
          r.Number((*a)[i], p, "yaw", s.yaw);
          if (r.ok() && (s.size.x <= 0 || s.size.y <= 0 || s.size.z <= 0)) r.Fail(p + ".size", "must be above 0 in every axis");
          t.stands.push_back(s);
        }
      }
    }
  });
}

bool LoadTrackLayout(const std::string& path, TrackLayout& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseTrackLayout);
}

// --- event file ----------------------------------------------------------------------------

float EventData::RunLaps() const {
  float gap = direction == TravelDirection::Forward ? finishAt - startAt : startAt - finishAt;
  gap -= std::floor(gap);
  return gap + float(laps - 1);
}

namespace {

// Shortest share of a lap between two points of the loop.
float LoopGap(float a, float b) {
  float g = std::abs(a - b);
  g -= std::floor(g);
  return std::min(g, 1.0f - g);
}

// Higher is better for the angle: the targets rise from one star to three. Lower is better
// for the line and the time: they fall.
enum class Order { Rising, Falling, Free };

void ReadTargets(FieldReader& r, const json& obj, const std::string& path, const char* key, StarTargets& out, Order order) {
  const json* a = r.Array(obj, path, key, 3);
  if (!a) return;
  std::string p = FieldReader::Join(path, key);
  if (a->size() != 3) return r.Fail(p, "must hold 3 numbers (one, two and three stars)");
  float v[3] = {0, 0, 0};
  for (size_t i = 0; i < 3 && r.ok(); ++i) {
    std::string pi = p + "[" + std::to_string(i) + "]";
    if (!(*a)[i].is_number()) return r.Fail(pi, "must be a number");
    double d = (*a)[i].get<double>();
    if (!std::isfinite(d)) return r.Fail(pi, "must be a finite number");
    if (d < 0) return r.Fail(pi, "must not be negative");
    v[i] = float(d);
  }
  if (order == Order::Rising && !(v[0] <= v[1] && v[1] <= v[2])) return r.Fail(p, "must rise from one star to three");
  if (order == Order::Falling && !(v[0] >= v[1] && v[1] >= v[2])) return r.Fail(p, "must fall from one star to three");
  out = {v[0], v[1], v[2]};
}

// "<Track>_Event_<n>" with n from 1 to 5.
bool EventNumber(const std::string& scene, const std::string& track, int& n) {
  std::string prefix = track + "_Event_";
  if (scene.size() != prefix.size() + 1 || scene.compare(0, prefix.size(), prefix) != 0) return false;
  char c = scene.back();
  if (c < '1' || c > '0' + keys::kEventsPerTrack) return false;
  n = c - '0';
  return true;
}

void ReadEvent(FieldReader& r, const json& e, const std::string& p, const std::string& track, EventData& ev) {
  r.String(e, p, "scene", ev.scene);
  if (r.ok() && !EventNumber(ev.scene, track, ev.number))
    r.Fail(p + ".scene", "must be \"" + track + "_Event_\" followed by 1 to " + std::to_string(keys::kEventsPerTrack));
  r.String(e, p, "title", ev.title);
  r.String(e, p, "summary", ev.summary, true);

  if (const json* s = r.Object(e, p, "start")) {
    std::string sp = p + ".start";
    r.Number(*s, sp, "at", ev.startAt, Range::NonNegative);
    if (r.ok() && ev.startAt >= 1) r.Fail(sp + ".at", "must be a share of a lap, below 1");
    std::string dir;
    r.String(*s, sp, "direction", dir);
    if (r.ok()) {
      if (dir == "forward")
        ev.direction = TravelDirection::Forward;
      else if (dir == "reverse")
        ev.direction = TravelDirection::Reverse;
      else
        r.Fail(sp + ".direction", "must be \"forward\" or \"reverse\"");
    }
  }
  if (const json* f = r.Object(e, p, "finish")) {
    std::string fp = p + ".finish";
    r.Number(*f, fp, "at", ev.finishAt, Range::NonNegative);
    if (r.ok() && ev.finishAt >= 1) r.Fail(fp + ".at", "must be a share of a lap, below 1");
    r.Integer(*f, fp, "laps", ev.laps, 1, 20);
    // The car must not start inside the finish volume or just in front of it.
    if (r.ok() && LoopGap(ev.startAt, ev.finishAt) < 0.02f)
      r.Fail(fp + ".at", "must lie at least 0.02 of a lap away from the start");
  }
  if (const json* t = r.Object(e, p, "targets")) {
    std::string tp = p + ".targets";
    ReadTargets(r, *t, tp, "angle", ev.angle, Order::Rising);
    ReadTargets(r, *t, tp, "line", ev.line, Order::Falling);
    ReadTargets(r, *t, tp, "speed", ev.speed, Order::Falling);
    ReadTargets(r, *t, tp, "style", ev.style, Order::Free);
  }
  if (const json* m = r.Object(e, p, "medals")) {
    std::string mp = p + ".medals";
    int b = 0, s = 0, g = 0, pl = 0;
    r.Integer(*m, mp, "bronze", b, 0, 12);
    r.Integer(*m, mp, "silver", s, 0, 12);
    r.Integer(*m, mp, "gold", g, 0, 12);
    r.Integer(*m, mp, "platinum", pl, 0, 12);
    if (r.ok() && !(b <= s && s <= g && g <= pl)) r.Fail(mp, "must rise from bronze to platinum");
    ev.bronze = b, ev.silver = s, ev.gold = g, ev.platinum = pl;
  }
  if (const json* c = r.Object(e, p, "coins")) {
    std::string cp = p + ".coins";
    int b = 0, s = 0, g = 0, pl = 0;
    r.Integer(*c, cp, "bronze", b, 0, 1000000);
    r.Integer(*c, cp, "silver", s, 0, 1000000);
    r.Integer(*c, cp, "gold", g, 0, 1000000);
    r.Integer(*c, cp, "platinum", pl, 0, 1000000);
    ev.bronzeCoins = b, ev.silverCoins = s, ev.goldCoins = g, ev.platinumCoins = pl;
  }
  if (const json* t = r.Object(e, p, "tints")) {
    std::string tp = p + ".tints";
    r.Rgba(*t, tp, "incomplete", ev.incompleteColor);
    r.Rgba(*t, tp, "bronze", ev.bronzeColor);
    r.Rgba(*t, tp, "silver", ev.silverColor);
    r.Rgba(*t, tp, "gold", ev.goldColor);
    r.Rgba(*t, tp, "platinum", ev.platinumColor);
  }
}

} // namespace

bool ParseEventSet(const std::string& text, const std::string& file, EventSet& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, EventSet& set) {
    r.String(root, "", "track", set.track);
    if (const json* a = r.Array(root, "", "events", 1)) {
      std::set<std::string> seen;
      for (size_t i = 0; i < a->size() && r.ok(); ++i) {
        std::string p = "events[" + std::to_string(i) + "]";
        if (!(*a)[i].is_object()) {
          r.Fail(p, "must be an object");
          break;
        }
        EventData ev;
        ReadEvent(r, (*a)[i], p, set.track, ev);
        if (r.ok() && !seen.insert(ev.scene).second) r.Fail(p + ".scene", "must not repeat an earlier event");
        set.events.push_back(std::move(ev));
      }
    }
  });
}

bool LoadEventSet(const std::string& path, EventSet& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseEventSet);
}

// --- geometry helpers ----------------------------------------------------------------------

namespace {

constexpr float kSurfaceLift = 0.05f; // the road lies this far above the ground
constexpr float kKerbLift = 0.07f;
constexpr float kPaintLift = 0.08f;
constexpr float kSampleStep = 2.0f;   // world units between the road's cross sections
constexpr float kBendRate = 0.5f;     // degrees of heading per world unit that make a bend
constexpr float kInfieldReach = 30;   // world units the finish volume reaches into the infield

float YawOf(Vec3 d) { return std::atan2(d.x, d.z) * kRad2Deg; }
Vec3 RightOf(Vec3 t) { return glm::normalize(Vec3(t.z, 0, -t.x)); }
Vec3 Flat(Vec3 v) { return Vec3(v.x, 0, v.z); }

struct Sample {
  Vec3 p;        // point on the line
  Vec3 t;        // unit tangent, horizontal
  float turn;    // degrees of heading per world unit, positive to the right
};

// The closed line every `step` world units, with its tangent and rate of turn.
std::vector<Sample> SampleLoop(const Spline& s, float step) {
  float len = s.Length();
  int n = std::max(8, int(std::ceil(len / step)));
  std::vector<Sample> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    float u = float(i) / float(n);
    Vec3 t = Flat(s.Tangent(u));
    if (glm::length(t) < 1e-4f) t = vec3::forward;
    out[size_t(i)] = {s.Evaluate(u), glm::normalize(t), 0};
  }
  float ds = len / float(n);
  for (int i = 0; i < n; ++i) {
    const Sample& a = out[size_t((i + n - 1) % n)];
    const Sample& b = out[size_t((i + 1) % n)];
    out[size_t(i)].turn = DeltaAngle(YawOf(a.t), YawOf(b.t)) / (2 * ds);
  }
  return out;
}

// +1 when the loop's outside lies to the right of the direction of its points.
float OutsideSign(const std::vector<Sample>& samples) {
  float total = 0;
  for (const Sample& s : samples) total += s.turn;
  return total < 0 ? 1.0f : -1.0f; // turning left all the way round: the inside is on the left
}

Quat LookAt(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float pitch = std::atan2(-d.y, std::max(flat, 1e-4f)) * kRad2Deg; // positive looks down
  return Euler(pitch, YawOf(d), 0);
}

// Contiguous runs of bend samples, as index ranges [first, last] (wrapping allowed).
std::vector<std::pair<int, int>> BendRuns(const std::vector<Sample>& s) {
  int n = int(s.size());
  auto bend = [&](int i) { return std::abs(s[size_t(((i % n) + n) % n)].turn) > kBendRate; };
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
}

// A strip of alternating squares across the road (finish and start lines).
std::shared_ptr<const Mesh> CheckerStrip(float width, float depth, int rows, Color a, Color b) {
  MeshBuilder mb("checker");
  float cell = depth / float(rows);
  int cols = std::max(2, int(std::round(width / cell)));
  float cw = width / float(cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      mb.AddBox({-width * 0.5f + cw * (float(c) + 0.5f), 0, -depth * 0.5f + cell * (float(r) + 0.5f)}, {cw, 0.02f, cell},
                ((r + c) & 1) ? b : a);
  return mb.BuildShared();
}

} // namespace

// --- the scene builder ---------------------------------------------------------------------

BuiltEventScene BuildEventScene(Engine& e, ContentLibrary& content, const TrackLayout& t, const EventData& ev) {
  BuiltEventScene out;
  e.BeginBatch();
  const bool reverse = ev.direction == TravelDirection::Reverse;

  GameObject& root = e.CreateObject("Track");
  Transform* rt = &root.transform();

  // Lines first: the road is laid along the centre line's curve, and the racing line runs
  // the way this event is driven (the car's projector and the bot follow its direction).
  GameObject& centreObj = e.CreateObject("CentreLine", rt);
  Spline& centre = centreObj.AddComponent<Spline>();
  centre.SetPoints(t.centre, true);
  out.centreLine = &centre;
  GameObject& lineObj = e.CreateObject("DrivingLine", rt);
  Spline& racing = lineObj.AddComponent<Spline>();
  std::vector<Vec3> racingPoints = t.drivingLine;
  if (reverse) std::reverse(racingPoints.begin(), racingPoints.end());
  racing.SetPoints(racingPoints, true);
  out.drivingLine = &racing;

  const float len = centre.Length();
  const std::vector<Sample> samples = SampleLoop(centre, kSampleStep);
  const float outside = OutsideSign(samples);
  const float half = t.width * 0.5f;
  std::vector<Vec3> centrePts;
  centrePts.reserve(samples.size());
  for (const Sample& s : samples) centrePts.push_back(s.p);
  Bounds ext;
  ext.min = ext.max = centrePts.front();
  for (Vec3 p : centrePts) ext.Encapsulate(p);
  const Vec3 mid = ext.center();

  // Track surface, layer 12: what the suspension rays call "on track".
  RibbonOptions road;
  road.width = t.width;
  road.lift = kSurfaceLift;
  road.closed = true;
  road.uvScale = 0.1f;
  MeshBuilder rb("track_surface");
  rb.AddRibbon(centrePts, road, t.surfaceColor);
  auto surfaceMesh = rb.BuildShared();
  GameObject& surface = MeshObject(e, "TrackSurface", rt, surfaceMesh, kTrackLayer);
  surface.AddComponent<MeshCollider>().mesh = surfaceMesh;

  // Kerbs on both edges of every bend; looks only.
  MeshBuilder kb("kerbs");
  for (auto [first, last] : BendRuns(samples)) {
    std::vector<Vec3> run;
    int n = int(samples.size());
    for (int i = first - 2; i <= last + 2; ++i) run.push_back(samples[size_t(((i % n) + n) % n)].p);
    for (float side : {-1.0f, 1.0f}) {
      RibbonOptions kerb;
      kerb.width = 1.2f;
      kerb.offset = side * (half - 0.6f);
      kerb.lift = kKerbLift;
      kerb.stripeLength = 3;
      kerb.stripeColor = colors::kConeStripe;
      kb.AddRibbon(run, kerb, t.kerbColor);
    }
  }
  MeshObject(e, "Kerbs", rt, kb.BuildShared(), kTrackLayer);

  // The racing line, painted faintly: dashes a little lighter than the road.
  {
    std::vector<Sample> ls = SampleLoop(racing, kSampleStep);
    std::vector<Vec3> pts;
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
    MeshObject(e, "LinePaint", rt, std::make_shared<const Mesh>(MakeRibbon(pts, paint, faint)), kTrackLayer);
  }

  // Off-track ground, layer 13: a flat slab whose top is y = 0.
  Vec3 size = ext.size();
  float gx = size.x + 2 * t.groundMargin, gz = size.z + 2 * t.groundMargin;
  GameObject& ground = MeshObject(e, "Ground", rt, std::make_shared<const Mesh>(MakeGrid({gx, gz}, 24, 24, t.groundColor)),
                                  kOffTrackLayer);
  ground.transform().localPosition = {mid.x, 0, mid.z};
  auto& gc = ground.AddComponent<BoxCollider>();
  gc.size = {gx, 2, gz};
  gc.center = {0, -1, 0};

  // The barrier, layer 14: a chain of boxes beyond the outer edge, all the way round. One
  // mesh draws it; the boxes only collide.
  {
    GameObject& barrier = e.CreateObject("Barrier", rt);
    barrier.layer = kWallLayer;
    MeshBuilder bb("barrier");
    const float thick = 0.8f;
    const float reach = half + t.runOff + thick * 0.5f;
    const int n = int(samples.size());
    auto at = [&](int i) {
      const Sample& s = samples[size_t(((i % n) + n) % n)];
      return s.p + RightOf(s.t) * (reach * outside);
    };
    auto yawAt = [&](int i) { return YawOf(samples[size_t(((i % n) + n) % n)].t); };
    auto box = [&](Vec3 pa, Vec3 pb, float extra, Vec3& centre, Vec3& boxSize, float& yaw) {
      Vec3 d = Flat(pb - pa);
      centre = (pa + pb) * 0.5f;
      centre.y = t.barrierHeight * 0.5f;
      yaw = YawOf(d);
      boxSize = {thick, t.barrierHeight, glm::length(d) + extra};
      return glm::length(d) > 0.1f;
    };
    // The painted blocks: about 6 world units each, alternating colours.
    for (int i = 0, k = 0; i < n; i += 3, ++k) {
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
        seg.layer = kWallLayer;
        seg.transform().localPosition = c;
        seg.transform().localRotation = Euler(0, yaw, 0);
        seg.AddComponent<BoxCollider>().size = sz;
      }
      i = j;
    }
    barrier.AddComponent<MeshRenderer>().mesh = bb.BuildShared();
  }

  // Boundary walls, layer 14: a rectangle round everything, so no car leaves the ground.
  BuildBoundaryWalls(e, rt, ext, t.wallMargin, t.wallHeight);

  // Cones beyond the inner edge of every bend, layer 15: light bodies a car knocks over.
  if (t.coneSpacing > 0) {
    int every = std::max(1, int(std::round(t.coneSpacing / (len / float(samples.size())))));
    int k = 0;
    for (auto [first, last] : BendRuns(samples)) {
      int n = int(samples.size());
      for (int i = first; i <= last; i += every) {
        const Sample& s = samples[size_t(((i % n) + n) % n)];
        float inside = s.turn > 0 ? 1.0f : -1.0f; // turning right: the inside is on the right
        Vec3 p = s.p + RightOf(s.t) * ((half + t.coneOffset) * inside);
        BuildCone(e, rt, std::to_string(k++), {p.x, 0, p.z});
      }
    }
  }

  // The finish: a trigger volume across the road and its run-off, reaching into the infield,
  // switched on by the gate only in the last stretch of the run.
  const float runShare = ev.RunLaps();
  {
    float u = ev.finishAt;
    Vec3 p = centre.Evaluate(u);
    Vec3 tan = glm::normalize(Flat(centre.Tangent(u)));
    GameObject& fin = e.CreateObject("FinishLine", rt);
    fin.layer = kFinishLayer;
    fin.transform().localPosition = {p.x, 0, p.z};
    fin.transform().localRotation = Euler(0, YawOf(tan), 0);
    float outer = half + t.runOff, inner = half + kInfieldReach;
    auto& box = fin.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {outer + inner, 4, 3};
    box.center = {(outer - inner) * 0.5f * outside, 2, 0};
    fin.AddComponent<EndTrigger>();
    FinishGate& gate = fin.AddComponent<FinishGate>();
    gate.track = &centre;
    gate.volume = &box;
    gate.direction = reverse ? -1.0f : 1.0f;
    gate.requiredDistance = runShare * len;
    gate.armDistance = std::min(30.0f, gate.requiredDistance * 0.5f);
    out.finish = &gate;

    GameObject& stripe = MeshObject(e, "FinishStripe", &fin.transform(),
                                    CheckerStrip(t.width, 1.6f, 2, Color{0.95f, 0.95f, 0.95f, 1}, Color{0.08f, 0.08f, 0.08f, 1}),
                                    kTrackLayer);
    stripe.transform().localPosition = {0, kPaintLift, 0};
    // A gantry over the line, posts beyond the barrier: looks only.
    MeshBuilder gb("gantry");
    float px = half + t.runOff + 1.5f;
    Color steel{0.25f, 0.26f, 0.3f, 1}, banner{0.9f, 0.9f, 0.92f, 1};
    gb.AddBox({-px, 3.5f, 0}, {0.5f, 7, 0.5f}, steel);
    gb.AddBox({px, 3.5f, 0}, {0.5f, 7, 0.5f}, steel);
    gb.AddBox({0, 7.2f, 0}, {2 * px + 0.5f, 1.4f, 0.4f}, banner);
    MeshObject(e, "FinishGantry", &fin.transform(), gb.BuildShared(), 0);
  }

  // The start point, heading the way the event is driven; the car rests on its springs there.
  {
    float u = ev.startAt;
    Vec3 p = centre.Evaluate(u);
    Vec3 tan = glm::normalize(Flat(centre.Tangent(u)));
    if (reverse) tan = -tan;
    float rest = 0;
    for (const CarData& c : content.cars()) rest = std::max(rest, RestHeight(c, 9.81f));
    GameObject& sp = e.CreateObject("StartPos", rt);
    sp.transform().localPosition = {p.x, kSurfaceLift + rest + 0.05f, p.z};
    sp.transform().localRotation = Euler(0, YawOf(tan), 0);
    out.startPos = &sp.transform();
    GameObject& grid = MeshObject(e, "StartGrid", rt, std::make_shared<const Mesh>(MakeBox({t.width * 0.6f, 0.02f, 0.5f}, colors::kConeStripe)),
                                  kTrackLayer);
    Vec3 g = p + tan * 3.2f;
    grid.transform().localPosition = {g.x, kPaintLift, g.z};
    grid.transform().localRotation = Euler(0, YawOf(tan), 0);
  }

  BuildScenery(e, rt, t);

  // Light, sky and fog.
  GameObject& sun = e.CreateObject("Directional Light");
  sun.transform().localRotation = Euler(t.sun.pitch, t.sun.yaw, 0);
  Light& light = sun.AddComponent<Light>();
  light.color = t.sun.color;
  light.intensity = t.sun.intensity;
  e.renderSettings.ambient = t.ambient;
  e.renderSettings.fog = true;
  e.renderSettings.fogColor = t.fogColor;
  e.renderSettings.fogStart = t.fogStart;
  e.renderSettings.fogEnd = t.fogEnd;

  // The track camera: high above the start area, behind it and to one side, centred a little
  // ahead of the car so the start panel in the middle of the screen leaves the car in view.
  Vec3 startP = out.startPos->localPosition;
  Vec3 startF = out.startPos->localRotation * vec3::forward;
  {
    Vec3 outward = Flat(startP - mid);
    outward = glm::length(outward) > 1 ? glm::normalize(outward) : RightOf(startF) * outside;
    Vec3 camPos = startP - startF * t.trackCamera.back + outward * t.trackCamera.side + Vec3(0, t.trackCamera.height, 0);
    GameObject& tc = e.CreateObject("TrackCamera");
    tc.transform().localPosition = camPos;
    tc.transform().localRotation = LookAt(camPos, startP + startF * t.trackCamera.lookAhead + Vec3(0, 1, 0));
    Camera& cam = tc.AddComponent<Camera>();
    cam.fieldOfView = t.trackCamera.fieldOfView;
    cam.farClip = 1500;
    cam.background = t.skyColor;
    cam.depth = 1;
    out.trackCamera = &cam;
  }

  // The chase camera starts off and right behind the start, so it does not swoop in.
  out.chase = BuildChaseCamera(e, t.chaseCamera);
  out.chase.camera->background = t.skyColor;
  out.chase.camera->SetEnabled(false);
  out.chase.follow->transform().localPosition = {startP.x, out.chase.follow->height, startP.z - out.chase.follow->offset};

  // The line sampler on the marker the car's projector moves.
  GameObject& node = e.CreateObject("LineNode", rt);
  LineManager& lm = node.AddComponent<LineManager>();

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
  em.lineManager = &lm;
  em.angleTarget1 = ev.angle.one, em.angleTarget2 = ev.angle.two, em.angleTarget3 = ev.angle.three;
  em.lineTarget1 = ev.line.one, em.lineTarget2 = ev.line.two, em.lineTarget3 = ev.line.three;
  em.speedTarget1 = ev.speed.one, em.speedTarget2 = ev.speed.two, em.speedTarget3 = ev.speed.three;
  em.styleTarget1 = ev.style.one, em.styleTarget2 = ev.style.two, em.styleTarget3 = ev.style.three;
  em.platinum = ev.platinum, em.gold = ev.gold, em.silver = ev.silver, em.bronze = ev.bronze;
  em.incompleteColor = ev.incompleteColor, em.bronzeColor = ev.bronzeColor, em.silverColor = ev.silverColor;
  em.goldColor = ev.goldColor, em.platinumColor = ev.platinumColor;
  em.bronzeCoins = ev.bronzeCoins, em.silverCoins = ev.silverCoins, em.goldCoins = ev.goldCoins;
  em.platinumCoins = ev.platinumCoins;
  em.myAudio = &audio;
  em.masterMixer = &e.audio().mixer;
  auto clips = content.Clips(e.log);
  em.confirm = FindClip(*clips, "ui_confirm", e.log);
  em.menuForward = FindClip(*clips, "ui_forward", e.log);
  em.menuBack = FindClip(*clips, "ui_back", e.log);
  out.eventManager = &em;

  BuildTrackScreen(e, em, ev, t.name, *content.Texts(e.log));
  e.EndBatch();
  return out;
}

// --- registration --------------------------------------------------------------------------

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

bool RegisterEventScenes(Engine& engine, std::shared_ptr<ContentLibrary> content, const std::string& track,
                         std::vector<EventData>* scenes) {
  auto layout = std::make_shared<TrackLayout>();
  EventSet set;
  std::string error;
  if (!LoadTrackLayout(content->dataDir() + "/tracks/" + track + ".json", *layout, error) ||
      !LoadEventSet(content->dataDir() + "/events/" + track + ".json", set, error)) {
    engine.log.Error("[content] " + error + " (no " + track + " event is playable)");
    return false;
  }
  if (set.track != layout->name) {
    engine.log.Error("[content] " + set.file + ": field \"track\" must name the track of " + layout->file + " (\"" +
                     layout->name + "\"); no " + track + " event is playable");
    return false;
  }
  for (const EventData& ev : set.events) {
    int index = EventBuildIndex(ev.scene);
    if (index < 0) {
      engine.log.Error("[content] " + set.file + ": event \"" + ev.scene + "\" is not on a known track; skipped");
      continue;
    }
    auto event = std::make_shared<const EventData>(ev);
    engine.RegisterScene(ev.scene, index, [content, layout, event](Engine& e) { BuildEventScene(e, *content, *layout, *event); });
    if (scenes) scenes->push_back(ev);
  }
  return true;
}

} // namespace cs
