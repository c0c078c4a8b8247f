// Sections: segment geometry · reading the points · the track file.
#include "content/TrackLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/DataReader.h"
#include "engine/spline/Spline.h"

namespace cs {

// --- segment geometry ----------------------------------------------------------------------

namespace {

Vec3 Dir(float headingDeg) { return Vec3(std::sin(headingDeg * kDeg2Rad), 0, std::cos(headingDeg * kDeg2Rad)); }
// Dir turned 90 degrees clockwise seen from above, so an arc's centre can be found from the
// heading alone.
Vec3 RightOf(float headingDeg) { return Vec3(std::cos(headingDeg * kDeg2Rad), 0, -std::sin(headingDeg * kDeg2Rad)); }

// Points one segment expands into at `spacing`: at least the minimum for its kind, never more
// than kMaxSegmentPoints (a long segment then gets sparser points, not more of them).
int SegmentSteps(float length, float spacing, int least) {
  // Stays in float until it is capped, since converting a float too large for int is undefined. A
  // 1200-unit straight at spacing 0.5 wants 2400 points, gets 500, and so has one every 2.4 units.
  float want = std::ceil(length / spacing);
  if (!(want >= float(least))) return least; // also catches NaN
  return int(std::min(want, float(kMaxSegmentPoints)));
}

// Walks the segments, calling emit(point) every `spacing` or closer, and the end point last.
template <class Emit> Vec3 Walk(const TrackLayout& t, float spacing, Emit&& emit) {
  Vec3 p = t.origin;
  float h = t.heading;
  // Keeps zero and negative spacings out of the division in SegmentSteps.
  spacing = std::max(spacing, 0.5f);
  emit(p);
  for (const TrackSegment& s : t.segments) {
    if (!s.isArc()) {
      int n = SegmentSteps(s.length, spacing, 1);
      Vec3 d = Dir(h);
      // Each point is measured from the segment's start, so rounding does not build up along a
      // straight.
      for (int i = 1; i <= n; ++i) emit(p + d * (s.length * float(i) / float(n)));
      p += d * s.length;
    } else {
      float sign = s.angle > 0 ? 1.0f : -1.0f;
      // The sign puts the centre on the side the arc turns to, and the same sign below brings
      // points back from the centre to the line.
      Vec3 c = p + RightOf(h) * (s.radius * sign);
      float arcLen = s.radius * std::abs(s.angle) * kDeg2Rad;
      // Two steps at least, so that even a short arc has a point between its ends and is not
      // flattened to its chord.
      int n = SegmentSteps(arcLen, spacing, 2);
      Vec3 q = p;
      for (int i = 1; i <= n; ++i) {
        float hh = h + s.angle * float(i) / float(n);
        q = c - RightOf(hh) * (s.radius * sign);
        emit(q);
      }
      // The next segment starts exactly at the last emitted point, which leaves no seam in the
      // line.
      p = q;
      h += s.angle;
    }
  }
  return p;
}

} // namespace

std::vector<Vec3> TrackLayout::CentrePoints(float spacing) const {
  std::vector<Vec3> pts;
  Walk(*this, spacing, [&](Vec3 p) {
    // Very short steps can put points almost on top of each other; those within 0.001 units of the
    // last kept point are dropped.
    if (pts.empty() || glm::length(p - pts.back()) > 1e-3f) pts.push_back(p);
  });
  // The walk ends where it began, so the last point would double the first. The threshold uses the
  // same 0.5 floor as Walk: at spacing 10 an end within 5 units of the start is dropped.
  if (pts.size() > 2 && glm::length(pts.back() - pts.front()) < std::max(spacing, 0.5f) * 0.5f) pts.pop_back();
  return pts;
}

Vec3 TrackLayout::EndPoint() const {
  // Only the returned position is wanted, so the spacing is large enough to reduce each segment to
  // its minimum of steps.
  return Walk(*this, 1e6f, [](Vec3) {});
}

float TrackLayout::TotalLength() const {
  float l = 0;
  for (const TrackSegment& s : segments) l += s.isArc() ? s.radius * std::abs(s.angle) * kDeg2Rad : s.length;
  return l;
}

std::vector<Vec3> TrackLayout::ConePoints() const {
  std::vector<Vec3> out;
  // Zero means no cones, and leaving here also keeps it out of the division below.
  if (coneSpacing <= 0) return out;
  Vec3 p = origin;
  float h = heading;
  for (const TrackSegment& s : segments) {
    if (!s.isArc()) {
      p += Dir(h) * s.length;
      continue;
    }
    float sign = s.angle > 0 ? 1.0f : -1.0f;
    Vec3 c = p + RightOf(h) * (s.radius * sign);
    // Distance of the cones from the bend's centre. With width 16 and offset 2.5, a bend of radius
    // 40 has its cones at 29.5.
    float inner = s.radius - (width * 0.5f + coneOffset);
    if (inner > 1.0f) {
      float arcLen = inner * std::abs(s.angle) * kDeg2Rad;
      // The number of gaps, one less than the number of cones, capped so that one bend gives at
      // most 501.
      int n = std::min(int(std::floor(arcLen / coneSpacing)), kMaxSegmentPoints);
      // Centred in the bend: equal gaps before the first cone and after the last.
      for (int i = 0; i <= n; ++i) {
        // A bend with room for a single cone gets it in the middle; dividing by n would be 0 / 0
        // there.
        float f = n == 0 ? 0.5f : float(i) / float(n);
        // Cones cover the middle 80 percent of the turn: on a 90 degree bend they run from 9 to 81
        // degrees.
        float hh = h + s.angle * (0.1f + 0.8f * f);
        out.push_back(c - RightOf(hh) * (inner * sign));
      }
    }
    // The position must advance along the centre line even when the bend was too tight for cones,
    // or the later bends would be misplaced.
    p = c - RightOf(h + s.angle) * (s.radius * sign);
    h += s.angle;
  }
  return out;
}

// --- reading the points --------------------------------------------------------------------

namespace {

constexpr float kMaxSize = 2000; // world units, the full extent of one piece of scenery

// A stream prints 20000 as "20000", where std::to_string would give "20000.000000" in the
// messages.
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// A closed loop of control points: 4 to kMaxTrackPoints, each within kMaxCoordinate of the
// origin and at least 0.5 units from the one before, the last not repeating the first.
void ReadPoints(DataObject& root, const char* key, std::vector<Vec3>& out) {
  DataList a = root.List(key, 4, kMaxTrackPoints);
  if (!a) return;
  // Collected apart from `out`, which is replaced only when the whole list has passed.
  std::vector<Vec3> pts;
  pts.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    Vec3 v{0, 0, 0};
    if (!a.Vector3(i, v, -kMaxCoordinate, kMaxCoordinate)) return;
    if (!pts.empty() && glm::length(v - pts.back()) < 0.5f) return a.Fail(i, "must lie at least 0.5 units from the point before it");
    pts.push_back(v);
  }
  if (glm::length(pts.back() - pts.front()) < 0.5f)
    return a.Fail(pts.size() - 1, "must not repeat the first point (the loop closes by itself)");
  out = std::move(pts);
}

// Fills the placement and the segments, then checks the derived geometry from cheap to costly:
// total length, closing gap, and only then the expansion into t.centre. The length limit has to
// come before the expansion, because it bounds how many points that can produce.
void ReadSegments(DataObject& root, TrackLayout& t) {
  root.Vector3("origin", t.origin, -kMaxCoordinate, kMaxCoordinate);
  root.Number("heading", t.heading, -360.0f, 360.0f);
  root.Number("pointSpacing", t.pointSpacing, 0.5f, 100.0f);
  DataList segs = root.List("segments", 1, 1000);
  if (!segs) return;
  DataReader& r = *root.reader();
  for (size_t i = 0; i < segs.size(); ++i) {
    DataObject s = segs.Object(i);
    if (!s) return;
    TrackSegment seg;
    if (s.Optional("straight")) {
      s.Number("straight", seg.length, Above(0), kMaxTrackLength);
    } else if (s.Optional("arc")) {
      s.Number("arc", seg.radius, Above(0), kMaxCoordinate);
      // Zero lies inside the range but would make isArc() false, turning the arc into a straight
      // of length 0.
      if (s.Number("angle", seg.angle, -360.0f, 360.0f) && seg.angle == 0) s.Fail("angle", "must be from -360 to 360 and not 0");
      if (!s.Has("angle")) return;
    } else {
      return segs.Fail(i, "must have \"straight\" or \"arc\"");
    }
    t.segments.push_back(seg);
  }
  if (!r.ok()) return;
  // Written as a negated comparison so that a length that is not a number is refused as well.
  if (!(t.TotalLength() <= kMaxTrackLength))
    return r.Fail("segments", "must add up to at most " + Num(kMaxTrackLength) + " units");
  float gap = glm::length(t.EndPoint() - t.origin);
  // Must come before the test against 1, which a NaN would pass because comparisons with it are
  // false.
  if (!std::isfinite(gap)) return r.Fail("segments", "give a closing gap that is not a finite number");
  if (gap > 1.0f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", double(gap));
    return r.Fail("segments", std::string("must end where the loop begins (the end is ") + buf + " units away)");
  }
  t.centre = t.CentrePoints(t.pointSpacing);
  // The per-segment cap does not limit the sum: a 10000-unit loop of many short segments at
  // spacing 2 expands into about 5000 points and is refused.
  if (t.centre.size() > kMaxTrackPoints)
    return r.Fail("segments", "expand into more than " + std::to_string(kMaxTrackPoints) + " points (raise pointSpacing)");
  // Only x and z need checking, since the segments run level and y stays at the origin's value.
  for (Vec3 q : t.centre)
    if (!(std::abs(q.x) <= kMaxCoordinate && std::abs(q.z) <= kMaxCoordinate))
      return r.Fail("segments", "must stay within " + Num(kMaxCoordinate) + " units of the origin");
}

// The loop's length as the builder will see it: finite, and no longer than the builder
// samples. A loop that folds back on itself so tightly that its curve degenerates shows up
// here as a length that is not a number.
void CheckLoop(DataReader& r, const char* key, const std::vector<Vec3>& pts) {
  if (!r.ok()) return;
  // A loop plainly within both limits needs no sampling (each track was sampled once per
  // start for this); one near a limit or in doubt is measured as the builder will.
  double lo = 0, hi = 0;
  constexpr double kSlack = 1e-3; // far above the samples' rounding
  // Both bounds must clear the limits with slack. A loop bounded by 900 and 1100 passes at once;
  // an upper bound of 19990 becomes about 20010 and sends the loop to the measurement below.
  if (LoopLengthBounds(pts, lo, hi) && lo * (1 - kSlack) >= 40 && hi * (1 + kSlack) <= kMaxTrackLength) return;
  Spline s;
  s.SetPoints(pts, true);
  float len = s.Length();
  // Tested first, because a NaN would slip through both comparisons that follow.
  if (!std::isfinite(len)) return r.Fail(key, "give a track length that is not a finite number");
  if (len < 40) return r.Fail(key, "must make a loop at least 40 units long");
  if (len > kMaxTrackLength) return r.Fail(key, "must make a loop at most " + Num(kMaxTrackLength) + " units long");
}

// Full extents of a piece of scenery: above 0 and at most kMaxSize on every axis.
void ReadSize(DataObject& o, Vec3& size) {
  // The range given to Vector3 includes 0, so a flat size has to be refused separately.
  if (o.Vector3("size", size, 0, kMaxSize) && (size.x <= 0 || size.y <= 0 || size.z <= 0))
    o.Fail("size", "must be above 0 in every axis");
}

// Reads an optional list of objects, with `one` filling a single item. Each item starts from its
// type's defaults, which stand for optional fields left out, and reading stops at the first entry
// that is not usable as an object.
template <class T, class One> void ReadObjects(DataObject& root, const char* key, size_t most, std::vector<T>& out, One&& one) {
  DataList a = root.OptionalList(key, 0, most);
  for (size_t i = 0; a && i < a.size(); ++i) {
    DataObject o = a.Object(i);
    if (!o) return;
    T item;
    one(o, item);
    out.push_back(item);
  }
}

// Shared by both entry points, which hand over a reader that has already parsed or loaded its
// text. Everything is read into a local layout, so a refused file leaves `out` as it was and sets
// only `error`.
bool ReadTrack(DataReader& r, TrackLayout& out, std::string& error) {
  TrackLayout t;
  t.file = r.file();
  if (r.ok()) {
    // root has to go out of scope before the final r.ok(), since its end is what refuses unknown
    // fields. Keep the result check outside this block.
    DataObject root = r.Root();
    root.String("name", t.name, {64});
    root.String("title", t.title, {128});
    root.Number("width", t.width, Above(0), 200.0f);

    if (root.Has("centre") && root.Has("segments")) {
      root.Fail("segments", "must not be given together with \"centre\"");
      root.Skip("centre");
      root.Skip("segments");
    } else if (root.Has("segments")) {
      ReadSegments(root, t);
    } else {
      // A file with neither field also comes this way, so the problem is reported against
      // "centre".
      ReadPoints(root, "centre", t.centre);
    }
    // The key is chosen so that the message names the field the author wrote, not the points
    // derived from it.
    CheckLoop(r, root.Has("segments") ? "segments" : "centre", t.centre);
    if (root.Optional("drivingLine")) {
      ReadPoints(root, "drivingLine", t.drivingLine);
      CheckLoop(r, "drivingLine", t.drivingLine);
    }
    root.OptionalNumber("startDistance", t.startDistance, 0.0f, kMaxTrackLength);

    root.OptionalBool("barrier", t.barrier);
    root.OptionalNumber("runOff", t.runOff, 0.0f, 200.0f);
    root.OptionalNumber("barrierHeight", t.barrierHeight, Above(0), 20.0f);
    root.OptionalNumber("kerbWidth", t.kerbWidth, 0.0f, 10.0f);
    root.OptionalNumber("coneOffset", t.coneOffset, 0.0f, 100.0f);
    root.OptionalNumber("coneSpacing", t.coneSpacing, 0.0f, 1000.0f);
    root.OptionalNumber("groundMargin", t.groundMargin, 0.0f, kMaxSize);
    root.OptionalNumber("wallMargin", t.wallMargin, 0.0f, kMaxSize);
    root.OptionalNumber("wallHeight", t.wallHeight, Above(0), 50.0f);
    // The range above admits values such as 0.5, which would crowd the bends with cones; 0 alone
    // may lie below 1.
    if (r.ok() && t.coneSpacing > 0 && t.coneSpacing < 1) root.Fail("coneSpacing", "must be 0 (no cones) or at least 1");
    if (r.ok() && t.kerbWidth * 2 > t.width) root.Fail("kerbWidth", "must leave road between the kerbs");
    // These checks compare several fields, so they run after all of them are read and apply to
    // defaults too. With width 16 and runOff 7 the walls need a margin of at least 8 + 7 + 2 = 17.
    if (r.ok() && t.barrier && t.wallMargin < t.width * 0.5f + t.runOff + 2)
      root.Fail("wallMargin", "must leave the boundary walls outside the barrier");
    // Without a barrier the run-off does not count: the same width needs only 8 + 2 = 10.
    if (r.ok() && !t.barrier && t.wallMargin < t.width * 0.5f + 2)
      root.Fail("wallMargin", "must leave the boundary walls outside the road");

    if (DataObject c = root.OptionalObject("colors")) {
      c.OptionalColorText("surface", t.surfaceColor);
      c.OptionalColorText("ground", t.groundColor);
      c.OptionalColorText("kerb", t.kerbColor);
      c.OptionalColorText("line", t.lineColor);
      c.OptionalColorText("barrier", t.barrierColor);
      c.OptionalColorText("sky", t.skyColor);
      c.OptionalColorText("fog", t.fogColor);
      c.OptionalColorText("ambient", t.ambient);
    }
    if (DataObject f = root.OptionalObject("fog")) {
      f.Number("start", t.fogStart, 0.0f, 20000.0f);
      // start is read first because end is compared with it; equal values are refused too, so the
      // fog has some depth.
      if (f.Number("end", t.fogEnd, Above(0), 20000.0f) && t.fogEnd <= t.fogStart) f.Fail("end", "must lie beyond fog.start");
    }
    if (DataObject s = root.OptionalObject("sun")) {
      s.Number("pitch", t.sun.pitch, -90.0f, 90.0f);
      s.Number("yaw", t.sun.yaw, -360.0f, 360.0f);
      s.Number("intensity", t.sun.intensity, 0.0f, 10.0f);
      s.OptionalColorText("color", t.sun.color);
    }
    if (DataObject c = root.Object("trackCamera")) {
      c.Number("height", t.trackCamera.height, Above(0), 1000.0f);
      c.Number("back", t.trackCamera.back, -1000.0f, 1000.0f);
      c.Number("side", t.trackCamera.side, -1000.0f, 1000.0f);
      c.OptionalNumber("lookAhead", t.trackCamera.lookAhead, -1000.0f, 1000.0f);
      c.OptionalNumber("lookAcross", t.trackCamera.lookAcross, -1000.0f, 1000.0f);
      c.Number("fieldOfView", t.trackCamera.fieldOfView, 1.0f, 169.0f);
    }
    if (DataObject c = root.Object("chaseCamera")) {
      c.Number("height", t.chaseCamera.height, Above(0), 500.0f);
      c.Number("speed", t.chaseCamera.speed, Above(0), 100.0f);
      c.Number("offset", t.chaseCamera.offset, 0.0f, 500.0f);
      c.Number("pitch", t.chaseCamera.pitch, -90.0f, 90.0f);
      c.Number("fieldOfView", t.chaseCamera.fieldOfView, 1.0f, 169.0f);
    }
    ReadObjects(root, "trees", 5000, t.trees, [](DataObject& o, SceneryTree& tree) {
      o.Vector3("at", tree.at, -kMaxCoordinate, kMaxCoordinate);
      o.Number("height", tree.height, Above(0), 200.0f);
    });
    ReadObjects(root, "stands", 200, t.stands, [](DataObject& o, SceneryStand& s) {
      o.Vector3("at", s.at, -kMaxCoordinate, kMaxCoordinate);
      ReadSize(o, s.size);
      o.Number("yaw", s.yaw, -360.0f, 360.0f);
    });
    ReadObjects(root, "blocks", 2000, t.blocks, [](DataObject& o, SceneryBlock& b) {
      o.Vector3("at", b.at, -kMaxCoordinate, kMaxCoordinate);
      ReadSize(o, b.size);
      o.OptionalNumber("yaw", b.yaw, -360.0f, 360.0f);
      o.OptionalNumber("spire", b.spire, 0.0f, kMaxSize);
      o.OptionalColorText("color", b.color);
    });
  } // unknown fields are refused here
  if (!r.ok()) {
    error = r.error();
    return false;
  }
  // Reached only by a layout that passed every check, so callers never receive a partly filled
  // one.
  out = std::move(t);
  error.clear();
  return true;
}

} // namespace

