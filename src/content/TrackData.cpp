/*
 * Reads a track's layout from JSON and derives points, lengths and cone spots from its chain of
 * straights and arcs. Walk carries a position and heading from segment to segment; CentrePoints
 * collects what it emits and EndPoint keeps just its result, while ConePoints follows the same
 * path with a loop of its own. The closing gap is measured last in parsing, since it needs the
 * origin and all the segments. The geometry methods only read the fields, so once these are filled
 * they can be called in any order.
 */
#include "content/TrackData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "content/CarData.h"
#include "content/FieldReader.h"

namespace cs {

using content::FieldReader;
using content::json;
using Range = FieldReader::Range;

namespace {

Vec3 Dir(float headingDeg) { return Vec3(std::sin(headingDeg * kDeg2Rad), 0, std::cos(headingDeg * kDeg2Rad)); }
// Equal to Dir(headingDeg + 90): heading 0 faces +z and has +x on its right.
Vec3 RightOf(float headingDeg) { return Vec3(std::cos(headingDeg * kDeg2Rad), 0, -std::sin(headingDeg * kDeg2Rad)); }

// Walks the segments, calling emit(point) every `spacing` or closer, and the end point last.
template <class Emit> Vec3 Walk(const TrackData& t, float spacing, Emit&& emit) {
  Vec3 p = t.origin;
  float h = t.heading;
  // The floor keeps a zero or negative spacing out of the divisions below.
  spacing = std::max(spacing, 0.5f);
  emit(p);
  for (const TrackSegment& s : t.segments) {
    if (!s.isArc()) {
      // Rounding up keeps steps no longer than the spacing: 25 units at spacing 10 give 3 steps of
      // about 8.3.
      int n = std::max(1, int(std::ceil(s.length / spacing)));
      Vec3 d = Dir(h);
      for (int i = 1; i <= n; ++i) emit(p + d * (s.length * float(i) / float(n)));
      p += d * s.length;
    } else {
      float sign = s.angle > 0 ? 1.0f : -1.0f;
      // The arc's centre lies to the right for a positive angle, to the left for a negative one.
      // From (0,0,0) at heading 0, radius 50 and angle 90 put it at (50,0,0), and the arc ends at
      // (50,0,50).
      Vec3 c = p + RightOf(h) * (s.radius * sign);
      float arcLen = s.radius * std::abs(s.angle) * kDeg2Rad;
      int n = std::max(2, int(std::ceil(arcLen / spacing)));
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

std::vector<Vec3> TrackData::CentrePoints(float spacing) const {
  std::vector<Vec3> pts;
  Walk(*this, spacing, [&](Vec3 p) {
    if (pts.empty() || glm::length(p - pts.back()) > 1e-3f) pts.push_back(p);
  });
  if (closed && pts.size() > 2 && glm::length(pts.back() - pts.front()) < spacing * 0.5f) pts.pop_back();
  return pts;
}

Vec3 TrackData::EndPoint() const {
  // The huge spacing keeps the walk short, usually one step per straight and two per arc; only the
  // returned position matters.
  return Walk(*this, 1e6f, [](Vec3) {});
}

float TrackData::TotalLength() const {
  float l = 0;
  for (const TrackSegment& s : segments) l += s.isArc() ? s.radius * std::abs(s.angle) * kDeg2Rad : s.length;
  return l;
}

std::vector<Vec3> TrackData::ConePoints() const {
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
    // The cones' own radius about the bend's centre: radius 50, width 20 and offset 3 leave 37. At
    // 1 or less the bend is too tight and gets none.
    float inner = s.radius - (width * 0.5f + coneOffset);
    if (inner > 1.0f) {
      float arcLen = inner * std::abs(s.angle) * kDeg2Rad;
      // Counts gaps, so n + 1 cones follow. With inner radius 37, a 90 degree bend and spacing 9,
      // 58.1 / 9 gives 6 gaps and 7 cones.
      int n = int(std::floor(arcLen / coneSpacing));
      // Centred in the bend: equal gaps before the first cone and after the last.
      for (int i = 0; i <= n; ++i) {
        float f = n == 0 ? 0.5f : float(i) / float(n);
        float hh = h + s.angle * (0.1f + 0.8f * f);
        out.push_back(c - RightOf(hh) * (inner * sign));
      }
    }
    // Moves on along the centre line's radius, not the cones', and does so even for a bend without
    // cones.
    p = c - RightOf(h + s.angle) * (s.radius * sign);
    h += s.angle;
  }
  return out;
}

bool ParseTrackData(const std::string& text, const std::string& file, TrackData& out, std::string& error) {
  return content::ParseDataFile(text, file, out, error, [](FieldReader& r, const json& root, TrackData& t) {
    r.String(root, "", "name", t.name);
    r.Number(root, "", "width", t.width, Range::Positive);
    if (const json* o = r.Member(root, "", "origin")) r.Vector3(*o, "origin", t.origin);
    r.Number(root, "", "heading", t.heading);
    r.Bool(root, "", "closed", t.closed);
    r.Number(root, "", "pointSpacing", t.pointSpacing, Range::Positive);
    r.Number(root, "", "startDistance", t.startDistance, Range::NonNegative);
    r.OptionalNumber(root, "", "groundMargin", t.groundMargin, Range::NonNegative);
    r.OptionalNumber(root, "", "wallMargin", t.wallMargin, Range::NonNegative);
    r.OptionalNumber(root, "", "wallHeight", t.wallHeight, Range::Positive);
    r.OptionalNumber(root, "", "coneSpacing", t.coneSpacing, Range::NonNegative);
    r.OptionalNumber(root, "", "coneOffset", t.coneOffset, Range::NonNegative);
    content::OptionalColourText(r, root, "", "surfaceColor", t.surfaceColor);
    content::OptionalColourText(r, root, "", "groundColor", t.groundColor);
    content::OptionalColourText(r, root, "", "kerbColor", t.kerbColor);
    content::OptionalColourText(r, root, "", "lineColor", t.lineColor);

    if (const json* segs = r.Array(root, "", "segments", 1)) {
      for (size_t i = 0; i < segs->size() && r.ok(); ++i) {
        std::string p = "segments[" + std::to_string(i) + "]";
        const json& s = (*segs)[i];
        if (!s.is_object()) {
          r.Fail(p, "must be an object");
          break;
        }
        TrackSegment seg;
        if (s.contains("straight")) {
          r.Number(s, p, "straight", seg.length, Range::Positive);
        } else if (s.contains("arc")) {
          r.Number(s, p, "arc", seg.radius, Range::Positive);
          r.Number(s, p, "angle", seg.angle);
          // An angle of 0 must be refused because isArc() would then take the arc for a straight
          // of length 0.
          if (r.ok() && (seg.angle == 0 || std::abs(seg.angle) > 360)) r.Fail(p + ".angle", "must be from -360 to 360 and not 0");
        } else {
          r.Fail(p, "must have \"straight\" or \"arc\"");
        }
        t.segments.push_back(seg);
      }
    }
    if (r.ok() && t.closed) {
      // Up to 1 unit of gap is accepted, which leaves room for rounded lengths and angles in the
      // file.
      float gap = glm::length(t.EndPoint() - t.origin);
      if (gap > 1.0f) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.1f", double(gap));
        r.Fail("segments", std::string("must end where the loop begins (the end is ") + buf + " units away)");
      }
    }
  });
}

bool LoadTrackData(const std::string& path, TrackData& out, std::string& error) {
  return content::LoadDataFile(path, out, error, ParseTrackData);
}

} // namespace cs
