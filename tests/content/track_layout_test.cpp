// Track files given as straights and arcs: the shipped test ground loads and closes; broken
// files are refused naming the field; the centre line and the cone spots follow the
// straights and arcs.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/DataReader.h"
#include "content/Scenes.h"
#include "content/TestGround.h"
#include "content/TrackBuilder.h"
#include "content/TrackLayout.h"
#include "engine/spline/Spline.h"
#include "platform/SceneNames.h"

namespace cs {
namespace {

using nlohmann::json;

const std::string kTestGroundFile = std::string(CS_DATA_DIR) + "/tracks/testground.json";

json ReadTestGround() {
  std::string text;
  EXPECT_TRUE(ReadTextFile(kTestGroundFile, text));
  return json::parse(text);
}

TEST(TrackSegments, TheTestGroundLoadsAndCloses) {
  TrackLayout t;
  std::string err;
  ASSERT_TRUE(LoadTrackLayout(kTestGroundFile, t, err)) << err;
  EXPECT_EQ(t.name, "TestGround");
  EXPECT_LT(glm::length(t.EndPoint() - t.origin), 0.05f);
  EXPECT_GT(t.TotalLength(), 600.0f);
  // Bends of several radii, both ways.
  float tight = 1e9f, wide = 0;
  bool left = false, right = false;
  for (const TrackSegment& s : t.segments)
    if (s.isArc()) {
      tight = std::min(tight, s.radius);
      wide = std::max(wide, s.radius);
      left |= s.angle < 0;
      right |= s.angle > 0;
    }
  EXPECT_LT(tight, 35.0f);
  EXPECT_GT(wide, 50.0f);
  EXPECT_TRUE(left && right);
}

TEST(TrackSegments, CentrePointsFollowStraightsAndArcs) {
  TrackLayout t;
  t.origin = {5, 0, 0};
  t.heading = 0;
  t.segments = {{20, 0, 0}, {0, 10, 90}}; // 20 ahead (+z), then a right quarter of radius 10
  std::vector<Vec3> pts = t.CentrePoints(5);
  ASSERT_GE(pts.size(), 6u);
  EXPECT_EQ(pts.front(), Vec3(5, 0, 0));
  EXPECT_NEAR(glm::length(pts[4] - Vec3(5, 0, 20)), 0, 1e-4f) << "the straight in steps of 5";
  // The arc turns right (towards +x) about (15, 0, 20) and ends heading +x.
  for (size_t i = 4; i < pts.size(); ++i) EXPECT_NEAR(glm::length(pts[i] - Vec3(15, 0, 20)), 10, 1e-3f);
  EXPECT_NEAR(glm::length(pts.back() - Vec3(15, 0, 30)), 0, 1e-3f);
  for (size_t i = 1; i < pts.size(); ++i) EXPECT_LE(glm::length(pts[i] - pts[i - 1]), 5.0f + 1e-3f);
  EXPECT_NEAR(t.TotalLength(), 20 + 10 * 1.5707963f, 1e-3f);
}

TEST(TrackSegments, ConesStandInsideTheBends) {
  TrackLayout t;
  t.width = 10;
  t.coneOffset = 2;
  t.coneSpacing = 4;
  t.segments = {{10, 0, 0}, {0, 30, 90}, {10, 0, 0}, {0, 30, -90}};
  std::vector<Vec3> cones = t.ConePoints();
  ASSERT_FALSE(cones.empty());
  // The right bend turns about (30, 0, 10) and ends at (30, 0, 40) heading +x; after the
  // straight the left bend turns about (40, 0, 70). Cones lie 30 - (5 + 2) = 23 from one of them.
  Vec3 c1(30, 0, 10), c2(40, 0, 70);
  int first = 0, second = 0;
  for (Vec3 p : cones) {
    float d1 = glm::length(p - c1), d2 = glm::length(p - c2);
    if (std::abs(d1 - 23) < 1e-3f) ++first;
    else if (std::abs(d2 - 23) < 1e-3f) ++second;
    else ADD_FAILURE() << "cone off both bends at " << p.x << ", " << p.z;
  }
  EXPECT_GE(first, 3);
  EXPECT_GE(second, 3);
  t.coneSpacing = 0;
  EXPECT_TRUE(t.ConePoints().empty()) << "spacing 0: no cones";
}

struct BrokenTrack {
  const char* what;
  std::function<void(json&)> edit;
  const char* message;
};

class BrokenTrackFile : public ::testing::TestWithParam<BrokenTrack> {};

TEST_P(BrokenTrackFile, IsRefusedNamingTheField) {
  json j = ReadTestGround();
  GetParam().edit(j);
  TrackLayout t;
  std::string err;
  EXPECT_FALSE(ParseTrackLayout(j.dump(), "t.json", t, err));
  EXPECT_EQ(err, std::string("t.json: ") + GetParam().message);
}

const BrokenTrack kBrokenTracks[] = {
    {"no width", [](json& j) { j.erase("width"); }, "field \"width\" is missing"},
    {"width as text", [](json& j) { j["width"] = "wide"; }, "field \"width\" must be a number"},
    {"zero width", [](json& j) { j["width"] = 0; }, "field \"width\" must be above 0"},
    {"origin of two numbers", [](json& j) { j["origin"] = {0, 0}; }, "field \"origin\" must be a list of 3 numbers"},
    {"no segments", [](json& j) { j["segments"] = json::array(); }, "field \"segments\" must hold at least 1 entries"},
    {"segment of neither kind", [](json& j) { j["segments"][2] = {{"bend", 3}}; },
     "field \"segments[2]\" must have \"straight\" or \"arc\""},
    {"arc without angle", [](json& j) { j["segments"][1].erase("angle"); }, "field \"segments[1].angle\" is missing"},
    {"arc of zero angle", [](json& j) { j["segments"][1]["angle"] = 0; },
     "field \"segments[1].angle\" must be from -360 to 360 and not 0"},
    {"negative straight", [](json& j) { j["segments"][0]["straight"] = -5; },
     "field \"segments[0].straight\" must be above 0"},
    {"bad colour", [](json& j) { j["colors"]["ground"] = "green"; },
     "field \"colors.ground\" must be colour text RRGGBB (six upper-case hexadecimal digits)"},
    // Numbers far beyond any track: refused before the geometry would sample them.
    {"straight of 1e10", [](json& j) { j["segments"][0]["straight"] = 1e10; },
     "field \"segments[0].straight\" must be at most 20000"},
    {"arc beyond the float range", [](json& j) { j["segments"][1]["arc"] = 1e39; },
     "field \"segments[1].arc\" must be at most 5000"},
    {"origin far away", [](json& j) { j["origin"] = {2147483648.0, 0, 0}; },
     "field \"origin[0]\" must be from -5000 to 5000"},
    {"start view centred far off", [](json& j) { j["trackCamera"]["lookAcross"] = 5000; },
     "field \"trackCamera.lookAcross\" must be from -1000 to 1000"},
    {"points too dense", [](json& j) { j["pointSpacing"] = 0.01; }, "field \"pointSpacing\" must be from 0.5 to 100"},
    {"longer than a track", [](json& j) {
       j["segments"] = json::array(); // a circle of radius 1000 in 36 arcs, a point every half unit
       for (int i = 0; i < 36; ++i) j["segments"].push_back({{"arc", 1000}, {"angle", 10}});
       j["pointSpacing"] = 0.5;
     }, "field \"segments\" expand into more than 4000 points (raise pointSpacing)"},
    {"both points and segments", [](json& j) { j["centre"] = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}}; },
     "field \"segments\" must not be given together with \"centre\""},
    {"neither points nor segments", [](json& j) { j.erase("segments"); }, "field \"centre\" is missing"},
    {"loop that does not close", [](json& j) { j["segments"][0]["straight"] = 150.62; },
     "field \"segments\" must end where the loop begins (the end is 5.0 units away)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BrokenTrackFile, ::testing::ValuesIn(kBrokenTracks), [](const auto& info) {
  std::string n = info.param.what;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// Whatever a layout holds (even one made in code, past the parser), the geometry samples a
// bounded number of points: per segment, and per cross section of the road.
TEST(TrackSegments, SamplingIsBoundedWhateverTheLayoutHolds) {
  TrackLayout t;
  t.segments = {{1e10f, 0, 0}, {0, 1e9f, 90}};
  std::vector<Vec3> pts = t.CentrePoints(1);
  EXPECT_LE(pts.size(), size_t(2 * kMaxSegmentPoints + 1));
  t.coneSpacing = 1;
  EXPECT_LE(t.ConePoints().size(), size_t(kMaxSegmentPoints + 1));

  // A square loop two million units round still builds with a bounded road mesh.
  TrackLayout huge = DefaultTestTrack();
  huge.segments.clear();
  huge.centre = {{0, 0, 0}, {0, 0, 5e5f}, {5e5f, 0, 5e5f}, {5e5f, 0, 0}};
  huge.coneSpacing = 0;
  Engine engine;
  BuiltTrack built = BuildTrack(engine, huge);
  const MeshRenderer* road = engine.Find("TrackSurface")->GetComponent<MeshRenderer>();
  ASSERT_NE(road, nullptr);
  EXPECT_LE(road->mesh->vertices.size(), size_t(4 * kMaxTrackSamples + 8));
  EXPECT_GT(built.length, 1e6f);
}

// The loader measures a loop by sampling it only near a limit: the bounds it checks first
// hold the sampled length between them, for the shipped lines and for loops of any spacing.
TEST(TrackSegments, TheLoopLengthBoundsHoldTheSampledLengthBetweenThem) {
  auto check = [](const std::vector<Vec3>& pts, const std::string& what) {
    double lo = 0, hi = 0;
    if (!LoopLengthBounds(pts, lo, hi)) return false;
    Spline s;
    s.SetPoints(pts, true);
    const double len = s.Length();
    EXPECT_LE(lo, len * (1 + 1e-4)) << what;
    EXPECT_GE(hi * (1 + 1e-4), len) << what;
    return true;
  };
  int shipped = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::string(CS_DATA_DIR) + "/tracks")) {
    TrackLayout t;
    std::string err;
    ASSERT_TRUE(LoadTrackLayout(f.path().string(), t, err)) << err;
    for (const auto* line : {&t.centre, &t.drivingLine})
      if (!line->empty()) {
        double lo = 0, hi = 0;
        ASSERT_TRUE(check(*line, f.path().string())) << "a shipped line is measured without sampling";
        ASSERT_TRUE(LoopLengthBounds(*line, lo, hi));
        EXPECT_LT(hi, lo * 1.2) << f.path() << ": the bounds are close enough to spare the sampling";
        ++shipped;
      }
  }
  EXPECT_GE(shipped, 6);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(0, 1);
  int measured = 0;
  for (int k = 0; k < 400; ++k) {
    // A rough circle with uneven spacing, some points doubled or nearly so, some spikes.
    const int n = 3 + int(unit(rng) * 40);
    const float radius = 2 + unit(rng) * 800;
    std::vector<Vec3> pts;
    float a = 0;
    for (int i = 0; i < n; ++i) {
      a += (0.2f + unit(rng)) * 6.2832f / float(n) * 0.8f;
      float r = radius * (0.6f + 0.8f * unit(rng));
      Vec3 p{r * std::cos(a), unit(rng) * 5, r * std::sin(a)};
      pts.push_back(p);
      if (unit(rng) < 0.1f) pts.push_back(p + Vec3(unit(rng) * 1e-3f, 0, 0));
      if (unit(rng) < 0.05f) pts.push_back(p * 3.0f);
    }
    measured += check(pts, "random loop " + std::to_string(k)) ? 1 : 0;
  }
  EXPECT_GT(measured, 300) << "most loops are bounded";
}

