// The driving-line spline and the projector that keeps "LineNode" at the car's nearest point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineProjector.h"

using namespace cs;

namespace {

constexpr float kPi = 3.14159265f;

// An uneven "circle-ish" loop: radius and spacing wobble like a hand-placed line.
std::vector<Vec3> Wobbly(int n, float radius) {
  std::vector<Vec3> pts;
  for (int i = 0; i < n; ++i) {
    float a = 2 * kPi * (float(i) + 0.3f * std::sin(float(i) * 1.7f)) / float(n);
    float r = radius * (1.0f + 0.15f * std::sin(float(i) * 2.3f));
    pts.push_back({r * std::sin(a), 0.5f * std::sin(float(i)), r * std::cos(a)});
  }
  return pts;
}

// A track with a hairpin: two long straights 6 units apart joined by tight turns.
std::vector<Vec3> Hairpin() {
  return {{0, 0, 0},   {0, 0, 30},  {0, 0, 60},  {1, 0, 66},  {3, 0, 68}, {5, 0, 66},
          {6, 0, 60},  {6, 0, 30},  {6, 0, 0},   {12, 0, -10}, {3, 0, -14}, {-3, 0, -8}};
}

struct Scan {
  Vec3 point;
  float dist;
};

// The reference: the nearest of very many points of the exact curve.
Scan BruteForce(const Spline& s, Vec3 p, int perSegment = 1500) {
  Scan best{{}, std::numeric_limits<float>::infinity()};
  for (int seg = 0; seg < s.segmentCount(); ++seg)
    for (int k = 0; k <= perSegment; ++k) {
      Vec3 q = s.EvaluateSegment(seg, float(k) / float(perSegment));
      float d = glm::length(q - p);
      if (d < best.dist) best = {q, d};
    }
  return best;
}

Spline& MakeSpline(Engine& e, std::vector<Vec3> pts, bool closed) {
  Spline& s = e.CreateObject("DrivingLine").AddComponent<Spline>();
  s.SetPoints(std::move(pts), closed);
  return s;
}

} // namespace

TEST(Spline, PassesThroughItsControlPoints) {
  struct Case {
    const char* name;
    std::vector<Vec3> pts;
    bool closed;
  } cases[] = {{"wobbly loop", Wobbly(40, 100), true},
               {"hairpin", Hairpin(), true},
               {"open line", {{0, 0, 0}, {10, 0, 1}, {10.5f, 0, 1}, {30, 2, 20}}, false},
               {"two points", {{0, 0, 0}, {5, 0, 0}}, false}};
  for (const Case& c : cases) {
    Engine e;
    Spline& s = MakeSpline(e, c.pts, c.closed);
    const int n = int(c.pts.size());
    ASSERT_EQ(s.segmentCount(), c.closed ? n : n - 1) << c.name;
    for (int i = 0; i < s.segmentCount(); ++i) {
      EXPECT_LT(glm::length(s.EvaluateSegment(i, 0) - c.pts[size_t(i)]), 1e-3f) << c.name << " " << i;
      EXPECT_LT(glm::length(s.EvaluateSegment(i, 1) - c.pts[size_t((i + 1) % n)]), 1e-3f) << c.name << " " << i;
      // Each control point is on the line, so it projects onto itself.
      SplineSample p = s.Project(c.pts[size_t(i)]);
      EXPECT_LT(glm::length(p.point - c.pts[size_t(i)]), 1e-3f) << c.name << " " << i;
    }
    EXPECT_LT(glm::length(s.Evaluate(0) - c.pts[0]), 1e-3f) << c.name;
    if (!c.closed) {
      EXPECT_LT(glm::length(s.Evaluate(1) - c.pts.back()), 1e-3f) << c.name;
    }
  }
}

TEST(Spline, CentripetalCurveDoesNotOvershootUnevenSpacing) {
  // Two close points between far ones: a uniform spline swings wide here, the centripetal
  // one stays near the short chord.
  Engine e;
  Spline& s = MakeSpline(e, {{0, 0, 0}, {20, 0, 0}, {21, 0, 1}, {21, 0, 21}}, false);
  float worst = 0;
  for (int k = 0; k <= 100; ++k) {
    Vec3 q = s.EvaluateSegment(1, float(k) / 100.0f);
    worst = std::max(worst, glm::length(q - Vec3(20.5f, 0, 0.5f)));
  }
  EXPECT_LT(worst, 1.0f);
}

