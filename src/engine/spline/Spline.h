#pragma once
// A driving line: a closed (or open) centripetal Catmull-Rom spline through world-space
// control points. A dense arc-length polyline is built once when the points change, so
// nearest-point queries are a coarse pass over a subsampled copy plus a local refinement.
#include <vector>

#include "engine/core/Object.h"

namespace cs {

// Where a query point lands on the spline.
struct SplineSample {
  Vec3 point{0, 0, 0};    // nearest point on the line
  Vec3 tangent{0, 0, 1};  // unit direction of travel there
  float distance = 0;     // arc length from the first control point, world units
  float percent = 0;      // distance / Length(), 0..1
  int segment = -1;       // control segment index (from point i to i+1); -1 for an empty spline
};

class Spline : public Component {
public:
  std::vector<Vec3> points;   // control points, world positions; edits are picked up on the next query
  bool closed = true;         // the last point joins the first
  int samplesPerSegment = 32; // fine polyline density per control segment (4..512)
  // Projections pass over blocks of the coarse line that cannot hold the answer; false
  // measures every coarse segment (the same answers; kept for tests and benchmarks).
  bool skipFarBlocks = true;

  // Replace the control points and rebuild the polyline now.
  void SetPoints(std::vector<Vec3> controlPoints, bool closedLoop);
  int segmentCount() const;
  float Length() const;                     // arc length of the whole line
  Vec3 Evaluate(float percent) const;       // by arc length; wraps when closed, clamps when open
  Vec3 Tangent(float percent) const;        // unit
  Vec3 EvaluateSegment(int segment, float t) const; // the exact curve, t in 0..1 within a segment
  SplineSample Project(Vec3 p) const;       // nearest point of the line to p

  // The dense polyline the queries use (tests, debug drawing).
  struct Sample {
    Vec3 position;
    float distance; // arc length up to here
    int segment;
    float t;        // curve parameter within the segment
  };
  const std::vector<Sample>& polyline() const;

private:
  // A straight piece of the polyline as the queries measure it (a fine segment between two
  // samples, or a coarse one between two coarse samples).
  struct Chord {
    Vec3 a;
    Vec3 ab;    // b - a
    float len2; // dot(ab, ab)
  };
  // The curve of one control segment: its four control points and knots (the first is 0).
  struct Piece {
    Vec3 p0, p1, p2, p3;
    float t1, t2, t3;
  };
  static float DistSq(const Chord& c, Vec3 p, float& f); // squared, and the fraction f along c of the nearest point
  Piece PieceOf(int segment) const;
  static Vec3 PointOn(const Piece& k, float t);

  void Rebuild() const;
  void BuildGrid() const;
  bool Stale() const;
  Vec3 Control(int i) const;
  SplineSample Refine(Vec3 p, int firstFine, int lastFine, float& bestDistSq) const;
  SplineSample Nearest(Vec3 p) const; // Project without the memo
  // The coarse candidates from the grid cells within sqrt(bound) of p, measured in index
  // order; false when the grid cannot answer (then the blocks are scanned).
  template <class Consider>
  bool GridCandidates(Vec3 p, float bound, Consider&& consider) const;
  // The fine pass of a projection over the candidates' neighbourhoods: each fine segment
  // measured at most once, the nearest candidate's own run first, runs that cannot hold a
  // nearer point passed over, ties given to the segment the candidate-by-candidate order
  // meets first; the answer is the one Refine gives candidate by candidate.
  bool RefineCandidates(Vec3 p, const int* cand, int count, SplineSample& out) const;
  void Fill(int fine, float f, SplineSample& out) const;

  mutable std::vector<Sample> fine_;
  mutable std::vector<int> coarse_;   // indices into fine_, every few samples
  mutable std::vector<Chord> fineChords_;   // per fine segment
  mutable std::vector<Chord> coarseChords_; // per coarse segment
  mutable std::vector<Piece> pieces_;       // per control segment
  struct Block {
    Vec3 center;
    float radius; // holds every coarse segment of the block
  };
  mutable std::vector<Block> blocks_; // consecutive coarse segments, a sphere round each
  mutable std::vector<Block> chunks_; // the fine samples under each coarse segment, a sphere round each
  // A plan-view grid over the coarse segments: each cell lists, in index order, the coarse
  // segments whose box touches it.
  mutable Vec2 gridOrigin_{0, 0};
  mutable float gridCell_ = 0;
  mutable int gridW_ = 0, gridH_ = 0;
  mutable std::vector<int> cellStart_; // gridW_ * gridH_ + 1 offsets into cellItems_
  mutable std::vector<int> cellItems_;
  // The coarse candidates of the last projection: the car moves little between two, so the
  // farthest of them, measured again, bounds the new candidates without a pass over all blocks.
  mutable int lastCand_[4] = {-1, -1, -1, -1};
  mutable std::vector<Vec3> builtPoints_;
  mutable bool builtClosed_ = true;
  mutable int builtSamples_ = 0;
  mutable bool built_ = false;
  mutable float length_ = 0;
  // The last query and its answer (cleared by a rebuild).
  mutable bool memoValid_ = false;
  mutable Vec3 memoQuery_{0, 0, 0};
  mutable SplineSample memoResult_;
};

} // namespace cs