// Near the 40-unit limit the loop is sampled, so the verdict is the sampled length's.
TEST(TrackSegments, ALoopNearTheShortestLengthIsJudgedByItsSampledLength) {
  for (float side : {9.0f, 9.6f, 9.8f, 10.0f, 10.4f}) {
    const std::vector<Vec3> square{{0, 0, 0}, {0, 0, side}, {side, 0, side}, {side, 0, 0}};
    Spline s;
    s.SetPoints(square, true);
    json j = ReadTestGround();
    j.erase("segments");
    j["centre"] = json::array();
    for (Vec3 p : square) j["centre"].push_back({p.x, p.y, p.z});
    TrackLayout t;
    std::string err;
    ParseTrackLayout(j.dump(), "t.json", t, err);
    EXPECT_EQ(err == "t.json: field \"centre\" must make a loop at least 40 units long", s.Length() < 40)
        << side << ": " << s.Length() << " " << err;
  }
}

// The racing lines of the tracks made of straights and arcs: on the road all the way round,
// at least a car's width from either edge, and the way a drifting driver takes a bend: in
// every bend (arcs turning one way, 45 degrees or more in all) the line reaches the inside at
// the apex, and on the way in it runs out on the bend's outside.
class ShippedRacingLine : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Tracks, ShippedRacingLine, ::testing::Values("Monument", "TheKey", "Creature", "Serpent", "Capital"));

