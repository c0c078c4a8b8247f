// Centripetal Catmull-Rom (alpha 0.5): unlike the uniform kind it never loops or overshoots
// on uneven point spacing, which a hand-placed driving line always has.
//
//   curve       control points, knots, segment evaluation
//   polyline    the dense arc-length samples and their coarse subsample
//   queries     Evaluate / Tangent by arc length, Project (coarse pass, then refine)
#include "engine/spline/Spline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace cs {

namespace {

constexpr int kCoarseStride = 8;     // fine samples per coarse sample
constexpr int kCandidates = 4;       // coarse segments refined per query
constexpr int kBlockSegments = 8;    // coarse segments per block
constexpr float kMinKnotStep = 1e-4f; // repeated points would divide by zero

float KnotStep(Vec3 a, Vec3 b) { return std::max(kMinKnotStep, std::sqrt(glm::length(b - a))); }

// Closest point of segment ab to p, as the fraction along ab.
float ClosestFraction(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  if (len2 <= 0) return 0;
  return Clamp01(glm::dot(p - a, ab) / len2);
}

float DistSqToSegment(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 q = a + (b - a) * ClosestFraction(a, b, p);
  Vec3 d = p - q;
  return glm::dot(d, d);
}

} // namespace

// --- curve -------------------------------------------------------------------------------

void Spline::SetPoints(std::vector<Vec3> controlPoints, bool closedLoop) {
  points = std::move(controlPoints);
  closed = closedLoop;
  Rebuild();
}