TEST(Spline, LengthAndArcLengthEvaluation) {
  Engine e;
  std::vector<Vec3> circle;
  for (int i = 0; i < 24; ++i) circle.push_back({50 * std::sin(2 * kPi * i / 24), 0, 50 * std::cos(2 * kPi * i / 24)});
  Spline& s = MakeSpline(e, circle, true);
  EXPECT_NEAR(s.Length(), 2 * kPi * 50, 0.005f * 2 * kPi * 50);
  // Equal steps of percent are equal steps of distance.
  for (int k = 0; k < 100; ++k) {
    float step = glm::length(s.Evaluate(float(k + 1) / 100.0f) - s.Evaluate(float(k) / 100.0f));
    EXPECT_NEAR(step, s.Length() / 100.0f, 0.02f) << k;
  }
  // Closed lines wrap; the tangent of a circle is across the radius.
  EXPECT_LT(glm::length(s.Evaluate(1.25f) - s.Evaluate(0.25f)), 1e-3f);
  Vec3 t = s.Tangent(0.0f);
  EXPECT_NEAR(glm::dot(t, Vec3(1, 0, 0)), 1.0f, 1e-3f);
}

TEST(Spline, ProjectionMatchesADenseScan) {
  struct Case {
    const char* name;
    std::vector<Vec3> pts;
    float spread;
  } cases[] = {{"wobbly loop", Wobbly(40, 100), 220}, {"hairpin", Hairpin(), 40}};
  for (const Case& c : cases) {
    Engine e;
    Spline& s = MakeSpline(e, c.pts, true);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-c.spread, c.spread);
    Vec3 centre(0, 0, 0);
    for (Vec3 q : c.pts) centre += q / float(c.pts.size());
    for (int i = 0; i < 150; ++i) {
      Vec3 p = centre + Vec3(u(rng), u(rng) * 0.02f, u(rng));
      SplineSample got = s.Project(p);
      Scan want = BruteForce(s, p);
      float gotDist = glm::length(got.point - p);
      ASSERT_NEAR(gotDist, want.dist, 0.02f) << c.name << " query " << i;
      // The point itself must lie on the line, at the distance the sample says.
      EXPECT_LT(glm::length(s.Evaluate(got.percent) - got.point), 0.05f) << c.name << " query " << i;
      EXPECT_GE(got.segment, 0);
      EXPECT_LT(got.segment, s.segmentCount());
    }
  }
}

// Passing over far blocks of the line, starting from the last answer's candidates and
// measuring each fine segment once change no answer, bit for bit: near the line, far from it,
// between the two straights of a hairpin, on an open line, on the line's own samples, along
// a car's path (small steps, then a jump), and with a fine density that leaves a short last
// run at the seam.
TEST(Spline, SkippingFarBlocksGivesTheSameAnswersAsMeasuringEverySegment) {
  struct Case {
    const char* name;
    std::vector<Vec3> pts;
    bool closed;
    float spread;
    int samplesPerSegment;
  } cases[] = {{"wobbly loop", Wobbly(40, 100), true, 300, 32}, {"hairpin", Hairpin(), true, 60, 32},
               {"open wobbly", Wobbly(25, 60), false, 150, 32}, {"small loop", Wobbly(6, 10), true, 30, 32},
               {"uneven density", Wobbly(40, 100), true, 300, 13}, {"open hairpin", Hairpin(), false, 60, 5}};
  for (const Case& c : cases) {
    Engine e;
    Spline& fast = e.CreateObject("Fast").AddComponent<Spline>();
    Spline& full = e.CreateObject("Full").AddComponent<Spline>();
    fast.samplesPerSegment = full.samplesPerSegment = c.samplesPerSegment;
    fast.SetPoints(c.pts, c.closed);
    full.SetPoints(c.pts, c.closed);
    full.skipFarBlocks = false;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-c.spread, c.spread);
    std::vector<Vec3> queries;
    for (int i = 0; i < 400; ++i) queries.push_back(Vec3(u(rng), u(rng) * 0.05f, u(rng)));
    for (const Spline::Sample& q : fast.polyline()) queries.push_back(q.position + Vec3(0.3f, 0, -0.2f));
    // A car's path: weaving either side of the line in steps of a few tens of centimetres.
    const auto& line = fast.polyline();
    for (size_t k = 0; k + 1 < line.size(); ++k)
      for (int step = 0; step < 4; ++step) {
        const float f = float(step) / 4.0f;
        const Vec3 at = line[k].position + (line[k + 1].position - line[k].position) * f;
        queries.push_back(at + Vec3(4.0f * std::sin(float(k) * 0.21f + f), 0.4f, 3.0f * std::cos(float(k) * 0.17f)));
      }
    queries.push_back(Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0)); // then on again from nowhere
    queries.push_back(line.front().position + Vec3(1, 0, 1));
    for (size_t i = 0; i < queries.size(); ++i) {
      const SplineSample a = fast.Project(queries[i]), b = full.Project(queries[i]);
      ASSERT_EQ(a.segment, b.segment) << c.name << " query " << i;
      ASSERT_EQ(a.point, b.point) << c.name << " query " << i;
      ASSERT_EQ(a.distance, b.distance) << c.name << " query " << i;
      ASSERT_EQ(a.tangent, b.tangent) << c.name << " query " << i;
    }
  }
}