TEST_P(ShippedRacingLine, StaysOnTheRoadAndClipsTheInsideOfEveryBend) {
  TrackLayout t;
  std::string err;
  ASSERT_TRUE(LoadTrackLayout(std::string(CS_DATA_DIR) + "/tracks/" + GetParam() + ".json", t, err)) << err;
  ASSERT_FALSE(t.segments.empty());
  ASSERT_FALSE(t.drivingLine.empty()) << "the track has a racing line of its own";
  Spline centre, racing;
  centre.SetPoints(t.centre, true);
  racing.SetPoints(t.drivingLine, true);
  const float half = t.width * 0.5f;
  for (int i = 0; i < 600; ++i) {
    Vec3 p = racing.Evaluate(float(i) / 600);
    SplineSample c = centre.Project(p);
    EXPECT_LE(glm::length(Flat(p - c.point)), half - 2.0f) << GetParam() << ": racing line point " << i << " leaves the road";
  }
  // Walk the segments; a bend's points carry the side its inside lies on.
  struct Bend {
    std::vector<Vec3> centrePts; // centre line points of the bend
    float turn = 0;              // degrees, positive to the right
  };
  // Arcs turning one way make one bend, also across a straight shorter than 60 units (a
  // driver takes two corners the same way so close together as one).
  std::vector<Bend> bends;
  float h = t.heading;
  Vec3 p = t.origin;
  float straight = 0;
  for (const TrackSegment& s : t.segments) {
    Vec3 dir(std::sin(h * kDeg2Rad), 0, std::cos(h * kDeg2Rad));
    if (!s.isArc()) {
      p += dir * s.length;
      straight += s.length;
      continue;
    }
    if (bends.empty() || (bends.back().turn > 0) != (s.angle > 0) || straight >= 60) bends.push_back({});
    straight = 0;
    Bend& b = bends.back();
    float sign = s.angle > 0 ? 1.0f : -1.0f;
    Vec3 mid = p + RightOf(dir) * (s.radius * sign);
    for (int k = 0; k <= 20; ++k) {
      float hh = (h + s.angle * float(k) / 20) * kDeg2Rad;
      b.centrePts.push_back(mid - Vec3(std::cos(hh), 0, -std::sin(hh)) * (s.radius * sign));
    }
    b.turn += s.angle;
    p = b.centrePts.back();
    h += s.angle;
  }
  // The loop's seam may cut a bend in two.
  float leading = 0;
  for (const TrackSegment& s : t.segments) {
    if (s.isArc()) break;
    leading += s.length;
  }
  if (bends.size() > 1 && (bends.front().turn > 0) == (bends.back().turn > 0) && leading + straight < 60) {
    Bend& first = bends.front();
    first.centrePts.insert(first.centrePts.begin(), bends.back().centrePts.begin(), bends.back().centrePts.end());
    first.turn += bends.back().turn;
    bends.pop_back();
  }
  // Sideways offset of the racing line at a centre line point, positive towards the right
  // of the centre line's direction.
  auto offsetAt = [&](Vec3 q) {
    SplineSample c = centre.Project(q);
    Vec3 r = racing.Project(c.point).point;
    return glm::dot(Flat(r - c.point), RightOf(Flat(c.tangent)));
  };
  int judged = 0;
  for (const Bend& b : bends) {
    if (std::abs(b.turn) < 45) continue;
    ++judged;
    const float inside = b.turn > 0 ? 1.0f : -1.0f;
    float deepest = -1e9f;
    for (Vec3 q : b.centrePts) deepest = std::max(deepest, offsetAt(q) * inside);
    EXPECT_GE(deepest, 1.0f) << GetParam() << ": the line keeps off the inside of the bend at " << b.centrePts.front().x
                             << ", " << b.centrePts.front().z;
    // Wide on the way in: from 40 units before the bend to its first third.
    SplineSample entry = centre.Project(b.centrePts.front());
    float widest = -1e9f;
    const float len = centre.Length();
    for (float d = -40; d <= 0; d += 2) widest = std::max(widest, -offsetAt(centre.Evaluate(std::fmod(entry.distance + d + len, len) / len)) * inside);
    for (size_t k = 0; k < b.centrePts.size() / 3; ++k) widest = std::max(widest, -offsetAt(b.centrePts[k]) * inside);
    EXPECT_GE(widest, 0.5f) << GetParam() << ": the line does not run wide into the bend at " << b.centrePts.front().x
                            << ", " << b.centrePts.front().z;
  }
  EXPECT_GE(judged, 4) << GetParam();
}

