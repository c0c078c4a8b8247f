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

constexpr int kGridMaxSide = 64;      // cells along the longer side of the plan-view grid
constexpr int kGridMaxCells = 36;     // cells a query may look at before the blocks are scanned instead
constexpr int kGridMaxItems = 128;    // coarse segments a query may gather from its cells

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

Spline::Piece Spline::PieceOf(int segment) const {
  Piece k{Control(segment - 1), Control(segment), Control(segment + 1), Control(segment + 2), 0, 0, 0};
  const float t0 = 0;
  k.t1 = t0 + KnotStep(k.p0, k.p1);
  k.t2 = k.t1 + KnotStep(k.p1, k.p2);
  k.t3 = k.t2 + KnotStep(k.p2, k.p3);
  return k;
}

Vec3 Spline::PointOn(const Piece& k, float t) {
  const Vec3 p0 = k.p0, p1 = k.p1, p2 = k.p2, p3 = k.p3;
  const float t0 = 0, t1 = k.t1, t2 = k.t2, t3 = k.t3;
  const float u = t1 + (t2 - t1) * t;
  // Barry-Goldman pyramid.
  const Vec3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
  const Vec3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
  const Vec3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
  const Vec3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
  const Vec3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
  return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

Vec3 Spline::EvaluateSegment(int segment, float t) const {
  const int segs = segmentCount();
  if (segs == 0) return points.empty() ? vec3::zero : points[0];
  return PointOn(PieceOf(std::clamp(segment, 0, segs - 1)), Clamp01(t));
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
  fineChords_.clear();
  coarseChords_.clear();
  pieces_.clear();
  blocks_.clear();
  chunks_.clear();
  cellStart_.clear();
  cellItems_.clear();
  gridW_ = gridH_ = 0;
  length_ = 0;
  const int segs = segmentCount();
  if (points.empty()) return;
  if (segs == 0) {
    fine_.push_back({points[0], 0, 0, 0});
    coarse_.push_back(0);
    return;
  }
  const int per = std::clamp(samplesPerSegment, 4, 512);
  pieces_.clear();
  for (int s = 0; s < segs; ++s) pieces_.push_back(PieceOf(s));
  fine_.reserve(size_t(segs * per + 1));
  float dist = 0;
  for (int s = 0; s < segs; ++s) {
    for (int k = 0; k < per; ++k) {
      float t = float(k) / float(per);
      Vec3 q = PointOn(pieces_[size_t(s)], t);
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

  auto chord = [](Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    return Chord{a, ab, glm::dot(ab, ab)};
  };
  fineChords_.reserve(size_t(m - 1));
  for (int i = 0; i + 1 < m; ++i) fineChords_.push_back(chord(fine_[size_t(i)].position, fine_[size_t(i + 1)].position));
  for (int c = 0; c < coarseSegs; ++c)
    coarseChords_.push_back(chord(fine_[size_t(coarse_[size_t(c)])].position, fine_[size_t(coarse_[size_t(c + 1)])].position));
  BuildGrid();
}

void Spline::BuildGrid() const {
  const int coarseSegs = int(coarseChords_.size());
  if (coarseSegs < kCandidates) return;
  Vec2 lo{std::numeric_limits<float>::infinity()}, hi{-std::numeric_limits<float>::infinity()};
  float total = 0;
  for (const Chord& c : coarseChords_) {
    const Vec2 a{c.a.x, c.a.z}, b{c.a.x + c.ab.x, c.a.z + c.ab.z};
    lo = glm::min(lo, glm::min(a, b));
    hi = glm::max(hi, glm::max(a, b));
    total += std::sqrt(c.len2);
  }
  const Vec2 size = hi - lo;
  if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(total)) return; // the blocks still answer
  // Cells about two coarse segments wide: a query near the line looks at a few of them.
  const float cell = std::max({2.0f * total / float(coarseSegs), std::max(size.x, size.y) / float(kGridMaxSide), 1e-3f});
  gridOrigin_ = lo;
  gridCell_ = cell;
  gridW_ = std::min(kGridMaxSide + 1, int(size.x / cell) + 1);
  gridH_ = std::min(kGridMaxSide + 1, int(size.y / cell) + 1);
  // Each segment's box, a little wider than its ends against rounding, in cell numbers.
  auto cellsOf = [&](const Chord& c, int& x0, int& x1, int& z0, int& z1) {
    const float pad = 1e-3f + 1e-4f * cell;
    const float ax = c.a.x, bx = c.a.x + c.ab.x, az = c.a.z, bz = c.a.z + c.ab.z;
    x0 = std::clamp(int(std::floor((std::min(ax, bx) - pad - lo.x) / cell)), 0, gridW_ - 1);
    x1 = std::clamp(int(std::floor((std::max(ax, bx) + pad - lo.x) / cell)), 0, gridW_ - 1);
    z0 = std::clamp(int(std::floor((std::min(az, bz) - pad - lo.y) / cell)), 0, gridH_ - 1);
    z1 = std::clamp(int(std::floor((std::max(az, bz) + pad - lo.y) / cell)), 0, gridH_ - 1);
  };
  cellStart_.assign(size_t(gridW_ * gridH_ + 1), 0);
  for (const Chord& c : coarseChords_) {
    int x0, x1, z0, z1;
    cellsOf(c, x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) ++cellStart_[size_t(z * gridW_ + x + 1)];
  }
  for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
  cellItems_.assign(size_t(cellStart_.back()), 0);
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  for (int i = 0; i < coarseSegs; ++i) {
    int x0, x1, z0, z1;
    cellsOf(coarseChords_[size_t(i)], x0, x1, z0, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) cellItems_[size_t(fill[size_t(z * gridW_ + x)]++)] = i;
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

} // namespace

inline float Spline::DistSq(const Chord& c, Vec3 p, float& f) {
  f = c.len2 <= 0 ? 0.0f : Clamp01(glm::dot(p - c.a, c.ab) / c.len2);
  const Vec3 d = p - (c.a + c.ab * f);
  return glm::dot(d, d);
}

void Spline::Fill(int fine, float f, SplineSample& out) const {
  const Chord& c = fineChords_[size_t(fine)];
  const Sample& a = fine_[size_t(fine)];
  const Sample& b = fine_[size_t(fine + 1)];
  out.point = c.a + c.ab * f;
  const float len = glm::length(c.ab);
  out.tangent = len > 0 ? c.ab / len : vec3::forward;
  out.distance = a.distance + (b.distance - a.distance) * f;
  out.segment = a.segment;
}

Vec3 Spline::Evaluate(float percent) const {
  if (Stale()) Rebuild();
  if (fine_.empty()) return vec3::zero;
  if (fine_.size() == 1) return fine_[0].position;
  ArcSpot s = Locate(fine_, CurveShare(percent, closed) * length_);
  return PointOn(pieces_[size_t(std::clamp(s.segment, 0, int(pieces_.size()) - 1))], Clamp01(s.t));
}

Vec3 Spline::Tangent(float percent) const {
  if (Stale()) Rebuild();
  if (fine_.size() < 2) return vec3::forward;
  ArcSpot s = Locate(fine_, CurveShare(percent, closed) * length_);
  const float h = 1e-3f;
  const Piece& k = pieces_[size_t(std::clamp(s.segment, 0, int(pieces_.size()) - 1))];
  Vec3 d = PointOn(k, Clamp01(std::min(1.0f, s.t + h))) - PointOn(k, Clamp01(std::max(0.0f, s.t - h)));
  float len = glm::length(d);
  return len > 0 ? d / len : vec3::forward;
}

// Best point over the fine segments [first, last); indices wrap on a closed line. A strictly
// nearer point replaces the best so far.
SplineSample Spline::Refine(Vec3 p, int first, int last, float& bestDistSq) const {
  const int segCount = int(fine_.size()) - 1; // fine segments
  SplineSample best;
  for (int j = first; j < last; ++j) {
    int i = j;
    if (closed)
      i = ((j % segCount) + segCount) % segCount;
    else if (j < 0 || j >= segCount)
      continue;
    float f;
    const float d2 = DistSq(fineChords_[size_t(i)], p, f);
    if (!(d2 < bestDistSq)) continue;
    bestDistSq = d2;
    Fill(i, f, best);
  }
  return best;
}

bool Spline::RefineCandidates(Vec3 p, const int* cand, int count, SplineSample& out) const {
  const int segCount = int(fine_.size()) - 1; // fine segments
  // The candidates' neighbourhoods as disjoint spans of fine segments, in the order a search
  // candidate by candidate meets them: `rank` counts that order, so of two equally near
  // segments the one that search would have met first wins, whatever order they are measured in.
  struct Span {
    int from, to, rank;
  };
  std::array<Span, 48> spans;
  int spanCount = 0;
  bool overflow = false;
  auto add = [&](int from, int to, int rank) {
    for (int x = from; x < to;) {
      int next = to; // end of the stretch from x that no earlier span holds
      bool held = false;
      for (int k = 0; k < spanCount; ++k) {
        if (spans[size_t(k)].from <= x && x < spans[size_t(k)].to) {
          x = spans[size_t(k)].to;
          held = true;
          break;
        }
        if (spans[size_t(k)].from > x) next = std::min(next, spans[size_t(k)].from);
      }
      if (held) continue;
      if (spanCount == int(spans.size())) {
        overflow = true;
        return;
      }
      spans[size_t(spanCount++)] = {x, next, rank + (x - from)};
      x = next;
    }
  };
  int base = 0;
  for (int n = 0; n < count; ++n) {
    const int c = cand[n];
    if (c < 0) continue;
    const int first = coarse_[size_t(c)] - kCoarseStride, last = coarse_[size_t(c + 1)] + kCoarseStride;
    if (closed) {
      for (int j = first; j < last;) {
        const int i = ((j % segCount) + segCount) % segCount;
        const int len = std::min(last - j, segCount - i);
        add(i, i + len, base + (j - first));
        j += len;
      }
    } else if (const int lo = std::max(first, 0), hi = std::min(last, segCount); lo < hi) {
      add(lo, hi, base + (lo - first));
    }
    base += last - first;
  }
  if (overflow) { // a tiny line wrapped round many times: measure candidate by candidate
    float bestD = std::numeric_limits<float>::infinity();
    bool found = false;
    for (int n = 0; n < count; ++n) {
      if (cand[n] < 0) continue;
      float d = bestD;
      SplineSample s = Refine(p, coarse_[size_t(cand[n])] - kCoarseStride, coarse_[size_t(cand[n] + 1)] + kCoarseStride, d);
      if (d < bestD) {
        bestD = d;
        out = s;
        found = true;
      }
    }
    return found;
  }

  float bestD = std::numeric_limits<float>::infinity();
  int bestRank = 0, bestFine = -1;
  float bestF = 0;
  auto measure = [&](int i, int rank) {
    float f;
    const float d2 = DistSq(fineChords_[size_t(i)], p, f);
    if (d2 < bestD || (bestFine >= 0 && d2 == bestD && rank < bestRank)) {
      bestD = d2;
      bestRank = rank;
      bestFine = i;
      bestF = f;
    }
  };
  // The nearest candidate's own run first: the answer is usually there, and with it most other
  // runs lie beyond reach.
  const int c0 = std::max(0, cand[0]);
  const int own0 = coarse_[size_t(c0)], own1 = coarse_[size_t(c0 + 1)];
  for (int k = 0; k < spanCount; ++k) {
    const Span& s = spans[size_t(k)];
    for (int i = std::max(s.from, own0); i < std::min(s.to, own1); ++i) measure(i, s.rank + (i - s.from));
  }
  for (int k = 0; k < spanCount; ++k) {
    const Span& s = spans[size_t(k)];
    for (int i = s.from; i < s.to;) {
      const int run = i / kCoarseStride;
      const int runEnd = std::min(s.to, coarse_[size_t(run + 1)]);
      const Block& sphere = chunks_[size_t(run)];
      const float gap = glm::length(p - sphere.center) - sphere.radius;
      if (gap > 0 && gap * gap > bestD * 1.0001f + 1e-6f) {
        i = runEnd;
        continue;
      }
      for (; i < runEnd; ++i)
        if (i < own0 || i >= own1) measure(i, s.rank + (i - s.from));
    }
  }
  if (bestFine < 0) return false;
  Fill(bestFine, bestF, out);
  return true;
}

template <class Consider>
bool Spline::GridCandidates(Vec3 p, float bound, Consider&& consider) const {
  if (gridW_ <= 0 || gridH_ <= 0 || !(bound >= 0) || !std::isfinite(bound)) return false;
  // Every coarse segment within sqrt(bound) of p touches a cell of this square.
  const float r = std::sqrt(bound) * 1.001f + 1e-3f;
  auto cell = [&](float v, int n) { return int(std::clamp(std::floor(v / gridCell_), -1.0f, float(n))); };
  const int x0 = std::max(0, cell(p.x - r - gridOrigin_.x, gridW_)), x1 = std::min(gridW_ - 1, cell(p.x + r - gridOrigin_.x, gridW_));
  const int z0 = std::max(0, cell(p.z - r - gridOrigin_.y, gridH_)), z1 = std::min(gridH_ - 1, cell(p.z + r - gridOrigin_.y, gridH_));
  if (!std::isfinite(p.x) || !std::isfinite(p.z) || x0 > x1 || z0 > z1 || (x1 - x0 + 1) * (z1 - z0 + 1) > kGridMaxCells)
    return false;
  std::array<int, kGridMaxItems> items;
  int n = 0;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const size_t c = size_t(z * gridW_ + x);
      for (int k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
        if (n == kGridMaxItems) return false;
        items[size_t(n++)] = cellItems_[size_t(k)];
      }
    }
  // In index order, each once: the candidates and their order are then those of a full scan.
  std::sort(items.begin(), items.begin() + n);
  n = int(std::unique(items.begin(), items.begin() + n) - items.begin());
  if (n < kCandidates) return false; // the four the bound came from must be among them
  for (int k = 0; k < n; ++k) consider(items[size_t(k)]);
  return true;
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
    float f;
    return DistSq(coarseChords_[size_t(c)], p, f);
  };
  // Keeps the kCandidates nearest, a tie going to the one met first.
  auto consider = [&](int c) {
    float d2 = coarseDistSq(c);
    if (!(d2 < candD[kCandidates - 1])) return;
    int k = kCandidates - 1;
    while (k > 0 && d2 < candD[size_t(k - 1)]) {
      candD[size_t(k)] = candD[size_t(k - 1)];
      cand[size_t(k)] = cand[size_t(k - 1)];
      --k;
    }
    candD[size_t(k)] = d2;
    cand[size_t(k)] = c;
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
  // With a bound, the grid names the few coarse segments near enough to count.
  const bool fromGrid = std::isfinite(bound) && GridCandidates(p, bound, consider);
  if (!fromGrid && !std::isfinite(bound) && skipFarBlocks && blockCount > 2 && coarseSegs >= kCandidates) {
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
  for (int c = 0; c < coarseSegs && !fromGrid; ++c) {
    if (c % kBlockSegments == 0 && bound < std::numeric_limits<float>::infinity() &&
        blockDistSq(size_t(c / kBlockSegments)) > bound) {
      c += kBlockSegments - 1;
      continue;
    }
    consider(c);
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