TEST(Spline, ProjectionNearTheHairpinPicksTheRightStraight) {
  Engine e;
  Spline& s = MakeSpline(e, Hairpin(), true);
  // 2 units from the left straight, 4 from the right one.
  struct Case {
    Vec3 p;
    float x;
  } cases[] = {{{2, 0, 30}, 0}, {{4, 0, 30}, 6}, {{2.9f, 0, 45}, 0}, {{3.1f, 0, 45}, 6}};
  for (const Case& c : cases) {
    SplineSample got = s.Project(c.p);
    EXPECT_NEAR(got.point.x, c.x, 0.5f) << c.p.x << "," << c.p.z; // the straights bow a little
    EXPECT_NEAR(glm::length(got.point - c.p), BruteForce(s, c.p).dist, 0.02f) << c.p.x << "," << c.p.z;
  }
}

TEST(Spline, ProjectionIsStableAcrossTheSeam) {
  Engine e;
  Spline& s = MakeSpline(e, Wobbly(40, 100), true);
  const Vec3 start = s.points[0];
  const Vec3 t = s.Tangent(0);
  const Vec3 out = glm::normalize(glm::cross(vec3::up, t)) * 3.0f; // off to one side
  Vec3 prev{};
  float prevPercent = 0;
  for (int k = -20; k <= 20; ++k) {
    SplineSample p = s.Project(start + t * (0.25f * float(k)) + out);
    if (k > -20) {
      EXPECT_LT(glm::length(p.point - prev), 0.4f) << k; // no jump at the seam
      float dp = p.percent - prevPercent;
      if (dp < -0.5f) dp += 1.0f; // wrapped from the end to the start
      EXPECT_GT(dp, 0.0f) << k;
      EXPECT_LT(dp, 0.01f) << k;
    }
    EXPECT_GE(p.percent, 0.0f);
    EXPECT_LT(p.percent, 1.0f);
    prev = p.point;
    prevPercent = p.percent;
  }
  SplineSample at = s.Project(start);
  EXPECT_NEAR(at.percent, 0.0f, 1e-4f);
  EXPECT_NEAR(at.distance, 0.0f, 1e-2f);
}

TEST(Spline, OpenLineClampsAtItsEnds) {
  Engine e;
  Spline& s = MakeSpline(e, {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, false);
  SplineSample before = s.Project({1, 0, -5});
  EXPECT_LT(glm::length(before.point - Vec3(0, 0, 0)), 1e-3f);
  EXPECT_EQ(before.percent, 0.0f);
  SplineSample after = s.Project({-1, 0, 25});
  EXPECT_LT(glm::length(after.point - Vec3(0, 0, 20)), 1e-3f);
  EXPECT_NEAR(after.percent, 1.0f, 1e-5f);
  EXPECT_EQ(after.segment, 1);
  SplineSample mid = s.Project({3, 0, 5});
  EXPECT_NEAR(mid.point.z, 5.0f, 1e-3f);
  EXPECT_NEAR(mid.distance, 5.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(mid.tangent, Vec3(0, 0, 1)), 1.0f, 1e-4f);
}

TEST(Spline, EditedPointsAreUsedByTheNextQuery) {
  Engine e;
  Spline& s = MakeSpline(e, {{0, 0, 0}, {0, 0, 10}}, false);
  EXPECT_NEAR(s.Length(), 10.0f, 1e-3f);
  s.points.push_back({0, 0, 30});
  EXPECT_NEAR(s.Length(), 30.0f, 1e-3f);
  EXPECT_NEAR(s.Project({0, 0, 25}).point.z, 25.0f, 1e-3f);
  s.points[0] = {0, 0, -10};
  EXPECT_NEAR(s.Length(), 40.0f, 1e-3f);
}

TEST(Spline, DegenerateLinesAreSafe) {
  Engine e;
  Spline& empty = MakeSpline(e, {}, true);
  EXPECT_EQ(empty.Project({1, 2, 3}).segment, -1);
  EXPECT_EQ(empty.Length(), 0.0f);
  EXPECT_EQ(empty.Evaluate(0.5f), Vec3(0, 0, 0));

  Spline& one = MakeSpline(e, {{4, 0, 4}}, true);
  EXPECT_EQ(one.Project({0, 0, 0}).point, Vec3(4, 0, 4));

  // Repeated points must not make not-a-number.
  Spline& dup = MakeSpline(e, {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 10}}, true);
  for (int k = 0; k <= 50; ++k) {
    Vec3 q = dup.Evaluate(float(k) / 50.0f);
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << k;
  }
  SplineSample p = dup.Project({5, 0, 1});
  EXPECT_TRUE(std::isfinite(p.percent));
  EXPECT_NEAR(glm::length(p.point - Vec3(5, 0, 1)), BruteForce(dup, {5, 0, 1}).dist, 0.02f);

  SplineSample nan = dup.Project({NAN, 0, 0});
  EXPECT_GE(nan.segment, 0); // some point of the line, no crash
}