int Spline::segmentCount() const {
  int n = int(points.size());
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

// Neighbours past the ends of an open line are mirrored, so the end segments stay straight-ish.
Vec3 Spline::Control(int i) const {
  const int n = int(points.size());
  if (closed) return points[size_t(((i % n) + n) % n)];
  if (i < 0) return points[0] * 2.0f - points[1];
  if (i >= n) return points[size_t(n - 1)] * 2.0f - points[size_t(n - 2)];
  return points[size_t(i)];
}

Vec3 Spline::EvaluateSegment(int segment, float t) const {
  const int segs = segmentCount();
  if (segs == 0) return points.empty() ? vec3::zero : points[0];
  segment = std::clamp(segment, 0, segs - 1);
  t = Clamp01(t);
  const Vec3 p0 = Control(segment - 1), p1 = Control(segment), p2 = Control(segment + 1), p3 = Control(segment + 2);
  const float t0 = 0;
  const float t1 = t0 + KnotStep(p0, p1);
  const float t2 = t1 + KnotStep(p1, p2);
  const float t3 = t2 + KnotStep(p2, p3);
  const float u = t1 + (t2 - t1) * t;
  // Barry-Goldman pyramid.
  const Vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const Vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const Vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const Vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const Vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

// --- polyline ----------------------------------------------------------------------------

bool Spline::Stale() const {
  // The points are compared as stored bits: every query asks, and a point written again with
  // the same value is no edit.
  return !built_ || builtClosed_ != closed || builtSamples_ != samplesPerSegment ||
         builtPoints_.size() != points.size() ||
         (!points.empty() && std::memcmp(builtPoints_.data(), points.data(), points.size() * sizeof(Vec3)) != 0);
}

void Spline::Rebuild() const {
  built_ = true;
  memoValid_ = false;
  std::fill(std::begin(lastCand_), std::end(lastCand_), -1);
  builtPoints_ = points;
  builtClosed_ = closed;
  builtSamples_ = samplesPerSegment;
  fine_.clear();
  coarse_.clear();
  length_ = 0;
  const int segs = segmentCount();
  if (points.empty()) return;
  if (segs == 0) {
    fine_.push_back({points[0], 0, 0, 0});
    coarse_.push_back(0);
    return;
  }
  const int per = std::clamp(samplesPerSegment, 4, 512);
  fine_.reserve(size_t(segs * per + 1));
  float dist = 0;
  for (int s = 0; s < segs; ++s) {
    for (int k = 0; k < per; ++k) {
      float t = float(k) / float(per);
      Vec3 q = EvaluateSegment(s, t);
      if (!fine_.empty()) dist += glm::length(q - fine_.back().position);
      fine_.push_back({q, dist, s, t});
    }
  }
  // The end sample: a closed line returns exactly onto its first point.
  Vec3 last = closed ? points[0] : points.back();
  dist += glm::length(last - fine_.back().position);
  fine_.push_back({last, dist, segs - 1, 1.0f});
  length_ = dist;

  const int m = int(fine_.size());
  for (int i = 0; i < m - 1; i += kCoarseStride) coarse_.push_back(i);
  coarse_.push_back(m - 1);

  // A segment lies within the hull of its two ends, so a sphere round a block's ends holds
  // its segments; the radius gets a little slack against rounding.
  blocks_.clear();
  const int coarseSegs = int(coarse_.size()) - 1;
  for (int first = 0; first < coarseSegs; first += kBlockSegments) {
    const int last = std::min(coarseSegs, first + kBlockSegments); // end sample index
    Vec3 lo = fine_[size_t(coarse_[size_t(first)])].position, hi = lo;
    for (int c = first; c <= last; ++c) {
      lo = glm::min(lo, fine_[size_t(coarse_[size_t(c)])].position);
      hi = glm::max(hi, fine_[size_t(coarse_[size_t(c)])].position);
    }
    Block b{(lo + hi) * 0.5f, 0};
    for (int c = first; c <= last; ++c) b.radius = std::max(b.radius, glm::length(fine_[size_t(coarse_[size_t(c)])].position - b.center));
    b.radius = b.radius * 1.0001f + 1e-3f;
    blocks_.push_back(b);
  }
  chunks_.clear();
  for (int c = 0; c < coarseSegs; ++c) {
    const int first = coarse_[size_t(c)], last = coarse_[size_t(c + 1)];
    Vec3 lo = fine_[size_t(first)].position, hi = lo;
    for (int i = first; i <= last; ++i) {
      lo = glm::min(lo, fine_[size_t(i)].position);
      hi = glm::max(hi, fine_[size_t(i)].position);
    }
    Block b{(lo + hi) * 0.5f, 0};
    for (int i = first; i <= last; ++i) b.radius = std::max(b.radius, glm::length(fine_[size_t(i)].position - b.center));
    b.radius = b.radius * 1.0001f + 1e-3f;
    chunks_.push_back(b);
  }
}

const std::vector<Spline::Sample>& Spline::polyline() const {
  if (Stale()) Rebuild();
  return fine_;
}

float Spline::Length() const {
  if (Stale()) Rebuild();
  return length_;
}

// --- queries -----------------------------------------------------------------------------

namespace {

// The fine sample pair around an arc length, and the curve parameter between them.
struct ArcSpot {
  int segment;
  float t;
};

ArcSpot Locate(const std::vector<Spline::Sample>& fine, float d) {
  auto it = std::upper_bound(fine.begin(), fine.end(), d, [](float v, const Spline::Sample& s) { return v < s.distance; });
  size_t hi = size_t(std::clamp<std::ptrdiff_t>(it - fine.begin(), 1, std::ptrdiff_t(fine.size()) - 1));
  const Spline::Sample& a = fine[hi - 1];
  const Spline::Sample& b = fine[hi];
  float span = b.distance - a.distance;
  float f = span > 0 ? Clamp01((d - a.distance) / span) : 0.0f;
  float tb = b.segment == a.segment ? b.t : 1.0f;
  return {a.segment, a.t + (tb - a.t) * f};
}

// A share of the curve as used for a lookup: wrapped round a loop, clamped on an open
// curve; anything not finite reads as the start.
float CurveShare(float percent, bool closed) {
  if (!std::isfinite(percent)) return 0;
  return closed ? percent - std::floor(percent) : Clamp01(percent);
}

// Measures p against the fine segment a-b; a strictly nearer point becomes the best so far.
bool TakeIfNearer(const Spline::Sample& a, const Spline::Sample& b, Vec3 p, float& bestDistSq, SplineSample& best) {
  const float f = ClosestFraction(a.position, b.position, p);
  const Vec3 q = a.position + (b.position - a.position) * f;
  const Vec3 diff = p - q;
  const float d2 = glm::dot(diff, diff);
  if (!(d2 < bestDistSq)) return false;
  bestDistSq = d2;
  best.point = q;
  const Vec3 dir = b.position - a.position;
  const float len = glm::length(dir);
  best.tangent = len > 0 ? dir / len : vec3::forward;
  best.distance = a.distance + (b.distance - a.distance) * f;
  best.segment = a.segment;
  return true;
}

} // namespace

Vec3 Spline::Evaluate(float percent) const {
  if (Stale()) Rebuild();
  if (fine_.empty()) return vec3::zero;
  if (fine_.size() == 1) return fine_[0].position;
  ArcSpot s = Locate(fine_, CurveShare(percent, closed) * length_);
  return EvaluateSegment(s.segment, s.t);
}

Vec3 Spline::Tangent(float percent) const {
  if (Stale()) Rebuild();
  if (fine_.size() < 2) return vec3::forward;
  ArcSpot s = Locate(fine_, CurveShare(percent, closed) * length_);
  const float h = 1e-3f;
  Vec3 d = EvaluateSegment(s.segment, std::min(1.0f, s.t + h)) - EvaluateSegment(s.segment, std::max(0.0f, s.t - h));
  float len = glm::length(d);
  return len > 0 ? d / len : vec3::forward;
}

// Best point over the fine segments [first, last); indices wrap on a closed line.
SplineSample Spline::Refine(Vec3 p, int first, int last, float& bestDistSq) const {
  const int segCount = int(fine_.size()) - 1; // fine segments
  SplineSample best;
  for (int j = first; j < last; ++j) {
    int i = j;
    if (closed)
      i = ((j % segCount) + segCount) % segCount;
    else if (j < 0 || j >= segCount)
      continue;
    TakeIfNearer(fine_[size_t(i)], fine_[size_t(i + 1)], p, bestDistSq, best);
  }
  return best;
}

bool Spline::RefineCandidates(Vec3 p, const int* cand, int count, SplineSample& out) const {
  const int segCount = int(fine_.size()) - 1; // fine segments
  // A fine segment measured once for this query is not measured again: it could not beat the
  // best so far, as only a strictly nearer point wins.
  if (measured_.size() != size_t(segCount) || ++query_ == 0) {
    measured_.assign(size_t(segCount), 0);
    query_ = 1;
  }
  float bestD = std::numeric_limits<float>::infinity();
  bool found = false;
  for (int n = 0; n < count; ++n) {
    const int c = cand[n];
    if (c < 0) continue;
    const int first = coarse_[size_t(c)] - kCoarseStride, last = coarse_[size_t(c + 1)] + kCoarseStride;
    for (int j = first; j < last; ++j) {
      int i = j;
      if (closed) {
        if (i < 0) i += segCount;
        if (i < 0 || i >= segCount) i = ((j % segCount) + segCount) % segCount;
      } else if (j < 0 || j >= segCount) {
        continue;
      }
      // At the start of a coarse segment's fine run (or of the range): pass over the run when
      // its sphere lies farther than the best so far.
      if (i % kCoarseStride == 0 || j == first) {
        const Block& run = chunks_[size_t(i / kCoarseStride)];
        const float gap = glm::length(p - run.center) - run.radius;
        if (gap > 0 && gap * gap > bestD * 1.0001f + 1e-6f) {
          const int runEnd = std::min(coarse_[size_t(i / kCoarseStride + 1)], segCount); // fine index past the run
          j += std::max(0, std::min(runEnd - i, last - j) - 1);
          continue;
        }
      }
      if (measured_[size_t(i)] == query_) continue;
      measured_[size_t(i)] = query_;
      if (TakeIfNearer(fine_[size_t(i)], fine_[size_t(i + 1)], p, bestD, out)) found = true;
    }
  }
  return found;
}

SplineSample Spline::Project(Vec3 p) const {
  if (Stale()) Rebuild();
  // The car's projector, the finish gate and the bot ask for the same point in one frame:
  // the last answer is kept, so each point costs one search.
  if (memoValid_ && p == memoQuery_) return memoResult_;
  memoResult_ = Nearest(p);
  memoQuery_ = p;
  memoValid_ = true;
  return memoResult_;
}

SplineSample Spline::Nearest(Vec3 p) const {
  SplineSample out;
  if (fine_.empty()) return out;
  if (fine_.size() == 1) {
    out.point = fine_[0].position;
    out.segment = 0;
    return out;
  }

  // Coarse pass: keep the few nearest coarse segments (a hairpin can put two far parts of
  // the line close together, so one candidate is not enough).
  std::array<int, kCandidates> cand;
  std::array<float, kCandidates> candD;
  cand.fill(-1);
  candD.fill(std::numeric_limits<float>::infinity());
  const int coarseSegs = int(coarse_.size()) - 1;
  auto coarseDistSq = [&](int c) {
    return DistSqToSegment(fine_[size_t(coarse_[size_t(c)])].position, fine_[size_t(coarse_[size_t(c + 1)])].position, p);
  };
  // The nearest a block's segments can be to p (0 inside its sphere).
  auto blockDistSq = [&](size_t b) {
    const float d = glm::length(p - blocks_[b].center) - blocks_[b].radius;
    return d > 0 ? d * d : 0.0f;
  };
  // A bound on the fourth-nearest coarse segment, from the block that may lie nearest and the
  // one after it: every candidate is at most that far, so a block farther away than the bound
  // holds none and is passed over. The candidates, and their order, are those of a full scan.
  float bound = std::numeric_limits<float>::infinity();
  const size_t blockCount = blocks_.size();
  const bool warm = skipFarBlocks && std::all_of(std::begin(lastCand_), std::end(lastCand_),
                                                 [&](int c) { return c >= 0 && c < coarseSegs; });
  if (warm && blockCount > 2 && coarseSegs >= kCandidates) {
    // Four distinct coarse segments: the farthest of them is at least as far as the fourth
    // nearest of all.
    float far = 0;
    for (int c : lastCand_) {
      const float d2 = coarseDistSq(c);
      far = std::isfinite(d2) ? std::max(far, d2) : std::numeric_limits<float>::infinity();
    }
    if (std::isfinite(far)) bound = far * 1.0001f + 1e-6f;
  }
  if (!std::isfinite(bound) && skipFarBlocks && blockCount > 2 && coarseSegs >= kCandidates) {
    size_t nearest = 0;
    float nearestD = std::numeric_limits<float>::infinity();
    for (size_t b = 0; b < blockCount; ++b)
      if (const float d = blockDistSq(b); d < nearestD) {
        nearestD = d;
        nearest = b;
      }
    std::array<float, kCandidates> seen;
    seen.fill(std::numeric_limits<float>::infinity());
    for (size_t b : {nearest, (nearest + 1) % blockCount}) {
      const int first = int(b) * kBlockSegments, last = std::min(coarseSegs, first + kBlockSegments);
      for (int c = first; c < last; ++c) {
        float d2 = coarseDistSq(c);
        for (float& s : seen)
          if (d2 < s) std::swap(d2, s);
      }
    }
    bound = seen[kCandidates - 1] * 1.0001f + 1e-6f;
  }
  for (int c = 0; c < coarseSegs; ++c) {
    if (c % kBlockSegments == 0 && bound < std::numeric_limits<float>::infinity() &&
        blockDistSq(size_t(c / kBlockSegments)) > bound) {
      c += kBlockSegments - 1;
      continue;
    }
    float d2 = coarseDistSq(c);
    if (!(d2 < candD[kCandidates - 1])) continue;
    int k = kCandidates - 1;
    while (k > 0 && d2 < candD[size_t(k - 1)]) {
      candD[size_t(k)] = candD[size_t(k - 1)];
      cand[size_t(k)] = cand[size_t(k - 1)];
      --k;
    }
    candD[size_t(k)] = d2;
    cand[size_t(k)] = c;
  }
  if (cand[0] < 0) cand[0] = 0; // a non-finite query: fall back to the start

  // Refine: the fine segments under each candidate plus one coarse step either side, so a
  // nearest point just past a coarse vertex is still found.
  bool found = false;
  if (skipFarBlocks) {
    found = RefineCandidates(p, cand.data(), kCandidates, out);
    std::copy(cand.begin(), cand.end(), std::begin(lastCand_));
  } else {
    float bestD = std::numeric_limits<float>::infinity();
    for (int c : cand) {
      if (c < 0) continue;
      float d = bestD;
      SplineSample s = Refine(p, coarse_[size_t(c)] - kCoarseStride, coarse_[size_t(c + 1)] + kCoarseStride, d);
      if (d < bestD) {
        bestD = d;
        out = s;
        found = true;
      }
    }
  }
  if (!found) {
    out.point = fine_[0].position;
    out.segment = 0;
    out.distance = 0;
  }
  if (closed && out.distance >= length_) out.distance = 0; // the seam reads as the start
  out.percent = length_ > 0 ? Clamp01(out.distance / length_) : 0.0f;
  return out;
}

} // namespace cs
