// Nearest-point projection on a track-sized driving line: the car's projector runs it every
// frame. Compared with a plain scan of the same dense polyline, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"

namespace {

using cs::Vec3;

// A 40-point closed track, roughly 1.5 km around, with uneven spacing and a few tight bends.
std::vector<Vec3> TrackPoints() {
  std::vector<Vec3> pts;
  const float kPi = 3.14159265f;
  for (int i = 0; i < 40; ++i) {
    float a = 2 * kPi * (float(i) + 0.35f * std::sin(float(i) * 1.3f)) / 40.0f;
    float r = 240.0f * (1.0f + 0.25f * std::sin(3 * a) + 0.1f * std::cos(7 * a));
    pts.push_back({r * std::sin(a), 2.0f * std::sin(float(i) * 0.7f), r * std::cos(a)});
  }
  return pts;
}

// Queries where a car would be: near the line, up to a track width or two off it.
std::vector<Vec3> Queries(const cs::Spline& s, int n) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0, 1), off(-25, 25);
  std::vector<Vec3> q;
  for (int i = 0; i < n; ++i) q.push_back(s.Evaluate(pos(rng)) + Vec3(off(rng), 0.5f, off(rng)));
  return q;
}

// /1 passes over far blocks of the line (the game's way), /0 measures every coarse segment.
void BM_SplineProject(benchmark::State& state) {
  cs::Engine e;
  cs::Spline& s = e.CreateObject("DrivingLine").AddComponent<cs::Spline>();
  s.SetPoints(TrackPoints(), true);
  s.skipFarBlocks = state.range(0) != 0;
  auto queries = Queries(s, 1024);
  size_t i = 0;
  for (auto _ : state) {
    cs::SplineSample r = s.Project(queries[i++ & 1023]);
    benchmark::DoNotOptimize(r);
  }
  state.counters["polyline_samples"] = double(s.polyline().size());
  state.counters["track_length"] = double(s.Length());
}
BENCHMARK(BM_SplineProject)->Arg(0)->Arg(1);

// As the game asks: a car's path along the line, a few tens of centimetres a query, weaving
// a few units either side (the last answer bounds the next search).
void BM_SplineProjectAlongPath(benchmark::State& state) {
  cs::Engine e;
  cs::Spline& s = e.CreateObject("DrivingLine").AddComponent<cs::Spline>();
  s.SetPoints(TrackPoints(), true);
  std::vector<Vec3> path;
  const int n = 4096;
  for (int i = 0; i < n; ++i) {
    const float f = float(i) / float(n);
    path.push_back(s.Evaluate(f) + Vec3(5.0f * std::sin(float(i) * 0.013f), 0.5f, 4.0f * std::cos(float(i) * 0.009f)));
  }
  size_t i = 0;
  for (auto _ : state) {
    cs::SplineSample r = s.Project(path[i++ % path.size()]);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SplineProjectAlongPath);

// The same answer by scanning every fine segment: what the coarse pass saves.
void BM_SplineProjectFullScan(benchmark::State& state) {
  cs::Engine e;
  cs::Spline& s = e.CreateObject("DrivingLine").AddComponent<cs::Spline>();
  s.SetPoints(TrackPoints(), true);
  auto queries = Queries(s, 1024);
  const auto& fine = s.polyline();
  size_t i = 0;
  for (auto _ : state) {
    Vec3 p = queries[i++ & 1023];
    float best = std::numeric_limits<float>::infinity();
    Vec3 bestPoint{};
    for (size_t k = 0; k + 1 < fine.size(); ++k) {
      Vec3 a = fine[k].position, ab = fine[k + 1].position - a;
      float f = glm::clamp(glm::dot(p - a, ab) / glm::max(1e-12f, glm::dot(ab, ab)), 0.0f, 1.0f);
      Vec3 q = a + ab * f;
      float d = glm::dot(p - q, p - q);
      if (d < best) {
        best = d;
        bestPoint = q;
      }
    }
    benchmark::DoNotOptimize(bestPoint);
  }
}
BENCHMARK(BM_SplineProjectFullScan);

// Rebuilding the polyline after the points change (scene set-up).
void BM_SplineRebuild(benchmark::State& state) {
  cs::Engine e;
  cs::Spline& s = e.CreateObject("DrivingLine").AddComponent<cs::Spline>();
  auto pts = TrackPoints();
  for (auto _ : state) {
    s.SetPoints(pts, true);
    benchmark::DoNotOptimize(s.Length());
  }
}
BENCHMARK(BM_SplineRebuild);

} // namespace