// --- projector -----------------------------------------------------------------------------

namespace {

struct ProjectorRig {
  Engine e;
  Spline& line = MakeSpline(e, Wobbly(40, 100), true);
  GameObject& node = e.CreateObject("LineNode");
  GameObject& car = e.CreateObject("Car");
  SplineProjector& projector = car.AddComponent<SplineProjector>();
};

} // namespace

TEST(SplineProjector, SettingItUpProjectsAtOnce) {
  ProjectorRig r;
  r.car.transform().SetPosition({30, 0, 60});
  r.projector.SetSpline(&r.line);
  EXPECT_EQ(r.node.transform().position(), Vec3(0, 0, 0)); // no target yet
  const unsigned placed = r.node.transform().version();
  r.projector.SetTarget(&r.node);
  EXPECT_EQ(r.node.transform().position(), r.line.Project({30, 0, 60}).point);
  EXPECT_EQ(r.node.transform().version() - placed, 1u) << "placed once";
}

TEST(SplineProjector, MovesItsTargetEveryFrame) {
  ProjectorRig r;
  r.projector.SetSpline(&r.line);
  const unsigned placed = r.node.transform().version();
  r.projector.SetTarget(&r.node.transform());
  for (int i = 0; i < 120; ++i) {
    // The car drives a circle well inside and then outside the line.
    float a = 2 * kPi * float(i) / 120.0f;
    float rad = i < 60 ? 70.0f : 130.0f;
    Vec3 carPos(rad * std::sin(a), 0, rad * std::cos(a));
    r.car.transform().SetPosition(carPos);
    r.e.Frame(1 / 60.f);
    Vec3 want = r.line.Project(carPos).point;
    ASSERT_LT(glm::length(r.node.transform().position() - want), 1e-4f) << "frame " << i;
    ASSERT_NEAR(glm::length(r.node.transform().position() - carPos), BruteForce(r.line, carPos, 500).dist, 0.05f)
        << "frame " << i;
  }
  EXPECT_EQ(r.node.transform().version() - placed, 1u + 120u) << "placed at set-up, then once a frame";
}

TEST(SplineProjector, FieldsAssignedDirectlyWorkFromTheNextFrame) {
  ProjectorRig r;
  r.projector.spline = &r.line;
  r.projector.target = &r.node;
  r.car.transform().SetPosition({0, 0, 150});
  r.e.Frame(1 / 60.f);
  EXPECT_LT(glm::length(r.node.transform().position() - r.line.Project({0, 0, 150}).point), 1e-4f);
}

TEST(SplineProjector, TurnsTheTargetAlongTheLineWhenAsked) {
  ProjectorRig r;
  r.projector.applyRotation = true;
  r.projector.SetSpline(&r.line);
  r.projector.SetTarget(&r.node);
  r.e.Frame(1 / 60.f);
  Vec3 fwd = r.node.transform().forward();
  Vec3 t = r.projector.result().tangent;
  Vec3 flat = glm::normalize(Vec3(t.x, 0, t.z));
  EXPECT_NEAR(glm::dot(fwd, flat), 1.0f, 1e-3f);
}

TEST(SplineProjector, SurvivesItsSplineOrTargetGoingAway) {
  ProjectorRig r;
  r.projector.SetSpline(&r.line);
  r.projector.SetTarget(&r.node);
  r.e.Destroy(r.node);
  r.e.Frame(1 / 60.f);
  r.e.Frame(1 / 60.f);
  EXPECT_FALSE(r.projector.target);
  r.e.Destroy(r.line.gameObject());
  r.e.Frame(1 / 60.f);
  EXPECT_FALSE(r.projector.Project());
  r.e.Frame(1 / 60.f);
}