TEST(TestGroundFallback, ABrokenTrackFileGivesTheBuiltInOvalAndALogLine) {
  namespace fs = std::filesystem;
  const char* tmpEnv = std::getenv("CS_TEST_TMP");
  fs::path dir = fs::path(tmpEnv ? tmpEnv : "/tmp") / "content_track_fallback";
  fs::remove_all(dir);
  fs::create_directories(dir / "tracks");
  fs::copy(fs::path(CS_DATA_DIR) / "cars", dir / "cars", fs::copy_options::recursive);
  fs::copy(fs::path(CS_DATA_DIR) / "sounds", dir / "sounds", fs::copy_options::recursive);
  std::ofstream(dir / "tracks/testground.json") << "{ \"name\": \"TestGround\", \"width\": ";

  Engine engine;
  engine.dataDir = dir.string();
  ASSERT_TRUE(RegisterScenes(engine));
  engine.LoadSceneNow(scenes::kTestGround);
  EXPECT_TRUE(engine.log.Contains("[content] " + (dir / "tracks/testground.json").string() +
                                  ": is not valid JSON (using the built-in oval)"));
  GameObject* line = engine.Find("DrivingLine");
  ASSERT_NE(line, nullptr);
  TrackLayout oval = DefaultTestTrack();
  EXPECT_NEAR(line->GetComponent<Spline>()->Length(), oval.TotalLength(), oval.TotalLength() * 0.02f);
  EXPECT_NE(engine.FindWithTag("Player"), nullptr) << "the scene still holds a car to drive";
}

} // namespace
} // namespace cs
