// Sections: segment geometry · field helpers · the track file.
#include "content/TrackLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "content/FieldReader.h"
#include "engine/spline/Spline.h"

namespace cs {

using content::FieldReader;
using content::json;
using Range = FieldReader::Range;

// --- segment geometry ----------------------------------------------------------------------

namespace {

Vec3 Dir(float headingDeg) { return Vec3(std::sin(headingDeg * kDeg2Rad), 0, std::cos(headingDeg * kDeg2Rad)); }
Vec3 RightOf(float headingDeg) { return Vec3(std::cos(headingDeg * kDeg2Rad), 0, -std::sin(headingDeg * kDeg2Rad)); }

// Points one segment expands into at `spacing`: at least the minimum for its kind, never more
// than kMaxSegmentPoints (a long segment then gets sparser points, not more of them).
int SegmentSteps(float length, float spacing, int least) {
  float want = std::ceil(length / spacing);
  if (!(want >= float(least))) return least; // also catches NaN
  return int(std::min(want, float(kMaxSegmentPoints)));
}

// Walks the segments, calling emit(point) every `spacing` or closer, and the end point last.
template <class Emit> Vec3 Walk(const TrackLayout& t, float spacing, Emit&& emit) {
  Vec3 p = t.origin;
  float h = t.heading;
  spacing = std::max(spacing, 0.5f);
  emit(p);
  for (const TrackSegment& s : t.segments) {
    if (!s.isArc()) {
      int n = SegmentSteps(s.length, spacing, 1);
      Vec3 d = Dir(h);
      for (int i = 1; i <= n; ++i) emit(p + d * (s.length * float(i) / float(n)));
      p += d * s.length;
    } else {
      float sign = s.angle > 0 ? 1.0f : -1.0f;
      Vec3 c = p + RightOf(h) * (s.radius * sign);
      float arcLen = s.radius * std::abs(s.angle) * kDeg2Rad;
      int n = SegmentSteps(arcLen, spacing, 2);
      Vec3 q = p;
      for (int i = 1; i <= n; ++i) {
        float hh = h + s.angle * float(i) / float(n);
        q = c - RightOf(hh) * (s.radius * sign);
        emit(q);
      }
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
    if (pts.empty() || glm::length(p - pts.back()) > 1e-3f) pts.push_back(p);
  });
  if (pts.size() > 2 && glm::length(pts.back() - pts.front()) < std::max(spacing, 0.5f) * 0.5f) pts.pop_back();
  return pts;
}

Vec3 TrackLayout::EndPoint() const {
  return Walk(*this, 1e6f, [](Vec3) {});
}

float TrackLayout::TotalLength() const {
  float l = 0;
  for (const TrackSegment& s : segments) l += s.isArc() ? s.radius * std::abs(s.angle) * kDeg2Rad : s.length;
  return l;
}

std::vector<Vec3> TrackLayout::ConePoints() const {
  std::vector<Vec3> out;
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
    float inner = s.radius - (width * 0.5f + coneOffset);
    if (inner > 1.0f) {
      float arcLen = inner * std::abs(s.angle) * kDeg2Rad;
      int n = std::min(int(std::floor(arcLen / coneSpacing)), kMaxSegmentPoints);
      // Centred in the bend: equal gaps before the first cone and after the last.
      for (int i = 0; i <= n; ++i) {
        float f = n == 0 ? 0.5f : float(i) / float(n);
        float hh = h + s.angle * (0.1f + 0.8f * f);
        out.push_back(c - RightOf(hh) * (inner * sign));
      }
    }
    p = c - RightOf(h + s.angle) * (s.radius * sign);
    h += s.angle;
  }
  return out;
}

// --- field helpers -------------------------------------------------------------------------

namespace {

std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// A number read with its base rule (the messages every file already gives), then held to
// [lo, hi] after conversion to float, so 1e39 (infinite as a float) is refused too.
void Bounded(FieldReader& r, const json& obj, const std::string& path, const char* key, float& out, Range base,
             float lo, float hi, bool optional = false) {
  if (!r.ok() || (optional && !obj.contains(key))) return;
  float v = out;
  r.Number(obj, path, key, v, base);
  if (!r.ok()) return;
  if (!(v >= lo && v <= hi)) return r.Fail(FieldReader::Join(path, key), "must be from " + Num(lo) + " to " + Num(hi));
  out = v;
}

void OptionalBounded(FieldReader& r, const json& obj, const std::string& path, const char* key, float& out, Range base,
                     float lo, float hi) {
  Bounded(r, obj, path, key, out, base, lo, hi, true);
}

// A position within kMaxCoordinate of the origin on every axis.
void Position(FieldReader& r, const json& v, const std::string& path, Vec3& out) {
  r.Vector3(v, path, out);
  if (r.ok() && !(std::abs(out.x) <= kMaxCoordinate && std::abs(out.y) <= kMaxCoordinate && std::abs(out.z) <= kMaxCoordinate))
    r.Fail(path, "must lie within " + Num(kMaxCoordinate) + " units of the origin");
}

void Position(FieldReader& r, const json& obj, const std::string& path, const char* key, Vec3& out) {
  if (const json* v = r.Member(obj, path, key)) Position(r, *v, FieldReader::Join(path, key), out);
}

// A list of objects under `key` (optional), at most `most` entries, each read by `one`.
template <class T, class One>
void ObjectList(FieldReader& r, const json& root, const char* key, size_t most, std::vector<T>& out, One&& one) {
  if (!r.ok() || !root.contains(key)) return;
  const json* a = r.Array(root, "", key, 0);
  if (!a) return;
  if (a->size() > most) return r.Fail(key, "must hold at most " + std::to_string(most) + " entries");
  for (size_t i = 0; i < a->size() && r.ok(); ++i) {
    std::string p = std::string(key) + "[" + std::to_string(i) + "]";
    if (!(*a)[i].is_object()) return r.Fail(p, "must be an object");
    T item;
    one((*a)[i], p, item);
    out.push_back(item);
  }
}

// A closed loop of control points: 4 to kMaxTrackPoints, each at least 0.5 units from the one
// before, the last not repeating the first.
void ReadPoints(FieldReader& r, const json& root, const char* key, std::vector<Vec3>& out) {
  const json* a = r.Array(root, "", key, 4);
  if (!a) return;
  if (a->size() > kMaxTrackPoints) return r.Fail(key, "must hold at most " + std::to_string(kMaxTrackPoints) + " points");
  out.clear();
  for (size_t i = 0; i < a->size() && r.ok(); ++i) {
    std::string p = std::string(key) + "[" + std::to_string(i) + "]";
    Vec3 v{0, 0, 0};
    Position(r, (*a)[i], p, v);
    if (r.ok() && !out.empty() && glm::length(v - out.back()) < 0.5f) r.Fail(p, "must lie at least 0.5 units from the point before it");
    out.push_back(v);
  }
  if (r.ok() && glm::length(out.back() - out.front()) < 0.5f)
    r.Fail(std::string(key) + "[" + std::to_string(out.size() - 1) + "]",
           "must not repeat the first point (the loop closes by itself)");
}

void ReadSegments(FieldReader& r, const json& root, TrackLayout& t) {
  if (const json* o = r.Member(root, "", "origin")) Position(r, *o, "origin", t.origin);
  Bounded(r, root, "", "heading", t.heading, Range::Any, -360, 360);
  Bounded(r, root, "", "pointSpacing", t.pointSpacing, Range::Positive, 0.5f, 100);
  const json* segs = r.Array(root, "", "segments", 1);
  if (!segs) return;
  if (segs->size() > 1000) return r.Fail("segments", "must hold at most 1000 entries");
  for (size_t i = 0; i < segs->size() && r.ok(); ++i) {
    std::string p = "segments[" + std::to_string(i) + "]";
    const json& s = (*segs)[i];
    if (!s.is_object()) return r.Fail(p, "must be an object");
    TrackSegment seg;
    if (s.contains("straight")) {
      Bounded(r, s, p, "straight", seg.length, Range::Positive, 0, kMaxTrackLength);
    } else if (s.contains("arc")) {
      Bounded(r, s, p, "arc", seg.radius, Range::Positive, 0, kMaxCoordinate);
      r.Number(s, p, "angle", seg.angle);
      if (r.ok() && (seg.angle == 0 || std::abs(seg.angle) > 360)) r.Fail(p + ".angle", "must be from -360 to 360 and not 0");
    } else {
      r.Fail(p, "must have \"straight\" or \"arc\"");
    }
    t.segments.push_back(seg);
  }
  if (!r.ok()) return;
  if (!(t.TotalLength() <= kMaxTrackLength))
    return r.Fail("segments", "must add up to at most " + Num(kMaxTrackLength) + " units");
  float gap = glm::length(t.EndPoint() - t.origin);
  if (!std::isfinite(gap)) return r.Fail("segments", "give a closing gap that is not a finite number");
  if (gap > 1.0f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", double(gap));
    return r.Fail("segments", std::string("must end where the loop begins (the end is ") + buf + " units away)");
  }
  t.centre = t.CentrePoints(t.pointSpacing);
  if (t.centre.size() > kMaxTrackPoints)
    return r.Fail("segments", "expand into more than " + std::to_string(kMaxTrackPoints) + " points (raise pointSpacing)");
  for (Vec3 q : t.centre)
    if (!(std::abs(q.x) <= kMaxCoordinate && std::abs(q.z) <= kMaxCoordinate))
      return r.Fail("segments", "must stay within " + Num(kMaxCoordinate) + " units of the origin");
}

// The loop's length as the builder will see it: finite, and no longer than the builder
// samples. A loop that folds back on itself so tightly that its curve degenerates shows up
// here as a length that is not a number.
void CheckLoop(FieldReader& r, const char* key, const std::vector<Vec3>& pts) {
  if (!r.ok()) return;
  Spline s;
  s.SetPoints(pts, true);
  float len = s.Length();
  if (!std::isfinite(len)) return r.Fail(key, "give a track length that is not a finite number");
  if (len < 40) return r.Fail(key, "must make a loop at least 40 units long");
  if (len > kMaxTrackLength) return r.Fail(key, "must make a loop at most " + Num(kMaxTrackLength) + " units long");
}

} // namespace

// --- the track file ------------------------------------------------------------------------

bool ParseTrackLayout(const std::string& text, const std::string& file, TrackLayout& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, TrackLayout& t) {
    r.String(root, "", "name", t.name);
    if (r.ok() && root.contains("title")) r.String(root, "", "title", t.title);
    if (r.ok() && root.contains("englishTitle")) r.String(root, "", "englishTitle", t.englishTitle);
    Bounded(r, root, "", "width", t.width, Range::Positive, 2, 200);

    if (r.ok() && root.contains("centre") && root.contains("segments"))
      r.Fail("segments", "must not be given together with \"centre\"");
    else if (r.ok() && root.contains("segments"))
      ReadSegments(r, root, t);
    else
      ReadPoints(r, root, "centre", t.centre);
    CheckLoop(r, root.contains("segments") ? "segments" : "centre", t.centre);
    if (r.ok() && root.contains("drivingLine")) {
      ReadPoints(r, root, "drivingLine", t.drivingLine);
      CheckLoop(r, "drivingLine", t.drivingLine);
    }
    if (r.ok() && root.contains("startDistance"))
      OptionalBounded(r, root, "", "startDistance", t.startDistance, Range::NonNegative, 0, kMaxTrackLength);

    r.OptionalBool(root, "", "barrier", t.barrier);
    OptionalBounded(r, root, "", "runOff", t.runOff, Range::NonNegative, 0, 200);
    OptionalBounded(r, root, "", "barrierHeight", t.barrierHeight, Range::Positive, 0, 20);
    OptionalBounded(r, root, "", "kerbWidth", t.kerbWidth, Range::NonNegative, 0, 10);
    OptionalBounded(r, root, "", "coneOffset", t.coneOffset, Range::NonNegative, 0, 100);
    OptionalBounded(r, root, "", "coneSpacing", t.coneSpacing, Range::NonNegative, 0, 1000);
    OptionalBounded(r, root, "", "groundMargin", t.groundMargin, Range::NonNegative, 0, 2000);
    OptionalBounded(r, root, "", "wallMargin", t.wallMargin, Range::NonNegative, 0, 2000);
    OptionalBounded(r, root, "", "wallHeight", t.wallHeight, Range::Positive, 0, 50);
    if (r.ok() && t.coneSpacing > 0 && t.coneSpacing < 1) r.Fail("coneSpacing", "must be 0 (no cones) or at least 1");
    if (r.ok() && t.kerbWidth * 2 > t.width) r.Fail("kerbWidth", "must leave road between the kerbs");
    if (r.ok() && t.barrier && t.wallMargin < t.width * 0.5f + t.runOff + 2)
      r.Fail("wallMargin", "must leave the boundary walls outside the barrier");
    if (r.ok() && !t.barrier && t.wallMargin < t.width * 0.5f + 2)
      r.Fail("wallMargin", "must leave the boundary walls outside the road");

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
        Bounded(r, *f, "fog", "start", t.fogStart, Range::NonNegative, 0, 20000);
        Bounded(r, *f, "fog", "end", t.fogEnd, Range::Positive, 0, 20000);
        if (r.ok() && t.fogEnd <= t.fogStart) r.Fail("fog.end", "must lie beyond fog.start");
      }
    }
    if (r.ok() && root.contains("sun")) {
      if (const json* s = r.Object(root, "", "sun")) {
        Bounded(r, *s, "sun", "pitch", t.sun.pitch, Range::Any, -90, 90);
        Bounded(r, *s, "sun", "yaw", t.sun.yaw, Range::Any, -360, 360);
        Bounded(r, *s, "sun", "intensity", t.sun.intensity, Range::NonNegative, 0, 10);
        content::OptionalColourText(r, *s, "sun", "color", t.sun.color);
      }
    }
    if (const json* c = r.Object(root, "", "trackCamera")) {
      Bounded(r, *c, "trackCamera", "height", t.trackCamera.height, Range::Positive, 0, 1000);
      Bounded(r, *c, "trackCamera", "back", t.trackCamera.back, Range::Any, -1000, 1000);
      Bounded(r, *c, "trackCamera", "side", t.trackCamera.side, Range::Any, -1000, 1000);
      OptionalBounded(r, *c, "trackCamera", "lookAhead", t.trackCamera.lookAhead, Range::Any, -1000, 1000);
      r.Number(*c, "trackCamera", "fieldOfView", t.trackCamera.fieldOfView, Range::Positive);
      if (r.ok() && t.trackCamera.fieldOfView >= 170) r.Fail("trackCamera.fieldOfView", "must be below 170 degrees");
    }
    if (const json* c = r.Object(root, "", "chaseCamera")) {
      Bounded(r, *c, "chaseCamera", "height", t.chaseCamera.height, Range::Positive, 0, 500);
      Bounded(r, *c, "chaseCamera", "speed", t.chaseCamera.speed, Range::Positive, 0, 100);
      Bounded(r, *c, "chaseCamera", "offset", t.chaseCamera.offset, Range::NonNegative, 0, 500);
      Bounded(r, *c, "chaseCamera", "pitch", t.chaseCamera.pitch, Range::Any, -90, 90);
      r.Number(*c, "chaseCamera", "fieldOfView", t.chaseCamera.fieldOfView, Range::Positive);
      if (r.ok() && t.chaseCamera.fieldOfView >= 170) r.Fail("chaseCamera.fieldOfView", "must be below 170 degrees");
    }
    ObjectList(r, root, "trees", 5000, t.trees, [&](const json& o, const std::string& p, SceneryTree& tree) {
      Position(r, o, p, "at", tree.at);
      Bounded(r, o, p, "height", tree.height, Range::Positive, 0, 200);
    });
    auto sized = [&](const json& o, const std::string& p, Vec3& size) {
      r.Vector3(o, p, "size", size);
      if (r.ok() && (size.x <= 0 || size.y <= 0 || size.z <= 0)) r.Fail(p + ".size", "must be above 0 in every axis");
      if (r.ok() && !(size.x <= 2000 && size.y <= 2000 && size.z <= 2000)) r.Fail(p + ".size", "must be at most 2000 in every axis");
    };
    ObjectList(r, root, "stands", 200, t.stands, [&](const json& o, const std::string& p, SceneryStand& s) {
      Position(r, o, p, "at", s.at);
      sized(o, p, s.size);
      Bounded(r, o, p, "yaw", s.yaw, Range::Any, -360, 360);
    });
    ObjectList(r, root, "blocks", 2000, t.blocks, [&](const json& o, const std::string& p, SceneryBlock& b) {
      Position(r, o, p, "at", b.at);
      sized(o, p, b.size);
      OptionalBounded(r, o, p, "yaw", b.yaw, Range::Any, -360, 360);
      OptionalBounded(r, o, p, "spire", b.spire, Range::NonNegative, 0, 2000);
      content::OptionalColourText(r, o, p, "color", b.color);
    });
  });
}

bool LoadTrackLayout(const std::string& path, TrackLayout& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseTrackLayout);
}

} // namespace cs