// --- the track file ------------------------------------------------------------------------

bool ParseTrackLayout(const std::string& text, const std::string& file, TrackLayout& out, std::string& error) {
  DataReader r(file);
  r.Parse(text);
  return ReadTrack(r, out, error);
}

bool LoopLengthBounds(const std::vector<Vec3>& pts, double& lo, double& hi) {
  lo = hi = 0;
  const size_t n = pts.size();
  if (n < 2) return false;
  using D = glm::dvec3;
  // The knots as the spline takes them (float, centripetal, a floor for repeated points).
  auto step = [](Vec3 a, Vec3 b) { return std::max(1e-4f, std::sqrt(glm::length(b - a))); };
  for (size_t i = 0; i < n; ++i) {
    // The indices wrap round the loop, and adding n before subtracting 1 keeps the unsigned index
    // from going below 0. For 4 points, i = 0 takes points 3, 0, 1 and 2.
    const Vec3 p0 = pts[(i + n - 1) % n], p1 = pts[i], p2 = pts[(i + 1) % n], p3 = pts[(i + 2) % n];
    const float t1 = step(p0, p1), t2 = t1 + step(p1, p2), t3 = t2 + step(p2, p3);
    // The knots add up in float, so a small step can vanish beside a large one. The negated test
    // catches that and NaN, before the widths are used as divisors.
    if (!(t1 > 0 && t2 > t1 && t3 > t2)) return false;
    const D q0(p0), q1(p1), q2(p2), q3(p3);
    const double d01 = t1, d12 = double(t2) - t1, d23 = double(t3) - t2, d02 = t2, d13 = double(t3) - t1;
    // The segment is the cubic through q1 and q2 with these end tangents (per unit of knot).
    const D m1 = (q1 - q0) / d01 - (q2 - q0) / d02 + (q2 - q1) / d12;
    const D m2 = (q2 - q1) / d12 - (q3 - q1) / d13 + (q3 - q2) / d23;
    // The inner control points of the same cubic in Bezier form, a third of the knot width along
    // each end tangent.
    const D b1 = q1 + m1 * (d12 / 3), b2 = q2 - m2 * (d12 / 3);
    // The straight chord is never longer than the curve, and the control polygon never shorter. A
    // square of side 100 gives 100 and about 113.8 per side, so its loop lies between 400 and
    // about 455.
    lo += glm::length(q2 - q1);
    hi += glm::length(b1 - q1) + glm::length(b2 - b1) + glm::length(q2 - b2);
  }
  // Overflow or NaN in any segment carries into the sums, so one test at the end covers them all.
  return std::isfinite(lo) && std::isfinite(hi);
}

bool LoadTrackLayout(const std::string& path, TrackLayout& out, std::string& error) {
  DataReader r(path);
  // The result is not tested here, because ReadTrack checks the reader first and passes its error
  // on.
  r.Load();
  return ReadTrack(r, out, error);
}

} // namespace cs
